// The options dialog behind the ribbon's Options and the analysis viewer's
// Change parameters: what it shows, what OK stores, Reset and Cancel.
#include <fstream>

#include "EcoDriveChangeParameter.h"
#include "FuelwiseFixture.h"
#include "FuelwiseResourceForm.h"
#include "FuelwiseTexts.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqEditLinks.h"

namespace {

// Gives each test a scripted dialog. Options queues the expected form, clicks the ribbon button
// and lets the test's function work on the form while that click is still running; Stored then
// reads back what the dialog left in the settings.
class EcoOptions : public FuelwiseRun {
 protected:
  void SetUp() override {
    FuelwiseRun::SetUp();
    LoadFuelwiseTexts(1);
  }
  // The dialog from the ribbon, worked by `work` while it is up.
  void Options(std::function<void(TFormChangeParameter&)> work) {
    // The plug-in is loaded on first use, so a test can write settings beforehand. Later calls in
    // the same test reuse it.
    if (!plugin) Load();
    responder.ExpectForm("FormChangeParameter", [work](TCustomForm& form) {
      work(dynamic_cast<TFormChangeParameter&>(form));
      // A button pressed by the function sets the modal result. If none was pressed, the dialog
      // ends as cancelled and doesn't stay open.
      return form.GetModalResult() != mrNone ? form.GetModalResult() : mrCancel;
    });
    plugin->ResourceForm()->ButtonLogOption->Click();
    responder.CheckAllAnswered();
  }
  static std::string Cell(TFormChangeParameter& d, int row, TColumnIndex column) {
    return d.VirtualStringTree1->GetText(d.RowNode(row), column);
  }
  static void Enter(TFormChangeParameter& d, int row, const std::string& text) {
    // Column 1 holds the value, column 0 the caption.
    d.VirtualStringTree1->SetText(d.RowNode(row), 1, text);
  }
  std::string Stored(const std::string& key) {
    // The default "(none)" tells a key that was never written from one stored as an empty text.
    return globalEnvironment->ReadStringFrom(FUELWISE_SECTION, "", key, "(none)");
  }

  TScriptedDialogResponder responder;
  // The scope takes the address of the responder, so it's declared after it; members are destroyed
  // in reverse order, which removes the scope first.
  TDialogResponderScope scope{&responder};
};

TEST_F(EcoOptions, ATargetInLitresPer100KmIsKeptAsEnteredAndUsedInKmPerLitre) {
  Options([&](TFormChangeParameter& d) {
    EXPECT_EQ("Target fuel cost (km/L)", Cell(d, 0, 0));
    EXPECT_EQ("10", Cell(d, 0, 1));  // the initial value as stored: none yet
    EXPECT_EQ("80.00", Cell(d, 7, 1));
    EXPECT_EQ("$", Cell(d, 10, 1));
    // The unit from the caption's list, as the user picks it.
    d.VirtualStringTree1->ClickCell(d.RowNode(0), 0);
    auto link = std::dynamic_pointer_cast<TComboEditLink>(d.VirtualStringTree1->GetEditLink());
    ASSERT_NE(nullptr, link);
    link->GetComboBox()->SelectItem("Target fuel cost (L/100km)");
    // Ending the edit commits the choice to the tree; until then it exists only in the combo box.
    d.VirtualStringTree1->EndEditNode();
    // The unit takes effect with the edit, before OK is pressed.
    EXPECT_EQ(fcuLiterPer100Km, plugin->GetEcoRankingParams().iNenpiUnit);  // at once
    d.VirtualStringTree1->ClickCell(d.RowNode(0), 1);
    auto number = std::dynamic_pointer_cast<TZqRealEditLink>(d.VirtualStringTree1->GetEditLink());
    ASSERT_NE(nullptr, number);
    number->GetSpinEdit()->TypeText("5");
    d.VirtualStringTree1->EndEditNode();
    d.ComboBox1->SelectItem(1);
    d.CheckBoxLinkScenario->Click();
    d.ComboBoxPanelPos->SelectItem("Left top");
    d.ButtonOK->Click();
  });
  const TEcoRankingParams& p = plugin->GetEcoRankingParams();
  // The plug-in computes with 100 / 5 = 20 km/L, while the setting below keeps "5.00" together
  // with its unit. Storing 20 would make the next opening show a number the user never entered.
  EXPECT_DOUBLE_EQ(20, p.dNenpi);
  EXPECT_EQ(fcuLiterPer100Km, p.iNenpiUnit);
  EXPECT_EQ("5.00", Stored("prmNenpi"));
  EXPECT_EQ(1, globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "prmFuelCostUnit", 0));
  EXPECT_EQ("80.00", Stored("prmAB_Border"));
  EXPECT_EQ("115.05", Stored("prmGasFeeALitter"));
  EXPECT_EQ(1, globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "EcoViewerType", 0));
  // "Left top" has index 0, so the default 7 is passed to tell a stored 0 from a missing key.
  EXPECT_EQ(0, globalEnvironment->ReadIntegerFrom(FUELWISE_SECTION, "", "PanelPosIdx", 7));
  EXPECT_TRUE(plugin->GetLinkScenario());

  Options([&](TFormChangeParameter& d) {
    EXPECT_EQ("Target fuel cost (L/100km)", Cell(d, 0, 0));
    EXPECT_EQ("5.00", Cell(d, 0, 1));
    EXPECT_EQ(1, d.ComboBox1->GetItemIndex());
    EXPECT_TRUE(d.CheckBoxLinkScenario->GetChecked());
  });
}

