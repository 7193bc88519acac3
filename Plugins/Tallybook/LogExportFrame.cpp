/*
 * Edits what one event stores for the logger: a command, kept as an event procedure, and the
 * distance lines, kept as plug-in data. The constructor fills the target lists, ShowState loads
 * the command and the lines, and the grid handlers then work on p_logLines by row index. In memory
 * argument1 is an index into p_eventList or p_modelList; storage holds an event name or a model
 * GUID instead. A command change is written at once, the lines by SaveLogLines from the
 * destructor. ShowState must therefore run before the frame goes, as saving replaces the stored
 * lines with p_logLines.
 */
#include "LogExportFrame.h"

#include <algorithm>

#include "TallybookTexts.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr const char* EVENT_LINE = "Event";
constexpr const char* SCENE_LINE = "Scene";
constexpr TColor SHADE_COLOR = 0xC0DCC0;  // red C0, green DC, blue C0
// The command box's texts, the same in every language.
const char* const COMMAND_TEXTS[] = {"", "Set Profile", "Start Logs", "Stop Logs"};

// Lines count from 0, so the first type is stored under "ModelType_0".
std::string Key(const char* name, size_t line) { return name + std::to_string(line); }

bool IsEventLine(const TLogLine& line) { return line.modelType == EVENT_LINE; }

// The first entry of that name, -1 when none has it.
int IndexOfName(const TLogTargetList& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const TLogTarget& t) { return t.name == name; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Gives nullptr for an index outside the list, including the -1 that marks an unavailable target.
IZqDBObject* EntryAt(const TLogTargetList& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].object : nullptr;
}

}  // namespace

// ------------------------------------------------------------ reading

TFrameLogExport::TCommand LogCommandOf(const uint8_t* data, int size) {
  // Byte 0 is the profile flag and byte 1 the output flag; a null or short buffer counts as zeros.
  // The profile flag wins: {1, 0} is Set Profile, {0, 1} Start Logs and {0, 0} Stop Logs.
  bool profile = data && size >= 1 && data[0] != 0;
  bool outputOn = data && size >= 2 && data[1] != 0;
  if (profile) return TFrameLogExport::cmdSetProfile;
  return outputOn ? TFrameLogExport::cmdStartLogs : TFrameLogExport::cmdStopLogs;
}

