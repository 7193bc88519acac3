// The host's application services and the objects that carry plug-in data.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqSimulation.h"

class TZqPluginClass;
class TZqOpenGL;
class TZqProgressDlg;
class TZqPaintBox;
struct IZqMainForm;
struct IZqVisualOptionsRoot;
struct IZqNavigationOptions;
struct IZqLogServer;
struct IZqCoordinateSystemOption;
struct IZqTvCoordinateConvertor;
struct IZqCustomObjectInstance;
struct IZqTerrain;
struct IZqDelaunay;
struct TPoint3S;
struct TPoint3D;
struct IZqWeather;
struct IZqRoad;
struct IZqLane;
struct IZqIntersection;
struct IZqThreeDeeStudio;
struct IZqQuakeIII;
struct IZqFBXScene;
struct IZqModelResource;
struct IZqModelInstance;
struct IZqMovingObjectInstance;
struct IZqCharacterInstance;
struct IZqRoadModelInstance;
struct IZqCarInstance;
struct IZqScenarioClass;
struct IZqContext;
struct IZqTextObject;
struct IZqTextInstance;
struct IZqTexture;
class TBitmap;
class TJPEGImage;
class TComponent;
class TFrameRendererSetting;
struct RendererClassRef;
struct IZqRenderingPropertyRegistry;
struct IZqDisplayListManager;
class TStream;

// One georeferenced street-map tile of the project: its rectangle in the
// project's plane-rectangular coordinates and its image.
struct ZQ_API IZqStreetMapCell : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6E2A94C1-3B7D-4F08-A5C6-91D2E7F04B3A}");
  virtual double GetMinX() = 0;
  virtual double GetMinY() = 0;
  virtual double GetMaxX() = 0;
  virtual double GetMaxY() = 0;
  // The cell's image; the caller copies it and does not keep it.
  virtual TJPEGImage* GetImage() = 0;
};

// A colour with float channels 0..1.
struct ZQ_API TZqColorF {
  float r = 1, g = 1, b = 1, a = 1;
};

// The project's meter settings, kept in the project file.
enum SpeedMeterUnitType : int32_t { smuKmPerHour = 0, smuMilesPerHour = 1 };
struct ZQ_API IZqMeterSettings : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6A2F0C41-93D5-4E7B-8B1C-2F5D7E9A4C30}");
  virtual int32_t GetSpeedMeterUnit() = 0;  // SpeedMeterUnitType
  // Any other unit raises EZqError.
  virtual void SetSpeedMeterUnit(int32_t unit) = 0;
};

// The project seen from above, for plan views of plug-ins.
struct ZQ_API IZqPlanBackground {
  virtual ~IZqPlanBackground() = default;
  // Sizes the box to aSize pixels square, sets its world rectangle to the
  // project's area (plan coordinates: x, H - z) and draws the ground in it.
  virtual void Prepare(TZqPaintBox& box, int size) = 0;
  // Draws what the box holds, unlit, into the target under the target's
  // world rectangle.
  virtual void Draw(TZqPaintBox& box, TZqPaintBox& target) = 0;
};