TEST_F(EcoOptions, CoefficientsAreRoundedHalfToEven) {
  Setting("p1", "0.25");
  Setting("kc", "0.002315");
  Options([&](TFormChangeParameter& d) {
    // The display rounds the tie 0.25 upwards, while storing goes to the even neighbour, 0.2. The
    // text on screen is therefore not what OK saves.
    EXPECT_EQ("0.3", d.ZqRealSpinEditP1->GetText());  // shown with its one decimal
    d.ButtonOK->Click();
  });
  EXPECT_EQ("0.2", Stored("p1"));
  EXPECT_EQ("0.028", Stored("p2"));
  EXPECT_EQ("0.00231", Stored("kc"));  // five decimals; the double lies a little below the half
  // What the user types is what is stored.
  Options([&](TFormChangeParameter& d) {
    d.ZqRealSpinEditP3->SetTextAsUser("0.07");
    d.ButtonOK->Click();
  });
  EXPECT_EQ("0.07", Stored("p3"));
  // Pressing OK again with p1 untouched must not move it a second time.
  EXPECT_EQ("0.2", Stored("p1"));
}

TEST_F(EcoOptions, ResetThenCancelStoresNothing) {
  Setting("prmAccLimit", "2.50");
  Setting("p2", "0.03");
  plugin.reset();
  globalEnvironment->WriteBoolTo(FUELWISE_SECTION, "", "LinkDrive", true);
  Options([&](TFormChangeParameter& d) {
    EXPECT_EQ("2.50", Cell(d, 3, 1));
    // The question appears while the options dialog is still up, so its answer is queued from
    // inside the running function, just before the click.
    responder.ExpectMessage("Reset ?", mrOk);
    d.ButtonReset->Click();
    EXPECT_FALSE(d.CheckBoxLinkDrive->GetChecked());
    // Reset puts the defaults into the controls only. The stored 2.50 is still there and comes
    // through the cancel unchanged.
    EXPECT_EQ("4.00", Cell(d, 3, 1));
    EXPECT_EQ("0.028", d.ZqRealSpinEditP2->GetText());
    d.ButtonCancel->Click();
  });
  EXPECT_EQ("2.50", Stored("prmAccLimit"));
  EXPECT_EQ("0.03", Stored("p2"));
  EXPECT_TRUE(plugin->GetLinkDrive());
  // The values in use are checked as well as the stored ones, since a reset that reached the
  // running plug-in would not show in the settings.
  EXPECT_DOUBLE_EQ(2.5, plugin->GetEcoRankingParams().dAccLimit);
  // Reset answered Cancel changes nothing in the dialog either.
  Options([&](TFormChangeParameter& d) {
    responder.ExpectMessage("Reset ?", mrCancel);
    d.ButtonReset->Click();
    EXPECT_EQ("2.50", Cell(d, 3, 1));
  });
}

