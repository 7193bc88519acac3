/*
 * Lets the user pick a folder, lists the recordings found there, filters and sorts them by column,
 * and replays the focused one. The folder frame writes straight into the form's search option;
 * Search fills the file list from it, and the table then builds the columns' keys and its rows.
 * The pop-up edits the keys and direction of a column's option in place, so OK only has to refill
 * the rows, while Cancel copies a kept duplicate back. Rows and files hold plain pointers to files
 * and keys owned elsewhere, so the table must let go of the list before it is refilled.
 */
#include "DRReplaySearchForm.h"

#include <algorithm>
#include <filesystem>

#include "DRUtils.h"
#include "DriveRecorderPluginMain.h"
#include "RewindorResIDs.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

using CheckState = DRUniqueKeyClass::CheckStateType;

// Headless, a character is taken as 7 pixels wide.
int TextWidth(const std::string& aText) { return 7 * static_cast<int>(aText.size()); }

TColor EditColour(bool aEnabled) { return aEnabled ? clWindow : clBtnFace; }

}  // namespace

// ---------------------------------------------------------------- folder frame

TFrameDRDirectorySearch::TFrameDRDirectorySearch(TComponent* aOwner) : TFrameZqCustomEditor(aOwner) {
  SetName("FrameDRDirectorySearch");
  SetBounds(0, 0, 560, 84);
  RadioAutoSaveFolder = CreateControl<TRadioButton>(this, this, "RadioAutoSaveFolder", 8, 8, 120, 17);
  RadioAutoSaveFolder->SetCaption(RewindorText(120));
  EditAutoSaveFolder = CreateControl<TEdit>(this, this, "EditAutoSaveFolder", 132, 6, 380, 21);
  EditAutoSaveFolder->SetReadOnly(true);
  RadioOtherFolder = CreateControl<TRadioButton>(this, this, "RadioOtherFolder", 8, 34, 120, 17);
  RadioOtherFolder->SetCaption(RewindorText(121));
  EditOtherFolder = CreateControl<TEdit>(this, this, "EditOtherFolder", 132, 32, 380, 21);
  ButtonOtherFolder = CreateControl<TButton>(this, this, "ButtonOtherFolder", 516, 32, 25, 21);
  ButtonOtherFolder->SetCaption("...");
  CheckSubFolders = CreateControl<TCheckBox>(this, this, "CheckSubFolders", 8, 60, 200, 17);
  CheckSubFolders->SetCaption(RewindorText(122));
  ButtonApply = CreateControl<TButton>(this, this, "ButtonApply", 466, 58, 75, 23);
  ButtonApply->SetCaption(RewindorText(123));
  // The flag is cleared before the update because DoUpdateEditor enables this button from it; the
  // other way round the button would stay enabled after the click.
  ButtonApply->OnClick = [this](TObject*) {
    p_Modified = false;
    UpdateEditor(nullptr);
    DoApply();
  };
}

// The option is written before Modify is called, since Modify refreshes the controls from the
// option and would otherwise put the old value back.
void TFrameDRDirectorySearch::ConnectEvents() {
  using Folder = DRReplaySearchOptionClass::FolderType;
  RadioAutoSaveFolder->OnClick = [this](TObject*) {
    if (p_Option) p_Option->SetTypeOfFolder(Folder::_soAutoSaveFolder);
    Modify(RadioAutoSaveFolder);
  };
  RadioOtherFolder->OnClick = [this](TObject*) {
    if (p_Option) p_Option->SetTypeOfFolder(Folder::_soOtherFolder);
    Modify(RadioOtherFolder);
  };
  // The edit names itself as the source of the change, so DoUpdateEditor leaves its text alone
  // while the user types in it.
  EditOtherFolder->OnChange = [this](TObject*) {
    if (p_Option) p_Option->SetOtherFolder(EditOtherFolder->GetText());
    Modify(EditOtherFolder);
  };
  CheckSubFolders->OnClick = [this](TObject*) {
    if (p_Option) p_Option->SetConsiderSubfolders(CheckSubFolders->GetChecked());
    Modify(CheckSubFolders);
  };
  // The option is not written here: the chosen folder goes into the edit, and storing it is the
  // job of that edit's OnChange handler. A cancelled dialog leaves both as they were.
  ButtonOtherFolder->OnClick = [this](TObject*) {
    std::string folder = EditOtherFolder->GetText();
    if (SelectDirectory(RewindorText(63), "", folder)) EditOtherFolder->SetText(folder);
  };
}

