// The border models of scenario events: the "ECO Drive" page of the event
// editor storing them on the event, and the running events' set that the
// step log hands to the host's distance operation.
#include <cmath>

#include "EcoDriveEventFrame.h"
#include "FuelwiseFixture.h"
#include "FuelwiseTexts.h"
#include "Vcl/ComCtrls.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// Gives each test two scriptable instances of one model and two empty events in one scenario. Left
// is created before Right, and the tests rely on that order: in a box, item 0 is "No model", item
// 1 is Left and item 2 is Right.
class EcoBorder : public FuelwiseRun {
 protected:
  void SetUp() override {
    FuelwiseRun::SetUp();
    model = host.World()->AddModel("Post", ZqModelKind::Scenery);
    left = Scriptable("Left", {10, 0, -2});
    right = Scriptable("Right", {10, 0, 5});
    scenario = host.World()->AddScenario("S1");
    first = scenario->AddEvent(TGUID{}, "Borders", 0);
    second = scenario->AddEvent(TGUID{}, "More", 0);
    actions = Create<TPageControl>(nullptr);
    actions->SetName("ActionsPageControl");
    Load();
  }
  void TearDown() override {
    // The plug-in's page sits on controls below this page control, so the editor is closed before
    // they are destroyed. This is also raised after tests that never opened the editor or already
    // closed it, so a close with nothing open has to be harmless.
    RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
    actions.reset();
    FuelwiseRun::TearDown();
  }
  TZqHostModelInstance* Scriptable(const std::string& name, const TPoint3D& at) {
    TZqHostModelInstance* instance = host.World()->AddModelInstance(model, at);
    instance->SetName(name);
    instance->SetScriptable(true);
    return instance;
  }
  // The returned frame lives only until the editor closes; a test that closes and reopens must
  // take the new reference.
  TEcoDriveEvent& Open(TZqHostEvent* event) {
    RaiseEvent<ZqEvent::EventEditorShow>(&host, static_cast<IZqEvent*>(event), actions.get());
    TEcoDriveEvent& frame = *ZqMust(plugin->FrameEcoDriveEvent(), "the ECO Drive page's frame");
    // The page control is asked of the sheet, because the page may sit on a nested control and not
    // on the one passed in.
    plugin->TabSheetEcoDriveEvent()->GetPageControl()->SetActivePage(plugin->TabSheetEcoDriveEvent());
    return frame;
  }
  // Lays the GUIDs end to end at 16 bytes each, so four of them make the 64 bytes that the boxes
  // accept.
  static std::vector<uint8_t> Bytes(std::initializer_list<TGUID> guids) {
    std::vector<uint8_t> bytes;
    for (const TGUID& g : guids) {
      uint8_t b[GUID_SIZE];
      GUIDToBytes(g, b);
      bytes.insert(bytes.end(), b, b + GUID_SIZE);
    }
    return bytes;
  }
  // The event starting as a running scenario starts it: 103, then 101 for
  // each procedure.
  void Start(TZqHostEvent* event) {
    // The start makes this the current event, to which the procedures that follow are credited;
    // raised the other way round, they would be ignored.
    RaiseEvent<ZqEvent::LogStartEvent>(&host, static_cast<IZqEvent*>(event));
    for (const TZqEventProcedure& p : event->Procedures())
      RaiseEvent<ZqEvent::EventProcedureStart>(&host, p.Name, static_cast<const void*>(p.Data.data()), p.Size());
  }
  void Stop(TZqHostEvent* event) { RaiseEvent<ZqEvent::LogStopEvent>(&host, static_cast<IZqEvent*>(event)); }
  // Writes the data straight to the event without going through the boxes, which allows sizes the
  // page itself would not store.
  void Store(TZqHostEvent* event, const std::vector<uint8_t>& bytes) {
    event->AddProcedure(DISTANCE_MODEL_PROCEDURE, bytes.data(), static_cast<int>(bytes.size()));
  }

  TZqHostThreeDeeModel* model = nullptr;
  TZqHostModelInstance* left = nullptr;
  TZqHostModelInstance* right = nullptr;
  TZqHostScenario* scenario = nullptr;
  TZqHostEvent* first = nullptr;
  TZqHostEvent* second = nullptr;
  Owned<TPageControl> actions;
};

