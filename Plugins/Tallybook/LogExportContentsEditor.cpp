/*
 * Lets the user split the column catalogue AllContents into an exported list and a list of the
 * rest. The caller sets p_beMaster and calls MakeList before showing; the button handlers then
 * move names between the lists or reorder them and set p_edited. The lists hold names alone, so OK
 * looks each one up in the catalogue again to fill p_resultContents. Selection, button states and
 * p_edited are kept in step by the click handlers.
 */
#include "LogExportContentsEditor.h"

#include <algorithm>
#include <utility>

#include "TallybookTexts.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int CONTENTS_EDITOR_HELP_TOPIC = 10281;
constexpr int BUTTON_COLUMN_WIDTH = 90;

// Gives -1 for a name the catalogue lacks, which Sort turns into an error.
int CatalogueIndex(const std::string& name) {
  const LogItemType* item = AllContents.Find(name);
  return item ? item->globalIndex : -1;
}

// The selected names top to bottom, taken out of the list.
std::vector<std::string> TakeSelected(TListBox& list) {
  std::vector<std::string> taken;
  TStrings& items = list.GetItems();
  for (int i = 0; i < items.GetCount(); ++i)
    if (list.GetSelected(i)) taken.push_back(items[i]);
  // Deletes from the bottom up, because a deletion shifts the later items: with rows 1 and 3
  // selected, row 3 goes first and row 1 keeps its index.
  for (int i = items.GetCount() - 1; i >= 0; --i)
    if (list.GetSelected(i)) items.Delete(i);
  return taken;
}

bool AnySelected(const TListBox& list) { return list.GetSelCount() > 0; }

}  // namespace

TFormLogExportContentsEditor::TFormLogExportContentsEditor(TComponent* owner) : TForm(owner) {
  SetName("FormLogExportContentsEditor");
  SetBorderStyle(bsSizeable);
  SetBounds(0, 0, 460, 420);
  PanelExport = CreateControl<TPanel>(this, this, "PanelExport", 0, 0, 185, 370);
  LabelExport = CreateControl<TLabel>(this, PanelExport, "LabelExport", 4, 4, 170, 16);
  ExportList = CreateControl<TListBox>(this, PanelExport, "ExportList", 4, 22, 177, 344);
  PanelButtons = CreateControl<TPanel>(this, this, "PanelButtons", 185, 0, BUTTON_COLUMN_WIDTH, 370);
  ButtonExport = CreateControl<TZqUltimateButton>(this, PanelButtons, "ButtonExport", 5, 80, 80, 28);
  ButtonUnexport = CreateControl<TZqUltimateButton>(this, PanelButtons, "ButtonUnexport", 5, 116, 80, 28);
  ButtonUP = CreateControl<TZqUltimateButton>(this, PanelButtons, "ButtonUP", 5, 180, 80, 28);
  ButtonDOWN = CreateControl<TZqUltimateButton>(this, PanelButtons, "ButtonDOWN", 5, 216, 80, 28);
  PanelUnexport = CreateControl<TPanel>(this, this, "PanelUnexport", 275, 0, 185, 370);
  LabelUnexport = CreateControl<TLabel>(this, PanelUnexport, "LabelUnexport", 4, 4, 170, 16);
  UnexportList = CreateControl<TListBox>(this, PanelUnexport, "UnexportList", 4, 22, 177, 344);
  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 200, 380, 75, 25);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 285, 380, 75, 25);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 370, 380, 75, 25);
  ExportList->SetMultiSelect(true);
  UnexportList->SetMultiSelect(true);

  ExportList->OnClick = [this](TObject*) { ExportListClick(); };
  UnexportList->OnClick = [this](TObject*) { UnexportListClick(); };
  ButtonExport->OnClick = [this](TObject*) { ButtonExportClick(); };
  ButtonUnexport->OnClick = [this](TObject*) { ButtonUnexportClick(); };
  ButtonUP->OnClick = [this](TObject*) { ButtonUPClick(); };
  ButtonDOWN->OnClick = [this](TObject*) { ButtonDOWNClick(); };
  ButtonOK->OnClick = [this](TObject*) {
    // Without an edit OK ends like Cancel, so p_resultContents stays untouched and mrOk tells the
    // caller that there is a changed choice to take over.
    if (!p_edited) {
      SetModalResult(mrCancel);
      return;
    }
    p_resultContents.clear();
    const TStrings& names = ExportList->GetItems();
    for (int i = 0; i < names.GetCount(); ++i) {
      // The list order becomes the export order; a name without a catalogue entry is skipped.
      const LogItemType* item = AllContents.Find(names[i]);
      if (item) p_resultContents.push_back(*item);
    }
    SetModalResult(mrOk);
  };
  ButtonCancel->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(CONTENTS_EDITOR_HELP_TOPIC);
  };
  OnCloseQuery = [this](TObject*, bool& canClose) {
    // Closing with mrOk or without edits goes ahead unasked. Otherwise the user is asked, and an
    // answer other than Yes keeps the dialog open.
    if (GetModalResult() == mrOk || !p_edited) return;
    canClose = MessageDlg(TallybookText(41), mtWarning, mbYesNo, 0) == mrYes;
  };
  OnShow = [this](TObject*) {
    LabelExport->SetCaption(TallybookText(50));
    LabelUnexport->SetCaption(TallybookText(51));
    ButtonOK->SetCaption(TallybookText(52));
    ButtonCancel->SetCaption(TallybookText(53));
    ButtonHelp->SetCaption(TallybookText(61));
    ButtonExport->SetCaption(TallybookText(62));
    ButtonUnexport->SetCaption(TallybookText(63));
    ButtonUP->SetCaption(TallybookText(64));
    ButtonDOWN->SetCaption(TallybookText(65));
    // p_beMaster is read when the form shows, so a later change does not bring the order buttons
    // up.
    ButtonUP->SetVisible(p_beMaster);
    ButtonDOWN->SetVisible(p_beMaster);
    DisableMoveButtons();
    UpdateOK();
  };
  OnResize = [this](TObject*) { PlacePanels(); };
}

