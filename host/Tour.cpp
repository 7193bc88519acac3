#include "Tour.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>
#include <sstream>

#include "TerravoxHost.h"
#include "TourChatPeer.h"
#include "TourParsing.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/Controls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ViewInput.h"
#include "ZqCore/ZqStrings.h"

namespace {

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

// One typed argument of `event N`, parsed by the handler's signature.
class TEventArguments {
 public:
  TEventArguments(std::vector<std::string> args, TTerravoxHost& host) : p_args(std::move(args)), p_host(host) {}
  template <class T>
  T Next();
  void Done() const {
    if (p_at != p_args.size())
      throw EZqError("event: " + std::to_string(p_args.size() - p_at) + " argument(s) too many");
  }

 private:
  const std::string& Take(const char* what) {
    if (p_at >= p_args.size()) throw EZqError(std::string("event: missing ") + what + " argument");
    return p_args[p_at++];
  }
  std::vector<std::string> p_args;
  size_t p_at = 0;
  TTerravoxHost& p_host;
};

template <>
double TEventArguments::Next<double>() {
  return ParseDouble(Take("number"), "event argument");
}
template <>
int TEventArguments::Next<int>() {
  return ParseInt(Take("whole number"), "event argument");
}
template <>
bool TEventArguments::Next<bool>() {
  const std::string& t = Take("true or false");
  if (t != "true" && t != "false") throw EZqError("event: \"" + t + "\" is not true or false");
  return t == "true";
}
template <>
std::string TEventArguments::Next<std::string>() {
  const std::string& t = Take("text");
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') throw EZqError("event: text must be quoted, not " + t);
  return t.substr(1, t.size() - 2);
}
template <>
IZqScenarioClass* TEventArguments::Next<IZqScenarioClass*>() {
  const std::string& kind = Take("scenario");
  if (kind == "none") return nullptr;
  if (kind != "scenario") throw EZqError("event: a scenario argument is scenario NAME or none, not " + kind);
  const std::string& name = Take("scenario name");
  if (TZqHostWorld* world = p_host.World())
    for (const auto& s : world->Scenarios())
      if (s->GetName() == name) return s.get();
  throw EZqError("event: no scenario \"" + name + "\"");
}
template <>
IZqCarInstance* TEventArguments::Next<IZqCarInstance*>() {
  const std::string& kind = Take("car");
  if (kind == "none") return nullptr;
  if (kind != "car") throw EZqError("event: a car argument is car NAME or none, not " + kind);
  const std::string& name = Take("car name");
  if (TZqHostWorld* world = p_host.World())
    for (TZqHostCar* car : world->Cars())
      if (car->GetName() == name) return car;
  throw EZqError("event: no car \"" + name + "\"");
}

// Calls the handler when its method has the signature Args; false otherwise.
template <class... Args>
bool CallTyped(const TZqEventHandler& h, TEventArguments& args) {
  auto* method = std::any_cast<std::function<void(Args...)>>(&h.method);
  if (!method) return false;
  // Braces: the arguments are parsed in order.
  std::tuple<std::decay_t<Args>...> values{args.Next<std::decay_t<Args>>()...};
  args.Done();
  std::apply(*method, values);
  return true;
}

// The control with that caption in a hosted panel of the ribbon.
TControl* FindCaption(TWinControl* parent, const std::string& caption) {
  for (int i = 0; i < parent->GetControlCount(); ++i) {
    TControl* c = parent->GetControl(i);
    if (c->GetCaption() == caption) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* found = FindCaption(w, caption)) return found;
  }
  return nullptr;
}

}  // namespace

TZqTour::TZqTour(TTerravoxHost& host, std::string outFolder)
    : p_host(host), p_outFolder(std::move(outFolder)), p_responder(std::make_unique<TScriptedDialogResponder>()) {
  AddBuiltInCommands();
  AddWorldCommands();
  AddTraceCommand();
  AddPointCloudCommands();
  // Commands kept in files of their own join the table here.
  for (const char* name : {"chatpeer", "form"}) {
    Add({name, std::string(name) + " ... (host/TourChatPeer.h)", [this, name](std::istringstream& in, std::ostream& out) {
           TourChatPeerCommand(name, RestOfLine(in), out, p_outFolder);
         }});
  }
  ZqAddViewInputCommands(*this, p_host);
  Add({"help", "help", [this](std::istringstream&, std::ostream& out) {
         for (const TZqTourCommand& c : p_commands) out << c.usage << "\n";
       }});
}

