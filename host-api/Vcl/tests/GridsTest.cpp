// The owner-drawn grid: its counts and current row, the cells it asks its
// handler to draw, and the arrow keys.
#include <gtest/gtest.h>

#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/Graphics.h"
#include "Vcl/Grids.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

struct TCell {
  int col, row;
  TRect rect;
  bool selected, focused;
};

TEST(DrawGrid, OneColumnGridKeepsARowAndDrawsTheShownRowsThroughItsHandler) {
  Owned<TForm> form = Create<TForm>(nullptr);
  TDrawGrid* grid = CreateControl<TDrawGrid>(form.get(), form.get(), "DrawGrid1", 0, 0, 400, 120);
  grid->SetFixedCols(0);
  grid->SetFixedRows(0);
  grid->SetColCount(1);
  grid->SetDefaultRowHeight(50);
  grid->SetDefaultColWidth(400);
  grid->SetDefaultDrawing(false);
  EXPECT_EQ(grid->GetRow(), 0);
  grid->SetRowCount(0);
  EXPECT_EQ(grid->GetRowCount(), 1);
  grid->SetRowCount(5);
  EXPECT_EQ(grid->VisibleRowCount(), 2);
  std::vector<TCell> cells;
  grid->OnDrawCell = [&](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
    cells.push_back({col, row, rect, state.Contains(gdSelected), state.Contains(gdFocused)});
  };
  form->Show();
  grid->SetFocus();
  grid->SetRow(3);  // scrolls into sight
  EXPECT_EQ(grid->GetTopRow(), 2);
  TBitmap bitmap;
  bitmap.SetSize(400, 120);
  TZqCanvas canvas(bitmap);
  grid->PaintTo(canvas);
  ASSERT_EQ(cells.size(), 3u);  // two whole rows and the part of one
  EXPECT_EQ(cells[0].row, 2);
  EXPECT_EQ(cells[0].rect.Top, 0);
  EXPECT_EQ(cells[1].row, 3);
  EXPECT_EQ(cells[1].rect.Top, 50);
  EXPECT_EQ(cells[1].rect.Right, 400);
  EXPECT_TRUE(cells[1].selected && cells[1].focused);
  EXPECT_FALSE(cells[0].selected);
  EXPECT_EQ(grid->GetCanvas(), nullptr);  // only while painting
  EXPECT_THROW(grid->SetRow(5), EInvalidOperation);
  grid->PressKey(VK_UP);
  EXPECT_EQ(grid->GetRow(), 2);
}

}  // namespace