void TFormLogExportContentsEditor::PlacePanels() {
  // The two lists share the width beside the button column equally.
  int listWidth = std::max(0, (GetClientWidth() - BUTTON_COLUMN_WIDTH) / 2);
  // A client width of 460 gives each list (460 - 90) / 2 = 185; below 90 the width is held at 0
  // instead of going negative.
  PanelExport->SetBounds(0, 0, listWidth, PanelExport->GetHeight());
  PanelButtons->SetBounds(listWidth, 0, BUTTON_COLUMN_WIDTH, PanelButtons->GetHeight());
  PanelUnexport->SetBounds(listWidth + BUTTON_COLUMN_WIDTH, 0, listWidth, PanelUnexport->GetHeight());
}

void TFormLogExportContentsEditor::MakeList(const std::vector<LogItemType>& contents) {
  TStrings& exported = ExportList->GetItems();
  TStrings& unexported = UnexportList->GetItems();
  exported.Clear();
  unexported.Clear();
  // The output's own order is kept here, as for the master it is the user's choice.
  for (const LogItemType& item : contents) exported.Add(item.name);
  for (const LogItemType& item : AllContents.InGlobalOrder())
    if (exported.IndexOf(item.name) < 0) unexported.Add(item.name);
  Sort(*UnexportList);
  // Filling the lists is no edit, so this also discards the mark of an earlier one.
  p_edited = false;
  UpdateOK();
}

void TFormLogExportContentsEditor::Sort(TListBox& list) {
  TStrings& items = list.GetItems();
  std::vector<std::pair<int, std::string>> ordered;
  for (int i = 0; i < items.GetCount(); ++i) {
    int index = CatalogueIndex(items[i]);
    // Raised while the names are still being collected, so the list box is unchanged when an
    // unknown name turns up.
    if (index < 0) throw EZqError("Invalid LogName");
    ordered.emplace_back(index, items[i]);
  }
  // Sorts by the index looked up once per name; entries with the same index keep their order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  items.BeginUpdate();
  items.Clear();
  for (const auto& entry : ordered) items.Add(entry.second);
  items.EndUpdate();
}

