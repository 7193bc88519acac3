// Bayplanner's plug-in object: its host events, the "Parking Lot" page of
// the detail tool, the lot definitions kept in the project, and the placed
// lots, host custom objects of the class "parkinglot_receivingface" whose
// draw, click, resize, edit, destroy and export callbacks it supplies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ParkingLotInstance.h"
#include "ParkingLotStorage.h"
#include "ZqPluginCore/ZqCustomObjects.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginControls/ZqTabSheet.h"
#include "ZqPluginCore/ZqServices.h"

class TCustomForm;
class TParkingLotFrameReceiveModel;
struct IZqTexture;
struct IZqDBObject;
struct IZqModelResourceInstance;

inline constexpr const char* PARKING_LOT_CLASS_NAME = "parkinglot_receivingface";
inline constexpr const char* PARKING_LOT_MENU = "MenuParkingLot";

using IZqTextureArray = std::vector<IZqTexture*>;

class TZqBayplanner : public TZqPluginClass {
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // nullptr when the host gave none.
  IZqApplicationServices* Services() const { return p_applicationService; }
  IZqApplicationServices* GetApplicationService() const { return p_applicationService; }

  // ---- host events
  void FormDetailToolShow(TCustomForm* aForm);
  void FormDetailToolClose(TCustomForm* aForm);
  void FormModelToolShow(TCustomForm* aForm, IZqUnknown* aObject);
  void FormModelToolClose(TCustomForm* aForm);
  void FormModelToolCancel(TCustomForm* aForm);
  void FormMainDefaultParkingLotModelPut(double aX, double aZ, bool& aPlaced);
  void SetClickAndDrawForCustomObjectInstance(IZqCustomObjectInstance* aObject, bool aClick, bool aDraw,
                                              bool aResize, bool aEdit);
  void NewProjectEvent();
  void BeforSaveProjectEvent(const std::string& aFileName);
  void ProjectDestroyEvent();
  void AbleMenus(bool aEnable);
  void EditParkingLotClick();

  // ---- the project
  void SaveToProject();
  void NewProjectOnInitial();
  void ConectCustomObjectsEvent();
  void DesconectCustomObjectsEvent();
  void LoadTextures();
  void InitTextures();
  IZqTexture* GetIZqTexture(const TGUID& aGuid);
  void MakeDirectory();
  IZqCustomObjectInstance* MakeReceivingModel(const std::string& aClassName, float aX, float aY, float aZ, float aA,
                                              float aB, float aC);

  // ---- callbacks of the lot objects
  void FReceiveCustomObjectOnDraw(IZqCustomObjectInstance* aObject, DrawModeType aMode, TZqOpenGL* aOpenGL);
  void FReceiveCustomObjectOnClick(IZqCustomObjectInstance* aObject, int32_t aValue);
  void FReceiveCustomObjectOnResize(IZqCustomObjectInstance* aObject, double& aRadius, GLPointType& aCentre);
  void FReceiveCustomObjectOnEdit(IZqCustomObjectInstance* aObject);
  void FReceiveCustomObjectOnDestroy(IZqDBObject* aObject);
  ZqGeometricalDataExportObjectArray FReceiveCustomObjectOnExportGeometricalData(IZqModelResourceInstance* aObject);

  // aEdited, an edited copy of the definition aDefinition, takes its place
  // and restyles its placed lots; the detail tool's list is filled anew.
  void ReplaceDefinition(ParkingLotClass* aDefinition, Owned<ParkingLotClass> aEdited);

  // ---- state, as the editors, the tour and tests see it
  TZqTabSheet* TabSheetReceiveModel() const { return p_TabSheetReceiveModel.get(); }
  TParkingLotFrameReceiveModel* FrameReceiveModelSheet() const { return p_FrameReceiveModelSheet; }
  IZqCustomObjectInstance* ClickedObject() const { return p_customObjectIns; }
  // Stored definitions the last load could not read; saved back as found.
  const std::vector<ParkingLotStoredEntries>& UnreadDefinitions() const { return p_unread; }

  IZqTextureArray textures;
  ParkingsClass parkings;
  ParkingLotInstancesClass parkingInstances;

 private:
  IZqProjectForRoad* Project() const { return ZqOpenProject(p_applicationService); }
  void RefreshView();
  void AttachCallbacks(IZqCustomObjectInstance* aObject, bool aClick, bool aDraw, bool aResize, bool aEdit);
  void DetachCallbacks(IZqCustomObjectInstance* aObject);
  void FreeDetailToolPage();

  IZqApplicationServices* p_applicationService = nullptr;
  Owned<TZqTabSheet> p_TabSheetReceiveModel;  // in the host's page control, owned here
  TParkingLotFrameReceiveModel* p_FrameReceiveModelSheet = nullptr;
  IZqCustomObjectInstance* p_customObjectIns = nullptr;
  std::vector<ParkingLotStoredEntries> p_unread;
};

// The host's main form marked busy for a scope, and free again when the
// scope ends, also by an error.
class TMainFormBusy {
 public:
  explicit TMainFormBusy(IZqApplicationServices* aServices);
  ~TMainFormBusy();
  TMainFormBusy(const TMainFormBusy&) = delete;
  TMainFormBusy& operator=(const TMainFormBusy&) = delete;

 private:
  IZqMainForm* p_main;
};

// The one plug-in object, while the package is loaded.
extern Owned<TZqBayplanner> APlugin;

// True for a host object Bayplanner placed (its "target" is "parkinglot").
bool IsParkingLotObject(IZqUnknown* aObject);

namespace Bayplanner {
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Bayplanner
