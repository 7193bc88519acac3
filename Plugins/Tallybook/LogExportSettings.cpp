/*
 * Runs the dialog that edits the log export options: the logged kinds, interval, radius, master
 * CSV settings and a grid of UDP hosts. FormShow copies TheLogExportOptions into the controls,
 * p_masterInfo and hostList; the handlers change those copies, and ButtonOKClick checks them and
 * writes them back, so a cancelled dialog leaves the options alone. Grid row i always stands for
 * hostList[i], and both have to be changed together. In hostList the station filter flag is held
 * inverted, flipped on the way in and again on the way out. p_edited decides whether closing asks
 * first and whether OK stores anything.
 */
#include "LogExportSettings.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "LogExportContentsEditor.h"
#include "TallybookTexts.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int SETTINGS_HELP_TOPIC = 10261;
constexpr TColor SHADE_COLOR = 0xC0DCC0;  // red C0, green DC, blue C0
// The check list's items, bit i of the logged kinds each.
constexpr int OPTION_TEXTS[] = {29, 30, 31, 32, 90, 91};
// Index in the check list and bit number at once; ticking this item anew makes ButtonOKClick ask
// for a confirmation.
constexpr int OTHER_MOVING_OBJECTS = 3;

}  // namespace

bool TFormLogExportSettings::IsIPAddress(const std::string& text) {
  // Only ASCII digits read as integers, so digits of other scripts fail
  // here as they would when read.
  static const std::regex pattern(R"(^([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)$)");
  std::smatch groups;
  // The whole text has to match, so "1.2.3" or an address with a trailing space fails before a
  // number is read.
  if (!std::regex_match(text, groups, pattern)) return false;
  for (size_t g = 1; g <= 4; ++g) {
    int value = 0;
    if (!TryStrToInt(groups[g].str(), value) || value < 0 || value > 255) return false;
  }
  return true;
}

