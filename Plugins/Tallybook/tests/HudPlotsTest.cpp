// The live plots of other plug-ins: their grid, their values at each
// running step, and their lines in the main 3D view's heads-up layer.
#include "TallybookRunFixture.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

// Plots go in through tallybook, as another plug-in would add them, and are read back through
// Plots() and Boxes(). Step() raises the after-move event by hand, so a step reaches the plug-in
// whether or not the simulation runs.
class HudPlots : public TallybookRun {
 protected:
  PlottersManagerClass& Plots() { return tallybook->Plotters(); }
  struct TBox {
    // Left and width are percentages of the view's width, top and height are pixels: in two
    // columns the second box has left 50 and width 50.
    double left, width;
    int top, height;
    // The doubles compare exactly, so expected values need the arithmetic of the layout itself,
    // such as 2 * third.
    friend bool operator==(const TBox&, const TBox&) = default;
  };
  std::vector<TBox> Boxes() {
    std::vector<TBox> boxes;
    // The walk ends at the first null, so Plotter must answer null for the index after the last
    // plot.
    for (size_t i = 0; const OpenGLPlottingClass* p = Plots().Plotter(i); ++i)
      boxes.push_back({p->GetLeft(), p->GetWidth(), p->GetTop(), p->GetHeight()});
    return boxes;
  }
  void Step() { RaiseEvent<ZqEvent::AfterTransientMove>(&host, 0.1); }
};

TEST_F(HudPlots, LayoutByFlagOrderAndNameInRowsOfTheColumnCount) {
  tallybook->AddPlotter({}, "b", 2);
  tallybook->AddPlotter({}, "c", 1);
  tallybook->AddPlotter({}, "a", 1);
  // Flags 1, 1 and 2 put "b" last; the name settles the tie between "a" and "c".
  EXPECT_EQ(Plots().PlotterNames(), (std::vector<std::string>{"a", "c", "b"}));
  const double third = 100.0 / 3;
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{0, third, 0, 150}, {third, third, 0, 150}, {2 * third, third, 0, 150}}));

  tallybook->AddPlotter({}, "d", 5);
  // Index 3 in three columns is row 3 / 3 = 1 and column 3 % 3 = 0, hence left 0 and top 150.
  EXPECT_EQ(Boxes().back(), (TBox{0, third, 150, 150}));

  // A new count moves the existing boxes at once, with no plot added.
  tallybook->SetNumberPlotterColumns(2);
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{0, 50, 0, 150}, {50, 50, 0, 150}, {0, 50, 150, 150}, {50, 50, 150, 150}}));

  // A count below 1 lays out as one column; the count itself is kept.
  tallybook->SetNumberPlotterColumns(0);
  EXPECT_EQ(tallybook->GetNumberPlotterColumns(), 0);
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{0, 100, 0, 150}, {0, 100, 150, 150}, {0, 100, 300, 150}, {0, 100, 450, 150}}));
}

TEST_F(HudPlots, DeletingANameRemovesEveryPlotOfIt) {
  tallybook->AddPlotter({}, "speed", 1);
  tallybook->AddPlotter({}, "rpm", 2);
  tallybook->AddPlotter({}, "speed", 3);
  tallybook->DeletePlotter("Speed");  // names compare exactly
  EXPECT_EQ(Plots().PlotterNames().size(), 3u);
  tallybook->DeletePlotter("speed");
  EXPECT_EQ(Plots().PlotterNames(), std::vector<std::string>{"rpm"});
  // "rpm" stood second; the deletion lays the plots out again and it takes the first box.
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{0, 100.0 / 3, 0, 150}}));
}

