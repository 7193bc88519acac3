// The host's main window as plug-ins see it: its ribbon, main menu, 3D view
// and main driver.
#pragma once

#include <functional>
#include <string>

#include "Vcl/VclTypes.h"
#include "ZqPluginCore/ZqBase.h"

class TWinControl;
class TCustomForm;
class TFrame;
class TComponent;
class TPopupMenu;
class TImageList;
class TZqOpenGL;
class TZqSingleDockPanel;
struct IZqMainDriver;
struct IZqObject;
struct IZqModelInstance;
struct IZqPositionedObject;
struct IZqSection;
struct IZqScenarioClass;
struct IZqTexture;
struct DriverDataType;

// A picture over the 3D view: it covers Left to Right per cent of the
// view's width and Top to Bottom per cent of its height, from the top left,
// blended by Alpha (0 clear to 1 opaque). The two flags are kept with it.
struct ZQ_API HUDImageDetailType {
  IZqTexture* Picture = nullptr;
  double Left = 0, Right = 100, Top = 0, Bottom = 100, Alpha = 1;
  bool Flag1 = false, Flag2 = false;
};

// A group on a ribbon tab, hosting a plug-in's panel of buttons.
struct ZQ_API IZqRibbonGroup : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{B4D2E7A1-6C3F-4E58-9A10-3F7C2D8E5B46}");
  virtual std::string GetName() = 0;
  virtual int GetOrder() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string GetCaption() = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() = 0;
  virtual void SetControl(TWinControl* control) = 0;  // the hosted panel, not owned
  virtual TWinControl* GetControl() = 0;
  virtual void RemoveControl() = 0;
  virtual void SetImages(TImageList* images) = 0;
  virtual void SetStyle(int style) = 0;
  virtual void SetImageIndex(int index) = 0;
};

struct ZQ_API IZqRibbonTab : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{1E6A9C42-7B0D-4F13-8E25-C94A3B7D0F61}");
  virtual std::string GetName() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Groups are kept in order; equal orders keep the order of adding.
  virtual IZqRibbonGroup* AddGroup(const std::string& name, int order) = 0;
  virtual void RemoveGroup(IZqRibbonGroup* group) = 0;
  virtual int GetGroupCount() = 0;
  virtual IZqRibbonGroup* GetGroup(int index) = 0;  // 0-based, in order
};

struct ZQ_API IZqRibbon : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{8C0F3B5E-2A47-4D96-B1E8-5D6A0C9F7E23}");
  virtual IZqRibbonTab* AddTab(const std::string& name, int order) = 0;
  virtual void RemoveTab(IZqRibbonTab* tab) = 0;
};

// A main-menu item added by a plug-in.
using TZqMenuClickMethod = std::function<void()>;