TLogLineArray ReadLogLines(IZqEvent& event, const TLogTargetList& models, const TLogTargetList& events) {
  TLogLineArray lines;
  for (size_t i = 0;; ++i) {
    std::string type = event.GetPluginData(TALLYBOOK_DATA_ID, Key("ModelType_", i));
    // The first empty type ends the list, so the stored numbers must run without a gap.
    if (type.empty()) break;
    TLogLine line{type, 0, 0};
    std::string argument1 = event.GetPluginData(TALLYBOOK_DATA_ID, Key("Argument1_", i));
    if (IsEventLine(line)) {
      // A name not in the list gives -1, raised to 0: the line then points to the first event,
      // which the constructor makes the edited one.
      line.argument1 = std::max(IndexOfName(events, argument1), 0);
      // Text that is no number becomes 0; modelsGridGetText lifts it to 1 when the cell is shown
      // and the event has moving objects.
      line.argument2 = StrToIntDef(event.GetPluginData(TALLYBOOK_DATA_ID, Key("Argument2_", i)), 0);
    } else {
      // Models are matched by GUID, as their names may repeat. Without a match argument1 stays 0,
      // the first model.
      for (size_t m = 0; m < models.size(); ++m)
        if (models[m].object && models[m].object->GetGUID().ToString() == argument1) {
          line.argument1 = static_cast<int32_t>(m);
          break;
        }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// ------------------------------------------------------------ the painter

void TLogExportCustomGraphicClass::ComboDrawItem(TComboEditLink*, TComboBox* aCombo, int aIndex, const TRect& aRect,
                                                 TOwnerDrawState) {
  // aIndex is used directly on p_models, so the pick list must hold the models in the same order,
  // as modelsGridCreateEditor fills it.
  if (!aCombo || !aCombo->GetCanvas() || aIndex < 0 || static_cast<size_t>(aIndex) >= p_models.size()) return;
  auto* instance = Supports<IZqModelInstance>(p_models[static_cast<size_t>(aIndex)].object);
  if (!instance) return;
  TZqCanvas& canvas = *aCombo->GetCanvas();
  std::string name = instance->GetName();
  int height = aRect.Height();
  Owned<TBitmap> picture = ZqModelInstancePicture(*instance);
  // Leaves room for the name plus 2 pixels: in a cell 60 high with text 13 high the picture
  // becomes 60 wide and 45 high. A cell lower than its text gives height 0, not a negative one.
  if (picture) picture->SetSize(height, std::max(height - canvas.TextHeight(name) - 2, 0));
  DrawBitmapInRect(picture.get(), name, canvas, aRect, false);
}

// Leaves the height as passed in; modelsGridCreateEditor sets the item height on the link.
void TLogExportCustomGraphicClass::ComboMeasureItem(TComboEditLink*, TComboBox*, int, int&) {}

// ------------------------------------------------------------ the frame

TFrameLogExport::TFrameLogExport(TComponent* owner, IZqEvent* event, TLogStatus& logStatus)
    : TFrame(owner), p_Event(event), p_logStatus(logStatus) {
  SetName("FrameLogExport");
  SetBounds(0, 0, 480, 400);
  p_graphicDrawingHelperIntf = std::make_shared<TLogExportCustomGraphicClass>(p_modelList);

  GroupBoxSelectACommand = CreateControl<TGroupBox>(this, this, "GroupBoxSelectACommand", 4, 4, 472, 52);
  GroupBoxSelectACommand->SetAnchors({akLeft, akTop, akRight});
  LabelCommand = CreateControl<TLabel>(this, GroupBoxSelectACommand, "LabelCommand", 10, 22, 80, 16);
  ComboBoxSelectCommand = CreateControl<TComboBox>(this, GroupBoxSelectACommand, "ComboBoxSelectCommand", 96, 18, 200, 21);
  ComboBoxSelectCommand->SetStyle(csDropDownList);
  // The order must match TCommand's values, because ShowState uses a command as item index and the
  // change handler reads the index as a command.
  for (const char* text : COMMAND_TEXTS) ComboBoxSelectCommand->GetItems().Add(text);
  ComboBoxSelectCommand->OnChange = [this](TObject*) { ComboBoxSelectCommandChange(); };

  GroupBoxLogLines = CreateControl<TGroupBox>(this, this, "GroupBoxLogLines", 4, 60, 472, 336);
  GroupBoxLogLines->SetAnchors({akLeft, akTop, akRight, akBottom});
  modelsGrid = CreateControl<TVirtualButtonTree>(this, GroupBoxLogLines, "modelsGrid", 8, 18, 456, 280);
  modelsGrid->SetAnchors({akLeft, akTop, akRight, akBottom});
  modelsGrid->SetDefaultNodeHeight(ROW_HEIGHT);
  modelsGrid->GetHeader().SetOptions({hoColumnResize, hoVisible});
  TVirtualTreeColumns& columns = modelsGrid->GetHeader().GetColumns();
  // The columns are the row number, the line type, the target and the moving object; the handlers
  // address them as 0 to 3.
  for (int width : {20, 120, 200, 100}) columns.Add()->SetWidth(width);
  modelsGrid->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions, toReportMode};
  modelsGrid->GetTreeOptions().SelectionOptions = {toExtendedFocus};
  modelsGrid->GetTreeOptions().PaintOptions = {toShowHorzGridLines, toShowVertGridLines};
  modelsGrid->OnGetText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                                 std::string& text) { modelsGridGetText(node, column, text); };
  modelsGrid->OnNewText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, const std::string& text) {
    modelsGridNewText(node, column, text);
  };
  modelsGrid->OnCreateEditor = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                      std::shared_ptr<IVTEditLink>& link) { modelsGridCreateEditor(node, column, link); };
  modelsGrid->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column) {
    modelsGridFocusChanged(node, column);
  };
  modelsGrid->OnBeforeCellPaint = [this](TBaseVirtualTree*, TZqCanvas& canvas, PVirtualNode node,
                                         TColumnIndex column, const TRect& rect) {
    modelsGridBeforeCellPaint(canvas, node, column, rect);
  };
  modelsGrid->OnAfterCellPaint = [this](TBaseVirtualTree*, TZqCanvas& canvas, PVirtualNode node, TColumnIndex column,
                                        const TRect& rect) { modelsGridAfterCellPaint(canvas, node, column, rect); };
  ButtonAddModel = CreateControl<TButton>(this, GroupBoxLogLines, "ButtonAddModel", 300, 304, 75, 25);
  ButtonAddModel->SetAnchors({akRight, akBottom});
  ButtonAddModel->OnClick = [this](TObject*) { ButtonAddModelClick(); };
  ButtonDeleteModel = CreateControl<TButton>(this, GroupBoxLogLines, "ButtonDeleteModel", 385, 304, 75, 25);
  ButtonDeleteModel->SetAnchors({akRight, akBottom});
  ButtonDeleteModel->OnClick = [this](TObject*) { ButtonDeleteModelClick(); };

  // Scriptable models of both instance lists; names may repeat.
  if (IZqProjectForRoad* project = ZqOpenProject()) {
    // The project counts its instances from 1. With no open project p_modelList stays empty, and
    // the target cell of a scene line cannot be edited.
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i)
      if (IZqModelInstance* instance = project->GetModelInstance(i); instance && instance->IsScriptable())
        p_modelList.push_back({instance->GetName(), instance});
    for (int i = 1; i <= project->GetRoadSideModelInstanceCount(); ++i)
      if (IZqModelInstance* instance = project->GetRoadSideModelInstance(i); instance && instance->IsScriptable())
        p_modelList.push_back({instance->GetName(), instance});
  }
  // The edited event first, then the rest of its scenario in order.
  if (p_Event) {
    // Putting the edited event at index 0 gives new lines and unknown names a valid default; the
    // loop below skips it by GetSelf so that it is not listed twice.
    p_eventList.push_back({p_Event->GetName(), p_Event});
    if (auto* scenario = Supports<IZqScenarioClass>(p_Event->GetOwner()))
      for (int i = 1; i <= scenario->GetEventCount(); ++i)
        if (IZqEvent* other = scenario->GetEvent(i); other && other->GetSelf() != p_Event->GetSelf())
          p_eventList.push_back({other->GetName(), other});
  }
}

