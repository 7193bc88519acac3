// The "Helmdeck" tab of the scenario event editor: the seat-belt page that
// stores at once, the CarSim page that stores on OK, the blocks' sizes, and
// the actions when their event fires.
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "CarSimTestSupport.h"
#include "HelmdeckMain.h"
#include "NerevoSimPanel.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/StdCtrls.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// A whole block is 41 bytes: one flag byte and five doubles of 8 bytes. A smaller size cuts the
// end off, so 40 leaves the fifth double one byte short.
std::vector<uint8_t> CarSimBlock(bool change, std::array<double, 5> aux, size_t size = 41) {
  TCarSimAuxEventStatus record;
  record.ChangeAux = change;
  record.IMP_AUX = aux;
  const auto block = record.Block();
  std::vector<uint8_t> bytes(block.begin(), block.end());
  bytes.resize(size);
  return bytes;
}

// Imitates the host around an event editor. Show and Close raise the events the editor would
// raise, Fire raises the one for a running action, and the results are read from the plugin's
// frames or from the event's stored procedures.
class ScenarioEventPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ZqSetServices({});
    Helmdeck::LoadPlugin();
    helmdeck = ZqMust(ZqHelmdeck.get());
    host->NewProject("Events");
    scenario = ZqMust(host->World())->AddScenario("Morning");
    event = scenario->AddEvent(TGUID{}, "Brake", 0);
    // Builds the nesting the plugin's tab goes into: a page control, its active sheet, and the
    // extensions page control on that sheet. The sheet and the inner control belong to their
    // owners, so the plain pointers are valid as long as actions lives.
    actions = Create<TPageControl>(nullptr);
    actions->SetName("ActionsPageControl");
    TTabSheet* holder = CreateComponent<TTabSheet>(actions.get());
    holder->SetPageControl(actions.get());
    actions->SetActivePage(holder);
    extensions = CreateComponent<TPageControl>(holder);
    extensions->SetName("ExtensionsPageControl");
    extensions->SetParent(holder);
    editor = Create<TForm>(nullptr);
  }
  // The plugin goes first because its tab may still sit on the extensions pages, which are
  // destroyed with actions. One test has unloaded it already, so a second unload must do no harm.
  void TearDown() override {
    Helmdeck::UnloadPlugin();
    actions.reset();
    ZqSetServices({});
  }
  // Showing an event is not a passive step: it creates the tab and may store a seat-belt action in
  // the event.
  void Show(IZqEvent* shown) {
    RaiseEvent<ZqEvent::EventEditorShow>(&host.Host(), shown, actions.get());
    extensions->SetActivePage(ZqMust(helmdeck->GetHelmdeckEventTabSheet()));
  }
  // The modal result is set before the event is raised, because it is how OK and Cancel are told
  // apart.
  void Close(TModalResult result) {
    editor->SetModalResult(result);
    TCustomForm* form = editor.get();
    RaiseEvent<ZqEvent::EventEditorClose>(&host.Host(), form);
  }
  // Passes the block as a bare pointer and size, which are valid for the duration of the call. No
  // scenario has to be running.
  void Fire(const std::string& name, const std::vector<uint8_t>& data) {
    RaiseEvent<ZqEvent::EventProcedureStart>(&host.Host(), name, static_cast<const void*>(data.data()),
                                             static_cast<int>(data.size()));
  }
  // Returns copies of all matches, so a test can detect a duplicate action as well as a wrong one,
  // and the result stays usable when the event changes.
  std::vector<TZqEventProcedure> Named(const std::string& name) const {
    std::vector<TZqEventProcedure> found;
    for (const TZqEventProcedure& p : event->Procedures())
      if (p.Name == name) found.push_back(p);
    return found;
  }

  TZqTestHost host;
  TZqHelmdeck* helmdeck = nullptr;
  TZqHostScenario* scenario = nullptr;
  TZqHostEvent* event = nullptr;
  Owned<TPageControl> actions;
  TPageControl* extensions = nullptr;
  Owned<TForm> editor;
};