TEST(EcoBorderData, GUIDsKeepTheirBinaryLayout) {
  const TGUID g = TGUID::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}");
  uint8_t bytes[GUID_SIZE];
  GUIDToBytes(g, bytes);
  // The first three groups are stored low byte first, so 01020304 becomes 4, 3, 2, 1 and 0506
  // becomes 6, 5; the last eight bytes keep their written order.
  const uint8_t expected[GUID_SIZE] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(std::vector<uint8_t>(expected, expected + GUID_SIZE), std::vector<uint8_t>(bytes, bytes + GUID_SIZE));
  EXPECT_EQ(g, GUIDFromBytes(bytes));

  // Sizes: the boxes take exactly 64 bytes, a running event every whole
  // GUID of a multiple of 16.
  const std::vector<uint8_t> data(80, 0xAB);
  // The source bytes are all non-zero, so a non-zero GUID proves that data was read. "boxes"
  // expects that of the fixed array's first entry, "running" is the list's length, and "filled"
  // expects it of the list's first entry.
  struct Case {
    int size;
    bool boxes;
    size_t running;
    bool filled;
  };
  // Size 50 is the odd case: 50 / 16 gives three entries, but as it is no multiple of 16 they stay
  // zero. Sizes 0 and -16 give an empty list. No size exceeds the 80 bytes of data.
  for (const Case& c : {Case{64, true, 4, true}, Case{48, false, 3, true}, Case{80, false, 5, true},
                        Case{50, false, 3, false}, Case{0, false, 0, false}, Case{-16, false, 0, false}}) {
    const GUIDArray boxes = GUIDArrayFromProcedure(data.data(), c.size);
    EXPECT_EQ(c.boxes, boxes[0] != TGUID{}) << c.size;
    const std::vector<TGUID> list = GUIDListFromProcedure(data.data(), c.size);
    EXPECT_EQ(c.running, list.size()) << c.size;
    if (!list.empty()) {
      EXPECT_EQ(c.filled, list[0] != TGUID{}) << c.size;
    }
  }
}

TEST_F(EcoBorder, ThePageSitsOnTheExtensionsPageControlAndGoesWithTheEditor) {
  TPageControl* extensions = CreateComponent<TPageControl>(actions.get());
  TTabSheet* sheet = CreateComponent<TTabSheet>(actions.get());
  sheet->SetPageControl(actions.get());
  // The page is expected on the nested control of this name, although the event passes the outer
  // one.
  extensions->SetName("ExtensionsPageControl");
  extensions->SetParent(sheet);
  TEcoDriveEvent& frame = Open(first);
  EXPECT_EQ(plugin->TabSheetEcoDriveEvent()->GetPageControl(), extensions);
  EXPECT_EQ(plugin->TabSheetEcoDriveEvent()->GetCaption(), "ECO Drive");
  EXPECT_EQ(frame.GroupBox1->GetCaption(), "Border Models");
  RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
  EXPECT_EQ(plugin->FrameEcoDriveEvent(), nullptr);
  // The nested control itself survives the close, and only the plug-in's page is taken off it.
  EXPECT_EQ(extensions->GetPageCount(), 0);
}

TEST_F(EcoBorder, TheBoxesOfferEveryScriptableInstanceAndDrawTheirNames) {
  TZqHostModelInstance* plain = host.World()->AddModelInstance(model, {0, 0, 0});
  // Must not be offered, which is why the count below is 3: "No model", Left and Right.
  plain->SetScriptable(false);
  TEcoDriveEvent& frame = Open(first);
  TComboBox* box = frame.ComboBoxModel2;
  EXPECT_EQ(box->GetStyle(), csOwnerDrawFixed);
  EXPECT_EQ(box->GetItemHeight(), 74);
  ASSERT_EQ(box->GetItems().GetCount(), 3);
  EXPECT_EQ(box->GetItems()[0], "No model");
  // The item strings do not tell the instances apart; their names appear only when the box draws
  // its items, so the test paints it and reads the texts back.
  EXPECT_EQ(box->GetItems()[1], "Model");
  EXPECT_EQ(box->GetItems()[2], "Model");
  EXPECT_EQ(box->GetItemIndex(), 0);
  // Three items of 74 pixels each need 222 pixels of height for all of them to be drawn.
  TBitmap bitmap(110, 3 * 74);
  TZqCanvas canvas(bitmap);
  box->PaintTo(canvas);
  std::vector<std::string> texts;
  for (const TZqCanvasText& t : canvas.GetTexts()) texts.push_back(t.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"No model", "Left", "Right"}));
}

