// The host's numbered events. A handler is a method of any of a plug-in's
// objects, added and removed under an event number together with its owner;
// the host calls the handlers of a number in the order they were added.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vcl/VclTypes.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

// One byte: the number of a host event.
using PluginEventType = uint8_t;

namespace ZqEvent {
constexpr PluginEventType PlanViewShow = 2;
constexpr PluginEventType PlanViewClose = 3;
constexpr PluginEventType ImportModelFormShow = 8;
constexpr PluginEventType ImportModelFormClose = 9;
constexpr PluginEventType ImportModelPageChange = 11;
constexpr PluginEventType ImportModelTypeChange = 13;
constexpr PluginEventType ImportModelChanged = 14;
constexpr PluginEventType ImportModelTestEnabled = 15;
constexpr PluginEventType ProjectRoadNotify = 23;
constexpr PluginEventType ProjectSectionExchange = 25;
constexpr PluginEventType KeyUp = 31;
constexpr PluginEventType KeyDown = 32;
constexpr PluginEventType MouseUp3D = 35;
constexpr PluginEventType MouseDown3D = 36;
constexpr PluginEventType MouseMove3D = 37;
constexpr PluginEventType MainAfterPaint = 40;
constexpr PluginEventType View3DMoved = 41;
constexpr PluginEventType View3DRotated = 42;
constexpr PluginEventType Popup3DOpen = 45;
constexpr PluginEventType StartDriving = 55;
constexpr PluginEventType StopDriving = 56;
constexpr PluginEventType StartScenario = 57;
constexpr PluginEventType StopScenario = 58;
constexpr PluginEventType SetDriverData = 59;
constexpr PluginEventType JoystickButtonDown = 62;
constexpr PluginEventType JoystickButtonUp = 63;
constexpr PluginEventType NonTransientMove = 65;
constexpr PluginEventType TransientWorldBeforeMove = 66;
constexpr PluginEventType AfterTransientMove = 67;
constexpr PluginEventType TransientMove = 69;
constexpr PluginEventType TimeStep = 70;
constexpr PluginEventType TrafficMovementButton = 72;
constexpr PluginEventType NewProject = 73;
constexpr PluginEventType BeforeSaveProject = 75;
constexpr PluginEventType PluginHasChanged = 78;
constexpr PluginEventType ProjectDestroy = 79;
constexpr PluginEventType ResetTraffic = 81;
constexpr PluginEventType ObjectRemoved = 82;
constexpr PluginEventType ModelClicked = 87;
constexpr PluginEventType TerrainClicked = 88;
constexpr PluginEventType DetailToolShow = 90;
constexpr PluginEventType DetailToolClose = 91;
constexpr PluginEventType DefaultModelPut = 92;
constexpr PluginEventType ModelToolShow = 93;
constexpr PluginEventType ModelToolClose = 95;
constexpr PluginEventType ModelToolCancel = 96;
constexpr PluginEventType EventEditorShow = 99;
constexpr PluginEventType EventEditorClose = 100;
constexpr PluginEventType EventProcedureStart = 101;
constexpr PluginEventType LogStartEvent = 103;
constexpr PluginEventType LogStopEvent = 104;
constexpr PluginEventType SectionEditorShow = 105;
constexpr PluginEventType SectionEditorClose = 106;
constexpr PluginEventType VerticalCurveEditorShow = 107;
constexpr PluginEventType VerticalCurveEditorClose = 108;
constexpr PluginEventType ProfileLayerPaint = 120;
constexpr PluginEventType WaypointCommand = 148;
constexpr PluginEventType PlanViewGLPaint = 152;
constexpr PluginEventType PlanViewLayerPaint = 153;
constexpr PluginEventType SectionLayerPaint = 155;
constexpr PluginEventType Before3DSelection = 157;
constexpr PluginEventType ChangeContext = 159;
constexpr PluginEventType CustomObjectClickDraw = 166;
constexpr PluginEventType TrafficStarted = 180;
constexpr PluginEventType TrafficStopped = 181;
constexpr PluginEventType Before3DPaint = 185;
constexpr PluginEventType PointCloudModelChanging = 188;
constexpr PluginEventType PointCloudModelChanged = 189;
constexpr PluginEventType AnalysisViewerShown = 191;
constexpr PluginEventType AnalysisViewerClosed = 192;
constexpr PluginEventType RankingViewerShown = 193;
constexpr PluginEventType RankingViewerClosed = 194;
constexpr PluginEventType AbleMenus = 209;
constexpr PluginEventType ProjectLoaded = 215;
constexpr PluginEventType ResourcesMerged = 225;
constexpr PluginEventType ModelStatusChange = 226;
}  // namespace ZqEvent

// The method signature of each event; events without arguments use the
// default. Add a specialisation when a plug-in first hooks or raises one.
template <PluginEventType E>
struct ZqEventTraits {
  using Method = std::function<void()>;
};
#define ZQ_EVENT_SIGNATURE(event, ...) \
  template <> struct ZqEventTraits<ZqEvent::event> { using Method = std::function<void(__VA_ARGS__)>; }

