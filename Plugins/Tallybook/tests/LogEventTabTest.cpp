// The Log page of the scenario event editor: the command stored on the
// event, the distance lines edited in the grid and saved when the editor
// closes, and the checks made then.
#include <gtest/gtest.h>

#include "LogExportFrame.h"
#include "TallybookRunFixture.h"
#include "TallybookTexts.h"
#include "Vcl/ComCtrls.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// A small scenario stands behind the page: Log1 is the event normally edited, Crossing has two
// moving objects and Empty has none. Open() and Close() raise the host's editor events; opening
// builds the page on the actions control, and closing checks the distance lines and stores them as
// the event's plug-in data. The tests therefore change the grid or p_logLines, close, and read
// back what Data() finds.
class LogEventTab : public TallybookRun {
 protected:
  void SetUp() override {
    TallybookRun::SetUp();
    LoadTallybookTexts(1);
    model = host.World()->AddModel("Box");
    scenario = host.World()->AddScenario("S1");
    logEvent = scenario->AddEvent(TGUID{}, "Log1", 0);
    crossing = scenario->AddEvent(TGUID{}, "Crossing", 0);
    crossing->AddMovingObject(other);
    crossing->AddMovingObject(far);
    empty = scenario->AddEvent(TGUID{}, "Empty", 0);
    actions = Create<TPageControl>(nullptr);
    actions->SetName("ActionsPageControl");
    actions->SetBounds(0, 0, 500, 420);
  }
  void TearDown() override {
    // The page sits on the actions control, so it is closed before that control goes, and both
    // before the host. Some tests have closed it already, so closing twice must do no harm.
    Close();
    actions.reset();
    TallybookRun::TearDown();
  }

  // The page's model list takes scriptable instances, so the flag decides whether the new one can
  // be chosen.
  TZqHostModelInstance* Scriptable(const std::string& name) {
    TZqHostModelInstance* instance = host.World()->AddModelInstance(model, {0, 0, 0});
    instance->SetName(name);
    instance->SetScriptable(true);
    return instance;
  }
  // Without an argument the event opened is logEvent, the one that Store and Data work on.
  TFrameLogExport& Open(IZqEvent* event = nullptr) {
    IZqEvent& own = *ZqMust(logEvent);
    RaiseEvent<ZqEvent::EventEditorShow>(&host, event ? event : &own, actions.get());
    TFrameLogExport* frame = ZqMust(tallybook->FrameLogExport(), "the Log page's frame");
    actions->SetActivePage(ZqMust(dynamic_cast<TTabSheet*>(frame->GetParent()), "the Log page"));
    return *frame;
  }
  void Close() { RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr)); }
  std::string Data(const std::string& key) { return ZqMust(logEvent)->GetPluginData(TALLYBOOK_DATA_ID, key); }
  void Store(int n, const std::string& type, const std::string& a1, const std::string& a2 = "") {
    logEvent->SetPluginData(TALLYBOOK_DATA_ID, "ModelType_" + std::to_string(n), type);
    logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument1_" + std::to_string(n), a1);
    // An empty second argument is left out, so the page meets a line without that key.
    if (!a2.empty()) logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument2_" + std::to_string(n), a2);
  }
  static PVirtualNode Row(TFrameLogExport& frame, unsigned index) {
    // Rows are found by walking the top-level nodes; an index past the last row ends in null,
    // which ZqMust gets.
    PVirtualNode node = frame.modelsGrid->GetFirst();
    while (node && node->GetIndex() != index) node = frame.modelsGrid->GetNextSibling(node);
    return ZqMust(node, "a grid row");
  }
  static std::string Cell(TFrameLogExport& frame, unsigned row, TColumnIndex column) {
    return frame.modelsGrid->GetText(Row(frame, row), column);
  }
  std::vector<TZqEventProcedure> Procedures() const { return logEvent->Procedures(); }

  TZqHostThreeDeeModel* model = nullptr;
  TZqHostScenario* scenario = nullptr;
  TZqHostEvent* logEvent = nullptr;
  TZqHostEvent* crossing = nullptr;
  TZqHostEvent* empty = nullptr;
  // Owned by the fixture, unlike the raw pointers above, which belong to the host's world.
  Owned<TPageControl> actions;
};

