// The editor and player window: four pages (simulations with the plan view,
// profiles and types, the play tab, advanced options). It lists the loaded
// simulations with their fixed elements and the host instances bound to
// them, shows the project from above at the editor time and hands the play
// tab's panel its third page. Created once by the plug-in object, hidden on
// closing, freed when the plug-in unloads.
//
// The page handlers live in several sources: MicroSimSettings.cpp (window,
// simulation tree, plan view, details), MicroSimSettingsOptions.cpp,
// MicroSimSettingsTransform.cpp, MicroSimSettingsProfiles.cpp and
// MicroSimSettingsImport.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics32/GR32_Image.h"
#include "Vcl/Buttons.h"
#include "Vcl/CheckLst.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Timers.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqRuler.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqServices.h"
#include "shell/SwarmcastEditorForWindows.h"

class TFormMicroSimPlaylist;
struct IZqModelInstance;
class SimulationClass;
class SimulationListClass;
class ElementClass;
class StateClass;
class SpatialTransformationClass;
class InstanceTypeClass;
class ProfileClass;
struct IZqProjectForRoad;
struct IZqUnknown;

enum TRotatedirection { _Clockwise, _AntiClockwise };

// A plan point and its layout in the 4-float form the model draws paths in.
struct TMicroSimPathPoint {
  float v[4];
};

class TSwarmcastForWindows;

class TFormMicroSimSettings : public TForm {
 public:
  // Page indices.
  static constexpr int PAGE_SIMULATIONS = 0, PAGE_PROFILES = 1, PAGE_PLAY = 2, PAGE_OPTIONS = 3;
  static constexpr int HELP_TOPIC = 10170;
  static constexpr int TRACK_MAX = 65535;

  TFormMicroSimSettings(TComponent* aOwner, TSwarmcastEditorForWindows& aSwarmcast);
  ~TFormMicroSimSettings() override;

  // The play tab's panel goes onto the play page; nullptr takes none. The
  // tab stays its owner's; the panel goes back to it when this window goes.
  void TakePlayTab(TFormMicroSimPlaylist* aTab);
  TFormMicroSimPlaylist* PlayTab() const { return p_playTab; }

  // ---- called by the plug-in object
  void EnabledEdit();
  // A host object is being removed from the model list.
  void UpdateSimulationList(IZqUnknown* p_Object);
  // A host model resource is being removed.
  void UpdateLists(IZqUnknown* p_Object);
  void TrafficStarted();
  void TrafficStopped();

  // ---- properties
  SimulationListClass& GetSimulations() const;
  std::vector<Owned<InstanceTypeClass>>& GetEntityTypes() const;
  std::vector<Owned<ProfileClass>>& GetProfiles() const;
  SimulationClass* GetSimulation() const { return p_Simulation; }
  // Stores it and rebuilds the transformation list.
  void SetSimulation(SimulationClass* aSimulation);
  SpatialTransformationClass* GetCurrentTransform() const;
  TSwarmcastEditorForWindows& Swarmcast() const { return p_swarmcast; }

  // ---- shared by the pages
  void EnabledButtons();
  void PushUpdatingControls() { ++updatingControlsStack; }
  void PopUpdatingControls() {
    if (updatingControlsStack > 0) --updatingControlsStack;
  }
  bool IsUpdatingControls() const { return updatingControlsStack > 0; }
  // The update bracket around a block, closed also when it raises.
  [[nodiscard]] auto UpdatingControls() {
    PushUpdatingControls();
    return TZqScopeExit([this] { PopUpdatingControls(); });
  }
  // Rebuilds the simulation tree; aChecked is the level-0 node checked
  // before, or nullptr.
  void FillTreeViewSimulation(PVirtualNode aChecked);
  PVirtualNode FirstCheckedSimulationNode() const;
  void DisplaySimulation();
  void Display();
  void UpdateDetailPageControlImage();
  void UpdateModes();