// Builds the controls in code, then sets texts, ranges and grid options, and wires the events
// last. No option values are read here; FormShow loads them each time the form is shown.
TFormLogExportSettings::TFormLogExportSettings(TComponent* owner) : TForm(owner) {
  SetName("FormLogExportSettings");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 720, 520);
  SetFontLanguage(this);
  SetCaption(TallybookText(6));

  GroupBoxLogContent = CreateControl<TGroupBox>(this, this, "GroupBoxLogContent", 8, 8, 300, 230);
  CheckListBoxOptions = CreateControl<TCheckListBox>(this, GroupBoxLogContent, "CheckListBoxOptions", 8, 20, 284, 110);
  lblInterval = CreateControl<TLabel>(this, GroupBoxLogContent, "lblInterval", 8, 140, 150, 16);
  rSEditInterval = CreateControl<TZqFloatSpinEdit>(this, GroupBoxLogContent, "rSEditInterval", 170, 136, 120, 21);
  lblTimeDecimals = CreateControl<TLabel>(this, GroupBoxLogContent, "lblTimeDecimals", 8, 168, 150, 16);
  rSEditTimeDecimals =
      CreateControl<TZqFloatSpinEdit>(this, GroupBoxLogContent, "rSEditTimeDecimals", 170, 164, 120, 21);
  LabelRadius = CreateControl<TLabel>(this, GroupBoxLogContent, "LabelRadius", 8, 196, 150, 16);
  SpinEditRadius = CreateControl<TZqFloatSpinEdit>(this, GroupBoxLogContent, "SpinEditRadius", 170, 192, 120, 21);

  GroupBoxMaster = CreateControl<TGroupBox>(this, this, "GroupBoxMaster", 316, 8, 396, 110);
  CheckBoxCSV = CreateControl<TCheckBox>(this, GroupBoxMaster, "CheckBoxCSV", 8, 20, 200, 17);
  LabelBufferSize = CreateControl<TLabel>(this, GroupBoxMaster, "LabelBufferSize", 8, 48, 120, 16);
  ZqRealSpinEditBufferSize =
      CreateControl<TZqFloatSpinEdit>(this, GroupBoxMaster, "ZqRealSpinEditBufferSize", 140, 44, 140, 21);
  ButtonDetail = CreateControl<TButton>(this, GroupBoxMaster, "ButtonDetail", 8, 76, 180, 25);

  GroupBoxHosts = CreateControl<TGroupBox>(this, this, "GroupBoxHosts", 8, 246, 704, 230);
  HostSettingTree = CreateControl<TVirtualStringTree>(this, GroupBoxHosts, "HostSettingTree", 8, 20, 688, 170);
  ImageListHostSetting = CreateComponent<TImageList>(this);
  ImageListHostSetting->SetName("ImageListHostSetting");
  // OnAfterCellPaint uses picture 0 for the contents column and picture 1 for the delete column,
  // so the order inside the resource matters.
  LoadImagesFromRes(*ImageListHostSetting, "HOSTSETTINGIMAGES");
  ButtonAddHost = CreateControl<TButton>(this, GroupBoxHosts, "ButtonAddHost", 8, 198, 100, 25);

  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 470, 486, 75, 25);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 553, 486, 75, 25);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 636, 486, 75, 25);
  ButtonOK->SetDefault(true);
  ButtonCancel->SetCancel(true);

  GroupBoxMaster->SetCaption(TallybookText(75));
  CheckBoxCSV->SetCaption(TallybookText(8));
  LabelBufferSize->SetCaption(TallybookText(39));
  ButtonDetail->SetCaption(TallybookText(69));
  GroupBoxHosts->SetCaption(TallybookText(76));
  ButtonAddHost->SetCaption(TallybookText(36));
  GroupBoxLogContent->SetCaption(TallybookText(12));
  lblInterval->SetCaption(TallybookText(9));
  lblTimeDecimals->SetCaption(TallybookText(10));
  LabelRadius->SetCaption(TallybookText(11));
  ButtonOK->SetCaption(TallybookText(14));
  ButtonCancel->SetCaption(TallybookText(15));
  ButtonHelp->SetCaption(TallybookText(16));

  // Gives a spin edit its precision, limits, step and unit; with the range enforced, ButtonOKClick
  // takes the values without checking limits again.
  auto spin = [](TZqFloatSpinEdit* edit, double min, double max, double step, int decimals, const std::string& suffix) {
    edit->SetDecimals(decimals);
    edit->SetMinValue(min);
    edit->SetMaxValue(max);
    edit->SetIncrement(step);
    edit->SetSuffix(suffix);
    edit->SetEnforceRange(true);
  };
  // The unit is 1024 bytes, so the upper limit of 1048576 stands for 1073741824 bytes.
  spin(ZqRealSpinEditBufferSize, 1, 1048576, 100, 0, " kBytes");
  spin(rSEditInterval, 0, 100000, 0.1, 2, " s");
  spin(rSEditTimeDecimals, 0, 9, 1, 0, " decimals");
  spin(SpinEditRadius, 0, 100000, 100, 0, " m");

  TVirtualTreeColumns& columns = HostSettingTree->GetHeader().GetColumns();
  const int widths[HOST_COLUMN_COUNT] = {50, 60, 110, 60, 60, 170, 80, 30};
  for (int c = 0; c < HOST_COLUMN_COUNT; ++c) {
    TVirtualTreeColumn* column = columns.Add();
    column->SetWidth(widths[c]);
    // Captions are consecutive texts from 80 in column order, so a column inserted before hcDelete
    // shifts the texts needed. The delete column shows a picture and gets no caption.
    if (c < hcDelete) column->SetText(TallybookText(80 + c));
  }
  HostSettingTree->GetHeader().SetOptions({hoColumnResize, hoVisible});
  HostSettingTree->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions, toReportMode};
  // Extended focus lets any column take the focus, not just the main one; HostSettingTreeClick
  // relies on it to know which cell was clicked.
  HostSettingTree->GetTreeOptions().SelectionOptions = {toExtendedFocus};
  // An empty grid is kept disabled; AddHostRow enables it with the first row and DeleteHost
  // disables it after the last.
  HostSettingTree->SetEnabled(false);

  // These texts are more than display: ButtonOKClick reads address, port and targets back through
  // GetText, so a change of format here changes what is stored.
  HostSettingTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                                      std::string& text) {
    const HostInfoType* host = HostOf(node);
    if (!host) return;
    switch (column) {
      case hcName:
        // The name is made from the row's place and not stored: once Host1 is deleted, the former
        // Host2 is shown as Host1.
        text = "Host" + std::to_string(node->GetIndex() + 1);
        break;
      case hcIP:
        text = host->UDPHostIP;
        break;
      case hcPort:
        text = std::to_string(host->UDPHostPort);
        break;
      case hcTargets:
        text = host->GetMachinesFullString();
        break;
      default:
        text.clear();  // check boxes and pictures
        break;
    }
  };
  HostSettingTree->OnEditing = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, bool& allowed) {
    allowed = IsCellEditable(node, column);
  };
  HostSettingTree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex column,
                                       std::shared_ptr<IVTEditLink>& link) {
    // The port gets a number editor limited to 0 to 65535; address and targets are edited as plain
    // text.
    if (column == hcPort)
      link = std::make_shared<TZqRealEditLink>(0, 0, 65535, true, 1);
    else
      link = std::make_shared<TStringEditLink>();
  };
  HostSettingTree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                      const std::string& text) {
    HostInfoType* host = HostOf(node);
    if (!host) return;
    if (column == hcIP) {
      host->UDPHostIP = text;
    } else if (column == hcPort) {
      double port = 0;
      // Text that is no number or lies out of range leaves the old port in place; a fraction is
      // cut off, so 80.7 becomes 80.
      if (TryStrToFloat(text, port) && port >= 0 && port <= 65535) host->UDPHostPort = static_cast<int32_t>(port);
    } else if (column == hcTargets) {
      host->SetMachinesArray(text);
    }
    p_edited = true;
  };
  HostSettingTree->OnBeforeCellPaint = [this](TBaseVirtualTree*, TZqCanvas& canvas, PVirtualNode node,
                                              TColumnIndex column, const TRect& rect) {
    // Shades the targets cell while the station filter is off, when its list cannot be edited.
    if (column != hcTargets || IsCellEditable(node, column)) return;
    canvas.GetBrush().Color = SHADE_COLOR;
    canvas.GetBrush().Style = bsSolid;
    canvas.FillRect(rect);
  };
  HostSettingTree->OnAfterCellPaint = [this](TBaseVirtualTree*, TZqCanvas& canvas, PVirtualNode node,
                                             TColumnIndex column, const TRect& rect) {
    // -1 stands for a column without a picture; the line below leaves for it, as it does for an
    // index the image list does not hold.
    const int picture = column == hcItems ? 0 : column == hcDelete ? 1 : -1;
    if (!HostOf(node) || picture < 0 || picture >= ImageListHostSetting->GetCount()) return;
    // Centred in what the grid shows of the cell.
    const TRect client = HostSettingTree->GetClientRect();
    const int left = std::max(rect.Left, client.Left), right = std::min(rect.Right, client.Right);
    const int top = std::max(rect.Top, client.Top), bottom = std::min(rect.Bottom, client.Bottom);
    if (left >= right || top >= bottom) return;
    // Averages the visible edges and takes off half the picture: a 16 pixel wide picture in a
    // visible span from 100 to 130 starts at (230 - 16) / 2 = 107.
    canvas.GetBitmap().DrawOver((left + right - ImageListHostSetting->GetWidth()) / 2,
                                (top + bottom - ImageListHostSetting->GetHeight()) / 2,
                                ImageListHostSetting->GetImage(picture));
  };
  HostSettingTree->OnClick = [this](TObject*) { HostSettingTreeClick(); };

  // Set by a click on any item; ButtonOKClick then finds out whether the one that needs the
  // warning was newly ticked.
  CheckListBoxOptions->OnClickCheck = [this](TObject*) { p_showWarning = p_edited = true; };
  // Radius and buffer size have flags of their own because their edits show rounded figures;
  // without an edit the stored value is kept exactly.
  SpinEditRadius->OnChange = [this](TObject*) { p_editedRadius = p_edited = true; };
  ZqRealSpinEditBufferSize->OnChange = [this](TObject*) { p_editedBufferSize = p_edited = true; };
  rSEditInterval->OnChange = [this](TObject*) { p_edited = true; };
  rSEditTimeDecimals->OnChange = [this](TObject*) { p_edited = true; };
  CheckBoxCSV->OnClick = [this](TObject*) { p_edited = true; };
  ButtonDetail->OnClick = [this](TObject*) { ButtonDetailClick(); };
  ButtonAddHost->OnClick = [this](TObject*) { ButtonAddHostClick(); };
  ButtonOK->OnClick = [this](TObject*) { ButtonOKClick(); };
  ButtonCancel->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(SETTINGS_HELP_TOPIC);
  };
  OnShow = [this](TObject*) { FormShow(); };
  OnCloseQuery = [this](TObject*, bool& canClose) {
    // OK has stored its values already and an unedited form has nothing to lose, so both close
    // without the question. Otherwise only a Yes lets the form close.
    if (GetModalResult() == mrOk || !p_edited) return;
    canClose = MessageDlg(TallybookText(41), mtWarning, mbYesNo, 0) == mrYes;
  };
}