// Clears just the handlers that ConnectEvents sets. The one of ButtonApply comes from the
// constructor and stays connected.
void TFrameDRDirectorySearch::DisconnectEvents() {
  RadioAutoSaveFolder->OnClick = nullptr;
  RadioOtherFolder->OnClick = nullptr;
  EditOtherFolder->OnChange = nullptr;
  CheckSubFolders->OnClick = nullptr;
  ButtonOtherFolder->OnClick = nullptr;
}

void TFrameDRDirectorySearch::Modify(TComponent* aFrom) {
  p_Modified = true;
  UpdateEditor(aFrom);
}

void TFrameDRDirectorySearch::DoUpdateEditor(TComponent* aUpdateFrom) {
  if (!p_Option) return;
  const bool other = p_Option->TypeOfFolder() == DRReplaySearchOptionClass::FolderType::_soOtherFolder;
  RadioAutoSaveFolder->SetChecked(!other);
  RadioOtherFolder->SetChecked(other);
  if (p_Option->Settings()) {
    // Display only: the option is not changed. With no folder in the settings, the default
    // "ReplayFiles" below the host's data root is shown; without host services the text stays
    // empty.
    const std::string folder = p_Option->Settings()->AutoSaveFolder();
    EditAutoSaveFolder->SetText(folder.empty() && theApplicationServices
                                    ? (std::filesystem::path(theApplicationServices->GetDataRootFolder()) / "ReplayFiles")
                                          .string()
                                    : folder);
  }
  EditAutoSaveFolder->SetEnabled(!other);
  EditAutoSaveFolder->SetColor(EditColour(!other));
  if (aUpdateFrom != EditOtherFolder) EditOtherFolder->SetText(p_Option->OtherFolder());
  EditOtherFolder->SetEnabled(other);
  EditOtherFolder->SetColor(EditColour(other));
  ButtonOtherFolder->SetEnabled(other);
  CheckSubFolders->SetChecked(p_Option->ConsiderSubfolders());
  ButtonApply->SetEnabled(p_Modified);
}

// ---------------------------------------------------------------- filter pop-up

TFormDRTableColumnOption::TFormDRTableColumnOption(TComponent* aOwner, TFrameDRRecDataTable* aTable)
    : TForm(aOwner), p_Table(aTable) {
  SetName("FormDRTableColumnOption");
  SetBorderStyle(bsToolWindow);
  SetClientWidth(220);
  SetClientHeight(300);
  SetVisible(false);
  ButtonAscending = CreateControl<TButton>(this, this, "ButtonAscending", 4, 4, 212, 23);
  ButtonAscending->SetCaption(RewindorText(140));
  ButtonDescending = CreateControl<TButton>(this, this, "ButtonDescending", 4, 30, 212, 23);
  ButtonDescending->SetCaption(RewindorText(141));
  EditSearch = CreateControl<TEdit>(this, this, "EditSearch", 4, 58, 212, 21);
  EditSearch->SetTextHint(RewindorText(104));
  TreeKeys = CreateControl<TVirtualStringTree>(this, this, "TreeKeys", 4, 84, 212, 180);
  // Each node carries one pointer: the key it stands for, or nullptr for the row that checks all
  // visible keys at once.
  TreeKeys->SetNodeDataSize(sizeof(void*));
  TreeKeys->GetTreeOptions().MiscOptions = {toCheckSupport};
  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 60, 270, 75, 25);
  ButtonOK->SetCaption(RewindorText(8));
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 141, 270, 75, 25);
  ButtonCancel->SetCaption(RewindorText(9));

  ButtonAscending->OnClick = [this](TObject*) { Sorted(DRSortDirection::_sdAscending); };
  ButtonDescending->OnClick = [this](TObject*) { Sorted(DRSortDirection::_sdDescending); };
  // Each change of the text recomputes which keys are shown and checked, so it replaces checks
  // made by hand before. The rows of the table do not follow until Apply.
  EditSearch->OnChange = [this](TObject*) {
    if (!p_Option) return;
    p_Actions.Include(DRColumnActionType::_caFilter);
    p_Option->SetSubString(EditSearch->GetText());
    p_Option->UpdateKeysBySubStr();
    FillKeys();
  };
  TreeKeys->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex, TVSTTextType, std::string& aText) {
    // A node without a key is the row for all keys; its wording depends on whether a search text
    // narrows the list.
    DRUniqueKeyClass* key = *TreeKeys->GetNodeData<DRUniqueKeyClass*>(aNode);
    if (key) {
      aText = key->GetCaption();
    } else {
      aText = RewindorText(p_Option && !p_Option->SubString().empty() ? 106 : 105);
    }
  };
  TreeKeys->OnChecked = [this](TBaseVirtualTree*, PVirtualNode aNode) { KeyChecked(aNode); };
  ButtonOK->OnClick = [this](TObject*) { Apply(); };
  ButtonCancel->OnClick = [this](TObject*) { Cancel(); };
}

