#include "TourForms.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "TourParsing.h"
#include "Vcl/ActnList.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/VirtualTrees.h"

namespace {

// Whether a control of the form stands, shown, on another form or in a view
// there: a docked toolbar or a hosted ribbon panel.
bool StandsElsewhere(const TCustomForm& form) {
  return form.VisitDescendants([&](TComponent* c) {
    auto* control = dynamic_cast<TWinControl*>(c);
    return control && control->GetParent() && GetParentForm(control) != &form && control->IsShowing();
  });
}

TCustomForm& FindForm(const std::string& name) {
  TCustomForm* docked = nullptr;
  for (int i = 0; i < Screen->GetFormCount(); ++i) {
    TCustomForm* form = Screen->GetForm(i);
    if (form->GetName() != name) continue;
    if (form->GetVisible()) return *form;
    if (!docked && StandsElsewhere(*form)) docked = form;
  }
  if (docked) return *docked;
  throw EZqError("no visible form \"" + name + "\"");
}

// The controls a user sees: those that show, wherever they stand.
void Describe(TCustomForm& form, std::ostream& out) {
  out << "form " << form.GetName() << " \"" << form.GetCaption() << "\" " << form.GetWidth() << "x"
      << form.GetHeight() << "\n";
  form.VisitDescendants([&](TComponent* c) {
    auto* control = dynamic_cast<TControl*>(c);
    if (!control || c->GetName().empty() || !control->GetVisible()) return false;
    if (form.GetVisible()) {
      for (TWinControl* p = control->GetParent(); p && p != &form; p = p->GetParent())
        if (!p->GetVisible()) return false;
    } else if (!control->IsShowing()) {
      return false;
    }
    out << "  " << c->ClassName() << " " << c->GetName();
    if (auto* memo = dynamic_cast<TMemo*>(c)) {
      out << (control->GetEnabled() ? "" : " (disabled)") << "\n";
      for (int i = 0; i < memo->GetLines().GetCount(); ++i) out << "    | " << memo->GetLines()[i] << "\n";
      return false;
    }
    if (!control->GetText().empty()) out << " \"" << control->GetText() << "\"";
    if (auto* box = dynamic_cast<TCheckBox*>(c)) out << (box->GetChecked() ? " [x]" : " [ ]");
    if (auto* radio = dynamic_cast<TRadioButton*>(c)) out << (radio->GetChecked() ? " [x]" : " [ ]");
    out << (control->GetEnabled() ? "" : " (disabled)") << "\n";
    return false;
  });
}

// One control: its kind, name, place, state and value.
void ShowControl(TControl& control, std::ostream& out) {
  out << "  " << control.ClassName() << " " << control.GetName() << " at " << control.GetLeft() << ","
      << control.GetTop() << " " << control.GetWidth() << "x" << control.GetHeight();
  if (auto* button = dynamic_cast<TSpeedButton*>(&control)) out << (button->GetDown() ? " down" : " up");
  if (auto* label = dynamic_cast<TLabel*>(&control)) out << " \"" << label->GetCaption() << "\"";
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

// One step on a form: what it works on, where it writes.
struct TStep {
  TCustomForm& form;
  std::ostream& out;
  const std::string& outFolder;

  // The named component; of a form that is not shown, only what stands
  // elsewhere and shows can be reached.
  template <class T>
  T* Find(const std::string& path) const {
    T* found = FindPath<T>(form, path);
    if (!form.GetVisible())
      if (auto* control = dynamic_cast<TControl*>(found); control && !control->IsShowing())
        control->CheckUserCanReach("reach");
    return found;
  }
  std::ostream& Said() const { return out << "form " << form.GetName() << ": "; }
};

// A tree's row, counted from 1 in tree order.
PVirtualNode Row(TVirtualStringTree& tree, int row, const std::string& target) {
  PVirtualNode node = tree.GetFirst();
  for (int i = 1; node && i < row; ++i) node = tree.GetNext(node);
  if (row < 1 || !node) throw EZqUsage(target + " has no row " + std::to_string(row));
  return node;
}

// A column of the tree: one of its header's, or -1 (the node's text) for a
// tree without header columns.
TColumnIndex Column(TVirtualStringTree& tree, TArgs& a) {
  const int column = a.Int("column");
  const int count = tree.GetHeader().GetColumns().GetCount();
  if (count == 0 ? column != NoColumn : (column < 0 || column >= count))
    throw EZqUsage(count == 0 ? "a tree without columns has column -1 only"
                              : "a column is 0 to " + std::to_string(count - 1) + ", not " + std::to_string(column));
  return column;
}

// The form's popup menus.
std::vector<TPopupMenu*> PopupMenus(const TCustomForm& form) {
  std::vector<TPopupMenu*> menus;
  form.VisitDescendants([&](TComponent* c) {
    if (auto* menu = dynamic_cast<TPopupMenu*>(c)) menus.push_back(menu);
    return false;
  });
  return menus;
}

// The item of that caption ('&' aside) or name in the menu, sub-items
// included; nullptr when none.
TMenuItem* FindMenuItem(const TMenuItem& parent, const std::string& text) {
  for (int i = 0; i < parent.GetCount(); ++i) {
    TMenuItem* item = parent.GetItem(i);
    if (parent.Find(text) == item || item->GetName() == text) return item;
    if (TMenuItem* below = FindMenuItem(*item, text)) return below;
  }
  return nullptr;
}

// The control a popup menu belongs to; the form when none names it.
TControl& MenuOpener(TCustomForm& form, const TPopupMenu* menu) {
  TControl* opener = nullptr;
  form.VisitDescendants([&](TComponent* c) {
    auto* control = dynamic_cast<TControl*>(c);
    if (control && control->GetPopupMenu() == menu) opener = control;
    return opener != nullptr;
  });
  return opener ? *opener : form;
}

// The menu opens at the middle of its control, as a right click there.
void Open(TPopupMenu& menu, TControl& opener) {
  menu.SetPopupComponent(&opener);
  const TPoint at = opener.ClientToScreen({opener.GetClientWidth() / 2, opener.GetClientHeight() / 2});
  menu.Popup(at.X, at.Y);
}

// ---- the steps, one function each

TModalResult Show(const TStep& s, TArgs& a) {
  const std::string target = a.Word("control");
  a.Done();
  ShowControl(*s.Find<TControl>(target), s.out);
  return mrNone;
}

TModalResult Set(const TStep& s, TArgs& a) {
  const std::string target = a.Word("control");
  const std::string text = a.Rest();
  auto* component = s.Find<TComponent>(target);
  if (auto* bar = dynamic_cast<TTrackBar*>(component)) {
    int position = 0;
    if (!TryStrToInt(text, position)) throw EZqUsage("a track bar takes a whole number, not \"" + text + "\"");
    bar->SetPositionAsUser(position);
  } else if (auto* combo = dynamic_cast<TComboBox*>(component)) {
    // As the user picks the item of that text from the list; #N picks item
    // N (from 0) where owner-drawn items read alike.
    int index = -1;
    if (combo->GetItems().IndexOf(text) < 0 && text.starts_with('#') && TryStrToInt(text.substr(1), index))
      combo->SelectItem(index);
    else
      combo->SelectItem(text);
  } else {
    s.Find<TEdit>(target)->SetTextAsUser(text);
  }
  s.Said() << target << " set to \"" << text << "\"\n";
  return mrNone;
}

TModalResult Check(const TStep& s, TArgs& a, bool check) {
  const std::string target = a.Word("control");
  auto* component = s.Find<TComponent>(target);
  // A tree row's check box, clicked as the user does when it differs.
  if (auto* tree = dynamic_cast<TVirtualStringTree*>(component)) {
    const int row = a.Int("row");
    a.Done();
    PVirtualNode node = Row(*tree, row, target);
    if (tree->IsChecked(node) != check) tree->ClickCheck(node);
    s.Said() << target << " row " << row << (tree->IsChecked(node) ? " checked" : " unchecked") << "\n";
    return mrNone;
  }
  a.Done();
  bool checked = false;
  if (auto* radio = dynamic_cast<TRadioButton*>(component)) {
    // The user checks one of a group; none clears it.
    if (radio->GetChecked() != check) radio->Check(check);
    checked = radio->GetChecked();
  } else {
    auto* box = s.Find<TCheckBox>(target);
    if (box->GetChecked() != check) box->Click();
    checked = box->GetChecked();
  }
  s.Said() << target << (checked ? " checked" : " unchecked") << "\n";
  return mrNone;
}

TModalResult Click(const TStep& s, TArgs& a) {
  const std::string target = a.Word("control");
  a.Done();
  auto* control = s.Find<TControl>(target);
  control->Click();
  s.Said() << "clicked " << target << "\n";
  if (auto* button = dynamic_cast<TButton*>(control)) return button->GetModalResult();
  return mrNone;
}

TModalResult Snapshot(const TStep& s, TArgs& a) {
  const std::string target = a.Word("control");
  const std::string file = a.Rest();
  if (file.empty()) throw EZqUsage("missing file name");
  auto* control = s.Find<TControl>(target);
  // What the control shows now, at its client size.
  TBitmap picture;
  if (!PaintControl(*control, picture)) throw EZqUsage(control->Describe() + " does not paint itself");
  picture.SaveToFile((std::filesystem::path(s.outFolder) / file).string());
  s.Said() << target << " written to " << file << "\n";
  return mrNone;
}

TModalResult Drop(const TStep& s, TArgs& a) {
  const std::string file = a.Rest();
  if (file.empty()) throw EZqUsage("missing file name");
  // As the shell drops a file from the tour's output folder on the form.
  const std::string path = (std::filesystem::path(s.outFolder) / file).string();
  if (!s.form.DropFiles({path})) throw EZqError("Form \"" + s.form.GetName() + "\" accepts no dropped files");
  s.Said() << file << " dropped\n";
  return mrNone;
}

TModalResult Page(const TStep& s, TArgs& a) {
  const std::string target = a.Word("tab sheet");
  a.Done();
  // As a click on the page's tab.
  auto* sheet = s.Find<TTabSheet>(target);
  if (!sheet->GetPageControl()) throw EZqError("form page: " + target + " is on no page control");
  sheet->GetPageControl()->SwitchPage(sheet);
  s.Said() << "page " << target << (sheet->GetVisible() ? " shown" : " refused") << "\n";
  return mrNone;
}

TModalResult Action(const TStep& s, TArgs& a) {
  const std::string target = a.Word("action");
  a.Done();
  // As the user picks the action from its menu: a disabled one refuses.
  auto* action = s.Find<TAction>(target);
  action->Update();
  if (!action->GetEnabled()) throw EZqError("form action: " + target + " is disabled");
  action->Execute();
  s.Said() << "ran " << target << "\n";
  return mrNone;
}

TModalResult Rows(const TStep& s, TArgs& a) {
  const std::string target = a.Word("tree");
  a.Done();
  // Every row's cells as the table shows them; a tree without columns
  // shows each node's text, indented by its level.
  auto* tree = s.Find<TVirtualStringTree>(target);
  const int columns = tree->GetHeader().GetColumns().GetCount();
  int row = 0;
  for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
    s.out << "  " << ++row << ":";
    if (columns == 0) s.out << " " << std::string(2 * tree->GetNodeLevel(node), ' ') << tree->GetText(node, NoColumn);
    for (int c = 0; c < columns; ++c) s.out << (c ? " | " : " ") << tree->GetText(node, c);
    s.out << "\n";
  }
  s.Said() << target << " has " << row << " row(s)\n";
  return mrNone;
}

TModalResult Select(const TStep& s, TArgs& a) {
  const std::string target = a.Word("tree or list box");
  auto* component = s.Find<TComponent>(target);
  if (auto* list = dynamic_cast<TListBox*>(component)) {
    // As a click on the item of that text; "ctrl ITEM" Ctrl-clicks it,
    // adding it to (or taking it from) a multi-select list's selection.
    std::string item = a.Rest();
    const TStrings& items = list->GetItems();
    bool ctrl = false;
    if (items.IndexOf(item) < 0 && item.starts_with("ctrl ")) {
      item = std::string(Trim(item.substr(5)));
      ctrl = true;
    }
    const int index = items.IndexOf(item);
    if (index < 0) throw EZqUsage(target + " has no item \"" + item + "\"");
    ctrl ? list->ToggleItem(index) : list->SelectItem(index);
    s.Said() << target << " item \"" << item << "\"" << (list->GetSelected(index) ? " selected" : " unselected")
             << ", " << list->GetSelCount() << " selected\n";
    return mrNone;
  }
  auto* tree = s.Find<TVirtualStringTree>(target);
  const int row = a.Int("row");
  a.Done();
  PVirtualNode node = Row(*tree, row, target);
  // As a click on the row: it takes the focus too.
  tree->SetFocusedNode(node);
  tree->SetSelected(node, true);
  s.Said() << target << " row " << row << " selected\n";
  return mrNone;
}

// TREE ROW COLUMN: a cell of a tree.
struct TCellWords {
  std::string target;
  TVirtualStringTree* tree;
  int row;
  PVirtualNode node;
  TColumnIndex column;
};

TCellWords ReadCell(const TStep& s, TArgs& a) {
  TCellWords cell{a.Word("tree"), nullptr, 0, nullptr, NoColumn};
  cell.tree = s.Find<TVirtualStringTree>(cell.target);
  cell.row = a.Int("row");
  cell.node = Row(*cell.tree, cell.row, cell.target);
  cell.column = Column(*cell.tree, a);
  return cell;
}

TModalResult Cell(const TStep& s, TArgs& a) {
  const TCellWords c = ReadCell(s, a);
  c.tree->SetText(c.node, c.column, a.Rest());
  s.Said() << c.target << " row " << c.row << " column " << c.column << " is \"" << c.tree->GetText(c.node, c.column)
           << "\"\n";
  return mrNone;
}

TModalResult CellClick(const TStep& s, TArgs& a) {
  const TCellWords c = ReadCell(s, a);
  a.Done();
  c.tree->ClickCell(c.node, c.column);
  s.Said() << c.target << " row " << c.row << " column " << c.column << " clicked\n";
  return mrNone;
}

TModalResult Type(const TStep& s, TArgs& a) {
  const std::string target = a.Word("control");
  const std::string text = a.Rest();
  auto* control = s.Find<TWinControl>(target);
  // Key by key: the control's key handlers may drop or change some.
  control->TypeText(text);
  s.Said() << target << " reads \"" << control->GetText() << "\"\n";
  return mrNone;
}

TModalResult Menu(const TStep& s, TArgs& a) {
  const std::string text = a.Rest();
  if (text.empty()) throw EZqUsage("missing menu item");
  // As the user opens the menu on its control, then clicks the item: a
  // hidden or disabled one refuses. A menu that fills itself as it opens
  // is opened to be looked at, as the user looks for the item.
  const std::vector<TPopupMenu*> menus = PopupMenus(s.form);
  TPopupMenu* menu = nullptr;
  TMenuItem* item = nullptr;
  for (TPopupMenu* m : menus)
    if (!item && (item = FindMenuItem(*m->GetItems(), text))) menu = m;
  bool opened = false;
  for (TPopupMenu* m : menus) {
    if (item) break;
    TControl& opener = MenuOpener(s.form, m);
    if (!m->OnPopup || !opener.CanUserReach()) continue;
    Open(*m, opener);
    if ((item = FindMenuItem(*m->GetItems(), text))) menu = m;
    opened = item != nullptr;
  }
  if (!item) throw EZqError("no popup-menu item \"" + text + "\" in " + s.form.Describe());
  if (!opened) {
    TControl& opener = MenuOpener(s.form, menu);
    opener.CheckUserCanReach("open the popup menu of");
    Open(*menu, opener);
  }
  item->Click();
  s.Said() << "menu item \"" << text << "\" clicked\n";
  return mrNone;
}

struct TStepEntry {
  const char* verb;
  const char* usage;  // after "form NAME "
  TModalResult (*run)(const TStep& s, TArgs& a);
};

const TStepEntry kSteps[] = {
    {"show", "show CONTROL", &Show},
    {"set", "set EDIT TEXT | TRACKBAR N | COMBOBOX ITEM|#N", &Set},
    {"check", "check CHECKBOX|RADIOBUTTON|TREE ROW", [](const TStep& s, TArgs& a) { return Check(s, a, true); }},
    {"uncheck", "uncheck CHECKBOX|TREE ROW", [](const TStep& s, TArgs& a) { return Check(s, a, false); }},
    {"click", "click CONTROL", &Click},
    {"type", "type CONTROL TEXT", &Type},
    {"menu", "menu ITEM", &Menu},
    {"snapshot", "snapshot CONTROL FILE", &Snapshot},
    {"drop", "drop FILE", &Drop},
    {"page", "page TABSHEET", &Page},
    {"action", "action ACTION", &Action},
    {"rows", "rows TREE", &Rows},
    {"select", "select TREE ROW | LISTBOX ITEM | LISTBOX ctrl ITEM", &Select},
    {"cell", "cell TREE ROW COLUMN TEXT", &Cell},
    {"cellclick", "cellclick TREE ROW COLUMN", &CellClick},
};

TModalResult RunStep(TCustomForm& form, TArgs& a, std::ostream& out, const std::string& outFolder) {
  // Quoted here: steps also run from an expected form, under another command.
  const std::string verb = a.Take();
  for (const TStepEntry& step : kSteps) {
    if (verb != step.verb) continue;
    try {
      return step.run(TStep{form, out, outFolder}, a);
    } catch (const EZqUsage& e) {
      throw EZqError(std::string(e.what()) + " (usage: form NAME " + step.usage + ")");
    }
  }
  throw EZqError((verb.empty() ? std::string("missing step") : "unknown form step \"" + verb + "\"") +
                 " (usage: form NAME [STEP])");
}

}  // namespace