TEST_F(LogEventTab, TheCommandBoxStoresItsProcedureAtOnce) {
  TFrameLogExport& frame = Open();
  EXPECT_EQ(frame.GroupBoxSelectACommand->GetCaption(), "Select a command");
  EXPECT_EQ(frame.modelsGrid->GetHeader().GetColumns()[1]->GetText(), "Model Type");
  // Item 0 stands for no command, as the event has no procedure yet.
  EXPECT_EQ(frame.ComboBoxSelectCommand->GetItemIndex(), 0);
  frame.ComboBoxSelectCommand->SelectItem("Start Logs");
  ASSERT_EQ(Procedures().size(), 1u);
  EXPECT_EQ(Procedures()[0].Name, TALLYBOOK_EVENT_PROCEDURE);
  // The first byte tells Set Profile (1) from the log commands (0); for those, the second says
  // start (1) or stop (0).
  EXPECT_EQ(Procedures()[0].Data, (std::vector<uint8_t>{0, 1}));
  // The choice reaches the plug-in's own log state too, with no Close in between.
  EXPECT_TRUE(tallybook->LogStatus().OutputOn);
  frame.ComboBoxSelectCommand->SelectItem("Set Profile");
  // Still one: a new command replaces the stored one and is not added to it.
  ASSERT_EQ(Procedures().size(), 1u);
  EXPECT_EQ(Procedures()[0].Data, (std::vector<uint8_t>{1, 0}));
  frame.ComboBoxSelectCommand->SelectItem("Stop Logs");
  ASSERT_EQ(Procedures().size(), 1u);
  EXPECT_EQ(Procedures()[0].Data, (std::vector<uint8_t>{0, 0}));
  frame.ComboBoxSelectCommand->SelectItem(0);
  // Going back to item 0 deletes the procedure.
  EXPECT_TRUE(Procedures().empty());
  // Other plug-ins' procedures stay.
  logEvent->AddProcedure("Other.Plugin", "x", 1);
  frame.ComboBoxSelectCommand->SelectItem("Stop Logs");
  EXPECT_EQ(Procedures().size(), 2u);
}

TEST_F(LogEventTab, AStoredProcedureShowsByItsBytesReadWithinItsSize) {
  struct Case {
    std::vector<uint8_t> bytes;
    int item;
  };
  // A first byte of 1 is Set Profile whatever follows. Missing bytes count as 0, so no bytes and a
  // lone 0 both show Stop Logs, item 3, and bytes after the second are ignored.
  for (const Case& c : {Case{{}, 3}, Case{{1}, 1}, Case{{0}, 3}, Case{{0, 1}, 2}, Case{{0, 0}, 3}, Case{{1, 1}, 1},
                        Case{{0, 1, 7, 7}, 2}}) {
    // Keeps one procedure per case, since the last of several would decide.
    logEvent->DeleteProcedure(TALLYBOOK_EVENT_PROCEDURE);
    // The size alone tells what may be read: the first case has no bytes, and its data pointer may
    // be null.
    logEvent->AddProcedure(TALLYBOOK_EVENT_PROCEDURE, c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Open().ComboBoxSelectCommand->GetItemIndex(), c.item) << c.bytes.size() << " bytes";
    Close();
  }
  // The last of several wins.
  logEvent->AddProcedure(TALLYBOOK_EVENT_PROCEDURE, "\x01", 1);
  EXPECT_EQ(Open().ComboBoxSelectCommand->GetItemIndex(), 1);
}

TEST_F(LogEventTab, TheEventListStartsWithTheEditedEvent) {
  TFrameLogExport& frame = Open(crossing);
  std::vector<std::string> names;
  for (const TLogTarget& target : frame.p_eventList) names.push_back(target.name);
  // The scenario's own order is Log1, Crossing, Empty. The edited event moves to the front and the
  // others keep their order, so index 0 in a line means the edited event.
  EXPECT_EQ(names, (std::vector<std::string>{"Crossing", "Log1", "Empty"}));
}