HostInfoType* TFormLogExportSettings::HostOf(PVirtualNode node) {
  // Shares the bounds check of the const version; the cast is allowed because this object is not
  // const here.
  return const_cast<HostInfoType*>(std::as_const(*this).HostOf(node));
}

const HostInfoType* TFormLogExportSettings::HostOf(PVirtualNode node) const {
  // The node's index is the index in hostList. A missing node or one past the list gives nullptr,
  // which the callers take as "no host".
  if (!node || node->GetIndex() >= hostList.size()) return nullptr;
  return &hostList[node->GetIndex()];
}

bool TFormLogExportSettings::IsCellEditable(PVirtualNode node, TColumnIndex column) const {
  const HostInfoType* host = HostOf(node);
  if (!host) return false;
  // The filter is held inverted: false means "only the listed stations".
  return column == hcIP || column == hcPort || (column == hcTargets && !host->ExportOnlyForSpecifiedMachines);
}

void TFormLogExportSettings::FormShow() {
  const LogExportOptionsType& options = TheLogExportOptions;
  TStrings& items = CheckListBoxOptions->GetItems();
  items.Clear();
  for (size_t i = 0; i < std::size(OPTION_TEXTS); ++i) {
    items.Add(TallybookText(OPTION_TEXTS[i]));
    CheckListBoxOptions->SetChecked(static_cast<int>(i),
                                    options.LogExportObjects.Contains(static_cast<TLogExportOption>(i)));
  }
  // Remembered as it was on opening, so that a kind which was on already does not bring up the
  // warning at OK.
  p_checkOtherMovingObject = CheckListBoxOptions->GetChecked(OTHER_MOVING_OBJECTS);
  // The option holds thousandths of the metres shown: 500000 appears as 500, and ButtonOKClick
  // multiplies by 1000 again.
  SpinEditRadius->SetValue(options.LogRadius / 1000);
  rSEditInterval->SetValue(options.p_logInterval);
  rSEditTimeDecimals->SetValue(options.p_timeDecimals);

  p_showWarning = false;
  HostSettingTree->SetEnabled(false);
  // A working copy: the contents editor changes this one, and the options see it only at OK.
  p_masterInfo = options.masterInfo;
  CheckBoxCSV->SetChecked(p_masterInfo.exportLogContents.ExportIt);
  // Shown in whole kilobytes, 5242880 bytes as 5120. A size that is no multiple of 1024 survives
  // because OK converts back only after an edit.
  ZqRealSpinEditBufferSize->SetValue(static_cast<double>(options.masterInfo.LogBufferSize / 1024));

  hostList.clear();
  HostSettingTree->Clear();
  for (const HostInfoType& host : options.hostInfoList) {
    HostInfoType copy = host;
    // Stored true, "only the listed stations", is held as false, which makes the targets cell
    // editable in IsCellEditable.
    copy.ExportOnlyForSpecifiedMachines = !copy.ExportOnlyForSpecifiedMachines;
    AddHostRow(copy);
  }
  // Cleared last, so that change events set off by filling the controls above do not count as
  // edits by the user.
  p_edited = p_editedRadius = p_editedBufferSize = false;
}