TFrameLogExport::~TFrameLogExport() {
  // Ending the edit first lets the open editor's text reach p_logLines through modelsGridNewText
  // before the lines are saved.
  if (modelsGrid->IsEditing()) modelsGrid->EndEditNode();
  SaveLogLines();
}

void TFrameLogExport::ShowState() {
  GroupBoxSelectACommand->SetCaption(TallybookText(3));
  LabelCommand->SetCaption(TallybookText(4));
  GroupBoxLogLines->SetCaption(TallybookText(5));
  ButtonAddModel->SetCaption(TallybookText(70));
  ButtonDeleteModel->SetCaption(TallybookText(71));
  TVirtualTreeColumns& columns = modelsGrid->GetHeader().GetColumns();
  for (int c = 1; c <= 3; ++c) columns[c]->SetText(TallybookText(71 + c));

  int command = cmdNone;
  if (p_Event) {
    TZqEventProcedure procedure;
    // If several procedures bear the name, the last one decides; with none the command stays
    // cmdNone.
    for (int i = 0; i < p_Event->GetProcedureCount(); ++i)
      if (p_Event->GetProcedure(i, procedure) && procedure.Name == TALLYBOOK_EVENT_PROCEDURE)
        command = LogCommandOf(procedure.Data.data(), procedure.Size());
    p_logLines = ReadLogLines(*p_Event, p_modelList, p_eventList);
  }
  ComboBoxSelectCommand->SetItemIndex(command);
  // The row count is one past the last row, so RebuildGrid focuses nothing and no editor opens.
  RebuildGrid(GetNumberOfLogLine(), NoColumn);
}

void TFrameLogExport::ComboBoxSelectCommandChange() {
  if (!p_Event) return;
  int command = ComboBoxSelectCommand->GetItemIndex();
  // The old procedure goes first, so a new choice replaces it rather than adding a second one.
  p_Event->RemoveProcedure(TALLYBOOK_EVENT_PROCEDURE);
  // The empty entry and an index of -1 stop here, which leaves the event without a log command.
  if (command < cmdSetProfile || command > cmdStopLogs) return;
  p_logStatus.Profile = command == cmdSetProfile;
  p_logStatus.OutputOn = command == cmdStartLogs;
  // The byte layout must stay the one LogCommandOf reads.
  const uint8_t bytes[2] = {p_logStatus.Profile ? uint8_t{1} : uint8_t{0}, p_logStatus.OutputOn ? uint8_t{1} : uint8_t{0}};
  p_Event->AddProcedure(TALLYBOOK_EVENT_PROCEDURE, bytes, sizeof bytes);
}

