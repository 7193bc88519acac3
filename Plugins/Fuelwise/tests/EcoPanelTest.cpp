// The live panel: placed in the 3D view at the log start, refreshed by the
// 50 ms timer, and the running fuel-economy estimate behind it.
#include "FuelwiseFixture.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

using EcoPanelRun = FuelwiseRun;

TEST_F(EcoPanelRun, ThePanelIsPlacedByPositionAndMarginsInTheView) {
  struct Case {
    int index, marginX, marginY, left, top;
  };
  // The view is 640 x 480, the panel 250 x 200.
  const Case cases[] = {
      {7, -10, -10, 380, 270}, {0, 5, 6, 5, 6},   {1, 0, 0, 0, 140},   {2, 0, 0, 0, 280},
      {3, 0, 0, 195, 0},       {4, 0, 0, 195, 280}, {5, 0, 0, 390, 0}, {6, 0, 0, 390, 140},
      {42, 0, 0, 390, 280},
  };
  for (const Case& c : cases) {
    Setting("PanelPosIdx", std::to_string(c.index));
    Setting("PanelMarginX", std::to_string(c.marginX));
    Setting("PanelMarginY", std::to_string(c.marginY));
    TAPlugin& p = Load();
    p.LogStartClick();
    TPanel* panel = p.PanelForm()->EcoDrivePanel;
    EXPECT_EQ(host.GetMainForm()->GetOpenGLControl(), panel->GetParent());
    EXPECT_TRUE(panel->GetVisible());
    EXPECT_EQ(c.left, panel->GetLeft()) << c.index;
    EXPECT_EQ(c.top, panel->GetTop()) << c.index;
    EXPECT_EQ(250, panel->GetWidth());
    EXPECT_EQ(200, panel->GetHeight());
    plugin.reset();
  }
}

TEST_F(EcoPanelRun, TheTimerShowsSpeedEconomyAndPedalBarsInTheProjectsUnit) {
  host.GetProject()->GetMeterSettings()->SetSpeedMeterUnit(smuMilesPerHour);
  TAPlugin& p = Load();
  Drive();
  Driver().SetThrottle(0.6);
  p.LogStartClick();
  TFormForPanel& f = *p.PanelForm();
  EXPECT_EQ("mph", f.Label_Speed_Unit->GetCaption());
  Steps(100);
  const double mph = ego->GetSpeed() / 1.609344;
  EXPECT_EQ(FormatFloat("000.", mph), f.Label_Speed->GetCaption());
  EXPECT_EQ("Cons. " + FormatFloat("00.0", p.AverageNenpi()) + " km/L", f.Label_Nenpi->GetCaption());
  // 0.6 fills 60 of the 100 pixels from the bottom.
  EXPECT_EQ(100 - 60, f.AccBar.Value->GetTop());
  EXPECT_EQ(70, f.AccBar.Value->GetHeight());
  EXPECT_EQ(100, f.BrkBar.Value->GetTop());
  p.LogSaveClick();
  CheckSynchronize();
  EXPECT_FALSE(p.Timer()->GetEnabled());
}

TEST_F(EcoPanelRun, TheAverageWeighsAtMostAHundredStepsAndRestartsWithEachLog) {
  TAPlugin& p = Load();
  Drive();
  Driver().SetThrottle(0.4);
  p.LogStartClick();
  Steps(150);
  EXPECT_EQ(100, p.AverageNenpiCount());
  EXPECT_GT(p.AverageNenpi(), 0);
  p.SetShowViewerEnabled(false);
  p.LogSaveClick();
  CheckSynchronize();

  // The next log starts its own estimate: its first step is not taken
  // against the last step of the previous log.
  p.LogStartClick();
  Steps(1);
  EXPECT_EQ(0, p.AverageNenpiCount());
  EXPECT_EQ(0, p.RealtimeNenpi());
  Steps(1);
  EXPECT_EQ(1, p.AverageNenpiCount());
  EXPECT_GT(p.RealtimeNenpi(), 0);
}

TEST_F(EcoPanelRun, StepsWithoutFuelLeaveTheEstimateAndThePanelFinite) {
  Setting("p1", "0");
  Setting("prmFuelCostUnit", "1");
  TAPlugin& p = Load();
  Drive();  // standing: no time costs fuel, no distance is made
  p.LogStartClick();
  Steps(20);
  EXPECT_EQ(0, p.AverageNenpiCount());
  EXPECT_EQ(0, p.AverageNenpi());
  p.CalcEco(1, 1, 0);
  p.CalcEco(1, 1, 0);  // no time, no motion
  EXPECT_TRUE(std::isfinite(p.AverageNenpi()));
  // An average of 0 in L/100 km shows as 0.
  EXPECT_EQ("Cons. 00.0 L/100km", p.PanelForm()->Label_Nenpi->GetCaption());
  EXPECT_EQ("000", p.PanelForm()->Label_Speed->GetCaption());
}

TEST_F(EcoPanelRun, TheSpeedUnitIsKeptWithTheProject) {
  host.GetProject()->GetMeterSettings()->SetSpeedMeterUnit(smuMilesPerHour);
  const std::string file = folder.File("eco.tvp");
  host.SaveProject(file);
  host.CloseProject();
  host.OpenProject(file);
  EXPECT_EQ(smuMilesPerHour, host.GetProject()->GetMeterSettings()->GetSpeedMeterUnit());
  EXPECT_THROW(host.GetProject()->GetMeterSettings()->SetSpeedMeterUnit(2), EZqError);
  host.NewProject("Fresh");
  EXPECT_EQ(smuKmPerHour, host.GetProject()->GetMeterSettings()->GetSpeedMeterUnit());
}

}  // namespace
