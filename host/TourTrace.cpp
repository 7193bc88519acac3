// The tour's trace: each event raised, as `event N Name(args)`.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "EventNames.h"
#include "TerravoxHost.h"
#include "Tour.h"
#include "TourParsing.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// Writes one log line for each event raised while the trace is on. Switching it on sets two
// globals, the stream here and the ZqEventRaised hook, and switching it off or calling
// ZqStopTourTrace clears both. The hook walks the event's type-erased arguments and words each by
// the type it holds, leading interfaces back to the host object behind them for a kind and a name.
// The stream belongs to the host, so the trace has to be stopped before that log goes away.
std::ostream* theTrace = nullptr;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ObjectWord(TZqHostDBObject* object) {
  if (!object) return "none";
  // Characters and moving objects are model instances too, so their tests must stay above the
  // instance test; below it they would be reported as plain instances.
  if (auto* car = dynamic_cast<TZqHostCar*>(object)) return "car " + Quoted(car->GetName());
  if (auto* c = dynamic_cast<TZqHostCharacter*>(object)) return "character " + Quoted(c->GetName());
  if (auto* m = dynamic_cast<TZqHostMovingObject*>(object)) return "moving " + Quoted(m->GetName());
  if (auto* i = dynamic_cast<TZqHostModelInstance*>(object)) return "instance " + Quoted(i->GetName());
  if (auto* s = dynamic_cast<TZqHostScenario*>(object)) return "scenario " + Quoted(s->GetName());
  if (auto* e = dynamic_cast<TZqHostEvent*>(object)) return "event " + Quoted(e->GetName());
  if (auto* c = dynamic_cast<TZqHostContext*>(object)) return "context " + Quoted(c->GetName());
  if (auto* c = dynamic_cast<TZqHostCustomObjectInstance*>(object)) return "custom " + Quoted(c->GetName());
  return "object";
}

template <class I>
std::string Interface(I* object) {
  if (!object) return "none";
  auto* db = Supports<IZqDBObject>(object);
  return db ? ObjectWord(TZqHostDBObject::FromSelf(db->GetSelf())) : "object";
}

std::string DriveWords(const DriverDataType& d) {
  auto* road = dynamic_cast<TZqHostRoad*>(TZqHostDBObject::FromSelf(d.Road));
  std::ostringstream out;
  out << "road " << (road ? Quoted(road->GetName()) : "none") << ", lane " << d.Lane << ", at " << d.Distance
      << " m, " << (d.DriveForwards ? "forwards" : "backwards") << ", model "
      << (d.CarModel ? Quoted(d.CarModel->GetName()) : "none");
  return out.str();
}

// any_cast matches the stored type exactly and does no conversion to a base, so an IZqCarInstance*
// would not be caught by the IZqDBObject* test and needs its own. A type missing from this chain
// prints as a dash.
std::string Describe(const std::any& a) {
  std::ostringstream out;
  if (auto* d = std::any_cast<double>(&a))
    out << *d;
  else if (auto* i = std::any_cast<int>(&a))
    out << *i;
  else if (auto* b = std::any_cast<bool>(&a))
    out << (*b ? "true" : "false");
  else if (auto* s = std::any_cast<std::string>(&a))
    out << Quoted(*s);
  else if (auto* c = std::any_cast<IZqCarInstance*>(&a))
    out << Interface(*c);
  else if (auto* sc = std::any_cast<IZqScenarioClass*>(&a))
    out << Interface(*sc);
  else if (auto* e = std::any_cast<IZqEvent*>(&a))
    out << Interface(*e);
  else if (auto* cx = std::any_cast<IZqContext*>(&a))
    out << Interface(*cx);
  else if (auto* db = std::any_cast<IZqDBObject*>(&a))
    out << Interface(*db);
  else if (auto* road = std::any_cast<IZqRoad*>(&a))
    out << Interface(*road);
  else if (auto* section = std::any_cast<IZqSection*>(&a))
    out << Interface(*section);
  else if (auto* o = std::any_cast<IZqObject*>(&a))
    out << (*o ? ObjectWord(TZqHostDBObject::FromSelf((*o)->GetSelf())) : "none");
  else if (auto* r = std::any_cast<IZqModelResourceInstance*>(&a))
    out << Interface(*r);
  else if (auto* drive = std::any_cast<DriverDataType>(&a))
    out << DriveWords(*drive);
  else
    out << "-";
  return out.str();
}

void Trace(PluginEventType event, const std::vector<std::any>& args) {
  if (!theTrace) return;
  std::ostream& out = *theTrace;
  out << "event " << int{event} << " " << ZqEventName(event) << "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out << ", ";
    // Data handed as a pointer and a size is shown as its bytes.
    const auto* data = std::any_cast<const void*>(&args[i]);
    // A pointer counts as data just when an int follows it; otherwise it goes to Describe and
    // prints as a dash. With a size of -1 no bytes are shown, yet -1 is printed, and the extra
    // step of i keeps the size from being printed twice.
    const auto* size = i + 1 < args.size() ? std::any_cast<int>(&args[i + 1]) : nullptr;
    if (data && size) {
      out << HexText(*data, static_cast<size_t>(std::max(*size, 0))) << ", " << *size;
      ++i;
    } else {
      out << Describe(args[i]);
    }
  }
  out << ")\n";
}

}  // namespace

void TZqTour::AddTraceCommand() {
  Add("trace", "trace on|off", [this](TArgs& a, std::ostream& out) {
    const std::string verb = a.Take();
    if ((verb != "on" && verb != "off") || a.More()) throw EZqUsage("trace takes on or off");
    theTrace = verb == "on" ? &p_host.Log() : nullptr;
    ZqEventRaised = verb == "on" ? &Trace : nullptr;
    out << "trace " << verb << "\n";
  });
}

void ZqStopTourTrace() {
  theTrace = nullptr;
  ZqEventRaised = nullptr;
}