void TFormLogExportSettings::AddHostRow(const HostInfoType& host) {
  // The list grows before the grid does, so the new node finds its host as soon as the grid asks
  // for a text.
  hostList.push_back(host);
  // The row keeps settings only; the copy's UDP client is dropped, and ButtonOKClick builds its
  // hosts without one as well.
  hostList.back().UDPClient = {};
  HostSettingTree->AddChild(nullptr);
  HostSettingTree->SetEnabled(true);
}

void TFormLogExportSettings::ButtonAddHostClick() {
  HostInfoType host;
  host.Initialize();
  host.exportLogContents.ExportIt = true;
  host.ExportOnlyForSpecifiedMachines = false;  // held inverted: the filter is on
  AddHostRow(host);
  p_edited = true;
}

void TFormLogExportSettings::DeleteHost(PVirtualNode node) {
  if (!HostOf(node)) return;
  // Index and column are read first, because the node is gone after DeleteNode and the focus may
  // have moved.
  size_t index = node->GetIndex();
  TColumnIndex column = HostSettingTree->GetFocusedColumn();
  // The edit is cancelled, not ended, so its text is not written to a row that is about to go.
  if (HostSettingTree->IsEditing()) HostSettingTree->CancelEditNode();
  // List and grid lose the same index one after the other; if one were skipped, each later row
  // would show and edit its neighbour's host.
  hostList.erase(hostList.begin() + static_cast<std::ptrdiff_t>(index));
  HostSettingTree->DeleteNode(node);
  // Looks for the row that moved into the gap: with rows 0 to 3, deleting row 1 focuses the former
  // row 2, now at index 1. After the last row is deleted none is found and no new focus is set.
  PVirtualNode next = HostSettingTree->GetFirst();
  while (next && next->GetIndex() != index) next = HostSettingTree->GetNextSibling(next);
  if (next) {
    HostSettingTree->SetSelected(next, true);
    HostSettingTree->SetFocusedNode(next);
    HostSettingTree->SetFocusedColumn(column);
  }
  if (hostList.empty()) HostSettingTree->SetEnabled(false);
  p_edited = true;
}

