// The vehicle-dynamics page in the host's 3D model editor: the tab it adds
// and when it shows, what it reads from a model's plug-in data and what the
// user's edits store there, and that showing it stores nothing.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CarSimPhysicsModel.h"
#include "HelmdeckMain.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/StdCtrls.h"
#include "VehicleFrame.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqModelEditor.h"
#include "ZqPluginCore/ZqModels.h"

namespace {

using TData = std::map<std::string, std::string>;

// Gives each test a host with the plug-in loaded and an empty project. Tab and Frame ask the
// plug-in anew on each call, because the page is destroyed when the editor closes and a kept
// pointer would dangle.
class VehicleFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    Helmdeck::LoadPlugin();
    // AddModel needs the world of an open project.
    host->NewProject("Models");
  }
  void TearDown() override {
    host->CloseModelEditor();
    // One test unloads the plug-in itself, so this can be the second call and must do no harm.
    Helmdeck::UnloadPlugin();
  }
  TZqHostThreeDeeModel& AddModel(int kind, const std::string& name = "Sedan") {
    return *ZqMust(host->World())->AddModel(name, kind);
  }
  // The editor open on the model, the vehicle page's tab clicked when it shows.
  TFrameVehicle& Edit(TZqHostThreeDeeModel* model) {
    TZqHostModelEditor* editor = host->OpenModelEditor(model);
    // Fetched after the editor is opened, since the plug-in has no frame without one.
    TFrameVehicle& frame = *ZqMust(ZqHelmdeck->GetVehicleFrame());
    // Switching raises the page-change event, which loads the page from the model. A hidden tab is
    // not switched to.
    if (Tab().GetTabVisible()) editor->PageControl->SwitchPage(&Tab());
    return frame;
  }
  TTabSheet& Tab() { return *ZqMust(ZqHelmdeck->GetVehicleTab()); }
  TFrameVehicle& Frame() { return *ZqMust(ZqHelmdeck->GetVehicleFrame()); }
  // The model's Helmdeck data as stored, keys present only.
  static TData Stored(const TZqHostThreeDeeModel& model) {
    // A key stored with an empty value is kept in this map. Comparing with an empty TData
    // therefore proves that nothing was written, which reading the values one by one would not.
    TData data;
    for (const auto& [idKey, value] : model.PluginData().Items())
      if (idKey.first == CARSIM_DATA_ID) data[idKey.second] = value;
    return data;
  }

  TZqTestHost host;
};

TEST_F(VehicleFrame, TheTabShowsForVehicleKindsOnly) {
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  host->OpenModelEditor(&model);
  TPageControl* pages = ZqMust(host->ModelEditor())->PageControl;
  // The host's own page comes first and the plug-in's is added behind it at index 1.
  ASSERT_EQ(pages->GetPageCount(), 2);
  EXPECT_EQ(pages->GetPage(1), &Tab());
  EXPECT_EQ(Tab().GetCaption(), "Vehicle Dynamics");
  EXPECT_EQ(Frame().GetParent(), &Tab());
  EXPECT_EQ(Frame().RadioButtonUseCarSim->GetCaption(), "Use CarSim's car dynamics");
  EXPECT_EQ(Frame().ButonBrowse->GetHint(), "Browse Files");
  // Of the kinds 0 to 7, 2 and 4 show the tab. The caption is checked for the hidden cases too,
  // because the type-change handler sets it whether or not the tab shows.
  for (int kind = 0; kind <= 7; ++kind) {
    host->SetModelEditorKind(kind);
    EXPECT_EQ(Tab().GetTabVisible(), kind == 2 || kind == 4) << kind;
    EXPECT_EQ(Tab().GetCaption(), "Vehicle Dynamics") << kind;
  }
  // Another model, then none.
  host->SetModelEditorModel(&AddModel(ZqModelKind::Truck, "Lorry"));
  EXPECT_TRUE(Tab().GetTabVisible());
  host->SetModelEditorModel(nullptr);
  EXPECT_FALSE(Tab().GetTabVisible());
  // The frame must let go of the model it showed, or a later event would use a stale pointer.
  EXPECT_EQ(Frame().GetModel(), nullptr);
  host->CloseModelEditor();
  // Closing the editor takes the frame and its tab along, and the plug-in must forget both.
  EXPECT_EQ(ZqHelmdeck->GetVehicleFrame(), nullptr);
  EXPECT_EQ(ZqHelmdeck->GetVehicleTab(), nullptr);
  // An editor on no model: the page is there, its tab hidden.
  host->OpenModelEditor(nullptr);
  EXPECT_FALSE(Tab().GetTabVisible());
}