TEST_F(LogEventTab, OfTwoModelsOfOneNameTheSecondChoiceSelectsTheFirst) {
  TZqHostModelInstance* first = Scriptable("Twin");
  Scriptable("Twin");
  host.World()->AddModelInstance(model, {0, 0, 0})->SetScriptable(false);
  TFrameLogExport& frame = Open();
  // The third instance is not scriptable and stays out of the list.
  ASSERT_EQ(frame.p_modelList.size(), 2u);
  frame.ButtonAddModelClick();
  // Column 1 takes the text shown to the user, while the line keeps the word "Scene", which is
  // also what gets stored.
  frame.modelsGrid->SetText(Row(frame, 0), 1, TallybookText(2));
  EXPECT_EQ(frame.p_logLines[0].modelType, "Scene");
  frame.modelsGrid->ClickCell(Row(frame, 0), 2);
  auto link = std::dynamic_pointer_cast<TZqGraphicComboEditLink>(frame.modelsGrid->GetEditLink());
  ASSERT_TRUE(link);  // the focus on an editable cell starts editing
  EXPECT_EQ(link->GetPickList().GetCount(), 2);
  link->GetComboBox()->SelectItem(1);
  frame.modelsGrid->EndEditNode();
  // The chosen text is looked up by name, and the first of the two equal names matches.
  EXPECT_EQ(frame.p_logLines[0].argument1, 0);
  Close();
  EXPECT_EQ(Data("ModelType_0"), "Scene");
  // The instance is stored by its GUID, so the file stays clear about which twin was meant.
  EXPECT_EQ(Data("Argument1_0"), first->GetGUID().ToString());
}

TEST_F(LogEventTab, DeletingTheLastLineFocusesTheNewLast) {
  TFrameLogExport& frame = Open();
  frame.ButtonDeleteModelClick();  // nothing focused, no line
  frame.ButtonAddModelClick();
  // Adding a line does not move the focus to it.
  EXPECT_EQ(frame.modelsGrid->GetFocusedNode(), nullptr);
  frame.modelsGrid->SetFocusedNode(Row(frame, 0));
  frame.ButtonDeleteModelClick();
  EXPECT_EQ(frame.modelsGrid->GetRootNodeCount(), 0u);
  EXPECT_EQ(frame.GetNumberOfLogLine(), 0);

  for (int i = 0; i < 3; ++i) frame.ButtonAddModelClick();
  // Marks the middle line, to show below that the right one was deleted.
  frame.p_logLines[1].argument1 = 1;
  frame.modelsGrid->SetFocusedNode(Row(frame, 2));
  frame.modelsGrid->SetFocusedColumn(0);
  frame.ButtonDeleteModelClick();
  ASSERT_EQ(frame.modelsGrid->GetRootNodeCount(), 2u);
  // The last row had the focus; the row before it takes over, and the column stays.
  EXPECT_EQ(frame.modelsGrid->GetFocusedNode(), Row(frame, 1));
  EXPECT_EQ(frame.modelsGrid->GetFocusedColumn(), 0);
  frame.modelsGrid->SetFocusedNode(Row(frame, 0));
  frame.ButtonDeleteModelClick();  // the line after takes its place
  // The marked line has moved up from index 1 to 0.
  EXPECT_EQ(frame.p_logLines[0].argument1, 1);
  EXPECT_EQ(frame.modelsGrid->GetFocusedNode(), Row(frame, 0));
}

TEST_F(LogEventTab, InvalidLinesAreNotSavedAndTheRestAreRenumbered) {
  // Saving clears what the event held under this id first, so old keys do not outlive the lines.
  logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Stale", "gone on save");
  TFrameLogExport& frame = Open();
  // Set directly, past the grid, which would not offer such values.
  frame.p_logLines = {{"Event", 1, 5},    // Crossing has 2 moving objects: 2 at the close
                      {"Event", 2, 1},    // Empty has none: dropped at the close
                      {"Scene", 0, 0},    // no scriptable model: dropped once shown
                      {"Event", -1, 1},   // no valid event: skipped by the check, dropped
                      {"Event", 0, 1}};   // Log1 itself has none: dropped
  frame.ButtonAddModelClick();            // Log1 again, dropped as well
  // A valid line, Crossing with object 1, replaces the one just added.
  frame.p_logLines.back() = {"Event", 1, 1};
  // Reading the cell is part of the test: showing a line is what settles that its model or moving
  // object does not exist.
  EXPECT_EQ(Cell(frame, 2, 2), "No scriptable model");
  EXPECT_EQ(Cell(frame, 1, 3), "No moving object");
  Close();
  EXPECT_EQ(Data("ModelType_0"), "Event");
  EXPECT_EQ(Data("Argument1_0"), "Crossing");
  // Object 5 is brought down to the last one that Crossing has.
  EXPECT_EQ(Data("Argument2_0"), "2");
  // The line at index 5 is saved as number 1, with no gap for the dropped ones; loading stops at
  // the first missing number.
  EXPECT_EQ(Data("ModelType_1"), "Event");
  EXPECT_EQ(Data("Argument2_1"), "1");
  EXPECT_EQ(Data("ModelType_2"), "");
  EXPECT_EQ(Data("Stale"), "");
}