// Acts on the focused cell and not on the mouse position. Check and picture columns do their work
// at once, and the remaining columns open an editor where IsCellEditable allows it.
void TFormLogExportSettings::HostSettingTreeClick() {
  PVirtualNode node = HostSettingTree->GetFocusedNode();
  HostInfoType* host = HostOf(node);
  if (!host) return;
  switch (HostSettingTree->GetFocusedColumn()) {
    case hcStream:
      host->exportLogContents.ExportIt = !host->exportLogContents.ExportIt;
      p_edited = true;
      break;
    case hcActivate:
      // This also switches whether the targets cell can be edited and how it is shaded, which is
      // why the grid is repainted below.
      host->ExportOnlyForSpecifiedMachines = !host->ExportOnlyForSpecifiedMachines;
      p_edited = true;
      break;
    case hcItems:
      EditContents(node);
      break;
    case hcDelete:
      // The erase ends the use of `host`: the pointer no longer stands for this row, so nothing
      // after this call may read it.
      DeleteHost(node);
      break;
    default:
      if (IsCellEditable(node, HostSettingTree->GetFocusedColumn()))
        HostSettingTree->EditNode(node, HostSettingTree->GetFocusedColumn());
      break;
  }
  HostSettingTree->Invalidate();
}

// A null node has no host, which makes EditContents work on the master's contents.
void TFormLogExportSettings::ButtonDetailClick() { EditContents(nullptr); }

void TFormLogExportSettings::EditContents(PVirtualNode node) {
  HostInfoType* host = HostOf(node);
  // The reference points into hostList or p_masterInfo and is written after the modal editor
  // closes, so no host row may be added or removed in the meantime.
  ExportLogContentsType& contents = host ? host->exportLogContents : p_masterInfo.exportLogContents;
  Owned<TFormLogExportContentsEditor> editor = Create<TFormLogExportContentsEditor>(nullptr);
  std::string target = host ? HostSettingTree->GetText(node, hcName) : GroupBoxMaster->GetCaption();
  editor->SetCaption(TallybookText(49) + " _ (" + target + ")");
  editor->p_beMaster = host == nullptr;
  editor->MakeList(contents.Contents);
  if (editor->ShowModal() != mrOk) return;
  contents.Contents = editor->p_resultContents;
  // Only ever raises the flag, so an unchanged contents list does not wipe out edits made
  // elsewhere in the form.
  if (editor->p_edited) p_edited = true;
}