  // ---- the simulation page
  // A real time in seconds as the time bar shows it: a unit is counted
  // once the time reaches it, and after the first unit written every
  // smaller one down to minutes follows ("1:0:5.000" for 3605 s).
  static std::string TimeText(double aSeconds);
  // Model and road-side instances of the project, nearest to the element
  // first (equal distances in list order).
  std::vector<IZqModelInstance*> SetClosestModelsList(ElementClass& aElement);
  // Answers whether the node's check changed.
  bool ToggleTreeViewCheckBoxes(PVirtualNode aNode);
  void TreeViewSimulationClick(PVirtualNode aNode);
  // Binds the picked instance (or none, for the head entry) to the node's element.
  void BindNode(PVirtualNode aNode, IZqModelInstance* aInstance);
  void btDeleteClick();
  void SaveSelectedClick();
  void btFilterClick();
  void btAddInPlaylistClick();
  void HelpButtonClick();
  void BtTargetElementClick();
  void btIgnoreClick();
  void BtZoomRestoreClick();
  void TrackBarChange();
  // The mouse wheel over the window: aDelta < 0 is the wheel turned down.
  void FormMouseWheel(TShiftState aShift, int aDelta, TPoint aMousePos);
  void PaintBoxPaint();
  void PaintBoxMouseDown(TMouseButton aButton, TShiftState aShift, int x, int y);
  void PaintBoxMouseMove(TShiftState aShift, int x, int y);
  void PaintBoxMouseUp(TMouseButton aButton, TShiftState aShift, int x, int y);
  void PaintBoxDblClick();
  void PanelPaintResize();
  void DetailStripMouseUp(int x, int y);
  static TDoubleRect InitRect() { return {-1, -1, -1, -1}; }
  // The level-0 node of the simulation, nullptr when none shows it.
  PVirtualNode SimulationNode(const SimulationClass* aSimulation) const;

  // ---- transformation tools (MicroSimSettingsTransform.cpp)
  void UpdateTransformationPanel();
  void UpdateSimulationDetailsPanel();
  void DisplayTranslationValues();
  void ParamsUpdated();
  void ConnectTransformTools();

  // ---- profiles and types (MicroSimSettingsProfiles.cpp)
  void FillTreeViewProfile();
  void FillTreeViewType();
  void FillTypesList();
  void SetmodelList();
  void FreeModelList();
  void RemoveFromModelList(IZqUnknown* p_Object);
  // Appends the project's resources that are not listed yet.
  void AddDownLoadedInStringList();
  // The profile's name, or "Profile" and the next free number when a
  // profile has that name already.
  std::string CheckProfileName(const std::string& aName) const;
  // The index in the type list of the first type of that name; -1 for none.
  int ContainsType(const std::string& aName) const;
  // Every element type of every simulation of that name takes the profile.
  void UpdateNewTextType(const std::string& aName, ProfileClass* aProfile);
  // Element types bound to the profile lose it; the type tree is rebuilt
  // when any did.
  void SeparateTypeFromProfile(ProfileClass* aProfile);
  void AddProfileModel(PVirtualNode aNode);
  void DeleteProfileModel(PVirtualNode aNode);
  void ConnectProfilesPage();

  // ---- advanced options (MicroSimSettingsOptions.cpp)
  // Shows the plug-in object's collision options (inside EnabledButtons'
  // update bracket).
  void ShowOptions();
  // What showing the window shows of them: the stored radius and the
  // allow-recognize box, enabled while host traffic is not running.
  void ShowWindowOptions();
  void ConnectOptionsPage();

  // ---- import commands (MicroSimSettingsImport.cpp)
  void ConnectImportCommands();

