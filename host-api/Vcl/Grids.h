// The owner-drawn grid: rows of cells that the OnDrawCell handler draws on
// the grid's canvas, a current cell moved by the arrow keys or from code.
#pragma once

#include <functional>

#include "Vcl/Controls.h"
#include "Vcl/StdCtrls.h"

class TZqCanvas;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;
using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)>;

class ZQ_API TDrawGrid : public TCustomControl {
 public:
  explicit TDrawGrid(TComponent* owner);

  // At least one column and one row beyond the fixed ones.
  int GetColCount() const { return p_colCount; }
  void SetColCount(int count);
  int GetRowCount() const { return p_rowCount; }
  void SetRowCount(int count);
  int GetFixedCols() const { return p_fixedCols; }
  void SetFixedCols(int count);
  int GetFixedRows() const { return p_fixedRows; }
  void SetFixedRows(int count);
  int GetDefaultColWidth() const { return p_colWidth; }
  void SetDefaultColWidth(int width) { p_colWidth = std::max(0, width); }
  int GetDefaultRowHeight() const { return p_rowHeight; }
  void SetDefaultRowHeight(int height) { p_rowHeight = std::max(0, height); }
  bool GetDefaultDrawing() const { return p_defaultDrawing; }
  void SetDefaultDrawing(bool value) { p_defaultDrawing = value; }
  TScrollStyle GetScrollBars() const { return p_scrollBars; }
  void SetScrollBars(TScrollStyle style) { p_scrollBars = style; }

  // The current cell; out of range raises EInvalidOperation. Rows past the
  // shown ones scroll into sight.
  int GetRow() const { return p_row; }
  void SetRow(int row);
  int GetCol() const { return p_col; }
  void SetCol(int col);
  int GetTopRow() const { return p_topRow; }
  // Rows wholly inside the client height (at least one).
  int VisibleRowCount() const;
  TRect CellRect(int col, int row) const;

  // There while the grid paints.
  TZqCanvas* GetCanvas() const { return p_canvas; }
  // Draws the cells the grid shows from the canvas's top left: each through
  // OnDrawCell, and first filled with the grid's colour when DefaultDrawing.
  void PaintTo(TZqCanvas& canvas);

  TDrawCellEvent OnDrawCell;

  // How a grid paints itself (Repaint, Update): set by the canvas's layer.
  static std::function<void(TDrawGrid&)> Painter;

 protected:
  void Paint() override;
  // Up and down move the current row within the grid.
  void KeyDown(uint16_t& key, TShiftState shift) override;

 private:
  int p_colCount = 5, p_rowCount = 5, p_fixedCols = 1, p_fixedRows = 1;
  int p_colWidth = 64, p_rowHeight = 24;
  bool p_defaultDrawing = true;
  TScrollStyle p_scrollBars = ssBoth;
  int p_row = 1, p_col = 1, p_topRow = 1;
  TZqCanvas* p_canvas = nullptr;
};