// Starts an editing session on aOption, which must not be nullptr. The duplicate is taken after
// the search text is cleared and the keys are shown, so Cancel returns to that state and not to an
// earlier search.
void TFormDRTableColumnOption::SetColumnOption(DRRecDataColumnOptionClass* aOption) {
  p_Option = aOption;
  p_Actions = {};
  p_Option->SetSubString("");
  p_Option->ShowAllKeys();
  p_Kept = DRMakeColumnOption(p_Option->ColumnIdx());
  p_Kept->Assign(*p_Option);
  p_Filling = true;
  EditSearch->SetText("");
  p_Filling = false;
  FillKeys();
}

// Hidden keys do not count. With three visible keys, three checked give checked, two give mixed
// and none gives unchecked; with no visible key at all the result is unchecked too.
CheckState TFormDRTableColumnOption::AllState() const {
  int checked = 0, visible = 0;
  for (int i = 1; i <= p_Option->GetNumberOfKeys(); ++i) {
    const DRUniqueKeyClass& key = p_Option->GetKey(i);
    if (!key.Visible) continue;
    ++visible;
    if (key.CheckState == CheckState::_Checked) ++checked;
  }
  if (checked == 0) return CheckState::_Unchecked;
  return checked == visible ? CheckState::_Checked : CheckState::_Mixed;
}

void TFormDRTableColumnOption::FillKeys() {
  // Setting check states below must not count as a click of the user: while this flag is set,
  // KeyChecked returns at once.
  p_Filling = true;
  TreeKeys->Clear();
  auto state = [](CheckState aState) {
    return aState == CheckState::_Checked ? csCheckedNormal
                                          : (aState == CheckState::_Mixed ? csMixedNormal : csUncheckedNormal);
  };
  // The row for all keys is left out where it would only repeat a single key. Hidden keys count
  // here, so it stays when a search text leaves just one of several visible.
  if (p_Option->GetNumberOfKeys() > 1) {
    PVirtualNode all = TreeKeys->AddChild(nullptr, nullptr);
    TreeKeys->SetCheckType(all, ctTriStateCheckBox);
    TreeKeys->SetCheckState(all, state(AllState()));
  }
  for (int i = 1; i <= p_Option->GetNumberOfKeys(); ++i) {
    DRUniqueKeyClass& key = p_Option->GetKey(i);
    if (!key.Visible) continue;
    PVirtualNode node = TreeKeys->AddChild(nullptr, &key);
    TreeKeys->SetCheckType(node, ctCheckBox);
    TreeKeys->SetCheckState(node, state(key.CheckState));
  }
  p_Filling = false;
}