struct ZQ_API IZqProjectForRoad : virtual IZqPersistentObject {
  static constexpr TGUID IID = TGUID::Parse("{4F1B7A3C-2E8D-4B6A-9C05-7D3E1F2A8B64}");
  virtual std::string GetName() = 0;
  virtual void SetModified(bool modified) = 0;
  virtual bool GetModified() = 0;
  // How the project lies in the world (ZqPluginCore/ZqCoordinates.h).
  virtual IZqCoordinateSystemOption* GetCoordinateSystemOption() = 0;
  // Custom objects placed in the project's scene (ZqPluginCore/ZqCustomObjects.h):
  // a class or group name, a position, three angles and whether the host
  // keeps the object with the project. The project owns the object until it
  // is deleted; deleting an object the project does not hold does nothing.
  virtual IZqCustomObjectInstance* CreateCustomObjectInstance(const std::string& aClassName,
                                                              const TPoint3S& aPosition,
                                                              const TPoint3S& aAngles,
                                                              bool aKeepWithProject) = 0;
  virtual void DeleteCustomObjectInstance(IZqCustomObjectInstance* aInstance) = 0;
  // The project's custom objects, counted from 0; nullptr out of range.
  virtual int GetCustomObjectCount() = 0;
  virtual IZqCustomObjectInstance* GetCustomObject(int index) = 0;
  // Textures owned by the project until the caller frees their object
  // (IZqTexture::GetSelf): an empty one, or one holding a copy of aBitmap.
  virtual IZqTexture* CreateEmptyTexture() = 0;
  virtual IZqTexture* CreateTexture(const TBitmap& aBitmap) = 0;
  // Draws one polygon in the current GL context: aCount vertices with their
  // normals and texture coordinates (u, v pairs), in aColor. aFlags and
  // aLayer are 0 for plain drawing; aDoubleSided draws the back face lit;
  // aTexture may be nullptr; aMatrix is the model-view matrix to draw with
  // (column-major, 16 values); aOffset moves the polygon towards the eye
  // (metres); aBlend 1 blends by the colour's alpha, 0 draws opaque.
  virtual void DrawPolygon(int aCount, const TPoint3S* aVertices, const TPoint3S* aNormals,
                           const float* aTexCoords, const TZqColorF& aColor, int aFlags, bool aDoubleSided,
                           IZqTexture* aTexture, const double* aMatrix, double aOffset, int aBlend,
                           int aLayer) = 0;
  // The project's street-map cells, counted from 1; nullptr out of range.
  virtual int GetStreetMapCellCount() = 0;
  virtual IZqStreetMapCell* GetStreetMapCell(int index) = 0;
  // The project's terrain grid and its patches (ZqPluginCore/ZqTerrain.h).
  virtual IZqTerrain* GetTerrain() = 0;
  // A new, empty patch; the project owns it.
  virtual IZqDelaunay* NewTerrainPatch() = 0;
  // Triangulates the patches added to since the last call and sets the
  // terrain's heights under them from their surfaces.
  virtual void ApplyTerrainPatches() = 0;

  // The sun: by the date and time (else the fixed light), moving with the
  // simulation clock, taken from the computer's clock; a TDateTime.
  virtual bool GetUseDateTime() = 0;
  virtual void SetUseDateTime(bool value) = 0;
  virtual bool GetChangeWithTime() = 0;
  virtual void SetChangeWithTime(bool value) = 0;
  virtual bool GetUseComputerTime() = 0;
  virtual void SetUseComputerTime(bool value) = 0;
  virtual double GetSunDateTime() = 0;
  virtual void SetSunDateTime(double value) = 0;
  // A stream of bytes kept with the project under a name; the whole content
  // is stored. Get answers false, leaving bytes alone, for a name not held.
  // Textures of a category (ZQ_TEXTURE_CATEGORY_*): the pictures of the
  // data folder's "Textures/<folder name>/", read anew by Refresh, in file
  // name order. Each has a GUID made from the category and the file name,
  // so it keeps it across projects. Counted from 1; nullptr out of range.
  virtual void RefreshTextures(int aCategory) = 0;
  virtual int GetTextureCount(int aCategory) = 0;
  virtual IZqTexture* GetTexture(int aCategory, int aIndex) = 0;
  virtual std::string GetTextureFolderName(int aCategory) = 0;
  virtual void SetPluginDataStream(const std::string& name, const std::string& bytes) = 0;
  virtual bool GetPluginDataStream(const std::string& name, std::string& bytes) = 0;

  // Placeholders: a 3D model resource of the project, a text object with
  // its text, and a text instance of one (at x, northing; SetPosition then
  // places it); deleting what the project does not hold does nothing.
  virtual IZqThreeDeeStudio* CreateThreeDeeModel() = 0;
  // A 3D or MD3 model leaves the project's lists, then event 82; its
  // instances show none from then on. It stays callable, changing nothing,
  // while the project is open.
  virtual void DeleteThreeDeeModel(IZqThreeDeeStudio* model) = 0;
  virtual void DeleteQuakeIIIModel(IZqQuakeIII* model) = 0;
  virtual IZqTextObject* CreateTextObject(const std::string& text) = 0;
  virtual void DeleteTextObject(IZqTextObject* object) = 0;
  virtual IZqTextInstance* CreateTextInstance(IZqTextObject* object, double x, double northing) = 0;
  virtual void DeleteTextInstance(IZqTextInstance* instance) = 0;