TEST_F(HudPlots, SourcesAreAskedOnlyWhileTheSimulationRuns) {
  int calls = 0;
  double next = 1;
  // The source captures this by reference, so the test changes what it answers between steps.
  PlotterOperations answer = PlotterOperationBit(poAddValue);
  tallybook->AddPlotter(
      [&](const std::string& name, double& value, double&, PlotterOperations& operations) {
        EXPECT_EQ(name, "fed");
        ++calls;
        value = next++;
        operations = answer;
      },
      "fed", 1);
  tallybook->AddPlotter({}, "silent", 2);
  IZqMainForm* form = host.GetMainForm();
  form->StartSimulation();
  Step();
  Step();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Plots().Plotter(0)->Values(), (std::deque<double>{1, 2}));
  EXPECT_TRUE(Plots().Plotter(1)->Values().empty());

  form->PauseSimulation();
  Step();
  form->ResumeSimulation();
  form->StopSimulation();
  Step();
  EXPECT_EQ(calls, 2);

  form->StartSimulation();
  // With both bits set the clear wins: the value added in the same step goes too.
  answer = PlotterOperationBit(poAddValue) | PlotterOperationBit(poClear);
  Step();
  EXPECT_TRUE(Plots().Plotter(0)->Values().empty());

  // A set flag moves the plot behind the others at the next layout.
  answer = PlotterOperationBit(poSetFlag);
  Step();
  // Still at index 0: the flag alone does not reorder the plots.
  EXPECT_TRUE(Plots().Plotter(0)->GetState());
  tallybook->AddPlotter({}, "late", 9);
  // "fed" has number 1 and "late" 9, yet the set flag outranks the numbers.
  EXPECT_EQ(Plots().PlotterNames(), (std::vector<std::string>{"silent", "late", "fed"}));
}

TEST_F(HudPlots, ASourceMayDeleteItsOwnPlot) {
  tallybook->AddPlotter([&](const std::string& name, double& value, double&, PlotterOperations& operations) {
    // The plot goes while its own source is being called, so the function and both outputs must
    // outlive the deletion.
    tallybook->DeletePlotter(name);
    value = 1;
    operations = PlotterOperationBit(poAddValue);
  }, "once", 1);
  host.GetMainForm()->StartSimulation();
  Step();
  EXPECT_TRUE(Plots().PlotterNames().empty());
}

TEST_F(HudPlots, APlotsLineShowsInTheMainViewsPixels) {
  TZqOpenGL* view = host.GetMainForm()->GetOpenGL();
  ASSERT_NE(view, nullptr);
  // The host paints the heads-up layer of its registered plug-in objects.
  host.RegisterPluginObject(tallybook.get());
  // A failed ASSERT returns early, so the unregistering hangs on the scope and not on the last
  // line.
  TZqScopeExit unregister([&] { host.UnregisterPluginObject(tallybook.get()); });
  view->GetBackgroundColour()->Set(0, 0, 0);
  tallybook->SetNumberPlotterColumns(1);
  PlotterOperations answer = PlotterOperationBit(poAddValue);
  double next = 0;
  tallybook->AddPlotter([&](const std::string&, double& value, double&, PlotterOperations& operations) {
    value = next;
    next = 1;
    operations = answer;
  }, "rising", 1);
  host.GetMainForm()->StartSimulation();
  Step();
  Step();
  view->Refresh();
  TZqGLPixels pixels = view->DumpToPixels();
  ASSERT_GT(pixels.Width, 400);
  // The values 0 then 1 go from the box's bottom left to its top right;
  // the box spans the view's width and 150 pixels from its top.
  auto greenNear = [&](int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const uint8_t* p = pixels.At(x + dx, y + dy);
        // The limit on the first byte rejects white, which is high in the second byte too.
        if (p[1] > 200 && p[0] < 120) return true;
      }
    return false;
  };
  // The line falls from y 150 at the left to 0 at the right, so it crosses 75 halfway; at a
  // quarter it is near 112, far from 25.
  EXPECT_TRUE(greenNear(pixels.Width / 2, 75));
  EXPECT_FALSE(greenNear(pixels.Width / 4, 25));
  EXPECT_FALSE(greenNear(pixels.Width / 2, 300));  // below the box
}

}  // namespace