IZqEvent* TFrameLogExport::ChosenEvent(const TLogLine& line) const {
  return Supports<IZqEvent>(EntryAt(p_eventList, line.argument1));
}

IZqModelInstance* TFrameLogExport::ChosenModel(const TLogLine& line) const {
  return Supports<IZqModelInstance>(EntryAt(p_modelList, line.argument1));
}

// The common rule for three handlers: modelsGridFocusChanged opens an editor by it,
// modelsGridBeforeCellPaint shades the other cells, and modelsGridGetText picks between a value
// and a substitute text.
bool TFrameLogExport::IsCellEditable(int row, TColumnIndex column) const {
  if (row < 0 || row >= GetNumberOfLogLine()) return false;
  const TLogLine& line = p_logLines[static_cast<size_t>(row)];
  switch (column) {
    case 1:
      return true;
    case 2:
      return IsEventLine(line) || !p_modelList.empty();
    case 3: {
      if (!IsEventLine(line)) return false;
      IZqEvent* event = ChosenEvent(line);
      return event && event->GetMovingObjectCount() >= 1;
    }
    default:
      return false;
  }
}

void TFrameLogExport::RebuildGrid(int row, TColumnIndex column) {
  modelsGrid->Clear();
  // One root node per line, so a node's index is also its index in p_logLines. Any change in the
  // number of lines needs this rebuild.
  modelsGrid->SetRootNodeCount(static_cast<unsigned>(GetNumberOfLogLine()));
  PVirtualNode focus = nullptr;
  if (row >= 0 && row < GetNumberOfLogLine())
    for (focus = modelsGrid->GetFirst(); focus && static_cast<int>(focus->GetIndex()) != row;)
      focus = modelsGrid->GetNextSibling(focus);
  // The column is set before the node, so a focus change raised by the node already finds the
  // wanted column.
  modelsGrid->SetFocusedColumn(column);
  modelsGrid->SetFocusedNode(focus);
  if (focus) modelsGrid->SetSelected(focus, true);
}

void TFrameLogExport::modelsGridGetText(PVirtualNode node, TColumnIndex column, std::string& cellText) {
  if (!node) return;
  int row = static_cast<int>(node->GetIndex());
  if (column == 0) {
    cellText = std::to_string(row + 1);
    return;
  }
  if (row >= GetNumberOfLogLine()) {
    cellText = TallybookText(0);
    return;
  }
  TLogLine& line = p_logLines[static_cast<size_t>(row)];
  bool eventLine = IsEventLine(line);
  // Drawing also updates the line: -1 marks an argument that has nothing to choose from, and
  // SaveLogLines drops lines so marked. The mark is not final: if the user picks an event with
  // moving objects, the clamp below turns argument2 back into 1.
  if (!IsCellEditable(row, column)) {
    if (column == 2 && !eventLine) {
      cellText = "No scriptable model";
      line.argument1 = -1;
    } else if (column == 3 && eventLine) {
      cellText = "No moving object";
      line.argument2 = -1;
    } else {
      cellText = TallybookText(0);
    }
    return;
  }
  switch (column) {
    case 1:
      cellText = TallybookText(eventLine ? 1 : 2);
      break;
    case 2:
      if (eventLine) {
        if (line.argument1 < 0 || static_cast<size_t>(line.argument1) >= p_eventList.size()) line.argument1 = 0;
        cellText = p_eventList[static_cast<size_t>(line.argument1)].name;
      } else {
        IZqModelInstance* instance = ChosenModel(line);
        // The cell is editable, so p_modelList is not empty; no instance here means that argument1
        // does not fit the list.
        if (!instance) throw EZqError("GetText Error");
        cellText = instance->GetName();
      }
      break;
    case 3: {
      // Editable: the chosen event has at least one moving object.
      IZqEvent* event = ChosenEvent(line);
      int count = event ? event->GetMovingObjectCount() : 1;
      // With 3 moving objects a stored 0 becomes 1 and a 7 becomes 3. The result is written back,
      // so the saved number is the one shown.
      line.argument2 = std::clamp(line.argument2, 1, std::max(count, 1));
      cellText = std::to_string(line.argument2);
      break;
    }
    default:
      break;
  }
}