struct IZqCarInstance;
ZQ_EVENT_SIGNATURE(StartDriving, IZqCarInstance* car);
ZQ_EVENT_SIGNATURE(StopDriving, IZqCarInstance* car);
ZQ_EVENT_SIGNATURE(TimeStep, double dt);
ZQ_EVENT_SIGNATURE(TransientMove, double dt);
ZQ_EVENT_SIGNATURE(TransientWorldBeforeMove, double dt);
ZQ_EVENT_SIGNATURE(AfterTransientMove, double dt);
ZQ_EVENT_SIGNATURE(BeforeSaveProject, const std::string& fileName);
ZQ_EVENT_SIGNATURE(AbleMenus, bool enabled);
ZQ_EVENT_SIGNATURE(EventProcedureStart, const std::string& name, const void* data, int size);
class TZqOpenGL;
ZQ_EVENT_SIGNATURE(Before3DPaint, int renderMode);  // GL_RENDER, or GL_SELECT in picking passes
ZQ_EVENT_SIGNATURE(PlanViewGLPaint, TZqOpenGL* view);
struct IZqObject;
struct IZqEvent;
struct IZqScenarioClass;
struct TZqWaypointCommandEntry;
class TPageControl;
ZQ_EVENT_SIGNATURE(WaypointCommand, IZqObject* waypoint, const std::vector<TZqWaypointCommandEntry>& commands);
ZQ_EVENT_SIGNATURE(LogStartEvent, IZqEvent* event);
ZQ_EVENT_SIGNATURE(LogStopEvent, IZqEvent* event);
ZQ_EVENT_SIGNATURE(EventEditorShow, IZqEvent* event, TPageControl* pageControl);
ZQ_EVENT_SIGNATURE(StartScenario, IZqScenarioClass* scenario);
ZQ_EVENT_SIGNATURE(StopScenario, IZqScenarioClass* scenario, int32_t code);  // code 0: the scenario ended
ZQ_EVENT_SIGNATURE(JoystickButtonDown, int button);
ZQ_EVENT_SIGNATURE(JoystickButtonUp, int button);
struct IZqDBObject;
struct IZqContext;
struct IZqModelResourceInstance;
struct IZqModelStatus;
struct DriverDataType;
class TSpeedButton;
class TCustomForm;
ZQ_EVENT_SIGNATURE(NonTransientMove, double dt);
ZQ_EVENT_SIGNATURE(ObjectRemoved, IZqObject* object);
ZQ_EVENT_SIGNATURE(SetDriverData, const DriverDataType& request);
ZQ_EVENT_SIGNATURE(TrafficMovementButton, TSpeedButton* button);
ZQ_EVENT_SIGNATURE(EventEditorClose, TCustomForm* form);
ZQ_EVENT_SIGNATURE(ChangeContext, IZqContext* context);  // nullptr: no context
ZQ_EVENT_SIGNATURE(ResourcesMerged, IZqDBObject* replaced, IZqDBObject* replacing);
// kind 0 created, 1 shown, 2 hidden or deleted, 3 active changed
ZQ_EVENT_SIGNATURE(ModelStatusChange, int kind, IZqModelResourceInstance* instance, IZqModelStatus* status);
// The host's 3D model editor ("FormThreeDeeModelEditor") opened on a model
// (nullptr for none), and closing.
struct IZqThreeDeeStudio;
ZQ_EVENT_SIGNATURE(ImportModelFormShow, TCustomForm* form, IZqThreeDeeStudio* model);
ZQ_EVENT_SIGNATURE(ImportModelFormClose, TCustomForm* form);
// While it is open: the user turned its page control to another page, set
// the model's kind, loaded another model (nullptr for none), and switched
// its test mode on or off.
class TTabSheet;
ZQ_EVENT_SIGNATURE(ImportModelPageChange, TPageControl* pageControl, TTabSheet* tab);
ZQ_EVENT_SIGNATURE(ImportModelTypeChange, int kind);
ZQ_EVENT_SIGNATURE(ImportModelChanged, IZqThreeDeeStudio* model);
ZQ_EVENT_SIGNATURE(ImportModelTestEnabled, bool enabled);
// The detail tool ("FormDetailTool") and the model tool ("FormModelTool")
// shown and closed; the model tool opens on an object (nullptr for none).
// While the detail tool shows, a click on the ground asks the plug-ins to
// put their model at (x, z): one that did sets placed.
struct IZqCustomObjectInstance;
ZQ_EVENT_SIGNATURE(DetailToolShow, TCustomForm* form);
ZQ_EVENT_SIGNATURE(DetailToolClose, TCustomForm* form);
ZQ_EVENT_SIGNATURE(DefaultModelPut, double x, double z, bool& placed);
ZQ_EVENT_SIGNATURE(ModelToolShow, TCustomForm* form, IZqUnknown* object);
ZQ_EVENT_SIGNATURE(ModelToolClose, TCustomForm* form);
ZQ_EVENT_SIGNATURE(ModelToolCancel, TCustomForm* form);
// The host asks which callbacks a custom object read with the project gets.
ZQ_EVENT_SIGNATURE(CustomObjectClickDraw, IZqCustomObjectInstance* object, bool click, bool draw, bool resize,
                   bool edit);