TEST_F(LogEventTab, ChangingTheTypeResetsTheArgumentsAndTheSameTypeKeepsThem) {
  Scriptable("Marker");
  Scriptable("Post");
  TFrameLogExport& frame = Open();
  frame.ButtonAddModelClick();
  // Column 2 takes the event or model by name, column 3 the number of the moving object, counted
  // from 1.
  frame.modelsGrid->SetText(Row(frame, 0), 2, "Crossing");
  frame.modelsGrid->SetText(Row(frame, 0), 3, "2");
  EXPECT_EQ(Cell(frame, 0, 3), "2");
  // The type is already the event type, so Crossing and object 2 stay.
  frame.modelsGrid->SetText(Row(frame, 0), 1, TallybookText(1));
  EXPECT_EQ(frame.p_logLines[0].argument1, 1);
  EXPECT_EQ(frame.p_logLines[0].argument2, 2);
  frame.modelsGrid->SetText(Row(frame, 0), 1, TallybookText(2));
  EXPECT_EQ(frame.p_logLines[0].modelType, "Scene");
  // Index 1 meant Crossing among the events; among the models it would be "Post", so the change
  // goes back to the first entry.
  EXPECT_EQ(frame.p_logLines[0].argument1, 0);
  EXPECT_EQ(Cell(frame, 0, 1), "Scene Model");
  // A scene model has no moving objects to number.
  EXPECT_EQ(Cell(frame, 0, 3), "N/A");
  frame.modelsGrid->SetText(Row(frame, 0), 2, "Post");
  EXPECT_EQ(frame.p_logLines[0].argument1, 1);
  frame.modelsGrid->SetText(Row(frame, 0), 1, TallybookText(2));
  // The same type again, now for a model: "Post" stays chosen.
  EXPECT_EQ(frame.p_logLines[0].argument1, 1);
  frame.modelsGrid->SetText(Row(frame, 0), 1, TallybookText(1));
  EXPECT_EQ(frame.p_logLines[0].argument1, 0);
  // Back among the events, index 0 is the edited event.
  EXPECT_EQ(Cell(frame, 0, 2), "Log1");
}

TEST_F(LogEventTab, StoredLinesLoadAndReopenAsSaved) {
  TZqHostModelInstance* marker = Scriptable("Marker");
  Store(0, "Event", "Crossing", "");
  Store(1, "Event", "Crossing", "x");
  Store(2, "Scene", marker->GetGUID().ToString());
  Store(3, "Event", "No such event", "1");
  Store(5, "Event", "Crossing", "1");  // after the gap: not read
  logEvent->AddProcedure(TALLYBOOK_EVENT_PROCEDURE, "\x00\x01", 2);
  TFrameLogExport& frame = Open();
  ASSERT_EQ(frame.GetNumberOfLogLine(), 4);
  // The line itself keeps 0 for the missing number, although its cell shows 1.
  EXPECT_EQ(frame.p_logLines[0].argument2, 0);
  EXPECT_EQ(Cell(frame, 0, 3), "1");  // empty and non-numeric show 1
  EXPECT_EQ(Cell(frame, 1, 3), "1");
  EXPECT_EQ(Cell(frame, 2, 2), "Marker");
  EXPECT_EQ(Cell(frame, 3, 2), "Log1");  // no match: the first entry
  EXPECT_EQ(Cell(frame, 0, 0), "1");
  EXPECT_EQ(Cell(frame, 3, 0), "4");
  Close();

  TFrameLogExport& again = Open();
  EXPECT_EQ(again.ComboBoxSelectCommand->GetItemIndex(), 2);
  // The unknown event fell back to Log1, so its line was dropped at the close and three of the
  // four are left.
  ASSERT_EQ(again.GetNumberOfLogLine(), 3);  // Log1 has no moving object
  EXPECT_EQ(Data("Argument1_2"), marker->GetGUID().ToString());
  EXPECT_EQ(Cell(again, 0, 2), "Crossing");
  EXPECT_EQ(Cell(again, 1, 3), "1");
  EXPECT_EQ(Cell(again, 2, 2), "Marker");
}