  // ---- window fields
  bool transMode = false;
  bool inPaintevent = false;
  bool delcolHidden = false;
  int32_t updatingControlsStack = 0;
  bool zoneSelectionMode = false;
  bool targetZoneSelectionMode = false;
  bool p_Grow = false;
  TDoublePoint FocusPt{-1, -1};
  bool zoomMode = true;
  bool SelectedFromPaintbox = false;
  std::shared_ptr<IVTEditLink> p_currentEditLink;
  std::shared_ptr<IVTEditLink> p_currentEditLinkIntf;
  std::shared_ptr<IComboCustomDraw> p_graphicDrawingHelperIntf;
  std::vector<TDoubleRect> zoomList;
  double p_mostRecentMousedownX = 0, p_mostRecentMouseX = 0, p_mostRecentMousedownY = 0, p_mostRecentMouseY = 0;
  TRotatedirection p_RotateDirection = _Clockwise;
  PVirtualNode p_deletePressed = nullptr;
  // Frees the S-PARAMICS dialog with the window (the plug-in unloading).
  std::shared_ptr<void> p_importDialogKeeper;
  Owned<TStringList> p_modelList;
  IZqProjectForRoad* project = nullptr;
  bool mouseIsDown = false;
  std::vector<TMicroSimPathPoint> modelPath;
  int32_t savedLeft = 0, savedTop = 0;
  bool firstTimeOpen = true;
  SimulationClass* p_Simulation = nullptr;
  ElementClass* Element = nullptr;
  StateClass* State = nullptr;
  int32_t SIndex = 0;
  double TrackTime = 0;
  double distancenorth = 0;
  int32_t DetailTab = 0;

  // ---- controls
  TPageControl* SimulationPageControl;
  TImageList* TabImageList;
  TTabSheet* SimulationSheet;
  TTabSheet* ProfileTypeSheet;
  TTabSheet* PlaylistSheet;
  TTabSheet* OptionSheet;
  TButton* HelpButton;
  TPanel* HiddenPanel;
  TPanel* SimulationDetailsPanel;
  TPanel* ElementDetailsPanel;

  // first page: simulations
  TPanel* SimulationsPanel;
  TSplitter* Splitter1;
  TSplitter* Splitter3;
  TPanel* SimulationsToolbar;
  TSpeedButton* btAddFile;
  TSpeedButton* btDelete;
  TSpeedButton* ButtonSave;
  TSpeedButton* btFilter;
  TSpeedButton* btAddInPlaylist;
  TVirtualStringTree* TreeViewSimulation;
  TImageList* ImageList2;
  TPopupMenu* PopupMenuSave;
  TMenuItem* MenuItemSaveSelected;
  TSaveDialog* SaveDialog;
  TPopupMenu* PopupMenuAddFile;
  TMenuItem* XMLFile;
  TMenuItem* VISSIManitxtFile;
  TMenuItem* SiasParamicsData;
  TMenuItem* LegionXMLfile1;
  TOpenDialog* OpenDialog;
  // transformation panel
  TPanel* TransformationPanel;
  TSpeedButton* ButtonAddTrans;
  TSpeedButton* ButtonDeleteTrans;
  TSpeedButton* ButtonCopyTrans;
  TPopupMenu* PopupMenuCopyTrans;
  TCheckListBox* CheckListBoxTrans;
  TSpeedButton* BtTransMode;
  TSpeedButton* BtAntiClockWise;
  TSpeedButton* BtClockwise;
  TSpeedButton* BtReset;
  TSpeedButton* BtScaleBig;
  TSpeedButton* BtScaleSmall;
  TSpeedButton* BtTransWithAssoc;
  TSpeedButton* ButtonTargetZone;
  TTimer* Timer;
  TTimer* Timer1;
  // plan view
  TPanel* RightPanel;
  TPanel* PlanViewToolbarPanel;
  TSpeedButton* BtZoomIn;
  TSpeedButton* BtZoomOut;
  TSpeedButton* btShowLabels;
  TSpeedButton* BtZoomRestore;
  TSpeedButton* BTSelectZone;
  TPanel* PanelPaint;
  TZqPaintBox* PaintBox;
  TZqPaintBox* backgroundBuffer;
  TZqRuler* RulerHorizontal;
  TZqRuler* RulerVertical;
  TSpeedButton* btIgnore;
  TPanel* TrackBarPanel;
  TTrackBar* TrackBar;
  TLabel* TimeLabel;
  TImage32* DetailPageControlImage;
  // detail strip, tag 0: the simulation's placement
  TLabel* SizeLabel;
  TLabel* TranslationLabel;
  TLabel* SouthNorthLabel;
  TLabel* CoordinatesLabel;
  TLabel* RotationLabel;
  TLabel* WestEastLabel;
  TZqFloatSpinEdit* ScaleSpinEdit;
  TZqFloatSpinEdit* TransXSpinEdit;
  TZqFloatSpinEdit* TransYSpinEdit;
  TZqFloatSpinEdit* TransZSpinEdit;
  TZqFloatSpinEdit* AngleSpinEdit;
  TCheckBox* CheckBoxAllGround;
  TComboBox* ComboSN;
  TComboBox* ComboWE;
  TComboBox* ComboCoordinates;
  // detail strip, tag 1: the selected element
  TLabel* ElementLabel;
  TLabel* ElementStaticText;
  TLabel* StateLabel;
  TLabel* StateStaticText;
  TSpeedButton* BtTargetElement;

