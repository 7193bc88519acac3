/*
 * Runs a text script against the host: Run reads it line by line, Execute looks up the first word
 * in a command table, and the action found parses the remaining words through TArgs and writes
 * what it did to the host's log. The constructor fills that table, and help prints from it. Errors
 * travel as exceptions: a usage error gains the command's usage text in Execute, and Run names the
 * line and stops at the first failure. Dialogs are answered by a scripted responder, which expect
 * lines must prepare before the line that opens the dialog. The event command works from a table
 * of 256 function pointers, built by templates from the event signatures, each of which parses its
 * arguments and raises one event.
 */
#include "Tour.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>
#include <sstream>

#include "HostProject.h"
#include "TerravoxHost.h"
#include "TourChatPeer.h"
#include "World.h"
#include "WorldObjects.h"
#include "TourForms.h"
#include "TourParsing.h"
#include "Vcl/Printers.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/Controls.h"
#include "Vcl/Forms.h"
#include "Vcl/Graphics.h"
#include "Vcl/StdCtrls.h"
#include "ViewInput.h"
#include "ZqCore/ZqStrings.h"

namespace {

// The typed arguments of `event N`, read from its words in the order of
// the event's signature.
class TEventArguments {
 public:
  TEventArguments(TArgs& words, TTerravoxHost& host) : p_words(words), p_host(host) {}
  // Has no general body: only the specialisations below exist. RaiserFor asks for a type only once
  // kGivable has accepted it, so a type added to kGivable needs a specialisation here as well.
  template <class T>
  T Next();