TEST_F(LogEventTab, CellsThatCannotBeEditedAreShaded) {
  Scriptable("Marker");
  TFrameLogExport& frame = Open();
  frame.ButtonAddModelClick();  // Log1: no moving object, column 3 shaded
  frame.ButtonAddModelClick();
  frame.modelsGrid->SetText(Row(frame, 1), 2, "Crossing");
  Owned<TBitmap> bitmap = Create<TBitmap>();
  bitmap->SetSize(frame.modelsGrid->GetWidth(), frame.modelsGrid->GetHeight());
  TZqCanvas canvas(*bitmap);
  frame.modelsGrid->PaintTo(canvas);
  auto colourAt = [&](unsigned row, TColumnIndex column) {
    // Sampled two pixels in from the bottom right corner, where the cell's background shows and
    // not its text or border.
    TRect r = frame.modelsGrid->GetDisplayRect(Row(frame, row), column);
    return canvas.GetPixel(r.Right - 2, r.Bottom - 2);
  };
  const TColor shade = 0xC0DCC0;
  // Column 0 holds the line's number, which is not edited.
  EXPECT_EQ(colourAt(0, 0), shade);
  EXPECT_EQ(colourAt(0, 3), shade);
  EXPECT_NE(colourAt(0, 1), shade);
  // The same column as the shaded one above: Crossing has moving objects to choose from, Log1 has
  // none.
  EXPECT_NE(colourAt(1, 3), shade);
  EXPECT_EQ(frame.p_logLines[0].argument2, -1);  // painted as "No moving object"
}

TEST_F(LogEventTab, AMergedResourceReachesTheListedInstances) {
  TZqHostModelInstance* marker = Scriptable("Marker");
  TZqHostModelInstance* plain = host.World()->AddModelInstance(model, {0, 0, 0});
  plain->SetScriptable(false);
  TZqHostThreeDeeModel* merged = host.World()->AddModel("Merged");
  // Interface views of the two models, for raising the events and comparing the resources.
  IZqDBObject& mergedObject = *merged;
  IZqDBObject& modelObject = *model;
  IZqModelResource& mergedResource = *merged;
  IZqModelResource& modelResource = *model;
  // The merge reaches the instances in the page's list, so the page has to be open first.
  Open();
  // The first object is the one replaced, the second takes over. The marker does not use "Merged"
  // yet, so it keeps its resource.
  RaiseEvent<ZqEvent::ResourcesMerged>(&host, &mergedObject, &modelObject);
  EXPECT_EQ(marker->GetModelResource(), &modelResource);  // not the replaced one
  // Now the marker's own model is the one replaced, and it changes over.
  RaiseEvent<ZqEvent::ResourcesMerged>(&host, &modelObject, &mergedObject);
  EXPECT_EQ(marker->GetModelResource(), &mergedResource);
  EXPECT_EQ(plain->GetModelResource(), &modelResource);  // not in the page's list
}

TEST_F(LogEventTab, TheHostsEditorCarriesThePage) {
  Scriptable("Marker");
  // Runs the host's own editor and closes it with this result, where the other tests raise the
  // events by hand.
  int result = host.World()->EditEvent(*logEvent, mrOk);
  EXPECT_EQ(result, mrOk);
  // The page goes with the editor, so the plug-in must not keep a pointer to its frame. TearDown
  // then closes once more with no page there.
  EXPECT_EQ(tallybook->FrameLogExport(), nullptr);
}

}  // namespace