struct ZQ_API IZqMainForm : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5A7E1D39-C8B2-4F60-9D3A-E1F4B6C2A870}");
  virtual IZqRibbon* GetRibbon() = 0;
  // The host's standard tabs by index; nullptr for an index it does not have.
  virtual IZqRibbonTab* GetRibbonTab(int index) = 0;
  virtual IZqRibbonTab* FindRibbonTab(const std::string& name) = 0;
  virtual void AddMenuItem(const std::string& name, const std::string& caption, int flag,
                           TZqMenuClickMethod onClick) = 0;
  virtual void RemoveMenuItem(const std::string& name) = 0;
  // A disabled item stays in the menu and refuses the user's click.
  virtual void EnableMenuItem(const std::string& name, int flag, bool enabled) = 0;
  virtual TZqOpenGL* GetOpenGL() = 0;       // the 3D view
  // Opens the host's model tool, which moves, turns and resizes an object
  // of the scene (a custom object), at a screen position.
  virtual void ShowModelTool(IZqUnknown* aObject, int aX, int aY) = 0;
  virtual IZqMainDriver* GetMainDriver() = 0;
  // The host's dock panel, where plug-ins dock their forms.
  virtual TZqSingleDockPanel* GetDockPanel() = 0;
  // The 3D view's popup menu; plug-ins insert their items into its items.
  virtual TPopupMenu* GetFormObject() = 0;
  // A dockable form holding one new frame made by aFrameClass (with the
  // form as owner), captioned and bordered as asked; the frame goes to
  // aFrame. The host owns the form; closing it frees it (and its frame)
  // after its OnClose ran, so a plug-in clears its fields there. aFlag is
  // the host's (true: the form may be docked).
  virtual TCustomForm* CreateDockableFrameEx(const std::function<TFrame*(TComponent* owner)>& aFrameClass,
                                             TFrame*& aFrame, const std::string& aCaption,
                                             int aBorderStyle, bool aFlag) = 0;
  // Opens the host's section editor modally on aSection (at a screen
  // position; -1, -1 for the host's place). True when the user confirmed:
  // aResult is then the section as edited, which may be another one.
  virtual bool EditSection(IZqSection* aSection, IZqSection*& aResult, int aX, int aY) = 0;

  // ---- the simulation: it runs from the host's start
  virtual bool IsDriving() = 0;
  virtual void StartSimulation() = 0;
  virtual void StopSimulation() = 0;
  virtual void PauseSimulation() = 0;
  virtual void ResumeSimulation() = 0;
  virtual void ResetSimulation() = 0;
  virtual bool IsSimulationRunning() = 0;
  virtual bool IsSimulationPaused() = 0;
  // Starting one while another runs stops that first (code 1).
  virtual void StartScenario(IZqScenarioClass* scenario) = 0;
  virtual void StopScenario() = 0;
  // Ends the drive at once: IsDriving is false on return.
  virtual void StopDrive() = 0;
  // A plug-in tells the window that the project it loaded is in place: the
  // 3D view paints it anew.
  virtual void NotifyProjectLoaded() = 0;
  virtual void SetFollowedObject(IZqObject* object) = 0;
  virtual IZqObject* GetFollowedObject() = 0;
  // From 1; 0 for none.
  virtual void SetCurrentContext(int index) = 0;
  virtual int GetCurrentContext() = 0;
  // ZQ_VIEW_MODE_*: plain, driving a new car of the request's model on its
  // road and lane, or following the followed object.
  virtual void SetViewMode(const DriverDataType& request, int mode, bool flag) = 0;
  virtual int GetViewMode() = 0;

  // ---- the window and the 3D view as controls
  // The main 3D view as a window control: the same object as GetOpenGL.
  virtual TZqOpenGL* GetOpenGLControl() = 0;
  // The shown main window; focusing it gives it the input focus.
  virtual TCustomForm* GetMainWindow() = 0;
  // The main window's rectangle on the screen, and its client area's.
  virtual TRect GetBoundsRect() = 0;
  virtual TRect GetWindow() = 0;

  // ---- the camera
  // The followed object, as Get/SetFollowedObject: while one is set and
  // following is on, every paint puts the eye the camera distance behind
  // it along its heading and 2 m above it, looking at it.
  virtual void SetFollowInstance(IZqObject* object) = 0;
  virtual IZqObject* GetFollowInstance() = 0;
  // false stops following; the camera stays where it is.
  virtual void SetFollowing(bool on) = 0;
  virtual bool GetFollowing() = 0;
  // Metres from the view point (10 at first). Without following, setting
  // it moves the eye along its line of sight; a negative one is ignored.
  virtual void SetCameraDistance(double distance) = 0;
  virtual double GetCameraDistance() = 0;
  // The host's view state number (0 at first) and view flag; both kept.
  virtual int GetViewState() = 0;
  virtual void SetViewState(int state) = 0;
  virtual void SetViewFlag(bool flag) = 0;
  virtual bool GetViewFlag() = 0;

  // ---- the 3D view's selection
  // The selected model instance; nullptr when none is, or another kind of
  // object is selected.
  virtual IZqModelInstance* GetSelectedInstance() = 0;
  // The selected object (an instance or a custom object); nullptr for none.
  virtual IZqPositionedObject* GetSelectedObject() = 0;

  // ---- pictures over the 3D view, drawn in the order first shown
  // Shows the record's picture under id, or puts it in place of the one
  // shown under id. The host keeps a copy of the pixels: the texture may
  // change or go afterwards. A record without a picture hides the id's;
  // a place or alpha that is no finite number raises EZqError.
  virtual void ShowImage(const HUDImageDetailType& image, const TGUID& id) = 0;
  // An id that shows nothing is ignored.
  virtual void HideImage(const TGUID& id) = 0;

  // A renderer tells the window that it is about to draw a scene of the view.
  virtual void NotifyViewRendering(TZqOpenGL* aView) = 0;
};

constexpr int ZQ_VIEW_MODE_PLAIN = 0;
constexpr int ZQ_VIEW_MODE_DRIVE = 2;
constexpr int ZQ_VIEW_MODE_FOLLOW = 5;

// ---------------------------------------------------------------- plan view

// An item of the plan view's layer menu: a check item the user toggles.
struct ZQ_API IZqPlanViewLayerMenuItem : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9B4E6F21-3C7A-4D58-8E0B-1A2F5C6D7E84}");
  virtual bool GetChecked() = 0;
  virtual void SetChecked(bool aValue) = 0;
  virtual void SetCaption(const std::string& aCaption) = 0;
};

// Supported by the host's plan-view form.
struct ZQ_API IZqPlanViewLayerMenu : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{4DEBB671-6286-40F0-8B9C-19BEF84793FE}");
  // A new item named aName, owned by the menu until it is removed.
  virtual IZqPlanViewLayerMenuItem* AddLayerMenuItem(const std::string& aName) = 0;
  // Takes the item out and frees it; an item of another menu is ignored.
  virtual void RemoveLayerMenuItem(IZqPlanViewLayerMenuItem* aItem) = 0;
};