// Carries a click over to the key, or from the row for all keys to every visible key. If a search
// text leaves two of five keys visible, that row changes these two and the other three keep their
// state.
void TFormDRTableColumnOption::KeyChecked(PVirtualNode aNode) {
  if (p_Filling || !p_Option) return;
  p_Actions.Include(DRColumnActionType::_caFilter);
  const CheckState state = TreeKeys->IsChecked(aNode) ? CheckState::_Checked : CheckState::_Unchecked;
  if (DRUniqueKeyClass* key = *TreeKeys->GetNodeData<DRUniqueKeyClass*>(aNode)) {
    key->CheckState = state;
  } else {
    for (int i = 1; i <= p_Option->GetNumberOfKeys(); ++i)
      if (p_Option->GetKey(i).Visible) p_Option->GetKey(i).CheckState = state;
  }
  // One click can change the state of other rows, so the tree is built anew from the keys. This
  // discards aNode, which must not be used afterwards.
  FillKeys();
}

// Choosing a direction closes the pop-up like OK does, so checks changed in the same session take
// effect along with the sort.
void TFormDRTableColumnOption::Sorted(DRSortDirection aDirection) {
  if (!p_Option) return;
  p_Actions.Include(DRColumnActionType::_caSort);
  p_Option->SetSortDirection(aDirection);
  Apply();
}

void TFormDRTableColumnOption::Apply() {
  Hide();
  if (p_Option) p_Table->ApplyColumnOption(*this);
}

// Assign puts copies in place of the option's keys, so the files' key pointers no longer match
// them. The table must therefore be told last, when the option is complete, to link the files
// again.
void TFormDRTableColumnOption::Cancel() {
  Hide();
  if (!p_Option) return;
  p_Option->Assign(*p_Kept);
  p_Option->SetSubString("");
  p_Table->CancelColumnOption();
}

// ---------------------------------------------------------------- table

TFrameDRRecDataTable::TFrameDRRecDataTable(TComponent* aOwner) : TFrameZqCustomEditor(aOwner) {
  SetName("FrameDRRecDataTable");
  SetBounds(0, 0, 820, 300);
  TreeRecData = CreateControl<TVirtualStringTree>(this, this, "TreeRecData", 0, 0, 820, 300);
  TreeRecData->SetAlign(alClient);
  TreeRecData->SetNodeDataSize(sizeof(void*));
  struct Column {
    int text;
    int width;
  };
  // The position in this list is the column number that CellText and the filter options use, so a
  // new or moved column needs changes there as well. A negative text stands for the literal "#",
  // the others are resource numbers.
  const Column columns[] = {{-1, 36}, {130, 48}, {131, 92}, {132, 92}, {133, 120}, {134, 180}, {135, 250}};
  for (const Column& c : columns) {
    TVirtualTreeColumn* column = TreeRecData->GetHeader().GetColumns().Add();
    column->SetText(c.text < 0 ? "#" : RewindorText(c.text));
    column->SetWidth(c.width);
  }
  TreeRecData->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                                  std::string& aText) { aText = CellText(aNode, aColumn); };
  // The array is indexed by column number directly, which leaves entries 0 and 1 empty.
  for (int column = DR_FIRST_FILTER_COLUMN; column <= DR_LAST_FILTER_COLUMN; ++column)
    p_Columns[static_cast<size_t>(column)] = DRMakeColumnOption(column);

  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  ActionReplay = DRMakeAction(ActionList, "ActionReplay", 130, [this] { Replay(); },
                              [this](TAction& aAction) { aAction.SetEnabled(TreeRecData->GetFocusedNode() != nullptr); });
  ActionReplay->SetCaption(RewindorText(130));
  TreeRecData->OnDblClick = [this](TObject*) { ActionReplay->Execute(); };
}

// The range check also keeps callers from the empty entries below the first filter column, so the
// dereference always meets an option.
DRRecDataColumnOptionClass& TFrameDRRecDataTable::ColumnOption(int aColumn) const {
  if (aColumn < DR_FIRST_FILTER_COLUMN || aColumn > DR_LAST_FILTER_COLUMN)
    throw EZqError("Not yet support filter for this column.");
  return *p_Columns[static_cast<size_t>(aColumn)];
}

DRRecDataProxyClass* TFrameDRRecDataTable::RowFile(PVirtualNode aNode) const {
  return aNode ? *TreeRecData->GetNodeData<DRRecDataProxyClass*>(aNode) : nullptr;
}

