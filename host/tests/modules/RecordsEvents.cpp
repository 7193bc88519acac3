// A plug-in that hooks the world's events and notes each with its typed
// arguments. At the start of a drive it puts its physics callbacks and a
// move callback on the car, and notes those too.
#include <cstdio>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// Turns events into lines of text that a test reads back through IZqEventRecorder.
// AfterConstruction hooks the handlers with the plug-in object as owner; they format their
// arguments and hand the line to Note, which stores it in order of arrival. Lines from events open
// with the event's number. The start of a drive also leads to Instrument, whose callbacks on the
// car write lines that open with a word. BeforeDestruction unhooks by number under the same owner.
std::string NameOf(IZqUnknown* object) {
  if (!object) return "none";
  // The first interface the object supports decides, so the order matters for an object with more
  // than one of them.
  if (auto* instance = Supports<IZqInstance>(object)) return instance->GetName();
  if (auto* event = Supports<IZqEvent>(object)) return event->GetName();
  if (auto* scenario = Supports<IZqScenarioClass>(object)) return scenario->GetName();
  if (auto* context = Supports<IZqContext>(object)) return context->GetName();
  // An object is there but offers none of these interfaces; a null pointer gives "none" instead.
  return "?";
}

// %g drops trailing zeros, so 0.1 becomes "0.1" and 1.0 becomes "1", where std::to_string would
// give "0.100000". It keeps six significant digits, which fits easily in 32 characters.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