void TFrameLogExport::modelsGridNewText(PVirtualNode node, TColumnIndex column, const std::string& newText) {
  if (!node || static_cast<int>(node->GetIndex()) >= GetNumberOfLogLine()) return;
  TLogLine& line = p_logLines[node->GetIndex()];
  switch (column) {
    case 1: {
      std::string type = newText == TallybookText(1) ? EVENT_LINE : SCENE_LINE;
      // A new type makes argument1 an index into the other list, so both arguments restart at the
      // first target and moving object 1. Picking the same type again keeps them.
      if (type != line.modelType) line = {type, 0, 1};
      break;
    }
    case 2: {
      int index = IndexOfName(IsEventLine(line) ? p_eventList : p_modelList, newText);
      // A text that names no entry leaves the target as it was.
      if (index >= 0) line.argument1 = index;
      break;
    }
    case 3:
      // Text that is no number keeps the old value; the range is enforced by the editor and by the
      // clamp in modelsGridGetText.
      line.argument2 = StrToIntDef(newText, line.argument2);
      break;
    default:
      break;
  }
  modelsGrid->SetFocusedNode(node);
  modelsGrid->SetFocusedColumn(column);
  // Redraws the whole row, since a new type or event also changes what the cells to the right show
  // and whether they can be edited.
  modelsGrid->InvalidateNode(node);
}

void TFrameLogExport::modelsGridCreateEditor(PVirtualNode node, TColumnIndex column,
                                             std::shared_ptr<IVTEditLink>& editLink) {
  if (!node || static_cast<int>(node->GetIndex()) >= GetNumberOfLogLine()) return;
  const TLogLine& line = p_logLines[node->GetIndex()];
  switch (column) {
    case 1: {
      auto link = std::make_shared<TComboEditLink>();
      // modelsGridNewText recognises the event type by comparing with this same text, so both must
      // use the same entry.
      link->GetPickList().Add(TallybookText(1));
      link->GetPickList().Add(TallybookText(2));
      editLink = link;
      break;
    }
    case 2: {
      std::shared_ptr<TComboEditLink> link;
      if (IsEventLine(line)) {
        link = std::make_shared<TComboEditLink>();
        for (const TLogTarget& target : p_eventList) link->GetPickList().Add(target.name);
      } else {
        auto pictures = std::make_shared<TZqGraphicComboEditLink>(p_graphicDrawingHelperIntf);
        pictures->SetItemHeight(ROW_HEIGHT);
        for (const TLogTarget& target : p_modelList) pictures->GetPickList().Add(target.name);
        link = pictures;
      }
      editLink = link;
      break;
    }
    case 3: {
      auto link = std::make_shared<TZqRealEditLink>();
      link->SetDecimals(0);
      link->SetMinValue(1);
      // The upper limit follows the event chosen in this row, so it is set anew for each editor.
      if (IZqEvent* event = ChosenEvent(line)) link->SetMaxValue(event->GetMovingObjectCount());
      link->SetEnforceRange(true);
      link->SetIncrement(1);
      editLink = link;
      break;
    }
    default:
      editLink = std::make_shared<TStringEditLink>();  // its text is not used
      break;
  }
}

void TFrameLogExport::modelsGridFocusChanged(PVirtualNode node, TColumnIndex column) {
  // An editable cell opens its editor as soon as it gets the focus. The second test leaves an
  // editor already open on this cell alone, as modelsGridNewText sets the focus to its own cell
  // again.
  if (node && IsCellEditable(static_cast<int>(node->GetIndex()), column) &&
      !(modelsGrid->IsEditing() && modelsGrid->GetEditNode() == node && modelsGrid->GetEditColumn() == column))
    modelsGrid->EditNode(node, column);
}

