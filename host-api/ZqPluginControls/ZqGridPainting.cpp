// Painting the owner-drawn grid: this member of the widget layer's grid
// lives here, beside the canvas it draws on, which sits above that layer.
#include "Vcl/Graphics.h"
#include "Vcl/Grids.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqCanvas.h"

void TDrawGrid::PaintTo(TZqCanvas& canvas) {
  p_canvas = &canvas;
  TZqScopeExit done([this] { p_canvas = nullptr; });
  const int lastRow = std::min(p_rowCount, p_topRow + VisibleRowCount() + 1);
  const auto paint = [&](int col, int row) {
    const TRect rect = CellRect(col, row);
    TGridDrawState state;
    if (row < p_fixedRows || col < p_fixedCols) state.Include(gdFixed);
    if (row == p_row && col == p_col) {
      state.Include(gdSelected);
      if (Focused()) state.Include(gdFocused);
    }
    if (p_defaultDrawing) {
      canvas.GetBrush().Color = state.Contains(gdFixed) ? clBtnFace : GetColor();
      canvas.GetBrush().Style = bsSolid;
      canvas.FillRect(rect);
    }
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
  };
  for (int col = 0; col < p_colCount; ++col) {
    for (int row = 0; row < p_fixedRows; ++row) paint(col, row);
    for (int row = p_topRow; row < lastRow; ++row) paint(col, row);
  }
}

namespace {

// A grid paints on a bitmap of its client size.
[[maybe_unused]] const bool registered = [] {
  TDrawGrid::Painter = [](TDrawGrid& grid) {
    TBitmap bitmap;
    bitmap.SetSize(std::max(1, grid.GetClientWidth()), std::max(1, grid.GetClientHeight()));
    TZqCanvas canvas(bitmap);
    grid.PaintTo(canvas);
  };
  RegisterControlPainter<TDrawGrid>([](TDrawGrid& grid, TBitmap& bitmap) {
    TZqCanvas canvas(bitmap);
    grid.PaintTo(canvas);
  });
  return true;
}();

}  // namespace