 private:
  TArgs& p_words;
  TTerravoxHost& p_host;
  // Bytes given as hexadecimal digits, kept while the handlers run; the
  // size that follows them must be their count.
  std::deque<std::string> p_bytes;
  // Set when bytes are read and cleared by the next whole number, which is checked against it.
  // Other kinds of argument in between leave it waiting, and whole numbers after that one are free
  // again.
  std::optional<size_t> p_sizeDue;
};

template <>
double TEventArguments::Next<double>() {
  return p_words.Number("number argument");
}
template <>
int TEventArguments::Next<int>() {
  const int v = p_words.Int("whole-number argument");
  // After three bytes the next whole number must be 3. A negative number becomes a huge size_t in
  // the cast and so fails the comparison too.
  if (p_sizeDue && static_cast<size_t>(v) != *p_sizeDue)
    throw EZqUsage("the size after the bytes must be their count, " + std::to_string(*p_sizeDue));
  p_sizeDue.reset();
  return v;
}
template <>
bool TEventArguments::Next<bool>() {
  // OneOf answers the position of the word in the list, so the order matters: with false first,
  // position 1 means true.
  return p_words.OneOf("true or false", {"false", "true"}) == 1;
}
template <>
std::string TEventArguments::Next<std::string>() {
  const std::string& t = p_words.Word("text argument");
  // The length test refuses a lone quote, which is its own first and last character and would make
  // size() - 2 wrap around below. Two quotes with nothing between them are a valid empty text.
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') throw EZqUsage("a text argument is quoted, not " + t);
  return t.substr(1, t.size() - 2);
}
template <>
const void* TEventArguments::Next<const void*>() {
  // The handlers get a bare pointer into this string. Adding to the end of a deque leaves the
  // strings already there in place, so the pointers of earlier arguments stay good; in a growing
  // vector a short string's characters could move with it.
  const std::string& bytes = p_bytes.emplace_back(HexBytes(p_words.Word("hex bytes"), "hex bytes"));
  p_sizeDue = bytes.size();
  return bytes.data();
}
template <>
IZqScenarioClass* TEventArguments::Next<IZqScenarioClass*>() {
  // The word none stands alone and gives a null pointer; scenario must be followed by a name.
  // Without an open project there is no world to search, so a name then fails with the same error
  // as an unknown one.
  if (p_words.OneOf("scenario or none", {"none", "scenario"}) == 0) return nullptr;
  const std::string& name = p_words.Word("scenario name");
  if (TZqHostWorld* world = p_host.World())
    for (const auto& s : world->Scenarios())
      if (s->GetName() == name) return s.get();
  throw EZqError("event: no scenario \"" + name + "\"");
}
template <>
IZqCarInstance* TEventArguments::Next<IZqCarInstance*>() {
  // Same form as for a scenario: none alone gives null, car takes a name. The pointer belongs to
  // the world and is only lent to the handlers.
  if (p_words.OneOf("car or none", {"none", "car"}) == 0) return nullptr;
  const std::string& name = p_words.Word("car name");
  if (TZqHostWorld* world = p_host.World())
    for (TZqHostCar* car : world->Cars())
      if (car->GetName() == name) return car;
  throw EZqError("event: no car \"" + name + "\"");
}

// The kinds of argument the tour can give.
template <class T>
constexpr bool kGivable = std::is_same_v<T, double> || std::is_same_v<T, int> || std::is_same_v<T, bool> ||
                          std::is_same_v<T, std::string> || std::is_same_v<T, const void*> ||
                          std::is_same_v<T, IZqScenarioClass*> || std::is_same_v<T, IZqCarInstance*>;

// Reads an event's arguments by its signature, then raises it as the host
// does (the trace hears it); answers how many handlers it reached.
using TEventRaiser = size_t (*)(TTerravoxHost& host, TEventArguments& args, TArgs& words);

// The parameter is never read. It is there so that the compiler can deduce the argument types A
// from the event's std::function type, and the caller passes a null pointer of that type.
template <PluginEventType E, class... A>
TEventRaiser RaiserFor(std::function<void(A...)>*) {
  // Types are compared without their const and reference, so a const std::string& counts as a
  // std::string. For an event without arguments the fold over nothing is true and the tuple below
  // is empty. The branch not taken is not instantiated, which keeps Next from being asked for a
  // type it lacks.
  if constexpr ((kGivable<std::decay_t<A>> && ...)) {
    return [](TTerravoxHost& host, TEventArguments& args, TArgs& words) -> size_t {
      // Braces: the arguments are read in order.
      std::tuple<std::decay_t<A>...> values{args.template Next<std::decay_t<A>>()...};
      // Stands before the dispatch, so that a complaint about words left over comes before any
      // handler has run.
      words.Done();
      size_t count = 0;
      host.Dispatching([&] {
        std::apply(
            [&](auto&... v) {
              // The values are handed on as named variables of the tuple, so a parameter taken by
              // non-const reference has something to bind to. What a handler writes there is
              // dropped when the tuple goes.
              RaiseEventGuarded<E>(
                  &host,
                  [&](const TZqEventHandler&, const auto& call) {
                    // Counted after the call returns, so a handler that throws is not counted.
                    call();
                    ++count;
                  },
                  v...);
            },
            values);
      });
      return count;
    };
  } else {
    return nullptr;  // a signature the tour cannot give
  }
}

// Makes one entry for each index, and the index is the event number: entry 8 is the raiser for
// event 8. The cast null pointer only carries the event's signature into RaiserFor. Entries whose
// signature cannot be given are null, which Event tests before calling.
template <size_t... E>
constexpr std::array<TEventRaiser, sizeof...(E)> EventRaisers(std::index_sequence<E...>) {
  return {RaiserFor<static_cast<PluginEventType>(E)>(
      static_cast<typename ZqEventTraits<static_cast<PluginEventType>(E)>::Method*>(nullptr))...};
}

// The plan view's scales the tour takes, in metres per pixel.
constexpr double kMinPlanScale = 0.0001;
constexpr double kMaxPlanScale = 10000;

// The control with that caption in a hosted panel of the ribbon.
TControl* FindCaption(TWinControl* parent, const std::string& caption) {
  // Goes depth first: a child's own caption is compared, then everything inside that child, then
  // the next child. Of several controls with the same caption the first in this order wins. The
  // parent's own caption is not compared.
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
  AddFileCommands();
  AddUnitPeerCommands();
  AddRigCommands();
  AddSwarmcastCommands();
  // Commands kept in files of their own join the table here.
  Add("chatpeer",
      "chatpeer connect PORT NAME [FILEPORT] | send LINE | read [COUNT] | offer FILE [NAME] | drive INSTANCE X Y Z | "
      "close",
      [this](TArgs& a, std::ostream& out) {
        // The name is looked up when the peer asks for it and not when the command is added, since
        // another project may be open by then. With no project open it ends in the same error as
        // an unknown name.
        TourChatPeerCommand(a.Rest(), out, p_outFolder, [this](const std::string& name) {
          TZqHostProject* project = p_host.Project();
          if (project)
            for (TZqHostModelInstance* instance : project->World().ModelInstances())
              if (instance->GetName() == name) return instance->GetID();
          throw EZqError("chatpeer drive: the project has no instance " + name);
        });
      });
  Add("form", "form NAME [STEP]", [this](TArgs& a, std::ostream& out) { TourFormCommand(a, out, p_outFolder); });
  AddSteps("form", TourFormStepUsages());
  // Printed pages go to the output folder, A4 at 600 dots an inch.
  SetPrinterOutput(4961, 7016, (std::filesystem::path(p_outFolder) / "printer").string());
  ZqAddViewInputCommands(*this, p_host);
  ZqAddRendererCommands(*this, p_host);
  Add("help", "help", std::bind_front(&TZqTour::Help, this));
}

void ZqStopTourTrace();

TZqTour::~TZqTour() { ZqStopTourTrace(); }

// Gives the responder an answer for a dialog that is still to come. The forms are tried in a fixed
// order: cancel, print, open and save first, then a form with steps, and last the forms that end
// in = RESULT. A form line with click or do therefore never reaches the search for the equals
// sign.
void TZqTour::Expect(TArgs& a, std::ostream&) {
  const std::string kind = a.Take();
  std::string rest = a.Rest();
  if (kind == "cancel") {
    static const std::pair<const char*, TZqDialogKind> kinds[] = {
        {"message", TZqDialogKind::Message}, {"form", TZqDialogKind::ModalForm}, {"open", TZqDialogKind::OpenFile},
        {"save", TZqDialogKind::SaveFile},   {"folder", TZqDialogKind::Folder},  {"colour", TZqDialogKind::Colour},
        {"print", TZqDialogKind::Print}};
    for (const auto& [name, dialogKind] : kinds)
      if (rest == name) {
        p_responder->ExpectCancel(dialogKind);
        return;
      }
    throw EZqError("expect cancel takes message, form, open, save, folder, colour or print");
  }
  if (kind == "print") {
    if (rest != "ok" && rest != "cancel") throw EZqUsage("expect print takes ok or cancel");
    p_responder->ExpectPrint(rest == "ok");
    return;
  }
  if (kind == "open") {
    // [filter N] FILE [; FILE ...]: the files chosen, under that filter.
    int filterIndex = 0;
    std::istringstream line(rest);
    TArgs words(line);
    // With "filter 2 a.csv; b.csv" the index becomes 2 and the two files remain in rest. Without
    // the option the index stays 0, a value that cannot be typed because the numbers given must be
    // at least 1.
    if (words.Peek() == "filter") {
      words.Take();
      const std::string number = words.Take();
      filterIndex = ParseInt(number, "filter index");
      if (filterIndex < 1) throw EZqError("a filter index counts from 1, not " + number);
      rest = words.Rest();
    }
    std::vector<std::string> files;
    for (const std::string& file : SplitSteps(rest)) files.push_back(OutPath(file));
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
    // The word do is dropped but click is kept, since click is itself a step. "FormDownload do
    // click OK" and "FormDownload click OK" both split at 12 and both give the list "click OK". A
    // word that is missing has the position npos, the largest value, so the minimum picks the
    // earlier of those present.
    const std::string list = rest.compare(at, 4, " do ") == 0 ? rest.substr(at + 4) : rest.substr(at + 1);
    std::ostream& out = p_host.Log();
    // Runs later, while the form is up, so list is captured by value. The captured stream is the
    // host's log and not a local of this method.
    p_responder->ExpectForm(match, [this, list, &out](TCustomForm& form) {
      const TModalResult clicked =
          TourFormSteps(form, list, out, p_outFolder, [this](const std::string& line) { Execute(line); });
      // A button clicked by the steps decides first, then a result the form already carries. When
      // neither gives one the form is answered with OK, so that it always closes.
      if (clicked != mrNone) return clicked;
      return form.GetModalResult() != mrNone ? form.GetModalResult() : mrOk;
    });
    return;
  }
  // The last equals sign parts text from result, so the text may hold others: "A = B = yes"
  // matches "A = B" and answers yes.
  size_t eq = rest.rfind('=');
  // A message box up while tour lines run, then answered: TEXT do LINE; LINE ... = RESULT.
  // " do " counts where a command follows it, so a text may hold the word.
  std::string lines;
  // For anything but a message, and for a message without an equals sign, this is npos and the
  // search below does not start.
  const size_t linesEnd = kind == "message" ? eq : std::string::npos;
  for (size_t at = rest.find(" do "); linesEnd != std::string::npos && at < linesEnd; at = rest.find(" do ", at + 1)) {
    std::istringstream after(rest.substr(at + 4));
    std::string word;
    after >> word;
    // In "What to do now = ok" the word after do is now, which is no command, so the search goes
    // on to the next do and the text stays whole.
    if (!Find(word)) continue;
    // Traced for "Save? do echo hi = yes": at is 5 and eq is 17, so 8 characters from position 9
    // give "echo hi ". The erase then takes out 12 characters, leaving "Save?= yes" with the
    // equals sign at 5, and the code below reads it like a message without lines.
    lines = rest.substr(at + 4, eq - at - 4);
    rest.erase(at, eq - at);
    eq = at;
    break;
  }
  if ((kind != "message" && kind != "form") || eq == std::string::npos)
    throw EZqError("expect takes message TEXT = RESULT, form NAME = RESULT, open FILE, save FILE or cancel");
  std::string match = rest.substr(0, eq), answer = rest.substr(eq + 1);
  auto trim = [](std::string& t) {
    t.erase(0, t.find_first_not_of(" \t"));
    // For a text of blanks alone the first erase has already emptied it; npos + 1 then wraps to 0
    // and this erase does nothing.
    t.erase(t.find_last_not_of(" \t") + 1);
  };
  trim(match);
  trim(answer);
  static const std::pair<const char*, TModalResult> results[] = {
      {"ok", mrOk}, {"cancel", mrCancel}, {"yes", mrYes}, {"no", mrNo},
      {"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore}};
  for (const auto& [name, result] : results)
    if (answer == name) {
      if (!lines.empty()) {
        // The lines run when the message comes up, so they and the result are copied into the
        // answer. They go through Execute and can be any tour commands. The result is set after
        // the last line, so a line that throws leaves before the dialog is answered.
        p_responder->Expect(TZqDialogKind::Message, match, [this, lines, answered = result](TZqDialog& dialog) {
          for (const std::string& line : SplitSteps(lines))
            if (!line.empty()) Execute(line);
          dialog.Result = answered;
        });
      } else {
        kind == "message" ? p_responder->ExpectMessage(match, result) : p_responder->ExpectForm(match, result);
      }
      return;
    }
  throw EZqError("unknown dialog result \"" + answer + "\"");
}

// Needs an open project, because the world is dereferenced without a test; Data checks for one
// before calling. Where a kind covers several lists they are searched in turn and the first match
// wins: for instance that is model instances, then roadside instances, then movers.
IZqPersistentObject* TZqTour::FindPersistent(const std::string& kind, const std::string& name) const {
  TZqHostWorld& world = *p_host.World();
  auto named = [&](auto& list) -> IZqPersistentObject* {
    // Taking the address of *o works for lists of plain pointers and of smart pointers alike.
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
  // A relative name lands in the output folder. An absolute name replaces the folder, as the path
  // operator / does.
  return (std::filesystem::path(p_outFolder) / name).string();
}

// Answers 0 when the whole script ran and 1 at the first line that fails; the lines after it are
// not run. The responder scope lasts until the return, so dialogs opened by any line of the script
// meet the tour's answers.
int TZqTour::Run(std::istream& script, const std::string& scriptName) {
  TDialogResponderScope answering(p_responder.get());
  p_scriptFolder = std::filesystem::path(scriptName).parent_path().string();
  std::string line;
  int lineNo = 0;
  while (std::getline(script, line)) {
    // Counted before blank lines and comments are skipped, so the number in an error is the line's
    // place in the file.
    ++lineNo;
    // A script saved with CR LF line ends leaves the CR on the line after getline; it would
    // otherwise end up in the last argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // The # starts a comment only as the first character after blanks. Further along the line it
    // belongs to the arguments.
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      Execute(line.substr(first));
    } catch (...) {
      // A plug-in may throw what is no exception class: the line is named all the same.
      p_host.Log() << scriptName << ":" << lineNo << ": " << DescribeCurrentException() << "\n";
      return 1;
    }
  }
  return 0;
}

void TZqTour::Add(TZqTourCommand command) {
  p_commands.push_back(std::move(command));
}

void TZqTour::Add(std::string name, std::string usage, std::function<void(TArgs& args, std::ostream& out)> action) {
  Add({std::move(name), std::move(usage),
       [action = std::move(action)](std::istringstream& in, std::ostream& out) {
         // Execute has already read the command word from this stream, so the arguments start at
         // the word after it.
         TArgs args(in);
         action(args, out);
       }});
}

const TZqTourCommand* TZqTour::Find(const std::string& name) const {
  // Searches in the order added and takes the first match, so a second command added under a name
  // in use would be listed by help but not run.
  for (const TZqTourCommand& c : p_commands)
    if (c.name == name) return &c;
  return nullptr;
}

// Also called for the lines that an expect command runs while a dialog is up, so it can be entered
// again before an outer command has returned.
void TZqTour::Execute(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  const TZqTourCommand* entry = Find(command);
  if (!entry) throw EZqError("unknown command \"" + command + "\"");
  try {
    entry->action(in, p_host.Log());
  } catch (const EZqUsage& e) {
    // Thrown on as an EZqError with the usage added. Errors that are not about usage pass through
    // unchanged, since repeating the syntax would not help there.
    throw EZqError(std::string(e.what()) + " (usage: " + entry->usage + ")");
  }
}

void TZqTour::Echo(TArgs& a, std::ostream& out) { out << a.Rest() << "\n"; }

void TZqTour::ListPlugins(TArgs& a, std::ostream& out) {
  a.Done();
  for (const auto& p : p_host.Plugins())
    out << "plug-in " << std::filesystem::path(p->fileName).filename().string() << ": name \"" << p->name
        << "\" id \"" << (p->userPlugin ? std::string("-") : p->id) << "\" version \"" << p->version
        << "\" vendor \"" << p->vendor << "\"" << (p->loaded ? "" : " (not loaded)") << "\n";
}

void TZqTour::Objects(TArgs& a, std::ostream& out) {
  const std::string iidText = a.Take();
  a.Done();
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
    // OwnerOf answers null for an object that was not registered by a module while it loaded; such
    // an object is listed as the host's.
    out << "  object of " << (owner ? owner->name : std::string("the host")) << "\n";
  }
}

void TZqTour::ProjectCommand(TArgs& a, std::ostream& out) {
  const std::string verb = a.Take();
  if (verb == "close") {
    a.Done();
    p_host.CloseProject();
    out << "project closed\n";
    return;
  }
  if (verb == "speedunit") {
    const std::string unit = a.Word("unit");
    a.Done();
    if (unit != "kmh" && unit != "mph") throw EZqUsage("speedunit takes kmh or mph");
    IZqProjectForRoad* project = p_host.GetProject();
    if (!project) throw EZqError("no project is open");
    project->GetMeterSettings()->SetSpeedMeterUnit(unit == "mph" ? smuMilesPerHour : smuKmPerHour);
    out << "project speed unit " << unit << "\n";
    return;
  }
  // A name or file may hold blanks.
  const std::string arg = a.Rest();
  // The verb is checked before the argument, so a mistyped verb without an argument is reported as
  // unknown and not as a missing file name.
  if (verb != "new" && verb != "save" && verb != "open") throw EZqUsage("unknown project command \"" + verb + "\"");
  if (arg.empty()) throw EZqUsage(verb == "new" ? "missing project name" : "missing file name");
  if (verb == "new") {
    p_host.NewProject(arg);
    out << "project \"" << arg << "\" created\n";
  } else if (verb == "save") {
    p_host.SaveProject(OutPath(arg));
    out << "project saved as " << arg << "\n";
  } else {
    p_host.OpenProject(OutPath(arg));
    out << "project \"" << p_host.GetProject()->GetName() << "\" opened from " << arg << "\n";
  }
}

void TZqTour::Data(TArgs& a, std::ostream& out) {
  std::string verb = a.Take();
  IZqProjectForRoad* project = p_host.GetProject();
  if (!project) throw EZqError("no project is open");
  if (verb == "stream") {
    // A project stream by its size and, for a bitmap file image, its picture.
    const std::string key = a.Word("stream key");
    a.Done();
    std::string bytes;
    if (!project->GetPluginDataStream(key, bytes)) throw EZqError("the project holds no stream \"" + key + "\"");
    out << "data stream " << key << ": " << bytes.size() << " bytes";
    // A bitmap file begins with the letters BM. Streams that begin otherwise are reported by their
    // size alone.
    if (bytes.starts_with("BM")) {
      TBitmap picture;
      picture.LoadFromMemory(bytes.data(), bytes.size());
      out << ", a " << picture.GetWidth() << " x " << picture.GetHeight() << " BMP";
    }
    out << "\n";
    return;
  }
  // On the project, or on one of its objects named by kind and name.
  IZqPersistentObject* target = project;
  std::string prefix;
  // A first word that is neither set nor get is taken as an object kind. "data car Red get 7
  // speed" reads car and Red, finds that car, then reads get as the verb, and the answer is
  // printed with the prefix " car Red". A mistyped verb is therefore reported as an unknown object
  // kind.
  if (verb != "set" && verb != "get") {
    const std::string name = a.Take();
    target = FindPersistent(verb, name);
    prefix = " " + verb + " " + name;
    verb = a.Take();
  }
  if (verb != "set" && verb != "get") throw EZqUsage("unknown data command \"" + verb + "\"");
  const int id = a.Int("data id");
  const std::string key = a.Word("data key");
  if (verb == "set") {
    // The value is the rest of the line, so it may hold blanks.
    target->SetPluginData(id, key, a.Rest());
  } else {
    a.Done();
    out << "data" << prefix << " " << id << " " << key << " = \"" << target->GetPluginData(id, key) << "\"\n";
  }
}

void TZqTour::Event(TArgs& a, std::ostream& out) {
  const int event = a.Int("event number");
  // The number indexes the table of 256 raisers below, so this range has to be checked first.
  if (event < 0 || event > 255) throw EZqUsage("an event number is 0 to 255, not " + std::to_string(event));
  // Checked by the event's signature whether or not anyone hooked it.
  static const auto raisers = EventRaisers(std::make_index_sequence<256>());
  const TEventRaiser raise = raisers[static_cast<size_t>(event)];
  if (!raise) throw EZqError("event " + std::to_string(event) + ": it takes arguments the tour cannot give");
  // Owns the bytes of any hex argument, so it must live until raise has returned and the handlers
  // are done with their pointers.
  TEventArguments args(a, p_host);
  const size_t count = raise(p_host, args, a);
  out << "event " << event << " reached " << count << " handler(s)\n";
}

void TZqTour::StepCommand(TArgs& a, std::ostream& out) {
  const std::string dtText = a.Take(), countText = a.Take();
  a.Done();
  double dt = ParseDouble(dtText, "time step");
  // Without a count one step is taken; "step 0.1 3" calls Step three times with 0.1. A count of 0
  // takes no step and just prints the clock.
  int count = countText.empty() ? 1 : ParseInt(countText, "step count");
  if (count < 0) throw EZqError("step count must not be negative, not " + countText);
  for (int i = 0; i < count; ++i) p_host.Step(dt);
  out << "clock at " << p_host.Now() << " s\n";
}

void TZqTour::Camera(TArgs& a, std::ostream& out) {
  if (a.Peek() == "show") {
    a.Take();
    a.Done();
    TZqOpenGL* view = p_host.View3D().GetOpenGL();
    const GLPointClass& eye = view->GetCamera()->EyePoint();
    const GLPointClass& at = view->GetCamera()->ViewPoint();
    out << "camera eye " << eye.X() << " " << eye.Y() << " " << eye.Z() << " view " << at.X() << " " << at.Y() << " "
        << at.Z() << " angle " << view->GetFieldOfView() << "\n";
    return;
  }
  if (a.Peek() == "plan") {
    a.Take();
    // The plan view: straight down on (CX, CZ), M metres per pixel.
    double p[3];
    for (double& x : p) x = a.Number("plan view value");
    // [EYE]: where the camera stands, EYE metres above that point, for
    // what judges detail by the distance to the eye; the picture stays.
    std::optional<double> eye;
    if (a.More()) eye = a.Number("eye height");
    a.Done();
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well. This and the test of the eye come before the first change, so a refused line leaves
    // the plan view as it was.
    if (!(p[2] >= kMinPlanScale && p[2] <= kMaxPlanScale))
      throw EZqUsage("a plan scale is " + FloatToStr(kMinPlanScale) + " to " + FloatToStr(kMaxPlanScale) +
                     " m per pixel, not " + FloatToStr(p[2]));
    if (eye && !(*eye > 0)) throw EZqUsage("the eye must stand above the plan view's centre");
    TZqOpenGL* plan = p_host.PlanView().GetOpenGL();
    plan->SetPlanScale(p[2]);
    // Coordinates are numbered from 1 for X to 3 for Z. Only X and Z are set, and the height of
    // the point looked at stays as it was.
    plan->GetCamera()->GetViewPoint()->SetIt(1, static_cast<float>(p[0]));
    plan->GetCamera()->GetViewPoint()->SetIt(3, static_cast<float>(p[1]));
    if (eye) {
      GLPointClass* at = plan->GetCamera()->GetEyePoint();
      at->SetIt(1, static_cast<float>(p[0]));
      // The height counts from the point looked at: with that point at Y 2, an EYE of 100 puts the
      // camera at Y 102. Without EYE the camera's eye is not moved at all.
      at->SetIt(2, plan->GetCamera()->ViewPoint().Y() + static_cast<float>(*eye));
      at->SetIt(3, static_cast<float>(p[1]));
    }
    plan->Changed();
    out << "plan view centred at " << p[0] << " " << p[1] << ", " << p[2] << " m per pixel\n";
    return;
  }
  double v[6];
  for (double& x : v) x = a.Number("camera coordinate");
  a.Done();
  // An eye on its target looks nowhere.
  auto same = [&](int i) { return static_cast<float>(v[i]) == static_cast<float>(v[i + 3]); };
  if (same(0) && same(1) && same(2)) throw EZqUsage("the eye must not stand on its target");
  GLCameraClass* camera = p_host.View3D().GetOpenGL()->GetCamera();
  for (int i = 0; i < 3; ++i) {
    camera->GetEyePoint()->SetIt(i + 1, static_cast<float>(v[i]));
    camera->GetViewPoint()->SetIt(i + 1, static_cast<float>(v[i + 3]));
  }
  p_host.View3D().GetOpenGL()->Changed();
  out << "camera at " << v[0] << " " << v[1] << " " << v[2] << " looking at " << v[3] << " " << v[4] << " " << v[5]
      << "\n";
}

void TZqTour::Paint(TArgs& a, std::ostream& out) {
  a.Done();
  p_host.PaintViews();
  out << "views painted\n";
}

void TZqTour::Snapshot(TArgs& a, std::ostream& out) {
  const std::string view = a.Take();
  std::string file = a.Rest();  // a name may hold blanks
  if ((view != "3d" && view != "plan") || file.empty()) throw EZqError("snapshot takes 3d or plan, then a file name");
  // A last word of digits names the 3D view's attachment.
  int attachment = 0;
  const size_t blank = file.find_last_of(' ');
  // "my view 2" has its last blank at 7, so the attachment is 2 and the file name becomes "my
  // view". A name that is all digits, such as "7", has no blank and stays a name, and for the plan
  // view digits always stay in the name.
  if (view == "3d" && blank != std::string::npos && file.find_first_not_of("0123456789", blank + 1) == std::string::npos) {
    attachment = std::stoi(file.substr(blank + 1));
    file.erase(blank);
  }
  if (view == "3d")
    p_host.View3D().SnapshotPNG(OutPath(file), attachment);
  else
    p_host.PlanView().SnapshotPNG(OutPath(file));
  out << view << " view" << (attachment ? " attachment " + std::to_string(attachment) : std::string()) << " written to "
      << file << "\n";
}

void TZqTour::Click(TArgs& a, std::ostream& out) {
  const std::string caption = a.Rest();
  if (caption.empty()) throw EZqUsage("missing caption");
  // The button of that caption in a group named or captioned so (an empty
  // group text: any group).
  auto find = [&](const std::string& group, const std::string& text) -> TControl* {
    for (TZqHostRibbonTab* tab : p_host.MainForm().Tabs())
      for (int g = 0; g < tab->GetGroupCount(); ++g) {
        IZqRibbonGroup* in = tab->GetGroup(g);
        // A group is matched by its name or by its caption, either being enough.
        if (!group.empty() && in->GetName() != group && in->GetCaption() != group) continue;
        if (TWinControl* panel = in->GetControl())
          if (TControl* found = FindCaption(panel, text)) return found;
      }
    return nullptr;
  };
  // The whole text is a caption first ("Editor/ Player"), then GROUP/CAPTION
  // at each slash in turn (two groups may both have an "Options").
  TControl* button = find("", caption);
  // For "Editor/ Player/Options" this tries the group "Editor" with the caption " Player/Options"
  // first, then the group "Editor/ Player" with the caption "Options", and stops at the first
  // button found.
  for (size_t slash = caption.find('/'); !button && slash != std::string::npos; slash = caption.find('/', slash + 1))
    button = find(caption.substr(0, slash), caption.substr(slash + 1));
  if (!button) throw EZqError("no ribbon button \"" + caption + "\"");
  // As the user clicks: a hidden, disabled or modal-blocked button refuses;
  // an action-driven one runs its action. A modal form it opens is
  // answered by the tour's responder.
  p_host.Dispatching([&] { button->Click(); });
  out << "clicked \"" << caption << "\"\n";
}

void TZqTour::Menu(TArgs& a, std::ostream& out) {
  const std::string caption = a.Rest();
  if (caption.empty()) throw EZqUsage("missing caption");
  // As the user picks it from the main menu: a disabled item refuses.
  bool found = false;
  p_host.Dispatching([&] { found = p_host.MainForm().ClickMenuItem(caption); });
  if (!found) throw EZqError("no main-menu item \"" + caption + "\"");
  out << "menu \"" << caption << "\" clicked\n";
}

void TZqTour::SceneCommand(TArgs& a, std::ostream& out) {
  const std::string verb = a.Take();
  TZqHostScene& scene = p_host.Scene();
  std::vector<std::string> args;
  while (a.More()) args.push_back(a.Take());
  // Required words go through this, so a missing one is named in the error. Optional words are
  // tested against args.size() instead.
  auto arg = [&](size_t i, const char* what) -> const std::string& {
    if (i >= args.size()) throw EZqError(std::string("scene ") + verb + ": missing " + what);
    return args[i];
  };
  // Words past the last that the form takes.
  auto most = [&](size_t count) {
    if (args.size() > count) throw EZqUsage("unexpected \"" + args[count] + "\"");
  };
  if (verb == "road") {
    const std::string& shape = arg(0, "straight or curve");
    if (shape != "straight" && shape != "curve") throw EZqError("scene road takes straight or curve");
    bool curve = shape == "curve";
    double length = ParseDouble(arg(1, "length"), "road length");
    double radius = curve ? ParseDouble(arg(2, "radius"), "road radius") : 0;
    // Index of the first optional word: a curve has its radius at 2, so the lanes come at 3, while
    // a straight has them at 2. "curve 200 50 3" gives 3 lanes and the default width of 3.5.
    size_t next = curve ? 3 : 2;
    most(next + 2);
    int lanes = args.size() > next ? ParseInt(args[next], "lane count") : 2;
    double width = args.size() > next + 1 ? ParseDouble(args[next + 1], "lane width") : 3.5;
    scene.SetRoad(length, radius, lanes, width);
    out << "road " << shape << ", " << length << " m, " << lanes << " lane(s) of " << width << " m\n";
  } else if (verb == "car") {
    const std::string& name = arg(0, "name");
    double distance = ParseDouble(arg(1, "distance"), "distance along the road");
    double speed = ParseDouble(arg(2, "speed"), "speed");
    most(4);
    int lane = args.size() > 3 ? ParseInt(args[3], "lane") : 1;
    scene.AddCar(name, distance, speed, lane);
    out << "car " << name << " added\n";
  } else if (verb == "drive") {
    const std::string& name = arg(0, "car name or none");
    most(1);
    // The word none takes the driver out by setting a null car, so it is kept apart from a name
    // that is not found, which is an error.
    TZqHostCar* car = name == "none" ? nullptr : scene.FindCar(name);
    if (name != "none" && !car) throw EZqError("no car named \"" + name + "\"");
    scene.SetDrivenCar(car);
    out << (car ? "driving " + name : std::string("nobody drives")) << "\n";
  } else if (verb == "show") {
    most(0);
    out << scene.Describe();
  } else {
    throw EZqError("unknown scene command \"" + verb + "\"");
  }
}

void TZqTour::Ribbon(TArgs& a, std::ostream& out) {
  a.Done();
  out << p_host.MainForm().DescribeRibbon();
}

void TZqTour::LogServer(TArgs& a, std::ostream& out) {
  a.Done();
  out << p_host.LogServer().Describe();
}

void TZqTour::Unload(TArgs& a, std::ostream& out) {
  const std::string file = a.Take();
  a.Done();
  if (file.empty()) {
    p_host.UnloadAllPlugins();
    out << "plug-ins unloaded\n";
    return;
  }
  if (!p_host.UnloadPluginModule(file)) throw EZqError("unload: no plug-in " + file + " is loaded");
  out << "plug-in " << file << " unloaded\n";
}

void TZqTour::Help(TArgs& a, std::ostream& out) {
  a.Done();
  // Reads the table when it runs, so commands added after help itself are listed too. The steps of
  // a command follow its usage line, indented.
  for (const TZqTourCommand& c : p_commands) {
    out << c.usage << "\n";
    if (const auto steps = p_steps.find(c.name); steps != p_steps.end())
      for (const std::string& step : steps->second) out << "  " << step << "\n";
  }
}

void TZqTour::AddBuiltInCommands() {
  // The bound actions keep a plain pointer to this tour, so it must stay at its address for as
  // long as the table is used. The usage text serves twice: help prints it, and Execute adds it to
  // usage errors.
  auto command = [this](const char* name, const char* usage, void (TZqTour::*action)(TArgs&, std::ostream&)) {
    Add(name, usage, std::bind_front(action, this));
  };
  command("echo", "echo TEXT", &TZqTour::Echo);
  command("plugins", "plugins", &TZqTour::ListPlugins);
  command("objects", "objects {IID}", &TZqTour::Objects);
  command("project", "project new NAME | save FILE | open FILE | close | speedunit kmh|mph", &TZqTour::ProjectCommand);
  command("data", "data [KIND NAME] set ID KEY VALUE | get ID KEY | stream KEY", &TZqTour::Data);
  command("event", "event N [ARG...] (by its signature: NUMBER, true|false, \"TEXT\", HEX SIZE, car NAME|none, scenario NAME|none)", &TZqTour::Event);
  command("step", "step DT [COUNT]", &TZqTour::StepCommand);
  command("camera", "camera EX EY EZ LX LY LZ | plan CX CZ M [EYE] | show", &TZqTour::Camera);
  command("paint", "paint", &TZqTour::Paint);
  command("snapshot", "snapshot 3d|plan FILE [ATTACHMENT]", &TZqTour::Snapshot);
  command("click", "click CAPTION | GROUP/CAPTION", &TZqTour::Click);
  command("menu", "menu CAPTION", &TZqTour::Menu);
  command("scene",
          "scene road straight LENGTH [LANES [WIDTH]] | road curve LENGTH RADIUS [LANES [WIDTH]] | car NAME DISTANCE "
          "SPEED [LANE] | drive NAME|none | show",
          &TZqTour::SceneCommand);
  command("ribbon", "ribbon", &TZqTour::Ribbon);
  command("logserver", "logserver", &TZqTour::LogServer);
  command("expect",
          "expect message TEXT [do LINE; LINE ...] = RESULT | form NAME = RESULT | form NAME click CONTROL | "
          "form NAME do STEP|LINE; STEP|LINE ... | "
          "open [filter N] FILE [; FILE ...] | save FILE | print ok|cancel | cancel KIND",
          &TZqTour::Expect);
  command("unload", "unload [FILE]", &TZqTour::Unload);
}