// The eco-drive viewers, raised by Fuelwise with the viewer form as it is
// shown and as it closes.
ZQ_EVENT_SIGNATURE(AnalysisViewerShown, TCustomForm* form);
ZQ_EVENT_SIGNATURE(AnalysisViewerClosed, TCustomForm* form);
ZQ_EVENT_SIGNATURE(RankingViewerShown, TCustomForm* form);
ZQ_EVENT_SIGNATURE(RankingViewerClosed, TCustomForm* form);

// The point-cloud plug-in's events and the views and editors it draws in.
struct IZqRoad;
struct IZqSection;
struct IZqPointsCloudPlugin;
struct IZqPointsCloudModel;
class TZqPaintBox;
class TPopupMenu;
// Events 23 and 25 are declared with the roads (ZqPluginCore/ZqRoads.h).
ZQ_EVENT_SIGNATURE(PlanViewShow, TCustomForm* form);
ZQ_EVENT_SIGNATURE(PlanViewClose, TCustomForm* form);
// layer: the host's layer number; 0 is the one plug-ins draw in.
ZQ_EVENT_SIGNATURE(PlanViewLayerPaint, TZqPaintBox* paintBox, int layer);
ZQ_EVENT_SIGNATURE(VerticalCurveEditorShow, TCustomForm* form, TZqPaintBox* paintBox, IZqRoad* road);
ZQ_EVENT_SIGNATURE(VerticalCurveEditorClose, TCustomForm* form);
ZQ_EVENT_SIGNATURE(ProfileLayerPaint, TZqPaintBox* paintBox, IZqRoad* road, int layer);
ZQ_EVENT_SIGNATURE(SectionEditorShow, TCustomForm* form, IZqSection* section);
ZQ_EVENT_SIGNATURE(SectionEditorClose, TCustomForm* form);
ZQ_EVENT_SIGNATURE(SectionLayerPaint, TZqPaintBox* paintBox, IZqSection* section, int number, int layer);
// skipDefault: set true to keep the host from its own selection this time.
ZQ_EVENT_SIGNATURE(Before3DSelection, int number, bool& skipDefault);
// Keys and mouse of the 3D view: sender, key or button, shift state, pixels.
ZQ_EVENT_SIGNATURE(KeyDown, TObject* sender, uint16_t& key, TShiftState shift);
ZQ_EVENT_SIGNATURE(KeyUp, TObject* sender, uint16_t& key, TShiftState shift);
ZQ_EVENT_SIGNATURE(MouseDown3D, TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
ZQ_EVENT_SIGNATURE(MouseUp3D, TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
ZQ_EVENT_SIGNATURE(MouseMove3D, TObject* sender, TShiftState shift, int x, int y);
// The user drags or turns the view's selection: handled stops the host's own move.
ZQ_EVENT_SIGNATURE(View3DMoved, TObject* sender, double dx, double dy, double dz, bool& handled);
ZQ_EVENT_SIGNATURE(View3DRotated, TObject* sender, double degrees, bool& handled);
// command: the host's ModelSelectCommandType ordinal, 0 selecting nothing.
ZQ_EVENT_SIGNATURE(ModelClicked, IZqObject* instance, int& command);
ZQ_EVENT_SIGNATURE(TerrainClicked, const TPoint3D& point, int triangle, int& command);
ZQ_EVENT_SIGNATURE(Popup3DOpen, TPopupMenu* menu);
// changed: set true by a plug-in holding changes not yet saved.
ZQ_EVENT_SIGNATURE(PluginHasChanged, bool& changed);
ZQ_EVENT_SIGNATURE(PointCloudModelChanging, IZqPointsCloudPlugin* sender, IZqPointsCloudModel* oldModel,
                   IZqPointsCloudModel* newModel);
ZQ_EVENT_SIGNATURE(PointCloudModelChanged, IZqPointsCloudPlugin* sender, IZqPointsCloudModel* newModel);

// A handler as the host keeps it: its owner and its method, type-erased.
struct ZQ_API TZqEventHandler {
  PluginEventType event = 0;
  const void* owner = nullptr;
  std::any method;  // holds ZqEventTraits<event>::Method
  // Where the method's code lives, so the host knows which module a handler
  // belongs to (the type of the callable, defined in that module).
  const void* code = nullptr;
  // Cleared by the host when the handler is removed, so a dispatch already
  // under way (over a copy of the list) skips it.
  std::shared_ptr<const bool> live;
};

// Called for a handler that threw while an event was raised; unset, the
// exception goes on to the raiser. The host sets it to report the failure
// and let the other handlers run.
using TZqHandlerFailure = void (*)(const TZqEventHandler& handler);
extern ZQ_API TZqHandlerFailure ZqHandlerFailed;

// Told of every event raised, with copies of its arguments, while set (the
// host's trace).
using TZqEventRaised = void (*)(PluginEventType event, const std::vector<std::any>& args);
extern ZQ_API TZqEventRaised ZqEventRaised;