  // ---- the world: lists count from 1 and answer nullptr out of range
  virtual TGUID GetGUID() = 0;
  virtual bool IsDrivingSideRight() = 0;
  virtual IZqWeather* GetWeather() = 0;

  virtual int GetRoadCount() = 0;
  virtual IZqRoad* GetRoad(int index) = 0;
  int GetNumberOfRoads() { return GetRoadCount(); }
  virtual int GetIntersectionCount() = 0;
  virtual IZqIntersection* GetIntersection(int index) = 0;

  virtual int GetModelResourceCount() = 0;
  virtual IZqThreeDeeStudio* GetModelResource(int index) = 0;
  int GetThreeDeeModelCount() { return GetModelResourceCount(); }
  IZqThreeDeeStudio* GetThreeDeeModel(int index) { return GetModelResource(index); }
  virtual int GetQuakeIIICount() = 0;
  virtual IZqQuakeIII* GetQuakeIII(int index) = 0;
  int GetQuakeIIIModelCount() { return GetQuakeIIICount(); }
  IZqQuakeIII* GetQuakeIIIModel(int index) { return GetQuakeIII(index); }
  virtual int GetFBXSceneCount() = 0;
  virtual IZqFBXScene* GetFBXScene(int index) = 0;

  virtual int GetModelInstanceCount() = 0;
  virtual IZqModelInstance* GetModelInstance(int index) = 0;
  virtual int GetRoadsideInstanceCount() = 0;
  virtual IZqRoadModelInstance* GetRoadsideInstance(int index) = 0;
  int GetRoadModelInstanceCount() { return GetRoadsideInstanceCount(); }
  IZqRoadModelInstance* GetRoadModelInstance(int index) { return GetRoadsideInstance(index); }
  int GetRoadSideModelInstanceCount() { return GetRoadsideInstanceCount(); }
  IZqRoadModelInstance* GetRoadSideModelInstance(int index) { return GetRoadsideInstance(index); }
  virtual int GetCharacterInstanceCount() = 0;
  virtual IZqCharacterInstance* GetCharacterInstance(int index) = 0;
  virtual int GetScenarioCount() = 0;
  virtual IZqScenarioClass* GetScenario(int index) = 0;
  virtual int GetContextCount() = 0;
  virtual IZqContext* GetContext(int index) = 0;

  // Instances made by Create... belong to the project but stand in no list
  // until added. A resource of the wrong kind or of another project raises
  // EZqError. Transient objects are not saved with the project.
  virtual IZqMovingObjectInstance* CreateMovingObjectInstance(IZqModelResource* model, bool transient) = 0;
  // A transient character is never written with the project.
  virtual IZqCharacterInstance* CreateCharacterInstance(IZqQuakeIII* model, bool transient) = 0;
  virtual IZqCharacterInstance* CreateFBXCharacterInstance(IZqFBXScene* scene, bool transient) = 0;
  // Made and added at once.
  virtual IZqMovingObjectInstance* CreateMovingObject(IZqModelResource* model, bool transient) = 0;
  virtual void AddMovingObjectInstance(IZqMovingObjectInstance* instance) = 0;
  virtual void AddCharacterInstance(IZqCharacterInstance* instance) = 0;
  virtual void AddFBXInstance(IZqCharacterInstance* instance) = 0;
  // A placed model at an easting and a northing (scene z = H - northing).
  virtual IZqModelInstance* AddModelInstance(IZqModelResource* model, double x, double northing) = 0;
  // A car at a pose, under the vehicle model; false for a model that is no
  // vehicle. The lane may be nullptr.
  virtual bool CreateCarInstance(IZqCarInstance*& car, IZqModelResource* model, IZqLane* lane,
                                 const TPoint3D& position, double yaw) = 0;
  virtual void RemoveMovingObject(IZqMovingObjectInstance* instance) = 0;
  virtual void DeleteModelInstance(IZqModelInstance* instance) = 0;