TEST_F(ScenarioEventPages, BothPagesShareOneTabOnTheExtensionsPages) {
  Show(event);
  TTabSheet* tab = ZqMust(helmdeck->GetHelmdeckEventTabSheet());
  EXPECT_EQ(tab->GetPageControl(), extensions);
  EXPECT_EQ(tab->GetCaption(), "Helmdeck");
  TFrameSeatbeltControll& belt = *ZqMust(helmdeck->GetSeatbeltFrame());
  TFrameCarSimAuxEvent& aux = *ZqMust(helmdeck->GetCarSimAuxFrame());
  EXPECT_EQ(belt.GetParent(), tab);
  EXPECT_EQ(aux.GetParent(), tab);
  // The lower frame overlaps the upper one by 8 pixels.
  EXPECT_EQ(aux.GetTop(), belt.GetTop() + belt.GetHeight() - 8);
  EXPECT_EQ(belt.GroupBoxSeabeltControllEventFrame->GetCaption(), "Seatbelt Control");
  EXPECT_EQ(belt.ComboBox1->GetItems().Get(1), " Lock");
  EXPECT_EQ(belt.ComboBox1->GetItems().Get(2), " Release");
  EXPECT_EQ(aux.GroupBoxCarSimAuxEvent->GetCaption(), "CarSim Aux Event");
  EXPECT_EQ(aux.CheckBoxChangeAux->GetCaption(), "Change Value");
  EXPECT_EQ(aux.GetInded(), -1);
  // Closing removes the tab, also on Cancel, so the frames must not be used after it.
  Close(mrCancel);
  EXPECT_EQ(helmdeck->GetHelmdeckEventTabSheet(), nullptr);
  EXPECT_EQ(extensions->GetPageCount(), 0);
}

TEST_F(ScenarioEventPages, AnEventWithoutASeatBeltActionGetsStatusZeroWhenShown) {
  Show(event);
  // Nobody has touched the combo box yet: showing the event was enough to store the four zero
  // bytes.
  const auto stored = Named(SEATBELT_PROCEDURE_NAME);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Data, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(helmdeck->GetSeatbeltFrame()->ComboBox1->GetItemIndex(), 0);
}

TEST_F(ScenarioEventPages, SeatBeltBlocksShorterThanTheirRecordCountAsNone) {
  struct Case {
    std::vector<uint8_t> block;
    int shown;
  };
  // Four bytes are needed. Extra ones are ignored, so {1, 0, 0, 0, 9} shows 1, while three bytes
  // or none show 0 even though the first byte is 2.
  for (const Case& c : {Case{{2, 0, 0, 0}, 2}, Case{{1, 0, 0, 0, 9}, 1}, Case{{2, 0, 0}, 0}, Case{{}, 0}}) {
    // The previous round left an action behind; without the deletion the event would hold two.
    event->DeleteProcedure(SEATBELT_PROCEDURE_NAME);
    event->AddProcedure(SEATBELT_PROCEDURE_NAME, c.block.data(), static_cast<int>(c.block.size()));
    Show(event);
    EXPECT_EQ(helmdeck->GetSeatbeltFrame()->ComboBox1->GetItemIndex(), c.shown) << c.block.size();
    const auto stored = Named(SEATBELT_PROCEDURE_NAME);
    ASSERT_EQ(stored.size(), 1u);
    // The block is stored again at its proper size, whatever length it had before.
    EXPECT_EQ(stored[0].Size(), 4);
    EXPECT_EQ(stored[0].Data[0], c.shown);
    Close(mrCancel);
  }
}