std::string TFrameDRRecDataTable::CellText(PVirtualNode aNode, TColumnIndex aColumn) const {
  DRRecDataProxyClass* file = RowFile(aNode);
  if (!file) return "";
  switch (aColumn) {
    case 0:
      return std::to_string(aNode->GetIndex() + 1);
    case 1:
      return "";
    case 6: {
      // 16 pixels of the column are kept free. At the initial width of 250 this leaves 234, room
      // for 33 characters of 7 pixels (231).
      const int width = TreeRecData->GetHeader().GetColumns().GetItem(6)->GetWidth() - 16;
      return DRMinimizeName(file->FileName(), TextWidth, width);
    }
    default: {
      // The cell shows the caption of the file's key, not the value itself, so it stays blank
      // until BuildKeys has linked the file.
      DRUniqueKeyClass* key = file->GetKey(aColumn);
      return key ? key->GetCaption() : "";
    }
  }
}

// Keeps only a pointer, so the list must outlive its use here. With nullptr no keys are built and
// the table is emptied.
void TFrameDRRecDataTable::SetCollection(DRRecDataProxyListClass* aList) {
  p_List = aList;
  RebuildKeys();
}

void TFrameDRRecDataTable::RebuildKeys() {
  if (p_List)
    for (int column = DR_FIRST_FILTER_COLUMN; column <= DR_LAST_FILTER_COLUMN; ++column)
      ColumnOption(column).BuildKeys(*p_List);
  Refill();
}

// Only the filters are reset; the sort column and its direction stay in force.
void TFrameDRRecDataTable::ClearFilters() {
  for (int column = DR_FIRST_FILTER_COLUMN; column <= DR_LAST_FILTER_COLUMN; ++column) {
    DRRecDataColumnOptionClass& option = ColumnOption(column);
    option.SetSubString("");
    option.UpdateKeysBySubStr();
  }
  Refill();
}

void TFrameDRRecDataTable::Refill() {
  TreeRecData->BeginUpdate();
  TreeRecData->Clear();
  if (p_List) {
    std::vector<DRRecDataProxyClass*> shown;
    for (auto& file : *p_List)
      if (file->isSelectable(true)) shown.push_back(file.get());
    // Until a sort has been chosen the column is -1 and the rows keep the order of the list.
    if (p_SortColumn >= 0) {
      DRRecDataColumnOptionClass& option = ColumnOption(p_SortColumn);
      const bool descending = option.SortDirection() == DRSortDirection::_sdDescending;
      // Descending tests the opposite sign instead of reversing the result, so files that compare
      // equal keep their list order in both directions. Both tests are strict, as the sort
      // requires: a file never comes before its equal.
      std::stable_sort(shown.begin(), shown.end(), [&](DRRecDataProxyClass* a, DRRecDataProxyClass* b) {
        const int order = option.Compare(*a, *b);
        return descending ? order > 0 : order < 0;
      });
    }
    for (DRRecDataProxyClass* file : shown) TreeRecData->AddChild(nullptr, file);
  }
  TreeRecData->EndUpdate();
}

// The column is looked up first, so a column without filter raises its error before the pop-up is
// touched. The pop-up is created once and reused for every column.
TFormDRTableColumnOption& TFrameDRRecDataTable::HeaderFilterClick(int aColumn) {
  DRRecDataColumnOptionClass& option = ColumnOption(aColumn);
  if (!p_Popup) p_Popup = CreateComponent<TFormDRTableColumnOption>(this, this);
  // A session still open is cancelled before the next one starts, because SetColumnOption
  // overwrites the kept duplicate and the old column could no longer be restored.
  if (p_Popup->GetVisible()) p_Popup->Cancel();
  const TPoint at = TreeRecData->ClientToScreen(TPoint{0, 0});
  p_Popup->SetLeft(at.X);
  p_Popup->SetTop(at.Y);
  p_Popup->SetColumnOption(&option);
  p_Popup->Show();
  return *p_Popup;
}