  // ---- model files: a model read into the project's resources. Bytes that
  // hold no model of the kind asked for add nothing.
  // A 3D model from the stream's position: its index among the 3D models
  // (from 1), 0 when none was read. aGroup -1 keeps the file's group.
  virtual int ImportModelFromStream(TStream& stream, int aGroup) = 0;
  // The same from a file; no flags are known (0).
  virtual int ImportThreeDeeStudioModel(const std::string& path, int aFlags) = 0;
  // An MD3 character model from a file; nullptr when none was read.
  virtual IZqQuakeIII* ImportCharacterModel(const std::string& path) = 0;

  // ---- traffic: vehicles that follow their lane at their speed (m/s)
  virtual bool AddTrafficVehicle(IZqCarInstance*& vehicle, IZqModelResource* model, IZqLane* lane, double t,
                                 double speed, bool visible) = 0;
  virtual void ClearTraffic() = 0;
  virtual void RefreshTraffic() = 0;
  virtual void ResetTraffic() = 0;
  // True while the host puts its traffic back; false again by the time
  // event 81 tells that it did.
  virtual bool GetResetFlag() = 0;
  virtual bool IsTrafficRunning() = 0;
  virtual bool IsTrafficPaused() = 0;

  // ---- ground: kinds as bit sets of ZqGround (ZqPluginCore/ZqRoads.h)
  // The highest ground of any kind at (x, z); 0 where there is none.
  virtual double GetGroundHeight(double x, double z) = 0;
  // Every ground of the kinds at (x, z), highest first.
  virtual HeightResultArrayType GetHeights(double x, double z, int kinds) = 0;
  // The ground under a point: the highest at most aStep above aPreviousY
  // (any, without aUsePrevious); false when there is none within aTolerance
  // of being found.
  virtual bool GetGroundHeights(HeightResultType& best, HeightResultArrayType& all, const TPoint3D& point,
                                double aPreviousY, bool aUsePrevious, double aStep, double aTolerance, int kinds,
                                bool aOnlyBest) = 0;

  // ---- roads and sections of the road editor
  // A new road "Road N" with two lanes, running 1 m from the origin until
  // its plan is committed (IZqRoad::CommitPlan).
  virtual void AddNewRoad(IZqRoad*& road) = 0;
  // Sections count from 1 and answer nullptr out of range.
  virtual int GetNumberOfSections() = 0;
  virtual IZqSection* GetSection(int index) = 0;
  // A new section "Section N": one lane each way, 3.5 m, no sidewalks.
  virtual IZqSection* AddNewSection() = 0;
  // Nothing out of range. A road's things keep a deleted section.
  virtual void DeleteSection(int index) = 0;
  // ---- geodetic positions
  // The scene position (y 0) of a latitude and longitude in decimal degrees
  // on the project's geographic system. False, with NaN coordinates, when
  // the project is not tied to the earth or the point lies outside it.
  virtual bool LatLongToScenePosition(double aLatitude, double aLongitude, TPoint3S& aPosition) = 0;
  // ---- meters
  virtual IZqMeterSettings* GetMeterSettings() = 0;
  // The plan background; the project keeps it (nullptr when it offers none).
  virtual IZqPlanBackground* GetPlanBackground() { return nullptr; }
};

// Texture categories of the project.
constexpr int ZQ_TEXTURE_CATEGORY_GROUND = 27;

constexpr int ZQ_USER_VARIABLE_COUNT = 512;