TEST_F(ScenarioEventPages, CancelKeepsTheCarSimActionWhileSeatBeltChangesAreStored) {
  const auto kept = CarSimBlock(true, {1, 2, 3, 4, 5});
  event->AddProcedure(CARSIM_AUX_PROCEDURE_NAME, kept.data(), 41);
  Show(event);
  TFrameCarSimAuxEvent& aux = *helmdeck->GetCarSimAuxFrame();
  EXPECT_TRUE(aux.CheckBoxChangeAux->GetChecked());
  EXPECT_EQ(aux.SpinEditIMP_AUX[4]->GetValue(), 5);
  aux.SpinEditIMP_AUX[0]->SetValue(7);
  helmdeck->GetSeatbeltFrame()->ComboBox1->SelectItem(" Release");
  // Checked before Close, which proves that the selection itself stored the value and that Cancel
  // comes too late to undo it.
  EXPECT_EQ(Named(SEATBELT_PROCEDURE_NAME).at(0).Data, (std::vector<uint8_t>{2, 0, 0, 0}));
  Close(mrCancel);
  ASSERT_EQ(Named(CARSIM_AUX_PROCEDURE_NAME).size(), 1u);
  EXPECT_EQ(Named(CARSIM_AUX_PROCEDURE_NAME)[0].Data, kept);
  // Neither the edited 7 nor the stored 1 takes effect: showing an action and cancelling leaves
  // the values in force alone.
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(1), 0);
}

TEST_F(ScenarioEventPages, OkStoresTheCarSimPageAndPutsItsValuesInForce) {
  Show(event);
  TFrameCarSimAuxEvent& aux = *helmdeck->GetCarSimAuxFrame();
  aux.CheckBoxChangeAux->SetChecked(true);
  aux.SpinEditIMP_AUX[0]->SetValue(3);
  aux.SpinEditIMP_AUX[2]->SetValue(9);
  Close(mrOk);
  const auto stored = Named(CARSIM_AUX_PROCEDURE_NAME);
  ASSERT_EQ(stored.size(), 1u);
  // The fields left alone are stored as 0, so with the flag set they overwrite earlier values too.
  EXPECT_EQ(stored[0].Data, CarSimBlock(true, {3, 0, 9, 0, 0}));
  // The parameters count from 1 and the edit fields from 0, so field 2 is parameter 3.
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(1), 3);
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(3), 9);
}

TEST_F(ScenarioEventPages, TwoCarSimActionsShowTheLaterAndShortOnesAreNotShown) {
  const auto first = CarSimBlock(true, {1, 1, 1, 1, 1});
  const auto second = CarSimBlock(false, {2, 3, 4, 5, 6});
  // Added last but one byte short, so it must not win over the second action. The page shows the
  // flag and the values 2 to 6 of the last whole block.
  const auto shortBlock = CarSimBlock(true, {8, 8, 8, 8, 8}, 40);
  event->AddProcedure(CARSIM_AUX_PROCEDURE_NAME, first.data(), 41);
  event->AddProcedure(CARSIM_AUX_PROCEDURE_NAME, second.data(), 41);
  event->AddProcedure(CARSIM_AUX_PROCEDURE_NAME, shortBlock.data(), 40);
  Show(event);
  TFrameCarSimAuxEvent& aux = *helmdeck->GetCarSimAuxFrame();
  EXPECT_FALSE(aux.CheckBoxChangeAux->GetChecked());
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(aux.SpinEditIMP_AUX[k]->GetValue(), 2.0 + static_cast<double>(k)) << k;
}

TEST_F(ScenarioEventPages, CarSimActionsChangeTheValuesOnlyWithTheFlagAndAWholeBlock) {
  // Sets the values that the next three calls must leave alone: one has the flag off, one is a
  // byte short and one carries another procedure name.
  Fire(CARSIM_AUX_PROCEDURE_NAME, CarSimBlock(true, {4, 0, 0, 0, 2}));
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(1), 4);
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(5), 2);
  Fire(CARSIM_AUX_PROCEDURE_NAME, CarSimBlock(false, {9, 9, 9, 9, 9}));
  Fire(CARSIM_AUX_PROCEDURE_NAME, CarSimBlock(true, {9, 9, 9, 9, 9}, 40));
  Fire("{00000000-0000-0000-0000-000000000000}", CarSimBlock(true, {9, 9, 9, 9, 9}));
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(1), 4);
  // A seat-belt action outside the Halvar kind makes no Halvar controller.
  Fire(SEATBELT_PROCEDURE_NAME, {1, 0, 0, 0});
  EXPECT_EQ(helmdeck->ExistingHalvarSimulation(), nullptr);
}

