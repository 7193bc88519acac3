/*
 * Thins points to one per ground cell, held in a hash map so that only occupied cells take memory.
 * AddPoint picks the ground coordinates by axis, turns them into cell indices and then fills a new
 * cell, replaces its point with a nearer one, or merely counts. Extents are kept up to date on the
 * way, so reading them needs no walk over the cells. GetCell goes through the same IndexOf and Key
 * as AddPoint, so both agree on where a cell ends.
 */
#include "Transmute/TerrainFastGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

bool IsPermutationOfAxes(int a, int b, int c) {
  const auto in = [](int v) { return v >= 1 && v <= 3; };
  return in(a) && in(b) && in(c) && a != b && b != c && a != c;
}

}  // namespace

TTerrainFastGridClass::TTerrainFastGridClass(double aCellSize, int aColumnAxis, int aRowAxis, int aHeightAxis)
    : p_CellSize(aCellSize), p_ColumnAxis(aColumnAxis - 1), p_RowAxis(aRowAxis - 1), p_HeightAxis(aHeightAxis - 1) {
  // The negated comparison also catches NaN, for which aCellSize > 0 is false.
  if (!(aCellSize > 0) || !std::isfinite(aCellSize))
    throw EZqError("The cell size of a terrain grid must be above 0, not " + std::to_string(aCellSize));
  if (!IsPermutationOfAxes(aColumnAxis, aRowAxis, aHeightAxis))
    throw EZqError("The axes of a terrain grid must be 1, 2 and 3 in some order, not " + std::to_string(aColumnAxis) +
                   ", " + std::to_string(aRowAxis) + " and " + std::to_string(aHeightAxis));
}

uint64_t TTerrainFastGridClass::Key(int32_t aCol, int32_t aRow) {
  // The row passes through uint32_t because a negative one would otherwise be sign-extended over
  // the column's half: column 1, row -1 gives 0x00000001FFFFFFFF.
  return (static_cast<uint64_t>(static_cast<uint32_t>(aCol)) << 32) | static_cast<uint32_t>(aRow);
}

bool TTerrainFastGridClass::IndexOf(double aValue, int32_t& aIndex) const {
  // Rounding down keeps cells equally wide across the origin: with size 1, -0.5 falls in cell -1,
  // where truncation would put it in cell 0 beside 0.5.
  const double index = std::floor(aValue / p_CellSize);
  // Checked before the cast, as converting a double outside the int32_t range is undefined.
  if (!std::isfinite(index) || index < -2147483648.0 || index > 2147483647.0) return false;
  aIndex = static_cast<int32_t>(index);
  return true;
}

void TTerrainFastGridClass::AddPoint(float x, float y, float z, float aValue) {
  const float values[3] = {x, y, z};
  const double col = values[p_ColumnAxis], row = values[p_RowAxis];
  const float height = values[p_HeightAxis];
  int32_t c, r;
  // All refusals come before the first change to a member, so a throw leaves the grid as it was.
  if (!IndexOf(col, c) || !IndexOf(row, r) || !std::isfinite(height))
    throw EZqError("Terrain grid point (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
                   ") lies beyond the grid");

  // Nearness to the centre, in cells, so that the comparison does not
  // depend on how far from the origin the cell lies.
  const auto offCentre = [&](double aCol, double aRow) {
    // With size 2, the point (1.25, 0.875) in cell (0, 0) is off by 0.125 and -0.0625 cells,
    // giving about 0.0195.
    const double dc = aCol / p_CellSize - (c + 0.5), dr = aRow / p_CellSize - (r + 0.5);
    return dc * dc + dr * dr;
  };
  auto [it, added] = p_Cells.try_emplace(Key(c, r));
  TTerrainFastGridCell& cell = it->second;
  if (added) {
    ++p_Rows[r];
  } else {
    const float kept[3] = {cell.X, cell.Y, cell.Z};
    // The strict comparison keeps the earlier point on a tie. A point that is not kept still
    // counts and can widen the heights, but the column and row extents already include its cell.
    if (!(offCentre(col, row) < offCentre(kept[p_ColumnAxis], kept[p_RowAxis]))) {
      ++cell.Count;
      ++p_NumberOfPoints;
      p_MinHeight = std::min(p_MinHeight, height), p_MaxHeight = std::max(p_MaxHeight, height);
      return;
    }
  }
  // Count is left out here, so a replaced point does not lose the cell's tally.
  cell.X = x, cell.Y = y, cell.Z = z, cell.Value = aValue;
  ++cell.Count;

  // The first point sets the extents outright; widening the empty state's zeros would stretch a
  // grid starting at column 5 back to column 0.
  if (p_NumberOfPoints == 0) {
    p_MinCol = p_MaxCol = c;
    p_MinRow = p_MaxRow = r;
    p_MinHeight = p_MaxHeight = height;
  } else {
    p_MinCol = std::min(p_MinCol, c), p_MaxCol = std::max(p_MaxCol, c);
    p_MinRow = std::min(p_MinRow, r), p_MaxRow = std::max(p_MaxRow, r);
    p_MinHeight = std::min(p_MinHeight, height), p_MaxHeight = std::max(p_MaxHeight, height);
  }
  ++p_NumberOfPoints;
}

void TTerrainFastGridClass::Clear() {
  p_Cells.clear();
  p_Rows.clear();
  p_NumberOfPoints = 0;
  p_MinCol = 0, p_MaxCol = -1, p_MinRow = 0, p_MaxRow = -1;
  p_MinHeight = p_MaxHeight = 0;
}

int TTerrainFastGridClass::GetColCount() const {
  // Both end columns count, as do empty ones between them: -1 to 2 spans 4.
  return p_Cells.empty() ? 0 : static_cast<int>(static_cast<int64_t>(p_MaxCol) - p_MinCol + 1);
}

int TTerrainFastGridClass::GetRowCount() const {
  return p_Cells.empty() ? 0 : static_cast<int>(static_cast<int64_t>(p_MaxRow) - p_MinRow + 1);
}

void TTerrainFastGridClass::GetMinMax(double& aMinCol, double& aMaxCol, double& aMinRow, double& aMaxRow,
                                      double& aMinHeight, double& aMaxHeight) const {
  if (p_Cells.empty()) {
    aMinCol = aMaxCol = aMinRow = aMaxRow = aMinHeight = aMaxHeight = 0;
    return;
  }
  aMinCol = p_MinCol * p_CellSize;
  // The far edge belongs to the next index: column -3 with size 1 ends at -2. The conversion to
  // double comes first so that adding 1 cannot overflow at the largest index.
  aMaxCol = (static_cast<double>(p_MaxCol) + 1) * p_CellSize;
  aMinRow = p_MinRow * p_CellSize;
  aMaxRow = (static_cast<double>(p_MaxRow) + 1) * p_CellSize;
  aMinHeight = p_MinHeight;
  aMaxHeight = p_MaxHeight;
}

const TTerrainFastGridCell* TTerrainFastGridClass::GetCell(double aCol, double aRow) const {
  int32_t c, r;
  if (!IndexOf(aCol, c) || !IndexOf(aRow, r)) return nullptr;
  auto it = p_Cells.find(Key(c, r));
  // The pointer stays valid while points are added, though a nearer point may change what it
  // shows; Clear ends it.
  return it == p_Cells.end() ? nullptr : &it->second;
}