void TFrameDRRecDataTable::ApplyColumnOption(TFormDRTableColumnOption& aPopup) {
  // There is one sort column at a time: a sort replaces the former one, while a session that only
  // filtered leaves it as it is.
  if (aPopup.GetActions().Contains(DRColumnActionType::_caSort)) p_SortColumn = aPopup.ColumnOption()->ColumnIdx();
  Refill();
}

// Runs after the pop-up has put copies of the keys into its column. The files must be linked to
// them before Refill, which reads checks and captions through the files' key pointers.
void TFrameDRRecDataTable::CancelColumnOption() {
  if (!p_List) return;
  for (int column = DR_FIRST_FILTER_COLUMN; column <= DR_LAST_FILTER_COLUMN; ++column)
    ColumnOption(column).UpdateLink(*p_List);
  Refill();
}

void TFrameDRRecDataTable::Replay() {
  DRRecDataProxyClass* file = RowFile(TreeRecData->GetFocusedNode());
  if (!file || !p_Plugin) return;
  // Recorded data not yet saved are not dropped without asking.
  if (!CanOpenRecordingMessage(p_Plugin->Recorder())) return;
  p_Plugin->Stop();
  if (p_Plugin->LoadFromFile(file->FileName())) p_Plugin->Replay();
}

// ---------------------------------------------------------------- form

TFormDRReplaySearch::TFormDRReplaySearch(TComponent* aOwner) : TFormZqCustomEditor(aOwner) {
  SetName("FormDRReplaySearch");
  SetCaption(RewindorText(110));
  SetClientWidth(840);
  SetClientHeight(480);
  SetVisible(false);
  GroupDirectory = CreateControl<TGroupBox>(this, this, "GroupDirectory", 8, 8, 824, 104);
  GroupDirectory->SetCaption(RewindorText(112));
  FrameDirectory = CreateComponent<TFrameDRDirectorySearch>(this);
  FrameDirectory->SetName("FrameDirectory");
  FrameDirectory->SetParent(GroupDirectory);
  FrameDirectory->SetBounds(8, 16, 560, 84);
  // The frame edits the form's own option, the same one Search reads, so a change made there
  // counts from the next search on.
  FrameDirectory->SetOption(&p_Option);
  FrameTable = CreateComponent<TFrameDRRecDataTable>(this);
  FrameTable->SetName("FrameTable");
  FrameTable->SetParent(this);
  FrameTable->SetBounds(8, 118, 824, 320);
  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  ButtonShowAll = CreateControl<TButton>(this, this, "ButtonShowAll", 8, 446, 120, 25);
  ActionShowAllFiles = DRMakeAction(
      ActionList, "ActionShowAllFiles", 113, [this] { FrameTable->ClearFilters(); }, nullptr, ButtonShowAll);
  ActionShowAllFiles->SetCaption(RewindorText(113));
  ButtonClose = CreateControl<TButton>(this, this, "ButtonClose", 676, 446, 75, 25);
  ButtonClose->SetCaption(RewindorText(111));
  ButtonClose->OnClick = [this](TObject*) { Close(); };
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 757, 446, 75, 25);
  ButtonHelp->SetCaption(RewindorText(7));
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(10335);
  };
  FrameDirectory->OnApply = [this](TObject*) {
    Search();
    UpdateEditor(nullptr);
  };
}

void TFormDRReplaySearch::SetPlugin(TDriveRecorderPlugin* aPlugin) {
  p_Plugin = aPlugin;
  FrameTable->SetPlugin(aPlugin);
}

// The first search runs here, so the table is filled without a click on Apply.
void TFormDRReplaySearch::DoSetupEditor() {
  Search();
  FrameDirectory->SetupEditor();
}

void TFormDRReplaySearch::Search() {
  if (p_Plugin) p_Plugin->Stop();
  // Execute destroys the files the rows point to, so the table is emptied first. Handing the list
  // over again afterwards builds new keys and rows; should the search raise an error, the table
  // stays empty.
  FrameTable->SetCollection(nullptr);
  DRReplaySearchClass::Execute(p_Option, p_Files);
  FrameTable->SetCollection(&p_Files);
}
