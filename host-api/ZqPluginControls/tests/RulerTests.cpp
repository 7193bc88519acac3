// Rulers: round ticks over the range along the ruler's length.
#include <gtest/gtest.h>

#include "ZqPluginControls/ZqRuler.h"

namespace {

TEST(ZqRuler, TicksFallOnRoundValuesAcrossTheRange) {
  TZqRuler ruler(nullptr);
  ruler.SetBounds(0, 0, 500, 20);
  ruler.SetMinimum(-3.2);
  ruler.SetMaximum(6.8);
  ruler.SetSize(10);
  const auto ticks = ruler.GetTicks();
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_DOUBLE_EQ(ticks.front().Value, -3);
  // The range of 10 over 500 pixels gives 50 pixels a unit, so -3 lies at (-3 + 3.2) * 50 = 10 and
  // 6 at 9.2 * 50 = 460.
  EXPECT_EQ(ticks.front().Pixel, 10);
  EXPECT_NEAR(ticks.back().Value, 6, 1e-9);
  EXPECT_EQ(ticks.back().Pixel, 460);
}

TEST(ZqRuler, AVerticalRulerMeasuresItsHeightAndAnEmptyRangeHasNoTicks) {
  TZqRuler ruler(nullptr);
  ruler.SetOrientation(roVertical);
  ruler.SetBounds(0, 0, 20, 100);
  ruler.SetMinimum(0);
  ruler.SetMaximum(0.5);
  const auto ticks = ruler.GetTicks();
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_DOUBLE_EQ(ticks[1].Value, 0.5);
  // The range's end is included: 0.5 falls on the full height of 100.
  EXPECT_EQ(ticks[1].Pixel, 100);
  ruler.SetMaximum(0);
  EXPECT_TRUE(ruler.GetTicks().empty());
  // The count is compared with its earlier value, so paints made before do not matter.
  const int paints = ruler.GetPaintCount();
  ruler.Redraw();
  EXPECT_EQ(ruler.GetPaintCount(), paints + 1);
}

}  // namespace