void TourFormCommand(TArgs& args, std::ostream& out, const std::string& outFolder) {
  TCustomForm& form = FindForm(args.Word("form name"));
  if (!args.More()) {
    Describe(form, out);
    return;
  }
  RunStep(form, args, out, outFolder);
}

TModalResult TourFormSteps(TCustomForm& form, const std::string& steps, std::ostream& out,
                           const std::string& outFolder, const std::function<void(const std::string&)>& tourLine) {
  TModalResult result = mrNone;
  const std::vector<std::string> parts = SplitSteps(steps);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::istringstream step(parts[i]);
    TArgs args(step);
    const std::string verb = args.Peek();
    const bool formStep = std::any_of(std::begin(kSteps), std::end(kSteps),
                                      [&](const TStepEntry& entry) { return verb == entry.verb; });
    if (!formStep && !verb.empty() && tourLine) {
      tourLine(parts[i]);
      // The form's own code may have ended its modal loop meanwhile.
      if ((form.GetModalResult() != mrNone || !form.GetVisible()) && i + 1 < parts.size())
        throw EZqError("form " + form.GetName() + " closed before \"" + parts[i + 1] + "\" ran");
    } else if (TModalResult clicked = RunStep(form, args, out, outFolder); clicked != mrNone) {
      result = clicked;
    }
  }
  return result;
}

std::vector<std::string> TourFormStepUsages() {
  std::vector<std::string> usages;
  for (const TStepEntry& step : kSteps) usages.push_back(std::string("form NAME ") + step.usage);
  return usages;
}