TEST_F(EcoOptions, TextsThatAreNoNumberGiveTheirDefaults) {
  Setting("prmAccLimit", "fast");
  // Common number parsers accept "NAN" and "INF", so a mere parse check isn't enough; a value that
  // isn't finite has to fall back to the default too.
  Setting("prmBrakeLimit", "NAN");
  Setting("prmMileageAYear", "INF");
  const TEcoRankingParams& p = Load().GetEcoRankingParams();
  EXPECT_EQ(4, p.dAccLimit);
  EXPECT_EQ(4, p.dBrakeLimit);
  EXPECT_EQ(5000, p.dMileageAYear);
  Options([&](TFormChangeParameter& d) {
    EXPECT_EQ("4.00", Cell(d, 3, 1));
    // Text typed into a number row falls back to that row's own default, 10 for row 0 and 0 for
    // row 1. Row 10 holds the currency sign, where any text is valid.
    Enter(d, 0, "none");
    Enter(d, 1, "lots");
    Enter(d, 10, "EUR");
    d.ButtonOK->Click();
  });
  EXPECT_EQ("10.00", Stored("prmNenpi"));
  EXPECT_EQ("0.00", Stored("prmHaisyutu"));
  EXPECT_EQ("4.00", Stored("prmAccLimit"));
  EXPECT_EQ("EUR", Stored("pCurrency_sign"));
  // p refers to the parameters inside the loaded plug-in, so it shows the new sign without being
  // fetched again.
  EXPECT_EQ("EUR", p.sCurrency_sign);
}

TEST_F(EcoOptions, TheLogFolderOpensOnlyWhenItIsThereAndHelpHasItsTopic) {
  Options([&](TFormChangeParameter& d) {
    d.BtnDispLogFolder->Click();
    // No log has been saved yet, so the folder doesn't exist and no request goes out.
    EXPECT_TRUE(host.ShellRequests().empty());
    std::filesystem::create_directories(LogFolder());
    d.BtnDispLogFolder->Click();
    ASSERT_EQ(1u, host.ShellRequests().size());
    // Program and path are separate arguments, so a path with blanks needs no quoting.
    EXPECT_EQ((std::vector<std::string>{"explorer.exe", LogFolder().string()}), host.ShellRequests()[0]);
    // A file standing where the folder would be is no folder.
    Setting("DataPath", folder.File("plain"));
    std::ofstream(folder.File("plain")) << "x";
    d.BtnDispLogFolder->Click();
    // The count stays at 1, which shows that the path is looked up at each click and that existing
    // alone doesn't make it a folder.
    EXPECT_EQ(1u, host.ShellRequests().size());
    d.ButtonHelp->Click();
  });
  EXPECT_NE(std::string::npos, hostLog.str().find("help: topic 10174"));
}

TEST_F(EcoOptions, ChangeParametersInTheAnalysisViewerEvaluatesAgain) {
  TAPlugin& p = Load();
  Drive();
  Driver().SetThrottle(0.5);
  p.LogStartClick();
  Steps(40);
  p.LogSaveClick();
  CheckSynchronize();
  TFormCO2Output& viewer = *ZqMust(p.AnalysisViewer());
  // The caption is copied here because the viewer rewrites its label when it evaluates again.
  const std::string before = viewer.LabelConsumption->GetCaption();
  // Here the viewer opens the dialog, not the ribbon button, so the form is queued directly and
  // the Options helper isn't used.
  responder.ExpectForm("FormChangeParameter", [](TCustomForm& form) {
    auto& d = dynamic_cast<TFormChangeParameter&>(form);
    // Raising p1 from 0.3 to 3 over 39 steps of 0.05 s adds 2.7 * 1.95, about 5.3 mL. That is
    // enough to change a label that shows whole millilitres.
    d.ZqRealSpinEditP1->SetValue(3);
    d.ButtonOK->Click();
    return mrNone;
  });
  viewer.ButtonChangeParameter->Click();
  responder.CheckAllAnswered();
  EXPECT_EQ("3", Stored("p1"));
  EXPECT_NE(before, viewer.LabelConsumption->GetCaption());
  EXPECT_EQ("3,0.028,0.056,0.00231", viewer.CO2Header()[1]);
}

}  // namespace
