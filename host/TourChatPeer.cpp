#include "TourChatPeer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Indy/IdTCPClient.h"
#include "Vcl/Forms.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqStrings.h"
#include "Vcl/Thread.h"
#include "Vcl/ActnList.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqPaintBox.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr size_t MAX_LINE = 65536;

// One loopback client; a reader thread collects its lines.
class TTourChatPeer {
 public:
  TTourChatPeer(const std::string& name, uint16_t port) : p_name(name) {
    p_client.SetHost("127.0.0.1");
    p_client.SetPort(port);
    p_client.Connect();
    p_client.GetIOHandler()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
    p_reader = std::thread([this] {
      try {
        for (;;) {
          std::string line = p_client.GetIOHandler()->ReadLn(MAX_LINE);
          std::lock_guard<std::mutex> lock(p_lock);
          p_lines.push_back(line);
        }
      } catch (const std::exception&) {
      }
    });
  }
  ~TTourChatPeer() {
    if (TIdIOHandler* io = p_client.GetIOHandler()) io->Close();
    if (p_reader.joinable()) p_reader.join();
  }
  const std::string& Name() const { return p_name; }
  void Send(const std::string& line) { p_client.GetIOHandler()->WriteLn(line); }

  // Waits for `count` lines beyond those printed and prints them.
  void Read(size_t count, std::ostream& out) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    size_t want = p_printed + count;
    while (Count() < want && std::chrono::steady_clock::now() < end) CheckSynchronize(5);
    std::lock_guard<std::mutex> lock(p_lock);
    for (; p_printed < p_lines.size() && p_printed < want; ++p_printed)
      out << "chatpeer " << p_name << " got: " << p_lines[p_printed] << "\n";
    if (p_printed < want) throw EZqError("chatpeer " + p_name + ": no line came within 5 s");
  }

 private:
  size_t Count() {
    std::lock_guard<std::mutex> lock(p_lock);
    return p_lines.size();
  }
  std::string p_name;
  TIdTCPClient p_client;
  std::thread p_reader;
  std::mutex p_lock;
  std::vector<std::string> p_lines;
  size_t p_printed = 0;
};

