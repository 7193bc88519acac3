// Charts: series kept finite, axes fitted to the data, one drawing per
// batch of changes, and a picture of the line.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "TeeChart/Chart.h"

namespace {

TEST(TeeChart, SeriesKeepFinitePointsAndTheAxesFitThem) {
  TChart chart(nullptr);
  TLineSeries series(nullptr);
  series.SetParentChart(&chart);
  EXPECT_EQ(0, series.AddXY(1, -2));
  EXPECT_EQ(1, series.AddXY(4, 6));
  // A refused point must not move the axes either: MaxX stays 4 although this x is 5.
  EXPECT_EQ(-1, series.AddXY(5, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(-1, series.AddXY(std::numeric_limits<double>::infinity(), 1));
  EXPECT_EQ(2, series.Count());
  EXPECT_EQ(1, chart.MinX());
  EXPECT_EQ(4, chart.MaxX());
  EXPECT_EQ(-2, chart.MinY());
  EXPECT_EQ(6, chart.MaxY());
  series.Clear();
  EXPECT_EQ(0, series.Count());
  EXPECT_EQ(0, chart.MinX());
  EXPECT_EQ(1, chart.MaxY());
  // A single value gets a span of one around it.
  series.AddXY(3, 7);
  EXPECT_EQ(2.5, chart.MinX());
  EXPECT_EQ(7.5, chart.MaxY());
}

TEST(TeeChart, ABatchOfChangesDrawsOnceAndThePictureShowsTheLine) {
  TChart chart(nullptr);
  chart.SetBounds(0, 0, 200, 120);
  chart.SetTitle("Speed (km/h)");
  TLineSeries series(nullptr);
  series.SetParentChart(&chart);
  series.SetSeriesColor(clRed);
  // Taken after the set-up calls, since the title, the link and the colour each cause a drawing of
  // their own.
  const int before = chart.DrawCount();
  chart.BeginUpdate();
  // A sawtooth of 101 points that climbs from 0 to 19 and drops back; EndUpdate draws them all at
  // once.
  for (int i = 0; i <= 100; ++i) series.AddXY(i, i % 20);
  chart.EndUpdate();
  EXPECT_EQ(before + 1, chart.DrawCount());

  TBitmap picture;
  ASSERT_TRUE(PaintControl(chart, picture));
  int red = 0;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) {
      TRGBA p = picture.GetPixel(x, y);
      if (p.R == 255 && p.G == 0 && p.B == 0) ++red;
    }
  // At a width of 200 the plot covers the 140 columns from 50 to 189, so a line across it gives
  // well over 100 red pixels.
  EXPECT_GT(red, 100);
  bool titled = false;
  for (const TZqCanvasText& text : chart.GetCanvas()->GetTexts()) titled |= text.Text == "Speed (km/h)";
  EXPECT_TRUE(titled);
}

TEST(TeeChart, ASeriesFreedFirstLeavesTheChart) {
  TChart chart(nullptr);
  auto series = std::make_unique<TLineSeries>(nullptr);
  series->SetParentChart(&chart);
  series->AddXY(0, 1);
  series.reset();
  EXPECT_EQ(0, chart.SeriesCount());
  // With the point (0, 1) the x axis ended at 0.5; the 1 shows that the axes were fitted again
  // when the series left.
  EXPECT_EQ(1, chart.MaxX());
}

}  // namespace