struct ZQ_API IZqApplicationServices : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{3C35C95C-84A9-4513-9FBD-C0A176CC7037}");

  virtual int GetLanguage() = 0;                       // 1 to 7
  // A line for the host's message log: kind and level as the caller
  // classes it (1, 0: a missing file).
  virtual void LogMessage(int kind, int level, const std::string& text) = 0;
  virtual IZqProjectForRoad* GetProject() = 0;         // nullptr when no project is open
  virtual std::string GetProjectFileName() = 0;
  virtual bool GetProjectChanged() = 0;
  virtual void SetProjectChanged(bool changed) = 0;
  virtual IZqMainForm* GetMainForm() = 0;
  // Converts between the scene and the open project's plane and geodetic
  // coordinates (ZqPluginCore/ZqCoordinates.h); a host without one answers
  // nullptr.
  virtual IZqTvCoordinateConvertor* GetCoordinateConvertor() = 0;
  virtual IZqLogServer* GetLogServer() = 0;
  virtual std::string GetDataRootFolder() = 0;
  // The host program's version text; stand-ins without one answer "".
  virtual std::string GetHostVersion() { return ""; }
  // The program's folder, where settings and calibration files lie beside
  // the host program.
  virtual std::string GetHostFolder() = 0;
  // The host's progress dialog, under which long work runs on the main
  // thread (Korvan/ZqProgressDlg.h). The host owns it and hands out the
  // same one each time: callers never free it. nullptr when there is none.
  virtual TZqProgressDlg* CreateProgressDialog() = 0;
  virtual void ShowHelp(int topic) = 0;
  // The host's modal download dialog for resources of a kind (1: 3D models,
  // 28: MD3 characters); what it adds to the project is there afterwards.
  // Hosts without one do nothing.
  virtual void ShowDownloadDialog(int kind) { (void)kind; }

  // Commands a plug-in offers for the host's waypoints (event 148 brings
  // them); registering a name again replaces its attributes.
  virtual void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) = 0;
  virtual void UnregisterWaypointCommand(const std::string& name) = 0;
  virtual std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() = 0;
  // The lane width of the host's roads, metres.
  virtual double GetLaneWidth() = 0;
  // nullptr when the station is not part of a cluster.
  virtual IZqClusterMaster* GetClusterMaster() = 0;
  virtual bool IsPresentationMode() = 0;
  // True while the host runs without asking the user (scripted or batch
  // runs): plug-ins take the default answer of every question.
  virtual bool IsSilentMode() = 0;
  // Whether a form, paint box or GL view is (part of) the host's plan view.
  virtual bool IsPlanView(TObject* aObject) = 0;

  virtual void RegisterPluginObject(TZqPluginClass* object) = 0;
  virtual void UnregisterPluginObject(TZqPluginClass* object) = 0;
  // The registered objects that answer iid, in registration order.
  virtual std::vector<IZqUnknown*> GetObjectsSupporting(const TGUID& iid) = 0;

  virtual void AddEventHandler(TZqEventHandler handler) = 0;
  // Removes every handler of that owner under the event.
  virtual void RemoveEventHandler(PluginEventType event, const void* owner) = 0;
  // Removes every handler of that owner, under any event.
  virtual void RemoveEventHandlers(const void* owner) = 0;
  virtual std::vector<TZqEventHandler> GetEventHandlers(PluginEventType event) = 0;

  // Index 0: high-speed physics; index 1: host traffic generation off.
  virtual bool GetSimulationSwitch(int index) = 0;
  virtual void SetSimulationSwitch(int index, bool on) = 0;

  // Numbers 0 to 511; any other number raises EZqError.
  virtual double GetUserVariable(int number) = 0;
  virtual void SetUserVariable(int number, double value) = 0;

  // H: scene z = H - northing; the terrain's north-south extent, 0 without
  // terrain or project.
  virtual double GetHeightReference() = 0;
  // ZQ_APP_STATE_*.
  virtual int GetApplicationState() = 0;
  // Counted: every Lock needs an Unlock; Unlock without Lock raises EZqError.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // A message for the user, of a ZQ_REPORT_* kind; callable from any thread,
  // it reaches the host's log on the main thread.
  virtual void ReportMessage(int kind, const std::string& text) = 0;
  virtual void SetPhysicsMode(int mode) = 0;
  virtual int GetPhysicsMode() = 0;
  // The 3D view's visual options and the camera's navigation mode.
  virtual IZqVisualOptionsRoot* GetVisualOptions() = 0;
  virtual IZqNavigationOptions* GetNavigationOptions() = 0;

  // ---- renderers (ZqPluginCore/ZqRenderers.h)
  // The per-view functions that give drawn objects their rendering properties.
  virtual IZqRenderingPropertyRegistry* GetRenderingPropertyRegistry() = 0;
  // A renderer the user may choose for a 3D view, with its settings frame;
  // registering an id again replaces it. Unregistering one puts the views
  // that use it back on the host's own drawing.
  virtual void RegisterRenderer(const std::string& id, const std::string& caption, const RendererClassRef& renderer,
                                TFrameRendererSetting* (*frame)(TComponent* owner)) = 0;
  virtual void UnregisterRenderer(const std::string& id) = 0;
  virtual IZqDisplayListManager* GetDisplayListManager() = 0;
  // From a view's camera hook (its GL context current): loads the view's
  // projection and, with aWithEye, the model-view of its camera, as the
  // host does for its own views.
  virtual void SetupViewCamera(TZqOpenGL* aView, bool aWithEye) = 0;
  // Whether turning the mouse wheel down over a plan view zooms in.
  virtual bool MouseWheelZoomsIn(TObject* sender, TShiftState shift, const TPoint& point) {
    (void)sender, (void)shift, (void)point;
    return true;
  }
};