std::unique_ptr<TTourChatPeer>& Peer() {
  static std::unique_ptr<TTourChatPeer> peer;
  return peer;
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

void ChatPeer(std::istringstream& in, std::ostream& out) {
  std::string verb;
  in >> verb;
  if (verb == "connect") {
    std::string portText, name;
    in >> portText >> name;
    int port = 0;
    try {
      port = std::stoi(portText);
    } catch (const std::exception&) {
      port = -1;
    }
    if (port <= 0 || port > 65535 || name.empty()) throw EZqError("chatpeer connect takes PORT NAME");
    Peer().reset();
    Peer() = std::make_unique<TTourChatPeer>(name, static_cast<uint16_t>(port));
    Peer()->Send("<Connect>,{7E57C0DE-0000-4000-8000-000000000001}," + name);
    out << "chatpeer " << name << " connected to port " << port << "\n";
    Peer()->Read(1, out);
    return;
  }
  if (!Peer()) throw EZqError("chatpeer " + verb + ": no chat peer is connected");
  if (verb == "send") {
    std::string line = Rest(in);
    Peer()->Send(line);
    out << "chatpeer " << Peer()->Name() << " sent: " << line << "\n";
  } else if (verb == "read") {
    std::string countText;
    in >> countText;
    int count = countText.empty() ? 1 : std::atoi(countText.c_str());
    if (count <= 0) throw EZqError("chatpeer read takes a count above 0");
    Peer()->Read(static_cast<size_t>(count), out);
  } else if (verb == "close") {
    out << "chatpeer " << Peer()->Name() << " closed\n";
    Peer().reset();
  } else {
    throw EZqError("chatpeer takes connect PORT NAME, send LINE, read [COUNT] or close");
  }
}

TCustomForm* FindForm(const std::string& name) {
  for (int i = 0; i < Screen->GetFormCount(); ++i)
    if (Screen->GetForm(i)->GetName() == name && Screen->GetForm(i)->GetVisible()) return Screen->GetForm(i);
  throw EZqError("no visible form \"" + name + "\"");
}

void Describe(TCustomForm& form, std::ostream& out) {
  out << "form " << form.GetName() << " \"" << form.GetCaption() << "\" " << form.GetWidth() << "x"
      << form.GetHeight() << "\n";
  form.VisitDescendants([&](TComponent* c) {
    auto* control = dynamic_cast<TControl*>(c);
    if (!control || c->GetName().empty() || !control->GetVisible()) return false;
    for (TWinControl* p = control->GetParent(); p && p != &form; p = p->GetParent())
      if (!p->GetVisible()) return false;
    out << "  " << c->ClassName() << " " << c->GetName();
    if (auto* memo = dynamic_cast<TMemo*>(c)) {
      out << (control->GetEnabled() ? "" : " (disabled)") << "\n";
      for (int i = 0; i < memo->GetLines().GetCount(); ++i) out << "    | " << memo->GetLines()[i] << "\n";
      return false;
    }
    if (!control->GetText().empty()) out << " \"" << control->GetText() << "\"";
    if (auto* box = dynamic_cast<TCheckBox*>(c)) out << (box->GetChecked() ? " [x]" : " [ ]");
    out << (control->GetEnabled() ? "" : " (disabled)") << "\n";
    return false;
  });
}

// One control: its kind, name, place, state and value.
void ShowControl(TControl& control, std::ostream& out) {
  out << "  " << control.ClassName() << " " << control.GetName() << " at " << control.GetLeft() << ","
      << control.GetTop() << " " << control.GetWidth() << "x" << control.GetHeight();
  if (auto* button = dynamic_cast<TSpeedButton*>(&control)) out << (button->GetDown() ? " down" : " up");
  if (auto* bar = dynamic_cast<TTrackBar*>(&control))
    out << " position " << bar->GetPosition() << " of " << bar->GetMin() << ".." << bar->GetMax();
  if (auto* pages = dynamic_cast<TPageControl*>(&control))
    for (int i = 0; i < pages->GetPageCount(); ++i)
      out << " page \"" << pages->GetPage(i)->GetCaption() << "\""
          << (pages->GetPage(i) == pages->GetActivePage() ? " (shown)" : "");
  out << (control.GetEnabled() ? "" : " (disabled)") << "\n";
}

// A control by name, or by a dotted path (FramePclRegionTable.VSTree) where
// frames reuse their controls' names.
template <class T>
T* FindPath(const TComponent& root, const std::string& path) {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return root.FindNamed<T>(path);
  return FindPath<T>(*root.FindNamed<TComponent>(path.substr(0, dot)), path.substr(dot + 1));
}

// One step on a form as the user takes it: VERB [ARGS]. Returns the modal
// result of a clicked button that has one, mrNone otherwise.
TModalResult FormStep(TCustomForm& form, std::istringstream& in, std::ostream& out, const std::string& outFolder) {
  const std::string& name = form.GetName();
  std::string verb, target;
  in >> verb >> target;
  if (verb == "show") {
    ShowControl(*FindPath<TControl>(form, target), out);
  } else if (verb == "set") {
    std::string text = Rest(in);
    if (auto* bar = dynamic_cast<TTrackBar*>(FindPath<TComponent>(form, target))) {
      int position = 0;
      if (!TryStrToInt(text, position)) throw EZqError("form set: a track bar takes a whole number, not \"" + text + "\"");
      bar->SetPositionAsUser(position);
    } else if (auto* combo = dynamic_cast<TComboBox*>(FindPath<TComponent>(form, target))) {
      // As the user picks the item of that text from the list.
      combo->SelectItem(text);
    } else {
      FindPath<TEdit>(form, target)->SetTextAsUser(text);
    }
    out << "form " << name << ": " << target << " set to \"" << text << "\"\n";
  } else if (verb == "check" || verb == "uncheck") {
    auto* box = FindPath<TCheckBox>(form, target);
    if (box->GetChecked() != (verb == "check")) box->Click();
    out << "form " << name << ": " << target << (box->GetChecked() ? " checked" : " unchecked") << "\n";
  } else if (verb == "click") {
    auto* control = FindPath<TControl>(form, target);
    control->Click();
    out << "form " << name << ": clicked " << target << "\n";
    if (auto* button = dynamic_cast<TButton*>(control)) return button->GetModalResult();
  } else if (verb == "snapshot") {
    // What the paint box shows now, as PNG in the tour's output folder.
    auto* box = FindPath<TZqPaintBox>(form, target);
    const std::string file = Rest(in);
    if (file.empty()) throw EZqError("form snapshot takes PAINTBOX FILE");
    box->Repaint();
    box->SaveToFile((std::filesystem::path(outFolder) / file).string());
    out << "form " << name << ": " << target << " written to " << file << "\n";
  } else if (verb == "page") {
    // As a click on the page's tab.
    auto* sheet = FindPath<TTabSheet>(form, target);
    if (!sheet->GetPageControl()) throw EZqError("form page: " + target + " is on no page control");
    sheet->GetPageControl()->SwitchPage(sheet);
    out << "form " << name << ": page " << target << (sheet->GetVisible() ? " shown" : " refused") << "\n";
  } else if (verb == "action") {
    // As the user picks the action from its menu: a disabled one refuses.
    auto* action = FindPath<TAction>(form, target);
    action->Update();
    if (!action->GetEnabled()) throw EZqError("form action: " + target + " is disabled");
    action->Execute();
    out << "form " << name << ": ran " << target << "\n";
  } else if (verb == "rows") {
    // Every row's cells, as the table shows them.
    auto* tree = FindPath<TVirtualStringTree>(form, target);
    const int columns = tree->GetHeader().GetColumns().GetCount();
    int row = 0;
    for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
      out << "  " << ++row << ":";
      for (int c = 0; c < columns; ++c) out << (c ? " | " : " ") << tree->GetText(node, c);
      out << "\n";
    }
    out << "form " << name << ": " << target << " has " << row << " row(s)\n";
  } else if (verb == "select" || verb == "cell") {
    auto* tree = FindPath<TVirtualStringTree>(form, target);
    int row = 0;
    in >> row;
    PVirtualNode node = tree->GetFirst();
    for (int i = 1; node && i < row; ++i) node = tree->GetNext(node);
    if (row < 1 || !node) throw EZqError("form " + verb + ": " + target + " has no row " + std::to_string(row));
    if (verb == "select") {
      // As a click on the row: it takes the focus too.
      tree->SetFocusedNode(node);
      tree->SetSelected(node, true);
      out << "form " << name << ": " << target << " row " << row << " selected\n";
    } else {
      int column = -1;
      in >> column;
      if (column < 0) throw EZqError("form cell takes TREE ROW COLUMN TEXT");
      tree->SetText(node, column, Rest(in));
      out << "form " << name << ": " << target << " row " << row << " column " << column << " is \""
          << tree->GetText(node, column) << "\"\n";
    }
  } else {
    throw EZqError("form takes NAME, or NAME show|set|check|uncheck|click CONTROL, page TABSHEET, snapshot PAINTBOX FILE, action ACTION, rows TREE, select TREE ROW or cell TREE ROW COLUMN TEXT");
  }
  return mrNone;
}

void Form(std::istringstream& in, std::ostream& out, const std::string& outFolder) {
  std::string name;
  in >> name;
  TCustomForm& form = *FindForm(name);
  if ((in >> std::ws).eof()) {
    Describe(form, out);
    return;
  }
  FormStep(form, in, out, outFolder);
}

}  // namespace

TModalResult TourFormSteps(TCustomForm& form, const std::string& steps, std::ostream& out,
                           const std::string& outFolder) {
  TModalResult result = mrNone;
  for (size_t start = 0; start <= steps.size();) {
    const size_t end = std::min(steps.find(';', start), steps.size());
    std::istringstream step(steps.substr(start, end - start));
    if (TModalResult clicked = FormStep(form, step, out, outFolder); clicked != mrNone) result = clicked;
    start = end + 1;
  }
  return result;
}

void TourChatPeerCommand(const std::string& command, const std::string& rest, std::ostream& out,
                         const std::string& outFolder) {
  std::istringstream in(rest);
  if (command == "chatpeer")
    ChatPeer(in, out);
  else
    Form(in, out, outFolder);
}
