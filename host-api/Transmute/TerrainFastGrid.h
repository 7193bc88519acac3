// The terrain reduction grid: points dropped into square cells of the
// ground plane, each cell keeping one representative point, so that a
// dense cloud hands a triangulation at most one point per cell.
//
// Cells are anchored at the origin: cell (c, r) covers
// [c * size, (c + 1) * size) along the columns' axis and the same along the
// rows' axis. The extents the grid reports are those of its occupied cells'
// edges, so a cell's centre is minimum + (index + 1/2) * size.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API TTerrainFastGridCell {
  // The representative point, in the order it was added: of the cell's
  // points, the one nearest the cell's centre in the ground plane (the
  // first of equals).
  float X = 0, Y = 0, Z = 0;
  float Value = 0;  // its fourth value
  int32_t Count = 0;  // the points that fell into the cell
};

class ZQ_API TTerrainFastGridClass : public TObject {
 public:
  // aColumnAxis, aRowAxis and aHeightAxis say which of an added point's
  // first three values (1 = x, 2 = y, 3 = z) run along the columns, along
  // the rows and upwards: (1, 3, 2) lays the grid in the scene's ground
  // plane. A cell size not above 0, or axes that are not 1, 2 and 3 in some
  // order, raise EZqError.
  TTerrainFastGridClass(double aCellSize, int aColumnAxis, int aRowAxis, int aHeightAxis);

  // A point whose ground position is not finite or lies beyond the grid's
  // reach (2^31 cells from the origin) raises EZqError and changes nothing.
  void AddPoint(float x, float y, float z, float aValue);
  void Clear();

  double GetCellSize() const { return p_CellSize; }
  // The points added since the last Clear.
  int GetNumberOfPoints() const { return p_NumberOfPoints; }
  int GetNumberOfCells() const { return static_cast<int>(p_Cells.size()); }
  // The rows holding at least one occupied cell.
  int GetNumberOfLines() const { return static_cast<int>(p_Rows.size()); }
  // Cells spanned by the occupied ones, 0 when the grid is empty.
  int GetColCount() const;
  int GetRowCount() const;
  // The edges of the occupied cells along the columns and the rows, then the
  // lowest and highest height of the points; all 0 when the grid is empty.
  void GetMinMax(double& aMinCol, double& aMaxCol, double& aMinRow, double& aMaxRow, double& aMinHeight,
                 double& aMaxHeight) const;
  // The cell holding the ground position; nullptr when it is empty.
  const TTerrainFastGridCell* GetCell(double aCol, double aRow) const;

 private:
  static uint64_t Key(int32_t aCol, int32_t aRow);
  // The cell index of a coordinate; false beyond the grid's reach.
  bool IndexOf(double aValue, int32_t& aIndex) const;

  double p_CellSize;
  int p_ColumnAxis, p_RowAxis, p_HeightAxis;  // 0-based
  std::unordered_map<uint64_t, TTerrainFastGridCell> p_Cells;
  std::unordered_map<int32_t, int32_t> p_Rows;  // row -> occupied cells in it
  int p_NumberOfPoints = 0;
  int32_t p_MinCol = 0, p_MaxCol = -1, p_MinRow = 0, p_MaxRow = -1;
  float p_MinHeight = 0, p_MaxHeight = 0;
};