  // second page: profiles and types
  TPanel* PanelProfileTypeLeft;
  TSplitter* Splitter2;
  TLabel* ProfilesLabel;
  TVirtualStringTree* TreeViewProfile;
  TImageList* ImageList1;
  TSpeedButton* BtAddProfile;
  TSpeedButton* BtAddModel;
  TSpeedButton* BtDownloadModel;
  TSpeedButton* BtDownloadMd3;
  TPanel* PanelProfileTypeRight;
  TLabel* TypesLabel;
  TVirtualStringTree* TreeViewType;

  // fourth page: advanced options
  TPanel* PanelAdvancedOptions;
  TGroupBox* GroupBoxCollision;
  TCheckBox* CheckBoxAntiCollision;
  TRadioButton* SlowDownRadioButton;
  TCheckBox* CheckBackToRawSimulation;
  TRadioButton* TakeOverRadioButton;
  TGroupBox* GroupBoxSearchRadius;
  TZqFloatSpinEdit* CollisionSpinEdit;
  TCheckBox* CheckBoxUnlimitedSearch;
  TGroupBox* GroupBoxMiscellaneous;
  TCheckBox* CheckBoxAllowMicroSimVehicle;

 private:
  TSwarmcastEditorForWindows& p_swarmcast;
  TFormMicroSimPlaylist* p_playTab = nullptr;
  std::shared_ptr<TComboEditLink> p_comboLink;
  std::vector<IZqModelInstance*> p_candidates;  // behind the combo's entries after the head
  bool p_wasStopped = true;

  bool Stopped() const;
  bool PlayTabHolds(const SimulationClass* aSimulation) const;
  IZqApplicationServices* Services() const;
  void FormShow();
  void FormClose();
  void EndCellEditing();
  void MakeCurrent(PVirtualNode aLevel0);
  void SelectElementOf(PVirtualNode aLevel1);
  void RepaintPlan() { PaintBox->Repaint(); }
  void DrawInPaintBox();
  void DrawZone(const TDoubleRect& aZone, TColor aPen, bool aHatched);
  void DrawCameraView();
  void DrawBoxes();
  void SelectFromPaintBox(ElementClass* aElement);
  void ChangeCameraPosition(double x, double y);
  void PaintDetailStrip(TBitmap32& aBuffer);
  // The instance of the tree's focused node, for the plan's highlight.
  IZqModelInstance* FocusedInstance() const;

  static constexpr unsigned DETAIL_STAGE = 2;
  void ConnectSimulationPage();
  void BuildSimulationPage();
  void BuildPlanView();
  void BuildDetailStrip();
  void BuildProfilePage();
  void BuildOptionsPage();
  void SetTexts();
};

// The window over the plug-in object behind aSwarmcast; none when it offers
// no view for the editor.
Owned<TFormMicroSimSettings> MakeMicroSimSettings(TSwarmcastForWindows& aSwarmcast);
