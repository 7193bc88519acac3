// The terrain reduction grid: one representative point per cell, extents
// on cell edges, lookups at cell centres, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "Transmute/TerrainFastGrid.h"

namespace {

// Ground plane x, z; y upwards, as the scene has it.
Owned<TTerrainFastGridClass> SceneGrid(double aCell) { return Create<TTerrainFastGridClass>(aCell, 1, 3, 2); }

TEST(TerrainFastGrid, KeepsThePointNearestEachCellCentre) {
  auto grid = SceneGrid(2.0);
  // Cell (0, 0) spans [0, 2) x [0, 2): its centre is (1, 1).
  grid->AddPoint(0.1f, 5.0f, 0.1f, 7.0f);
  grid->AddPoint(1.25f, 6.0f, 0.875f, 8.0f);  // nearest the centre
  grid->AddPoint(1.9f, 9.0f, 1.9f, 9.0f);
  grid->AddPoint(0.75f, 4.0f, 1.125f, 3.0f);  // as near as the second: the first of equals stays
  // Cell (1, -1): x in [2, 4), z in [-2, 0).
  grid->AddPoint(3.5f, 1.0f, -0.5f, 0.0f);

  EXPECT_EQ(grid->GetNumberOfPoints(), 5);
  EXPECT_EQ(grid->GetNumberOfCells(), 2);
  EXPECT_EQ(grid->GetNumberOfLines(), 2);

  const TTerrainFastGridCell* cell = grid->GetCell(1.0, 1.0);
  ASSERT_NE(cell, nullptr);
  EXPECT_FLOAT_EQ(cell->X, 1.25f);
  EXPECT_FLOAT_EQ(cell->Y, 6.0f);
  EXPECT_FLOAT_EQ(cell->Z, 0.875f);
  EXPECT_FLOAT_EQ(cell->Value, 8.0f);
  EXPECT_EQ(cell->Count, 4);
  EXPECT_EQ(grid->GetCell(0.0, 1.999), cell);  // anywhere in the cell

  const TTerrainFastGridCell* other = grid->GetCell(2.0, -2.0);
  ASSERT_NE(other, nullptr);
  EXPECT_FLOAT_EQ(other->X, 3.5f);
  EXPECT_EQ(other->Count, 1);
  EXPECT_EQ(grid->GetCell(2.0, 0.0), nullptr);  // empty cell between
  EXPECT_EQ(grid->GetCell(NAN, 0.0), nullptr);
}

TEST(TerrainFastGrid, ExtentsLieOnCellEdgesAndCentresFindEveryCell) {
  auto grid = SceneGrid(0.5);
  std::set<std::pair<int, int>> occupied;
  for (int k = 0; k < 200; ++k) {
    const float x = -3.3f + 0.037f * k, z = 10.1f + 0.021f * static_cast<float>((k * 7) % 50);
    grid->AddPoint(x, static_cast<float>(k), z, 0);
    occupied.insert({static_cast<int>(std::floor(x / 0.5)), static_cast<int>(std::floor(z / 0.5))});
  }
  double minX, maxX, minZ, maxZ, minY, maxY;
  grid->GetMinMax(minX, maxX, minZ, maxZ, minY, maxY);
  EXPECT_DOUBLE_EQ(minX, -3.5);
  EXPECT_DOUBLE_EQ(minZ, 10.0);
  EXPECT_DOUBLE_EQ(maxX, minX + grid->GetColCount() * 0.5);
  EXPECT_DOUBLE_EQ(maxZ, minZ + grid->GetRowCount() * 0.5);
  EXPECT_DOUBLE_EQ(minY, 0);
  EXPECT_DOUBLE_EQ(maxY, 199);

  // The centre of column c, row r is minimum + (index + 1/2) * cell size.
  int found = 0;
  for (int c = 0; c < grid->GetColCount(); ++c)
    for (int r = 0; r < grid->GetRowCount(); ++r) {
      const TTerrainFastGridCell* cell = grid->GetCell(minX + c * 0.5 + 0.25, minZ + r * 0.5 + 0.25);
      const int col = static_cast<int>(std::floor(minX / 0.5)) + c, row = static_cast<int>(std::floor(minZ / 0.5)) + r;
      EXPECT_EQ(cell != nullptr, occupied.count({col, row}) == 1) << col << ", " << row;
      if (cell) {
        ++found;
        EXPECT_EQ(std::floor(cell->X / 0.5), col);
        EXPECT_EQ(std::floor(cell->Z / 0.5), row);
      }
    }
  EXPECT_EQ(found, grid->GetNumberOfCells());
  EXPECT_EQ(found, static_cast<int>(occupied.size()));
}

TEST(TerrainFastGrid, AxesChooseTheGroundPlane) {
  // Columns along y, rows along x, heights in z.
  auto grid = Create<TTerrainFastGridClass>(1.0, 2, 1, 3);
  grid->AddPoint(5.5f, -2.5f, 100.0f, 0);
  EXPECT_NE(grid->GetCell(-2.5, 5.5), nullptr);
  EXPECT_EQ(grid->GetCell(5.5, -2.5), nullptr);
  double minC, maxC, minR, maxR, minH, maxH;
  grid->GetMinMax(minC, maxC, minR, maxR, minH, maxH);
  EXPECT_DOUBLE_EQ(minC, -3.0);
  EXPECT_DOUBLE_EQ(maxC, -2.0);
  EXPECT_DOUBLE_EQ(minR, 5.0);
  EXPECT_DOUBLE_EQ(maxR, 6.0);
  EXPECT_DOUBLE_EQ(minH, 100.0);
  EXPECT_DOUBLE_EQ(maxH, 100.0);
}

TEST(TerrainFastGrid, ClearEmptiesTheGrid) {
  auto grid = SceneGrid(1.0);
  grid->AddPoint(1, 2, 3, 0);
  grid->Clear();
  EXPECT_EQ(grid->GetNumberOfPoints(), 0);
  EXPECT_EQ(grid->GetNumberOfLines(), 0);
  EXPECT_EQ(grid->GetColCount(), 0);
  EXPECT_EQ(grid->GetRowCount(), 0);
  EXPECT_EQ(grid->GetCell(1.5, 3.5), nullptr);
  double a = 1, b = 1, c = 1, d = 1, e = 1, f = 1;
  grid->GetMinMax(a, b, c, d, e, f);
  EXPECT_EQ(a + b + c + d + e + f, 0.0);
  // And takes new points afresh.
  grid->AddPoint(-1, 0, -1, 0);
  EXPECT_EQ(grid->GetColCount(), 1);
}

TEST(TerrainFastGrid, RefusesBadSetUpAndPointsBeyondReach) {
  EXPECT_THROW(SceneGrid(0.0), EZqError);
  EXPECT_THROW(SceneGrid(-1.0), EZqError);
  EXPECT_THROW(SceneGrid(NAN), EZqError);
  EXPECT_THROW(Create<TTerrainFastGridClass>(1.0, 1, 1, 2), EZqError);
  EXPECT_THROW(Create<TTerrainFastGridClass>(1.0, 0, 3, 2), EZqError);

  auto grid = Create<TTerrainFastGridClass>(0.001, 1, 3, 2);
  grid->AddPoint(1, 1, 1, 0);
  EXPECT_THROW(grid->AddPoint(NAN, 0, 0, 0), EZqError);
  EXPECT_THROW(grid->AddPoint(0, 0, INFINITY, 0), EZqError);
  EXPECT_THROW(grid->AddPoint(0, NAN, 0, 0), EZqError);
  EXPECT_THROW(grid->AddPoint(1e30f, 0, 0, 0), EZqError);  // 1e33 cells out
  EXPECT_EQ(grid->GetNumberOfPoints(), 1);
  EXPECT_EQ(grid->GetColCount(), 1);
}

}  // namespace