TEST_F(ScenarioEventPages, AuxValuesOfAnyDoubleReadAsWholeNumbersInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The getter gives whole numbers: NaN becomes 0, values outside the int range stop at its ends,
  // and fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
  Fire(CARSIM_AUX_PROCEDURE_NAME, CarSimBlock(true, {nan, 1e300, -1e300, 2.9, -2.9}));
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(1), 0);
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(2), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(3), -2147483647 - 1);
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(4), 2);
  EXPECT_EQ(helmdeck->GetCarSimIMPAuxParam(5), -2);
}

TEST_F(ScenarioEventPages, UnloadingWithTheEditorOpenTakesTheTabAway) {
  Show(event);
  ASSERT_EQ(extensions->GetPageCount(), 1);
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(extensions->GetPageCount(), 0);
  // Unloading takes away the user interface but not the data: the action stored by Show stays in
  // the event.
  EXPECT_EQ(Named(SEATBELT_PROCEDURE_NAME).size(), 1u);
}

TEST_F(ScenarioEventPages, ProceduresSurviveSaveAndReopen) {
  Show(event);
  helmdeck->GetSeatbeltFrame()->ComboBox1->SelectItem(" Lock");
  helmdeck->GetCarSimAuxFrame()->CheckBoxChangeAux->SetChecked(true);
  helmdeck->GetCarSimAuxFrame()->SpinEditIMP_AUX[1]->SetValue(6);
  Close(mrOk);
  const std::string file = host.Folder().File("events.tvp");
  host->SaveProject(file);
  // Closing the project destroys its scenarios and events, so the fixture's scenario and event
  // pointers are invalid from here on. The event is found again by its place in the reopened
  // project.
  host->CloseProject();
  host->OpenProject(file);
  TZqHostEvent& reopened = *ZqMust(ZqMust(host->World())->Scenarios().at(0)->Events().at(0).get());
  TZqEventProcedure belt, aux;
  ASSERT_TRUE(reopened.GetProcedureByName(SEATBELT_PROCEDURE_NAME, belt));
  ASSERT_TRUE(reopened.GetProcedureByName(CARSIM_AUX_PROCEDURE_NAME, aux));
  EXPECT_EQ(belt.Data, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(aux.Data, CarSimBlock(true, {0, 6, 0, 0, 0}));
  // Show and Named use this pointer, so it has to be moved to the reopened event first.
  event = &reopened;
  Show(event);
  EXPECT_EQ(helmdeck->GetSeatbeltFrame()->ComboBox1->GetItemIndex(), 1);
  EXPECT_EQ(helmdeck->GetCarSimAuxFrame()->SpinEditIMP_AUX[1]->GetValue(), 6);
}

TEST_F(ScenarioEventPages, ACarSimActionDuringACarSimDriveReachesTheSolver) {
  TCarSimSolverStandIn standIn;
  standIn.SetProduct("CarSim 8.1 (test)");
  TZqHostCar* car = ZqMust(host->Scene().AddCar("Ego", 20, 0, 1));
  IZqThreeDeeStudio& model = *ZqMust(car->GetModel());
  // The model's data must be in place before the simulation starts, since the CarSim physics model
  // is made at that point from the driven car.
  model.SetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics", "CarSim");
  model.SetPluginData(HELMDECK_DATA_ID, "UseCarSim_Version", "8.2");
  model.SetPluginData(HELMDECK_DATA_ID, "CarSim_SettingFile", WriteSimfile(host.Folder().File("car.sim")));
  host->Scene().SetDrivenCar(car);
  host->GetMainForm()->StartSimulation();
  ASSERT_NE(helmdeck->GetCarSimPhysicsModel(), nullptr);
  Fire(CARSIM_AUX_PROCEDURE_NAME, CarSimBlock(true, {1.5, 0, 0, 0, 7}));
  // The action changes the plugin's values; they reach the solver during the steps that follow.
  for (int i = 0; i < 3; ++i) host->Step(0.02);
  auto variable = standIn.solver.Get<double*(const char*)>("vs_get_var_ptr");
  // Both pointers are tested before they are read, as an unknown name would otherwise crash the
  // test.
  ASSERT_TRUE(variable("IMP_AUX1") && variable("IMP_AUX5"));
  // The solver receives the full double, unlike GetCarSimIMPAuxParam, which would give 1 here.
  EXPECT_EQ(*variable("IMP_AUX1"), 1.5);
  EXPECT_EQ(*variable("IMP_AUX5"), 7);
}

TEST(ScenarioEventPagesBlocks, RecordsKeepTheirLittleEndianLayout) {
  TCarSimAuxEventStatus record;
  record.ChangeAux = true;
  record.IMP_AUX = {3, 0, 0, 0, -1};
  const auto block = record.Block();
  EXPECT_EQ(block[0], 1);
  // 3.0 is 0x4008000000000000, so its low byte comes first and 08 40 last. The doubles start at
  // offset 1 without padding, which puts the fifth at 1 + 4 * 8 = 33.
  const uint8_t three[8] = {0, 0, 0, 0, 0, 0, 8, 0x40};
  EXPECT_EQ(std::memcmp(block.data() + 1, three, 8), 0);
  double last = 0;
  std::memcpy(&last, block.data() + 33, 8);
  EXPECT_EQ(last, -1);
  // Any non-zero flag byte counts as true.
  auto bytes = block;
  bytes[0] = 0x80;
  EXPECT_TRUE(TCarSimAuxEventStatus::FromBlock(bytes.data(), 41)->ChangeAux);
  EXPECT_FALSE(TCarSimAuxEventStatus::FromBlock(bytes.data(), 40).has_value());
  SeatbeltControllDataType belt;
  // Four different bytes make a swapped order visible: 0x01020304 is stored as 4, 3, 2, 1.
  belt.Assign(0x01020304);
  EXPECT_EQ(belt.Block(), (std::array<uint8_t, 4>{4, 3, 2, 1}));
  // The temporary block lives until the end of the full expression, so the pointer is valid during
  // the call.
  EXPECT_FALSE(SeatbeltControllDataType::FromBlock(belt.Block().data(), 3).has_value());
}

}  // namespace