TEST_F(VehicleFrame, TestModeDisablesTheTabAndItsEndOnlyRecomputesVisibility) {
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  Edit(&model);
  ASSERT_TRUE(Tab().GetEnabled());
  // A test run disables the tab but keeps it in place, so the row of tabs does not shift.
  host->SetModelEditorTestMode(true);
  EXPECT_FALSE(Tab().GetEnabled());
  EXPECT_TRUE(Tab().GetTabVisible());
  // The kind is changed while the test runs, so the hidden tab afterwards shows that visibility is
  // worked out from the model as it then is.
  model.SetKind(ZqModelKind::Scenery);
  host->SetModelEditorTestMode(false);
  EXPECT_FALSE(Tab().GetTabVisible());
  EXPECT_FALSE(Tab().GetEnabled());
}

TEST_F(VehicleFrame, ShowingThePageStoresNothing) {
  // Two models are used so that a value filled in for one would be noticed if it were written to
  // the other.
  TZqHostThreeDeeModel& bare = AddModel(ZqModelKind::Car);
  TZqHostThreeDeeModel& set = AddModel(ZqModelKind::Car, "Set");
  // The height has a decimal comma, while the page itself writes a point. Had the page stored it
  // again while loading, it would read "0.5" and the comparison below would fail.
  const TData stored{{"UseWhichDynamics", "CarSim"},
                     {"UseCarSim_Version", "CarSim2016.1"},
                     {"CarSim_SettingFile", "sedan.sim"},
                     {"CarSim_HeightVariation", "0,5"}};
  for (const auto& [key, value] : stored) set.SetPluginData(CARSIM_DATA_ID, key, value);
  // The tab clicked, then the model loaded anew and the kind set: each fills
  // the page, and a version button checked while it fills stores nothing.
  TFrameVehicle& frame = Edit(&bare);
  host->SetModelEditorKind(ZqModelKind::Truck);
  // A model without data gives the host's dynamics, CarSim 8.2 and the default factor 0.2, shown
  // as 20 %.
  EXPECT_TRUE(frame.RadioButtonUseTerravox->GetChecked());
  EXPECT_TRUE(frame.RadioButtonUseCarsim82->GetChecked());
  EXPECT_EQ(frame.ZqRealSpinEditHeightVariation->GetText(), "20 %");
  EXPECT_FALSE(frame.GroupBoxCarSim->GetEnabled());
  EXPECT_FALSE(frame.EditCarSimSettingFile->GetEnabled());
  EXPECT_EQ(Stored(bare), TData{});
  host->SetModelEditorModel(&set);
  EXPECT_TRUE(frame.RadioButtonUseCarSim->GetChecked());
  EXPECT_TRUE(frame.RadioButtonUseCarsim2016->GetChecked());
  EXPECT_EQ(frame.EditCarSimSettingFile->GetText(), "sedan.sim");
  EXPECT_EQ(frame.ZqRealSpinEditHeightVariation->GetText(), "50 %");
  EXPECT_TRUE(frame.ButonBrowse->GetEnabled());
  EXPECT_EQ(Stored(set), stored);
  host->SetModelEditorModel(&bare);
  EXPECT_EQ(Stored(bare), TData{});
  // The file name of the other model must be cleared, not left standing because this one has none.
  EXPECT_EQ(frame.EditCarSimSettingFile->GetText(), "");
}