void ZqStopTourTrace();

TZqTour::~TZqTour() { ZqStopTourTrace(); }

void TZqTour::Expect(std::istringstream& in) {
  std::string kind;
  in >> kind;
  std::string rest = RestOfLine(in);
  if (kind == "cancel") {
    static const std::pair<const char*, TZqDialogKind> kinds[] = {
        {"message", TZqDialogKind::Message}, {"form", TZqDialogKind::ModalForm}, {"open", TZqDialogKind::OpenFile},
        {"save", TZqDialogKind::SaveFile},   {"folder", TZqDialogKind::Folder},  {"colour", TZqDialogKind::Colour}};
    for (const auto& [name, dialogKind] : kinds)
      if (rest == name) {
        p_responder->ExpectCancel(dialogKind);
        return;
      }
    throw EZqError("expect cancel takes message, form, open, save, folder or colour");
  }
  if (kind == "open") {
    // [filter N] FILE [; FILE ...]: the files chosen, under that filter.
    int filterIndex = 0;
    std::istringstream words(rest);
    std::string first, number;
    words >> first;
    if (first == "filter") {
      words >> number;
      filterIndex = ParseInt(number, "filter index");
      if (filterIndex < 1) throw EZqError("a filter index counts from 1, not " + number);
      rest = RestOfLine(words);
    }
    std::vector<std::string> files;
    for (size_t start = 0; start <= rest.size();) {
      const size_t end = std::min(rest.find(';', start), rest.size());
      files.push_back(OutPath(std::string(Trim(std::string_view(rest).substr(start, end - start)))));
      start = end + 1;
    }
    p_responder->ExpectOpenFiles(files, filterIndex);
    return;
  }
  if (kind == "save") {
    p_responder->ExpectSaveFile(OutPath(rest));
    return;
  }
  // A form answered as the user does: steps on its controls while it is up,
  // the last a click on one of its buttons (click CONTROL is do click CONTROL).
  if (const size_t at = std::min(rest.find(" click "), rest.find(" do ")); kind == "form" && at != std::string::npos) {
    const std::string match{Trim(rest.substr(0, at))};
    const std::string list = rest.compare(at, 4, " do ") == 0 ? rest.substr(at + 4) : rest.substr(at + 1);
    std::ostream& out = p_host.Log();
    p_responder->ExpectForm(match, [this, list, &out](TCustomForm& form) {
      const TModalResult clicked = TourFormSteps(form, list, out, p_outFolder);
      if (clicked != mrNone) return clicked;
      return form.GetModalResult() != mrNone ? form.GetModalResult() : mrOk;
    });
    return;
  }
  size_t eq = rest.rfind('=');
  if ((kind != "message" && kind != "form") || eq == std::string::npos)
    throw EZqError("expect takes message TEXT = RESULT, form NAME = RESULT, open FILE, save FILE or cancel");
  std::string match = rest.substr(0, eq), answer = rest.substr(eq + 1);
  auto trim = [](std::string& t) {
    t.erase(0, t.find_first_not_of(" \t"));
    t.erase(t.find_last_not_of(" \t") + 1);
  };
  trim(match);
  trim(answer);
  static const std::pair<const char*, TModalResult> results[] = {
      {"ok", mrOk}, {"cancel", mrCancel}, {"yes", mrYes}, {"no", mrNo},
      {"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore}};
  for (const auto& [name, result] : results)
    if (answer == name) {
      kind == "message" ? p_responder->ExpectMessage(match, result) : p_responder->ExpectForm(match, result);
      return;
    }
  throw EZqError("unknown dialog result \"" + answer + "\"");
}

IZqPersistentObject* TZqTour::FindPersistent(const std::string& kind, const std::string& name) const {
  TZqHostWorld& world = *p_host.World();
  auto named = [&](auto& list) -> IZqPersistentObject* {
    for (auto& o : list)
      if (o->GetName() == name) return &*o;
    return nullptr;
  };
  IZqPersistentObject* found = nullptr;
  if (kind == "model") {
    found = named(world.Models());
    if (!found) found = named(world.QuakeIIIs());
  } else if (kind == "road") {
    found = named(world.Roads());
  } else if (kind == "intersection") {
    found = named(world.Intersections());
  } else if (kind == "instance") {
    found = named(world.ModelInstances());
    if (!found) found = named(world.RoadsideInstances());
    if (!found) found = named(world.Movers());
  } else if (kind == "car") {
    found = named(world.Cars());
  } else if (kind == "scenario") {
    found = named(world.Scenarios());
  } else if (kind == "context") {
    found = named(world.Contexts());
  } else if (kind == "custom") {
    if (auto* c = p_host.Project()->CustomObjects().Find(name)) found = c;
  } else {
    throw EZqUsage("unknown object kind \"" + kind + "\"");
  }
  if (!found) throw EZqError("no " + kind + " named \"" + name + "\"");
  return found;
}

std::string TZqTour::OutPath(const std::string& name) const {
  if (name.empty()) throw EZqError("missing file name");
  return (std::filesystem::path(p_outFolder) / name).string();
}

int TZqTour::Run(std::istream& script, const std::string& scriptName) {
  TDialogResponderScope answering(p_responder.get());
  std::string line;
  int lineNo = 0;
  while (std::getline(script, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      Execute(line.substr(first));
    } catch (const std::exception& e) {
      p_host.Log() << scriptName << ":" << lineNo << ": " << e.what() << "\n";
      return 1;
    }
  }
  return 0;
}

void TZqTour::Add(TZqTourCommand command) {
  p_commands.push_back(std::move(command));
}

const TZqTourCommand* TZqTour::Find(const std::string& name) const {
  for (const TZqTourCommand& c : p_commands)
    if (c.name == name) return &c;
  return nullptr;
}

void TZqTour::Execute(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  const TZqTourCommand* entry = Find(command);
  if (!entry) throw EZqError("unknown command \"" + command + "\"");
  try {
    entry->action(in, p_host.Log());
  } catch (const EZqUsage& e) {
    throw EZqError(std::string(e.what()) + " (usage: " + entry->usage + ")");
  }
}

void TZqTour::AddBuiltInCommands() {
  Add({"echo", "echo TEXT", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    out << RestOfLine(in) << "\n";
  }});
  Add({"plugins", "plugins", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    for (const auto& p : p_host.Plugins())
      out << "plug-in " << std::filesystem::path(p->fileName).filename().string() << ": name \"" << p->name
          << "\" id \"" << (p->userPlugin ? std::string("-") : p->id) << "\" version \"" << p->version
          << "\" vendor \"" << p->vendor << "\"" << (p->loaded ? "" : " (not loaded)") << "\n";
  }});
  Add({"objects", "objects {IID}", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string iidText;
    in >> iidText;
    TGUID iid;
    try {
      iid = TGUID::Parse(iidText);
    } catch (const std::exception&) {
      throw EZqError("bad interface id \"" + iidText + "\"");
    }
    auto objects = p_host.GetObjectsSupporting(iid);
    out << "objects supporting " << iid.ToString() << ": " << objects.size() << "\n";
    for (IZqUnknown* o : objects) {
      const TZqLoadedPlugin* owner = p_host.OwnerOf(o);
      out << "  object of " << (owner ? owner->name : std::string("the host")) << "\n";
    }
  }});
  Add({"project", "project new NAME | save FILE | open FILE | close", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string verb;
    in >> verb;
    std::string arg = RestOfLine(in);
    if (verb == "new") {
      p_host.NewProject(arg);
      out << "project \"" << arg << "\" created\n";
    } else if (verb == "save") {
      p_host.SaveProject(OutPath(arg));
      out << "project saved as " << arg << "\n";
    } else if (verb == "open") {
      p_host.OpenProject(OutPath(arg));
      out << "project \"" << p_host.GetProject()->GetName() << "\" opened from " << arg << "\n";
    } else if (verb == "close") {
      p_host.CloseProject();
      out << "project closed\n";
    } else {
      throw EZqError("unknown project command \"" + verb + "\"");
    }
  }});
  Add({"data", "data [KIND NAME] set ID KEY VALUE | get ID KEY", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string verb, idText, key;
    in >> verb;
    IZqProjectForRoad* project = p_host.GetProject();
    if (!project) throw EZqError("no project is open");
    // On the project, or on one of its objects named by kind and name.
    IZqPersistentObject* target = project;
    std::string prefix;
    if (verb != "set" && verb != "get") {
      std::string name;
      in >> name;
      target = FindPersistent(verb, name);
      prefix = " " + verb + " " + name;
      in >> verb;
    }
    in >> idText >> key;
    int id = ParseInt(idText, "data id");
    if (verb == "set") {
      target->SetPluginData(id, key, RestOfLine(in));
    } else if (verb == "get") {
      out << "data" << prefix << " " << id << " " << key << " = \"" << target->GetPluginData(id, key) << "\"\n";
    } else {
      throw EZqUsage("unknown data command \"" + verb + "\"");
    }
  }});
  Add({"event", "event N ARG...", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string n;
    in >> n;
    int event = ParseInt(n, "event number");
    if (event < 0 || event > 255) throw EZqError("event number out of range");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    size_t count = 0;
    p_host.Dispatching([&] {
      for (const TZqEventHandler& h : p_host.GetEventHandlers(static_cast<PluginEventType>(event))) {
        if (h.live && !*h.live) continue;
        TEventArguments args(words, p_host);
        const bool called = CallTyped<>(h, args) || CallTyped<int>(h, args) || CallTyped<double>(h, args) ||
                            CallTyped<bool>(h, args) || CallTyped<const std::string&>(h, args) ||
                            CallTyped<IZqCarInstance*>(h, args) || CallTyped<IZqScenarioClass*>(h, args) ||
                            CallTyped<IZqScenarioClass*, int32_t>(h, args);
        if (!called) throw EZqError("event " + n + ": its handlers take arguments the tour cannot give");
        ++count;
      }
    });
    out << "event " << event << " reached " << count << " handler(s)\n";
  }});
  Add({"step", "step DT [COUNT]", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string dtText, countText;
    in >> dtText >> countText;
    double dt = ParseDouble(dtText, "time step");
    int count = countText.empty() ? 1 : ParseInt(countText, "step count");
    if (count < 0) throw EZqError("step count must not be negative, not " + countText);
    for (int i = 0; i < count; ++i) p_host.Step(dt);
    out << "clock at " << p_host.Now() << " s\n";
  }});
  Add({"camera", "camera EX EY EZ LX LY LZ | plan CX CZ M [EYE]", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string first;
    in >> first;
    if (first == "plan") {
      // The plan view: straight down on (CX, CZ), M metres per pixel.
      double p[3];
      for (double& x : p) {
        std::string t;
        in >> t;
        x = ParseDouble(t, "plan view value");
      }
      if (p[2] <= 0) throw EZqUsage("metres per pixel must be above 0");
      TZqOpenGL* plan = p_host.PlanView().GetOpenGL();
      plan->SetPlanScale(p[2]);
      plan->GetCamera()->GetViewPoint()->SetIt(1, static_cast<float>(p[0]));
      plan->GetCamera()->GetViewPoint()->SetIt(3, static_cast<float>(p[1]));
      // [EYE]: where the camera stands, EYE metres above that point, for
      // what judges detail by the distance to the eye; the picture stays.
      if (std::string t; in >> t) {
        const float eye = static_cast<float>(ParseDouble(t, "eye height"));
        GLPointClass* at = plan->GetCamera()->GetEyePoint();
        at->SetIt(1, static_cast<float>(p[0]));
        at->SetIt(2, plan->GetCamera()->ViewPoint().Y() + eye);
        at->SetIt(3, static_cast<float>(p[1]));
      }
      plan->Changed();
      out << "plan view centred at " << p[0] << " " << p[1] << ", " << p[2] << " m per pixel\n";
      return;
    }
    double v[6];
    for (size_t i = 0; i < 6; ++i) {
      std::string t;
      if (i == 0)
        t = first;
      else
        in >> t;
      v[i] = ParseDouble(t, "camera coordinate");
    }
    GLCameraClass* camera = p_host.View3D().GetOpenGL()->GetCamera();
    for (int i = 0; i < 3; ++i) {
      camera->GetEyePoint()->SetIt(i + 1, static_cast<float>(v[i]));
      camera->GetViewPoint()->SetIt(i + 1, static_cast<float>(v[i + 3]));
    }
    p_host.View3D().GetOpenGL()->Changed();
    out << "camera at " << v[0] << " " << v[1] << " " << v[2] << " looking at " << v[3] << " " << v[4] << " "
        << v[5] << "\n";
  }});
  Add({"paint", "paint", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    p_host.PaintViews();
    out << "views painted\n";
  }});
  Add({"snapshot", "snapshot 3d|plan FILE", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string view;
    in >> view;
    const std::string file = RestOfLine(in);  // a name may hold blanks
    if ((view != "3d" && view != "plan") || file.empty())
      throw EZqError("snapshot takes 3d or plan, then a file name");
    (view == "3d" ? p_host.View3D() : p_host.PlanView()).SnapshotPNG(OutPath(file));
    out << view << " view written to " << file << "\n";
  }});
  Add({"click", "click CAPTION", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string caption = RestOfLine(in);
    TControl* button = nullptr;
    for (TZqHostRibbonTab* tab : p_host.MainForm().Tabs())
      for (int g = 0; g < tab->GetGroupCount() && !button; ++g)
        if (TWinControl* panel = tab->GetGroup(g)->GetControl()) button = FindCaption(panel, caption);
    if (!button) throw EZqError("no ribbon button \"" + caption + "\"");
    // As the user clicks: a hidden, disabled or modal-blocked button refuses;
    // an action-driven one runs its action. A modal form it opens is
    // answered by the tour's responder.
    p_host.Dispatching([&] { button->Click(); });
    out << "clicked \"" << caption << "\"\n";
  }});
  Add({"scene", "scene road straight LENGTH [LANES [WIDTH]] | road curve LENGTH RADIUS [LANES [WIDTH]] | car NAME DISTANCE SPEED [LANE] | drive NAME|none | show", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    std::string verb;
    in >> verb;
    TZqHostScene& scene = p_host.Scene();
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto arg = [&](size_t i, const char* what) -> const std::string& {
      if (i >= args.size()) throw EZqError(std::string("scene ") + verb + ": missing " + what);
      return args[i];
    };
    if (verb == "road") {
      const std::string& shape = arg(0, "straight or curve");
      if (shape != "straight" && shape != "curve") throw EZqError("scene road takes straight or curve");
      bool curve = shape == "curve";
      double length = ParseDouble(arg(1, "length"), "road length");
      double radius = curve ? ParseDouble(arg(2, "radius"), "road radius") : 0;
      size_t next = curve ? 3 : 2;
      int lanes = args.size() > next ? ParseInt(args[next], "lane count") : 2;
      double width = args.size() > next + 1 ? ParseDouble(args[next + 1], "lane width") : 3.5;
      scene.SetRoad(length, radius, lanes, width);
      out << "road " << shape << ", " << length << " m, " << lanes << " lane(s) of " << width << " m\n";
    } else if (verb == "car") {
      const std::string& name = arg(0, "name");
      double distance = ParseDouble(arg(1, "distance"), "distance along the road");
      double speed = ParseDouble(arg(2, "speed"), "speed");
      int lane = args.size() > 3 ? ParseInt(args[3], "lane") : 1;
      scene.AddCar(name, distance, speed, lane);
      out << "car " << name << " added\n";
    } else if (verb == "drive") {
      const std::string& name = arg(0, "car name or none");
      TZqHostCar* car = name == "none" ? nullptr : scene.FindCar(name);
      if (name != "none" && !car) throw EZqError("no car named \"" + name + "\"");
      scene.SetDrivenCar(car);
      out << (car ? "driving " + name : std::string("nobody drives")) << "\n";
    } else if (verb == "show") {
      out << scene.Describe();
    } else {
      throw EZqError("unknown scene command \"" + verb + "\"");
    }
  }});
  Add({"ribbon", "ribbon", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    out << p_host.MainForm().DescribeRibbon();
  }});
  Add({"logserver", "logserver", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    out << p_host.LogServer().Describe();
  }});
  Add({"expect", "expect message TEXT = RESULT | form NAME = RESULT | form NAME click CONTROL | form NAME do STEP; STEP ... | open [filter N] FILE [; FILE ...] | save FILE | cancel KIND", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    Expect(in);
  }});
  Add({"unload", "unload", [this]([[maybe_unused]] std::istringstream& in,
                                                     [[maybe_unused]] std::ostream& out) {
    p_host.UnloadAllPlugins();
    out << "plug-ins unloaded\n";
  }});
}