class TRecordsEvents : public TZqPluginClass, public IZqEventRecorder {
 public:
  IZqApplicationServices* Services() const { return theApplicationServices; }
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqEventRecorder>(this, iid, out)) return S_OK;
    return TZqPluginClass::QueryInterface(iid, out);
  }
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  // Hands out a copy, so events that arrive later do not change what the caller holds.
  std::vector<std::string> Lines() override { return p_lines; }
  void Clear() override { p_lines.clear(); }

  void AfterConstruction() override {
    // The base class goes first here and last in BeforeDestruction, so the hooks exist only while
    // its part is set up.
    TZqPluginClass::AfterConstruction();
    IZqApplicationServices* s = Services();
    HookEvent<ZqEvent::StartDriving>(s, this, [this](IZqCarInstance* car) {
      // Noted before the callbacks go on the car, so the 55 line stands ahead of the lines they
      // write.
      Note("55 " + NameOf(car));
      Instrument(car);
    });
    HookEvent<ZqEvent::StopDriving>(s, this, [this](IZqCarInstance* car) { Note("56 " + NameOf(car)); });
    HookEvent<ZqEvent::StartScenario>(s, this, [this](IZqScenarioClass* sc) { Note("57 " + NameOf(sc)); });
    HookEvent<ZqEvent::StopScenario>(s, this, [this](IZqScenarioClass* sc, int32_t code) {
      Note("58 " + NameOf(sc) + " " + std::to_string(code));
    });
    HookEvent<ZqEvent::SetDriverData>(s, this, [this](const DriverDataType& d) {
      Note("59 lane " + std::to_string(d.Lane) + " at " + Number(d.Distance));
    });
    HookEvent<ZqEvent::JoystickButtonDown>(s, this, [this](int b) { Note("62 " + std::to_string(b)); });
    HookEvent<ZqEvent::JoystickButtonUp>(s, this, [this](int b) { Note("63 " + std::to_string(b)); });
    HookEvent<ZqEvent::NonTransientMove>(s, this, [this](double dt) { Note("65 " + Number(dt)); });
    HookEvent<ZqEvent::TransientWorldBeforeMove>(s, this, [this](double dt) { Note("66 " + Number(dt)); });
    HookEvent<ZqEvent::TransientMove>(s, this, [this](double dt) { Note("69 " + Number(dt)); });
    HookEvent<ZqEvent::AfterTransientMove>(s, this, [this](double dt) { Note("67 " + Number(dt)); });
    HookEvent<ZqEvent::TimeStep>(s, this, [this](double dt) { Note("70 " + Number(dt)); });
    HookEvent<ZqEvent::TrafficMovementButton>(s, this, [this](TSpeedButton* b) {
      Note("72 " + b->GetName() + (b->GetDown() ? " down" : " up"));
    });
    HookEvent<ZqEvent::ResetTraffic>(s, this, [this] {
      Note(std::string("81 reset flag ") + (Services()->GetProject()->GetResetFlag() ? "true" : "false"));
    });
    HookEvent<ZqEvent::ObjectRemoved>(s, this, [this](IZqObject* object) {
      auto* instance = Supports<IZqModelInstance>(object);
      IZqProjectForRoad* project = Services()->GetProject();
      bool listed = false;
      // Looks only through the characters, counted from 1, so other kinds of object are not marked
      // as listed. Without a project the loop does not run. GetSelf is compared because pointers
      // to different interfaces of one object can differ.
      for (int i = 1; project && i <= project->GetCharacterInstanceCount(); ++i)
        listed = listed || project->GetCharacterInstance(i)->GetSelf() == object->GetSelf();
      Note("82 " + NameOf(object) + (instance && instance->IsDeleted() ? " deleted" : "") +
           (listed ? " listed" : ""));
    });
    HookEvent<ZqEvent::EventEditorShow>(s, this, [this](IZqEvent* e, TPageControl* pages) {
      Note("99 " + NameOf(e) + " " + pages->GetName());
    });
    HookEvent<ZqEvent::EventEditorClose>(s, this, [this](TCustomForm* form) {
      Note("100 " + std::to_string(form->GetModalResult()));
    });
    HookEvent<ZqEvent::EventProcedureStart>(s, this, [this](const std::string& name, const void* data, int size) {
      // The data is bytes with a length, not a terminated string. Passing the size keeps zero
      // bytes and stops the read at the end.
      Note("101 " + name + " " + std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
    });
    HookEvent<ZqEvent::LogStartEvent>(s, this, [this](IZqEvent* e) { Note("103 " + NameOf(e)); });
    HookEvent<ZqEvent::LogStopEvent>(s, this, [this](IZqEvent* e) { Note("104 " + NameOf(e)); });
    HookEvent<ZqEvent::WaypointCommand>(s, this, [this](IZqObject*, const std::vector<TZqWaypointCommandEntry>& es) {
      std::string line = "148";
      // Two entries give a line such as "148 Stop:A Go:none", where the second command has no
      // object.
      for (const auto& e : es) line += " " + e.Command + ":" + NameOf(e.Object);
      Note(line);
    });
    HookEvent<ZqEvent::ChangeContext>(s, this, [this](IZqContext* c) { Note("159 " + NameOf(c)); });
    HookEvent<ZqEvent::TrafficStarted>(s, this, [this] { Note("180"); });
    HookEvent<ZqEvent::TrafficStopped>(s, this, [this] { Note("181"); });
    HookEvent<ZqEvent::ResourcesMerged>(s, this, [this](IZqDBObject* replaced, IZqDBObject* replacing) {
      Note("225 " + Supports<IZqModelResource>(replaced)->GetName() + " by " +
           Supports<IZqModelResource>(replacing)->GetName());
    });
    HookEvent<ZqEvent::ModelStatusChange>(s, this, [this](int kind, IZqModelResourceInstance* i, IZqModelStatus* st) {
      Note("226 " + std::to_string(kind) + " " + NameOf(i) + (st->IsActive() ? " active" : " inactive"));
    });
  }

  void BeforeDestruction() override {
    // These numbers must match the hooks made in AfterConstruction, so a new hook needs its number
    // here too. The handlers capture this, and one left behind would call into a destroyed object.
    for (PluginEventType e : {55, 56, 57, 58, 59, 62, 63, 65, 66, 67, 69, 70, 72, 81, 82, 99, 100, 101, 103, 104, 148,
                              159, 180, 181, 225, 226})
      UnhookEvent(Services(), e, this);
    TZqPluginClass::BeforeDestruction();
  }

 private:
  void Note(std::string line) { p_lines.push_back(std::move(line)); }

  void Instrument(IZqCarInstance* car) {
    // The flag passed by reference is left alone, as are the four drive inputs below, so recording
    // does not alter the drive.
    car->SetBeforePhysicsHandler([this](IZqCarInstance* c, bool&, double dt) {
      Note("before-physics " + NameOf(c) + " " + Number(dt));
    });
    car->SetCalculateDriveInput([this](double dt, double&, double&, double&, double&) {
      Note("drive-input " + Number(dt));
    });
    car->SetAfterPhysicsHandler([this](IZqCarInstance* c, double dt) {
      Note("after-physics " + NameOf(c) + " " + Number(dt));
    });
    car->SetMoveCallback([this](double dt, IZqModelInstance* i) { Note("move " + NameOf(i) + " " + Number(dt)); });
  }

  // Grows with every event and callback until Clear empties it.
  std::vector<std::string> p_lines;
};

// Kept at file scope so that both the load and the unload function reach the same object.
Owned<TRecordsEvents> object;

}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "RecordsEvents";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { LoadPluginObject(object); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnloadPluginObject(object); }