TEST_F(VehicleFrame, StoredValuesReadAsThePageShowsThem) {
  struct TCase {
    const char* dynamics;
    const char* version;
    const char* height;
    bool carSim;
    bool v2016;
    const char* shown;
  };
  // The words are matched by exact case, so "carsim" and "carsim2016.1" count as not set. Heights
  // take a point or a comma: "1,25" is 125 %. "abc" does not read and falls back to 0.2, or 20 %.
  // "9" would be 900 % and is held at 200, and "0" is raised to 1 %. The height loads even when
  // CarSim is off.
  const TCase cases[] = {
      {"CarSim", "CarSim2016.1", "0.5", true, true, "50 %"},
      {"carsim", "CarSim8.2", "1,25", false, false, "125 %"},
      {"", "carsim2016.1", "abc", false, false, "20 %"},
      {"CarSim", "", "9", true, false, "200 %"},
      {"CarSim", "CarSim2016.1", "0", true, true, "1 %"},
  };
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  TFrameVehicle& frame = Edit(&model);
  for (const TCase& c : cases) {
    model.SetPluginData(CARSIM_DATA_ID, "UseWhichDynamics", c.dynamics);
    model.SetPluginData(CARSIM_DATA_ID, "UseCarSim_Version", c.version);
    model.SetPluginData(CARSIM_DATA_ID, "CarSim_HeightVariation", c.height);
    // Called by hand, because writing to the model's data raises no event that would refresh the
    // page.
    frame.DoOnShow();
    EXPECT_EQ(frame.RadioButtonUseCarSim->GetChecked(), c.carSim) << c.dynamics;
    EXPECT_EQ(frame.RadioButtonUseTerravox->GetChecked(), !c.carSim) << c.dynamics;
    EXPECT_EQ(frame.RadioButtonUseCarsim2016->GetChecked(), c.v2016) << c.version;
    EXPECT_EQ(frame.ZqRealSpinEditHeightVariation->GetText(), c.shown) << c.height;
    EXPECT_EQ(frame.ZqRealSpinEditHeightVariation->GetEnabled(), c.carSim) << c.dynamics;
  }
}

TEST_F(VehicleFrame, TurningToThePageReloadsIt) {
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  TFrameVehicle& frame = Edit(&model);
  TPageControl& pages = *ZqMust(host->ModelEditor())->PageControl;
  pages.SwitchPage(0);
  model.SetPluginData(CARSIM_DATA_ID, "UseWhichDynamics", "CarSim");
  model.SetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile", "new.sim");
  // The page still shows the old state: data changed behind it is not picked up until the page is
  // turned to.
  EXPECT_TRUE(frame.RadioButtonUseTerravox->GetChecked());
  pages.SwitchPage(&Tab());
  EXPECT_TRUE(frame.RadioButtonUseCarSim->GetChecked());
  EXPECT_EQ(frame.EditCarSimSettingFile->GetText(), "new.sim");
  // Turning away from it leaves it as it is.
  model.SetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile", "later.sim");
  pages.SwitchPage(0);
  EXPECT_EQ(frame.EditCarSimSettingFile->GetText(), "new.sim");
}

// Answers the open dialog in the user's place. An empty file means cancel, and Files then still
// holds one empty entry, so the code under test has to go by the result and not by the list.
class TChooseFile : public IZqDialogResponder {
 public:
  void Answer(TZqDialog& dialog) override {
    ASSERT_EQ(dialog.Kind, TZqDialogKind::OpenFile);
    filter = dialog.Filter;
    dialog.Result = file.empty() ? mrCancel : mrOk;
    dialog.Files = {file};
  }
  std::string file, filter;
};