constexpr int ZQ_REPORT_INFORMATION = 0;
constexpr int ZQ_REPORT_WARNING = 1;
constexpr int ZQ_REPORT_ERROR = 2;

constexpr int ZQ_APP_STATE_IDLE = 1;
constexpr int ZQ_APP_STATE_DRIVING = 5;

// Host globals: ApplicationServices is asked for the interface,
// theApplicationServices holds it.
extern ZQ_API IZqUnknown* ApplicationServices;
extern ZQ_API IZqApplicationServices* theApplicationServices;

// The project open in the host: nullptr when none is open, or when there
// are no services to ask (before the host hands them over, after it quits).
inline IZqProjectForRoad* ZqOpenProject(IZqApplicationServices* services = theApplicationServices) {
  return services ? services->GetProject() : nullptr;
}

// -------------------------------------------------- typed event helpers

template <PluginEventType E>
void HookEvent(IZqApplicationServices* services, const void* owner,
               typename ZqEventTraits<E>::Method method) {
  const void* code = &method.target_type();
  services->AddEventHandler(TZqEventHandler{E, owner, std::any(std::move(method)), code, nullptr});
}

inline void UnhookEvent(IZqApplicationServices* services, PluginEventType event, const void* owner) {
  services->RemoveEventHandler(event, owner);
}

// Every handler the owner hooked, as a plug-in object lets go of the host.
inline void UnhookEvents(IZqApplicationServices* services, const void* owner) {
  services->RemoveEventHandlers(owner);
}

// Raises E for every handler, in order, each call made through
// guard(handler, call): the one way an event is raised, so the trace
// (ZqEventRaised) hears every event whoever raises it.
template <PluginEventType E, class Guard, class... Args>
void RaiseEventGuarded(IZqApplicationServices* services, Guard&& guard, Args&&... args) {
  if (ZqEventRaised) ZqEventRaised(E, {std::any(std::decay_t<Args>(args))...});
  for (const TZqEventHandler& h : services->GetEventHandlers(E)) {
    if (h.live && !*h.live) continue;  // removed by an earlier handler of this dispatch
    guard(h, [&] { std::any_cast<const typename ZqEventTraits<E>::Method&>(h.method)(args...); });
  }
}

// Raises E for every handler, in order (as a plug-in does for others); a
// handler that throws goes to ZqHandlerFailed when the host set it.
template <PluginEventType E, class... Args>
void RaiseEvent(IZqApplicationServices* services, Args&&... args) {
  RaiseEventGuarded<E>(
      services,
      [](const TZqEventHandler& h, const auto& call) {
        if (!ZqHandlerFailed) return call();
        try {
          call();
        } catch (...) {
          ZqHandlerFailed(h);
        }
      },
      std::forward<Args>(args)...);
}

// The registered objects that answer I, already asked for it.
template <class I>
std::vector<I*> ObjectsSupporting(IZqApplicationServices* services) {
  std::vector<I*> result;
  for (IZqUnknown* object : services->GetObjectsSupporting(I::IID))
    if (I* i = Supports<I>(object)) result.push_back(i);
  return result;
}