TEST_F(EcoBorder, ChoosingStoresAllFourAndNoModelStoresZeros) {
  TEcoDriveEvent& frame = Open(first);
  // Each choice writes all four GUIDs, with zeros for boxes left at "No model". The second choice
  // replaces the procedure of the first, so the count stays 1.
  frame.ComboBoxModel1->SelectItem(2);
  frame.ComboBoxModel3->SelectItem(1);
  ASSERT_EQ(first->GetProcedureCountByName(DISTANCE_MODEL_PROCEDURE), 1);
  EXPECT_EQ(first->Procedures()[0].Data, Bytes({right->GetGUID(), TGUID{}, left->GetGUID(), TGUID{}}));

  // Shown again, the boxes select what is stored.
  RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
  TEcoDriveEvent& again = Open(first);
  EXPECT_EQ(again.ComboBoxModel1->GetItemIndex(), 2);
  EXPECT_EQ(again.ComboBoxModel3->GetItemIndex(), 1);

  for (TComboBox* box : {again.ComboBoxModel1, again.ComboBoxModel2, again.ComboBoxModel3, again.ComboBoxModel4})
    box->SelectItem("No model");
  // Clearing every box keeps the procedure, now with four zero GUIDs, instead of removing it from
  // the event.
  ASSERT_EQ(first->GetProcedureCountByName(DISTANCE_MODEL_PROCEDURE), 1);
  EXPECT_EQ(first->Procedures()[0].Data, std::vector<uint8_t>(64, 0));
}

TEST_F(EcoBorder, DataOfAnotherSizeLeavesTheBoxesButRunsEveryWholeGUID) {
  TZqHostModelInstance* third = Scriptable("Third", {20, 0, 5});
  // Three GUIDs are 48 bytes: not the 64 the boxes need, so they stay at item 0, yet 48 / 16 = 3
  // whole GUIDs for the running event.
  Store(first, Bytes({left->GetGUID(), right->GetGUID(), third->GetGUID()}));
  TEcoDriveEvent& frame = Open(first);
  for (TComboBox* box : {frame.ComboBoxModel1, frame.ComboBoxModel2, frame.ComboBoxModel3, frame.ComboBoxModel4})
    EXPECT_EQ(box->GetItemIndex(), 0);
  Start(first);
  EXPECT_EQ(plugin->DistinctBorderModels().size(), 3u);
}

TEST_F(EcoBorder, RunningEventsShareAModelOnceAndKeepEachOthersEntries) {
  // Zero GUIDs add no entry, so this event contributes one and the next two. Entries count per
  // GUID and event: Left is held twice, making three entries but two distinct models.
  Store(first, Bytes({left->GetGUID(), TGUID{}, TGUID{}, TGUID{}}));
  Store(second, Bytes({left->GetGUID(), right->GetGUID(), TGUID{}, TGUID{}}));
  Start(first);
  Start(first);  // again, without a stop: nothing added
  EXPECT_EQ(plugin->BorderEntryCount(), 1u);
  Start(second);
  EXPECT_EQ(plugin->BorderEntryCount(), 3u);
  std::vector<IZqObject*> models = plugin->DistinctBorderModels();
  ASSERT_EQ(models.size(), 2u);
  // Identity is compared through GetSelf, as the two pointers have different interface types.
  EXPECT_EQ(models[0]->GetSelf(), left->GetSelf());
  EXPECT_EQ(models[1]->GetSelf(), right->GetSelf());
  // Removes only this event's entry for Left; the second event still holds its own, so both models
  // remain.
  Stop(first);
  models = plugin->DistinctBorderModels();
  EXPECT_EQ(plugin->BorderEntryCount(), 2u);
  ASSERT_EQ(models.size(), 2u);
  Stop(second);
  EXPECT_TRUE(plugin->DistinctBorderModels().empty());
}