void TFormLogExportSettings::ButtonOKClick() {
  // Ends the open cell edit first, so that its text reaches the row through OnNewText before the
  // rows are read.
  if (HostSettingTree->IsEditing()) HostSettingTree->EndEditNode();
  // The grid's texts are what the hosts get.
  std::vector<HostInfoType> hosts;
  for (PVirtualNode node = HostSettingTree->GetFirst(); node; node = HostSettingTree->GetNextSibling(node)) {
    const HostInfoType* row = HostOf(node);
    if (!row) continue;
    HostInfoType host;
    host.exportLogContents = row->exportLogContents;
    // Turns the flag back into its stored sense, undoing the inversion made in FormShow.
    host.ExportOnlyForSpecifiedMachines = !row->ExportOnlyForSpecifiedMachines;
    host.UDPHostIP = HostSettingTree->GetText(node, hcIP);
    // A port text that does not read as an integer falls back to the port the row holds.
    host.UDPHostPort = StrToIntDef(HostSettingTree->GetText(node, hcPort), row->UDPHostPort);
    host.SetMachinesArray(HostSettingTree->GetText(node, hcTargets));
    // Addresses are checked here and not while typing. The first bad one ends the handler with no
    // modal result set, so the form stays open and no option has been touched yet.
    if (!IsIPAddress(host.UDPHostIP)) {
      MessageDlg(TallybookTextWith(40, {host.UDPHostIP}), mtError, {mbOK}, 0);
      return;
    }
    hosts.push_back(std::move(host));
  }
  // Asks only if an item was clicked, this kind is ticked now and it was not ticked on opening;
  // any answer but Yes returns to the form.
  if (p_showWarning && CheckListBoxOptions->GetChecked(OTHER_MOVING_OBJECTS) && !p_checkOtherMovingObject &&
      MessageDlg(TallybookText(33), mtConfirmation, {mbYes, mbCancel}, 0) != mrYes)
    return;
  // OK without edits ends as a cancel, so the caller is not told of a change. The checks above run
  // in this case too.
  if (!p_edited) {
    SetModalResult(mrCancel);
    return;
  }

  LogExportOptionsType& options = TheLogExportOptions;
  // Built from the ticks alone, so a kind without an item in the list is not carried over from the
  // old options.
  TLogExportOptions kinds;
  for (int i = 0; i < CheckListBoxOptions->GetItems().GetCount(); ++i)
    if (CheckListBoxOptions->GetChecked(i)) kinds.Include(static_cast<TLogExportOption>(i));
  options.LogExportObjects = kinds;
  if (p_editedRadius) options.LogRadius = static_cast<float>(SpinEditRadius->GetValue() * 1000);
  // Read before masterInfo is overwritten as a whole below, then put back, changed only if the
  // user edited it: 5120 gives 5120 * 1024 = 5242880.
  int64_t bufferSize = options.masterInfo.LogBufferSize;
  if (p_editedBufferSize) bufferSize = std::llround(ZqRealSpinEditBufferSize->GetValue()) * 1024;
  options.masterInfo = p_masterInfo;
  // The check box is not wired to p_masterInfo, so its state has to be set after the copy or the
  // value from opening would win.
  options.masterInfo.exportLogContents.ExportIt = CheckBoxCSV->GetChecked();
  options.masterInfo.LogBufferSize = bufferSize;
  // The old hosts go only now, when each new one has passed the address check.
  options.ClearHostsList();
  for (const HostInfoType& host : hosts) options.AddHost(host);
  options.p_logInterval = rSEditInterval->GetValue();
  options.p_timeDecimals = static_cast<int32_t>(std::lround(rSEditTimeDecimals->GetValue()));
  // Set after everything is stored; mrOk also keeps OnCloseQuery from asking about unsaved edits.
  SetModalResult(mrOk);
}