TEST_F(VehicleFrame, TheUsersEditsAreStored) {
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  TFrameVehicle& frame = Edit(&model);
  frame.RadioButtonUseCarSim->Check();
  EXPECT_TRUE(frame.EditCarSimSettingFile->GetEnabled());
  // One click stores one key. The others stay absent and keep following the defaults.
  EXPECT_EQ(Stored(model), (TData{{"UseWhichDynamics", "CarSim"}}));
  frame.RadioButtonUseCarsim2016->Check();
  frame.EditCarSimSettingFile->SetTextAsUser("my.sim");
  // Whole per cents from 1 to 200: 1 % is 0.01, 250 % is held at 200 %.
  frame.ZqRealSpinEditHeightVariation->SetTextAsUser("1");
  EXPECT_EQ(model.GetPluginData(CARSIM_DATA_ID, "CarSim_HeightVariation"), "0.01");
  // The value is held at 200 before it is stored, and 200 / 100 is written as "2".
  frame.ZqRealSpinEditHeightVariation->SetTextAsUser("250");
  EXPECT_EQ(frame.ZqRealSpinEditHeightVariation->GetValue(), 200);
  EXPECT_EQ(model.GetPluginData(CARSIM_DATA_ID, "CarSim_HeightVariation"), "2");
  EXPECT_EQ(Stored(model), (TData{{"UseWhichDynamics", "CarSim"},
                                  {"UseCarSim_Version", "CarSim2016.1"},
                                  {"CarSim_SettingFile", "my.sim"},
                                  {"CarSim_HeightVariation", "2"}}));
  // Browsing: a cancelled dialog changes nothing, a chosen file is stored.
  TChooseFile chooser;
  // Declared after chooser so that it is destroyed first and the dialogs never point at a dead
  // responder.
  TDialogResponderScope scope(&chooser);
  frame.ButonBrowse->Click();
  EXPECT_EQ(chooser.filter, "All files (*.*)|*.*");
  EXPECT_EQ(frame.EditCarSimSettingFile->GetText(), "my.sim");
  chooser.file = "/data/other.sim";
  frame.ButonBrowse->Click();
  // The chosen name reaches the model through the edit's change handler, the same path as typing.
  EXPECT_EQ(model.GetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile"), "/data/other.sim");
  // Back to the host's dynamics: an empty value, the CarSim rows disabled.
  frame.RadioButtonUseTerravox->Check();
  EXPECT_EQ(model.GetPluginData(CARSIM_DATA_ID, "UseWhichDynamics"), "");
  EXPECT_FALSE(frame.ButonBrowse->GetEnabled());
  // Setting the button from code stores the version just as a click does, even while the row is
  // disabled. This is why loading the page has to suppress the handlers.
  frame.RadioButtonUseCarsim82->SetChecked(true);
  EXPECT_EQ(model.GetPluginData(CARSIM_DATA_ID, "UseCarSim_Version"), "CarSim8.2");
}

TEST_F(VehicleFrame, UnloadingWithTheEditorOpenTakesThePageAway) {
  TZqHostThreeDeeModel& model = AddModel(ZqModelKind::Car);
  Edit(&model);
  TPageControl* pages = ZqMust(host->ModelEditor())->PageControl;
  // The editor stays open, so the page has to be removed from a live page control.
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(pages->GetPageCount(), 1);
  // The editor's events reach no handler of the page any more.
  for (PluginEventType e : {ZqEvent::ImportModelPageChange, ZqEvent::ImportModelTypeChange,
                            ZqEvent::ImportModelChanged, ZqEvent::ImportModelTestEnabled})
    EXPECT_TRUE(host->GetEventHandlers(e).empty()) << int(e);
  // Raises the type-change event once more: a handler left behind would run on the destroyed
  // frame.
  host->SetModelEditorKind(ZqModelKind::Truck);
}

}  // namespace
