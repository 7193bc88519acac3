/*
 * Keeps a grid's counts, fixed cells, current cell and scroll position consistent with one
 * another, and works out cell rectangles in pixels. The setters hold the current cell and the top
 * row on non-fixed cells inside the grid; the arrow keys go through SetRow, which also scrolls.
 * Painting is handed to one function shared by all grids.
 */
#include "Vcl/Grids.h"

#include <algorithm>
#include <string>

std::function<void(TDrawGrid&)> TDrawGrid::Painter;

TDrawGrid::TDrawGrid(TComponent* owner) : TCustomControl(owner) { SetColor(clWindow); }

void TDrawGrid::SetColCount(int count) {
  // Staying one above the fixed columns keeps the clamp below valid: with 1 fixed column a count
  // of 0 becomes 2, and p_col can then only be 1.
  p_colCount = std::max(count, p_fixedCols + 1);
  p_col = std::clamp(p_col, p_fixedCols, p_colCount - 1);
}

void TDrawGrid::SetRowCount(int count) {
  p_rowCount = std::max(count, p_fixedRows + 1);
  p_row = std::clamp(p_row, p_fixedRows, p_rowCount - 1);
  p_topRow = std::clamp(p_topRow, p_fixedRows, p_rowCount - 1);
  Invalidate();
}

void TDrawGrid::SetFixedCols(int count) {
  if (count < 0 || count >= p_colCount) throw EInvalidOperation("Fixed column count must be less than column count");
  // Compares with the old fixed count, so this must run before p_fixedCols changes.
  if (p_col == p_fixedCols || p_col < count) p_col = count;
  p_fixedCols = count;
}

void TDrawGrid::SetFixedRows(int count) {
  if (count < 0 || count >= p_rowCount) throw EInvalidOperation("Fixed row count must be less than row count");
  // A current row on the first scrolling row stays there.
  if (p_row == p_fixedRows || p_row < count) p_row = count;
  if (p_topRow == p_fixedRows || p_topRow < count) p_topRow = count;
  p_fixedRows = count;
}

int TDrawGrid::VisibleRowCount() const {
  const int free = GetClientHeight() - p_fixedRows * p_rowHeight;
  return std::max(1, p_rowHeight > 0 ? free / p_rowHeight : 1);
}

void TDrawGrid::SetRow(int row) {
  if (row < p_fixedRows || row >= p_rowCount)
    throw EInvalidOperation("Grid index out of range: row " + std::to_string(row));
  p_row = row;
  if (row < p_topRow) p_topRow = row;
  // With top row 1 and 7 visible rows, going to row 10 makes the top row 10 - 7 + 1 = 4, so row 10
  // is the last one shown.
  if (row >= p_topRow + VisibleRowCount()) p_topRow = row - VisibleRowCount() + 1;
  Invalidate();
}

void TDrawGrid::SetCol(int col) {
  if (col < p_fixedCols || col >= p_colCount)
    throw EInvalidOperation("Grid index out of range: column " + std::to_string(col));
  p_col = col;
  Invalidate();
}

TRect TDrawGrid::CellRect(int col, int row) const {
  const int top = row < p_fixedRows ? row * p_rowHeight : (p_fixedRows + row - p_topRow) * p_rowHeight;
  const int left = col * p_colWidth;
  return {left, top, left + p_colWidth, top + p_rowHeight};
}

void TDrawGrid::Paint() {
  if (Painter) Painter(*this);
}

void TDrawGrid::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_UP && p_row > p_fixedRows) SetRow(p_row - 1);
  else if (key == VK_DOWN && p_row < p_rowCount - 1) SetRow(p_row + 1);
}