void TFrameLogExport::modelsGridBeforeCellPaint(TZqCanvas& canvas, PVirtualNode node, TColumnIndex column,
                                                const TRect& cellRect) {
  // Shades the cells that take no input, the row numbers among them.
  if (!node || IsCellEditable(static_cast<int>(node->GetIndex()), column)) return;
  canvas.GetBrush().Color = SHADE_COLOR;
  canvas.GetBrush().Style = bsSolid;
  canvas.FillRect(cellRect);
}

void TFrameLogExport::modelsGridAfterCellPaint(TZqCanvas& canvas, PVirtualNode node, TColumnIndex column,
                                               const TRect& cellRect) {
  if (!node || column != 2 || static_cast<int>(node->GetIndex()) >= GetNumberOfLogLine()) return;
  const TLogLine& line = p_logLines[node->GetIndex()];
  if (IsEventLine(line) || p_modelList.empty()) return;
  IZqModelInstance* instance = ChosenModel(line);
  // Without an instance or its model resource the cell keeps the plain text from
  // modelsGridGetText.
  if (!instance || !instance->GetModelResource()) return;
  TColor before = canvas.GetFont().Color;
  canvas.GetFont().Color = clWindowText;
  Owned<TBitmap> picture = ZqModelInstancePicture(*instance);
  DrawBitmapInRect(picture.get(), instance->GetName(), canvas, cellRect, false);
  // The canvas serves other cells too, so the font colour is put back.
  canvas.GetFont().Color = before;
}

void TFrameLogExport::ButtonAddModelClick() {
  // A new line starts with the edited event, index 0, and its moving object 1.
  p_logLines.push_back({EVENT_LINE, 0, 1});
  RebuildGrid(GetNumberOfLogLine(), NoColumn);
}

void TFrameLogExport::ButtonDeleteModelClick() {
  PVirtualNode focused = modelsGrid->GetFocusedNode();
  if (!focused || p_logLines.empty()) return;
  size_t row = focused->GetIndex();
  if (row >= p_logLines.size()) return;
  // Read before RebuildGrid, which clears the grid, so the focus can return to the same column.
  TColumnIndex column = modelsGrid->GetFocusedColumn();
  // The edit is cancelled before the line goes; otherwise its text could land in the line that
  // moves up to this index.
  if (modelsGrid->IsEditing()) modelsGrid->CancelEditNode();
  p_logLines.erase(p_logLines.begin() + static_cast<std::ptrdiff_t>(row));
  // The focus goes to the line that moved up, or to the new last one: of 3 lines, deleting row 0
  // focuses row 0 and deleting row 2 focuses row 1. Deleting the sole line gives -1, replaced by
  // the row count 0, so nothing gets the focus.
  int next = std::min(static_cast<int>(row), GetNumberOfLogLine() - 1);
  RebuildGrid(next < 0 ? GetNumberOfLogLine() : next, column);
}

void TFrameLogExport::SaveLogLines() {
  if (!p_Event) return;
  p_Event->ClearPluginData(TALLYBOOK_DATA_ID);
  // Lines without a usable target are dropped before numbering, which keeps the keys free of gaps.
  std::erase_if(p_logLines, [](const TLogLine& line) { return line.argument1 == -1 || line.argument2 == -1; });
  for (size_t i = 0; i < p_logLines.size(); ++i) {
    const TLogLine& line = p_logLines[i];
    p_Event->SetPluginData(TALLYBOOK_DATA_ID, Key("ModelType_", i), line.modelType);
    if (IsEventLine(line)) {
      // The index holds just for this frame's lists, so the event is stored by name.
      if (IZqEvent* event = ChosenEvent(line))
        p_Event->SetPluginData(TALLYBOOK_DATA_ID, Key("Argument1_", i), event->GetName());
      p_Event->SetPluginData(TALLYBOOK_DATA_ID, Key("Argument2_", i), std::to_string(line.argument2));
    } else if (IZqModelInstance* instance = ChosenModel(line)) {
      // Stored in the same text form that ReadLogLines compares with.
      p_Event->SetPluginData(TALLYBOOK_DATA_ID, Key("Argument1_", i), instance->GetGUID().ToString());
    }
  }
}

void TFrameLogExport::ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing) {
  // Covers each listed model, whether or not a line uses it.
  for (const TLogTarget& target : p_modelList)
    if (auto* instance = Supports<IZqModelInstance>(target.object)) ZqReplaceMergedResource(*instance, replaced, replacing);
}