void TFormLogExportContentsEditor::SetUpDown() {
  const int count = ExportList->GetItems().GetCount();
  // Past this test at least one row is selected, so count is 1 or more and both row 0 and row
  // count - 1 exist.
  if (!p_beMaster || !AnySelected(*ExportList)) {
    ButtonUP->SetEnabled(false);
    ButtonDOWN->SetEnabled(false);
    return;
  }
  // A selection that touches an end cannot move further that way, which MoveSelected relies on.
  ButtonUP->SetEnabled(!ExportList->GetSelected(0));
  ButtonDOWN->SetEnabled(!ExportList->GetSelected(count - 1));
}

void TFormLogExportContentsEditor::DisableMoveButtons() {
  for (TZqUltimateButton* button : {ButtonExport, ButtonUnexport, ButtonUP, ButtonDOWN}) button->SetEnabled(false);
}

void TFormLogExportContentsEditor::UpdateOK() { ButtonOK->SetEnabled(ExportList->GetItems().GetCount() > 0); }

void TFormLogExportContentsEditor::ExportListClick() {
  // Just one list holds a selection at a time, so the enabled arrow button tells which way names
  // will go.
  UnexportList->ClearSelection();
  ButtonExport->SetEnabled(false);
  ButtonUnexport->SetEnabled(AnySelected(*ExportList));
  SetUpDown();
}

void TFormLogExportContentsEditor::UnexportListClick() {
  ExportList->ClearSelection();
  ButtonExport->SetEnabled(AnySelected(*UnexportList));
  ButtonUnexport->SetEnabled(false);
  ButtonUP->SetEnabled(false);
  ButtonDOWN->SetEnabled(false);
}

void TFormLogExportContentsEditor::ButtonExportClick() {
  // The selected names leave this list, so all four buttons go off until a click in a list enables
  // them again.
  DisableMoveButtons();
  for (const std::string& name : TakeSelected(*UnexportList)) ExportList->GetItems().Add(name);
  // For the master the added names stay at the end in the order taken; a host's list goes back to
  // catalogue order.
  if (!p_beMaster) Sort(*ExportList);
  p_edited = true;
  UpdateOK();
}

void TFormLogExportContentsEditor::ButtonUnexportClick() {
  DisableMoveButtons();
  for (const std::string& name : TakeSelected(*ExportList)) UnexportList->GetItems().Add(name);
  Sort(*UnexportList);
  p_edited = true;
  UpdateOK();
}

// Moves each selected name one place towards `step` (-1 up, +1 down),
// nearest the target end first, so a block moves together. The list's own
// selection does not survive a reorder: it is kept here and put back.
void TFormLogExportContentsEditor::MoveSelected(int step) {
  TStrings& items = ExportList->GetItems();
  const int count = items.GetCount();
  std::vector<bool> selected(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) selected[static_cast<size_t>(i)] = ExportList->GetSelected(i);
  // Row n = 0 is already at the target end, so starting at 1 keeps i + step in range. With A B C
  // D, rows 1 and 2 selected and step -1, the list becomes B A C D, then B C A D, and rows 0 and 1
  // end up selected.
  for (int n = 1; n < count; ++n) {
    int i = step < 0 ? n : count - 1 - n;
    if (!selected[static_cast<size_t>(i)]) continue;
    items.Exchange(i, i + step);
    selected[static_cast<size_t>(i + step)] = true;
    selected[static_cast<size_t>(i)] = false;
  }
  for (int i = 0; i < count; ++i) ExportList->SetSelected(i, selected[static_cast<size_t>(i)]);
  // Needs the restored selection: a block that has just reached an end turns its button off here.
  SetUpDown();
  p_edited = true;
}

void TFormLogExportContentsEditor::ButtonUPClick() { MoveSelected(-1); }

void TFormLogExportContentsEditor::ButtonDOWNClick() { MoveSelected(+1); }