TEST_F(EcoBorder, AProcedureWithoutACurrentEventOrOfAnotherNameIsIgnored) {
  const std::vector<uint8_t> bytes = Bytes({left->GetGUID(), right->GetGUID(), TGUID{}, TGUID{}});
  // No event has started yet, so there is nothing to credit these otherwise valid 64 bytes to.
  RaiseEvent<ZqEvent::EventProcedureStart>(&host, std::string(DISTANCE_MODEL_PROCEDURE),
                                           static_cast<const void*>(bytes.data()), 64);
  EXPECT_EQ(plugin->BorderEntryCount(), 0u);
  RaiseEvent<ZqEvent::LogStartEvent>(&host, static_cast<IZqEvent*>(first));
  RaiseEvent<ZqEvent::EventProcedureStart>(&host, std::string("Other.Procedure"),
                                           static_cast<const void*>(bytes.data()), 64);
  EXPECT_EQ(plugin->BorderEntryCount(), 0u);
  // A GUID of no instance adds nothing.
  const std::vector<uint8_t> stray = Bytes({TGUID::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}")});
  // The event started above is still current and the name is right, so only the unknown GUID can
  // keep the count at zero.
  RaiseEvent<ZqEvent::EventProcedureStart>(&host, std::string(DISTANCE_MODEL_PROCEDURE),
                                           static_cast<const void*>(stray.data()), 16);
  EXPECT_EQ(plugin->BorderEntryCount(), 0u);
}

TEST_F(EcoBorder, AMergedResourceReachesTheListedInstances) {
  TZqHostThreeDeeModel* merged = host.World()->AddModel("Merged", ZqModelKind::Scenery);
  IZqDBObject& mergedObject = *merged;
  IZqDBObject& modelObject = *model;
  IZqModelResource& mergedResource = *merged;
  Open(first);
  // The replaced resource comes first, then the one taking its place.
  RaiseEvent<ZqEvent::ResourcesMerged>(&host, &modelObject, &mergedObject);
  EXPECT_EQ(left->GetModelResource(), &mergedResource);
  EXPECT_EQ(right->GetModelResource(), &mergedResource);
}

TEST_F(EcoBorder, TheStepLogMeasuresToTheRunningEventsBorders) {
  // Beside the car: 2 m to its left, 5 m to its right.
  const TPoint3D at = ego->GetPosition();
  // (rx, rz) is a unit vector to the car's right, so its multiples are metres: -2 lies to the left
  // and +5 to the right. Keeping the car's height makes the distances purely horizontal.
  const double rx = -std::cos(ego->GetYaw()), rz = std::sin(ego->GetYaw());
  left->SetPosition({at.x - 2 * rx, at.y, at.z - 2 * rz});
  right->SetPosition({at.x + 5 * rx, at.y, at.z + 5 * rz});
  Store(first, Bytes({left->GetGUID(), right->GetGUID(), TGUID{}, TGUID{}}));
  Drive();
  plugin->LogStartClick();
  Steps(2);
  Start(first);
  Steps(2);
  Stop(first);
  Steps(1);
  const std::vector<std::string>& log = plugin->GetLogList();
  // The header plus 2, 2 and 1 steps. Row 1 precedes the event, row 3 is the first one during it
  // and row 5 follows its stop, when both distances return to zero.
  ASSERT_EQ(log.size(), 6u);
  // Finds the last comma, then the one before it, and returns what follows: the last two columns.
  auto borders = [](const std::string& row) { return row.substr(row.rfind(',', row.rfind(',') - 1) + 1); };
  EXPECT_EQ(borders(log[1]), "0.0000, 0.0000");
  EXPECT_EQ(borders(log[3]), "2.0000, 5.0000");
  EXPECT_EQ(borders(log[5]), "0.0000, 0.0000");
}

TEST_F(EcoBorder, TheHostsEditorCarriesThePage) {
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  // The choice is made inside the callback because the frame exists only while the host's editor
  // is open; it is gone once EditEvent returns.
  responder.ExpectForm("FormEventEditor", [&](TCustomForm&) {
    ZqMust(plugin->FrameEcoDriveEvent())->ComboBoxModel4->SelectItem(1);
    return mrOk;
  });
  EXPECT_EQ(host.World()->EditEvent(*first), mrOk);
  EXPECT_EQ(plugin->FrameEcoDriveEvent(), nullptr);
  // Only the fourth box was set, so Left fills the last 16 bytes and the other 48 are zero.
  EXPECT_EQ(first->Procedures().at(0).Data, Bytes({TGUID{}, TGUID{}, TGUID{}, left->GetGUID()}));
  responder.CheckAllAnswered();
}

}  // namespace