namespace {

TEST(ScenarioEventPagesPanel, TheSteeringTestPanelShowsTheWheelAngleOfTheTrackBar) {
  // The panel is reached through a global, which holds it without owning it until the end of the
  // test.
  NerevoSimPanelForm = Create<TNerevoSimPanelForm>(nullptr).release();
  TNerevoSimPanelForm& panel = *NerevoSimPanelForm;
  EXPECT_EQ(panel.GetCaption(), "NerevoSimPanel (test)");
  EXPECT_TRUE(panel.CheckBoxSeatBelt->GetChecked());
  EXPECT_FALSE(panel.SpinEditSpeedMeter->GetEnabled());
  panel.GetController()->Mappings().maxSteeringAngle = 540;
  // The position is a percentage of the largest steering angle: -25 of 540 is -135. Setting it
  // updates the text at once, and the result is rounded to a whole number.
  panel.TrackBarSteering->SetPosition(-25);
  EXPECT_EQ(panel.EditSteering->GetText(), "-135");
  panel.TrackBarSteering->SetPosition(33);
  EXPECT_EQ(panel.EditSteering->GetText(), "178");  // 178.2
  // Takes ownership back so that the form is destroyed here. Its destruction has to clear the
  // global, or later users would find a dangling pointer.
  Owned<TNerevoSimPanelForm> gone(NerevoSimPanelForm);
  gone.reset();
  EXPECT_EQ(NerevoSimPanelForm, nullptr);
}

}  // namespace
