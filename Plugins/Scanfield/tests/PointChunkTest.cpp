// Point chunks: plain arrays of positions, colours and drawing order, their
// editing, drawing (directly and through display lists) and plan drawing;
// and the list of chunks.
#include <gtest/gtest.h>

#include <vector>

#include "stores/PointChunk.h"
#include "core/PointCloudUtils.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "pclViewTest.h"

namespace {

// These tests exercise a single chunk first, then the list of chunks, then what a chunk puts on
// screen. A chunk holds positions and colours side by side, plus a separate order of indexes that
// decides which points are drawn, so most edits are checked for their effect on both. The small
// helpers copy positions and order into vectors so that whole sequences can be compared. The
// drawing tests also follow the display list's number, whose sign tells whether the list still
// matches the arrays.
std::vector<float> Xs(const PointChunkClass& aChunk) {
  std::vector<float> xs;
  for (int i = 0; i < aChunk.GetNumberOfPoints(); ++i) xs.push_back(aChunk.GetPoints(i).x);
  return xs;
}

std::vector<uint32_t> Order(const PointChunkClass& aChunk) {
  std::vector<uint32_t> order;
  for (int i = 0; i < aChunk.GetNumberOfIndexes(); ++i) order.push_back(aChunk.GetIndex(i));
  return order;
}

// A chunk of points at x = 0, 1, ..., n - 1 with red = x.
Owned<PointChunkClass> Line(int n) {
  Owned<PointChunkClass> chunk = Create<PointChunkClass>();
  // Colours are truncated to bytes, so 3 / 255 could come back as 2 after rounding. The added
  // 0.001 is worth about a quarter of a step and lifts it to 3.255, which gives 3.
  for (int i = 0; i < n; ++i) chunk->AddPoint({static_cast<float>(i), 0, 0}, {i / 255.0f + 0.001f, 0, 0, 1});
  return chunk;
}

}  // namespace

TEST(PointChunk, AddedPointsTakeTruncatedColourBytesAndTheirOwnOrderEntry) {
  Owned<PointChunkClass> chunk = Create<PointChunkClass>();
  EXPECT_EQ(chunk->GetNumberOfPoints(), 0);
  EXPECT_EQ(chunk->GetGLDispMode(), TOpenGLDispModeSet{TOpenGLDispMode::_GL_Point});
  EXPECT_FALSE(chunk->GetUseGLList());

  // Bytes are the colour times 255, cut off: 0.5 gives 127.5 and so 127, 0.999 gives 254.7 and so
  // 254, 0.0039 stays just below 1 and 0.004 just passes it. Not-a-number becomes 0, and alpha is
  // not kept.
  struct Case {
    PointChunkColorType color;
    TColor3B bytes;
  } cases[] = {
      {{0, 0.5f, 1, 1}, {0, 127, 255}},
      {{0.999f, 0.0039f, 0.004f, 0}, {254, 0, 1}},
      // Outside 0..1 is held to the ends rather than wrapped.
      {{1.5f, -0.2f, std::nanf(""), 1}, {255, 0, 0}},
  };
  for (const Case& c : cases) chunk->AddPoint({1, 2, 3}, c.color);
  ASSERT_EQ(chunk->GetNumberOfPoints(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chunk->GetPixels(i), cases[i].bytes) << i;
    EXPECT_EQ(chunk->GetPoints(i), (GLPointType3{1, 2, 3}));
  }
  EXPECT_EQ(Order(*chunk), (std::vector<uint32_t>{0, 1, 2}));

  // Valid places are 0 to 2, so these are the nearest ones outside on either side.
  for (int bad : {-1, 3}) {
    EXPECT_THROW(chunk->GetPoints(bad), pclListIndexError) << bad;
    EXPECT_THROW(chunk->SetPixels(bad, {}), pclListIndexError) << bad;
    EXPECT_THROW(chunk->GetIndex(bad), pclListIndexError) << bad;
  }
  EXPECT_EQ(ErrorOf([&] { chunk->GetPixels(7); }), "List index error");
}

TEST(PointChunk, CapacitiesSetTheArraysTogetherOrWithoutTheOrder) {
  Owned<PointChunkClass> chunk = Line(3);
  // This call resizes positions and colours but not the order, so two new points exist that no
  // order entry names. New positions are zero.
  chunk->SetPointsCapacity(5);
  EXPECT_EQ(chunk->GetNumberOfPoints(), 5);
  EXPECT_EQ(chunk->GetNumberOfIndexes(), 3);
  EXPECT_EQ(chunk->GetPoints(4), (GLPointType3{0, 0, 0}));
  // Here the order shrinks along with the points, and the tail is dropped.
  chunk->SetCapacity(2);
  EXPECT_EQ(chunk->GetNumberOfPoints(), 2);
  EXPECT_EQ(chunk->GetNumberOfIndexes(), 2);
  EXPECT_EQ(Xs(*chunk), (std::vector<float>{0, 1}));
}

TEST(PointChunk, InsertingMovesTheLaterPointsUpAndRenumbersTheOrderFromThere) {
  // With front set the new point takes place p, otherwise p + 1. Place 2 without front and place 3
  // with front therefore both append to three points.
  struct Case {
    int p;
    bool front;
    std::vector<float> xs;
  } cases[] = {
      {0, true, {9, 0, 1, 2}},
      {0, false, {0, 9, 1, 2}},
      {2, false, {0, 1, 2, 9}},
      {3, true, {0, 1, 2, 9}},
  };
  for (const Case& c : cases) {
    Owned<PointChunkClass> chunk = Line(3);
    // Entry 0 is made different from its own place, so that a renumbering that starts too early
    // can be seen.
    chunk->SetIndex(0, 2);  // before the target: kept
    chunk->InsertPoint(c.p, {9, 0, 0}, {7, 8, 9}, c.front);
    EXPECT_EQ(Xs(*chunk), c.xs) << c.p << c.front;
    const int target = c.front ? c.p : c.p + 1;
    EXPECT_EQ(chunk->GetPixels(target), (TColor3B{7, 8, 9}));
    // For p = 0 without front the target is 1, and the order becomes 2, 1, 2, 3.
    for (int k = target; k < 4; ++k) EXPECT_EQ(chunk->GetIndex(k), static_cast<uint32_t>(k));
    // When the target is 0, entry 0 is renumbered as well and the 2 is gone.
    if (target > 0) {
      EXPECT_EQ(chunk->GetIndex(0), 2u);
    }
  }
  Owned<PointChunkClass> chunk = Line(3);
  // Three points allow p up to 2 without front and up to 3 with it. A refused insert changes
  // nothing.
  EXPECT_THROW(chunk->InsertPoint(3, {}, {}, false), EZqAssertionFailed);
  EXPECT_THROW(chunk->InsertPoint(-1, {}, {}, true), EZqAssertionFailed);
  EXPECT_EQ(chunk->GetNumberOfPoints(), 3);
}

TEST(PointChunk, DeletingRemovesOnePointAndRenumbersTheWholeOrder) {
  Owned<PointChunkClass> chunk = Line(4);
  // After the deletion the places run from 0 to 2, so an order entry of 3 would name no point.
  // Renumbering from the start removes it.
  chunk->SetIndex(0, 3);
  chunk->deletePoint(1);
  EXPECT_EQ(Xs(*chunk), (std::vector<float>{0, 2, 3}));
  // Red was set to the x position, so a 2 here shows that the colours moved down together with the
  // positions.
  EXPECT_EQ(chunk->GetPixels(1).r, 2);
  EXPECT_EQ(Order(*chunk), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_THROW(chunk->deletePoint(3), EZqAssertionFailed);
  EXPECT_THROW(chunk->deletePoint(-1), EZqAssertionFailed);
  EXPECT_EQ(chunk->GetNumberOfPoints(), 3);
}

TEST(PointChunk, PositionsMoveAndTheExtentFollowsThem) {
  Owned<PointChunkClass> chunk = Create<PointChunkClass>();
  // Without points there is no extent to measure, and the default box from 0 to 10 is used.
  chunk->RecalculateMinMax();
  EXPECT_EQ(chunk->GetMin(), (GLPointType3{0, 0, 0}));
  EXPECT_EQ(chunk->GetMax(), (GLPointType3{10, 10, 10}));
  chunk->AddPoint({1, 2, 3}, {});
  chunk->AddPoint({-4, 6, 0}, {});
  // Centring subtracts from x and y and leaves z alone: (-4, 6, 0) becomes (-5, 4, 0). The shift
  // then subtracts on all three axes and gives (-6, 3, -1).
  chunk->CenterTo(1, 2);
  EXPECT_EQ(chunk->GetPoints(0), (GLPointType3{0, 0, 3}));
  chunk->ShiftTo({1, 1, 1});
  EXPECT_EQ(chunk->GetPoints(1), (GLPointType3{-6, 3, -1}));
  // This turns the sign of y, so the smallest y now comes from the second point.
  chunk->SetYCoordContrast();
  EXPECT_EQ(chunk->GetPoints(1), (GLPointType3{-6, -3, -1}));
  chunk->RecalculateMinMax();
  EXPECT_EQ(chunk->GetMin(), (GLPointType3{-6, -3, -1}));
  EXPECT_EQ(chunk->GetMax(), (GLPointType3{-1, 1, 2}));
  // The default box returns even though the chunk still has points.
  chunk->DefaultMinMax();
  EXPECT_EQ(chunk->GetMax(), (GLPointType3{10, 10, 10}));
}

TEST(PointChunkList, NewChunksAreFullBlackAndInOrder) {
  // The chunk size is a global setting. It is put back below so that other tests keep the usual
  // size.
  const int keep = pcu_OpenGLMaxVertes;
  pcu_OpenGLMaxVertes = 4;
  Owned<PointChunkListClass> list = Create<PointChunkListClass>();
  PointChunkClass* first = list->AddNewChunk();
  // The size is read when a chunk is made: the first keeps 4 points and the second gets 3,
  // together 7.
  pcu_OpenGLMaxVertes = 3;
  list->AddNewChunk();
  pcu_OpenGLMaxVertes = keep;

  EXPECT_EQ(list->GetNumberOfChunk(), 2);
  EXPECT_EQ(list->GetChunk(0), first);
  EXPECT_EQ(list->GetNumberOfPoints(), 7);
  EXPECT_EQ(Order(*first), (std::vector<uint32_t>{0, 1, 2, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first->GetPixels(i), (TColor3B{0, 0, 0}));
  EXPECT_THROW(list->GetChunk(2), EZqAssertionFailed);
  EXPECT_THROW(list->GetChunk(-1), EZqAssertionFailed);

  // Every chunk moves.
  for (int c = 0; c < 2; ++c) list->GetChunk(c)->SetPoints(0, {1, 2, 3});
  // Point 0 goes from (1, 2, 3) to (0, 1, 2) by the shift, to (0, 0, 2) by centring, keeps y at
  // zero when its sign turns, and ends at z = -2 when the road conversion turns z.
  list->ShiftTo({1, 1, 1});
  list->CenterTo(0, 1);
  list->SetYCoordContrast();
  list->ConvertCoordToRoad();
  for (int c = 0; c < 2; ++c) EXPECT_EQ(list->GetChunk(c)->GetPoints(0), (GLPointType3{0, 0, -2}));
  list->ReverseXYZ(true, true, false);
  EXPECT_EQ(list->GetChunk(1)->GetPoints(0), (GLPointType3{-0.0f, -0.0f, -2}));
  // Point 1 began at the origin and reached (-1, 2, 1) by the same steps. Reversing x and y but
  // not z gives (1, -2, 1).
  EXPECT_EQ(list->GetChunk(1)->GetPoints(1), (GLPointType3{1, -2, 1}));

  // The chunk added last goes, leaving the first with its 4 points.
  list->DeleteTopChunk();
  EXPECT_EQ(list->GetNumberOfChunk(), 1);
  EXPECT_EQ(list->GetNumberOfPoints(), 4);
  list->ClearData();
  // Deleting from an empty list is allowed and does nothing.
  list->DeleteTopChunk();
  EXPECT_EQ(list->GetNumberOfChunk(), 0);
}

// ---------------------------------------------------------------- drawing

namespace {

bool IsRed(const uint8_t* p) { return p[0] > 215 && p[1] < 40 && p[2] < 40; }
bool IsBlue(const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] > 215; }
bool IsYellow(const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] < 40; }
// Red and blue add up to about 255 at any mix of the two, so this holds along the whole line.
bool IsRedToBlue(const uint8_t* p) { return p[0] + p[2] > 200 && p[1] < 40; }
// Both colours must be clearly present, which holds near the middle but not at the ends.
bool IsPurple(const uint8_t* p) { return p[0] > 60 && p[2] > 60 && p[1] < 40; }

class PointChunkDraw : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    LookFrom({0, 0, 20}, {0, 0, 0});
    chunk = Create<PointChunkClass>();
    chunk->AddPoint({-4, 0, 0}, {1, 0, 0, 1});
    chunk->AddPoint({4, 0, 0}, {0, 0, 1, 1});
  }

  // Lighting is off so that pixels carry the points' own colours, which the colour checks above
  // depend on.
  TZqGLPixels Draw() {
    return Paint([&](TZqOpenGL* v) {
      glDisable(GL_LIGHTING);
      glPointSize(3);
      chunk->Draw(v);
    });
  }

  Owned<PointChunkClass> chunk;
};

}  // namespace

TEST_F(PointChunkDraw, PointsAndLinesAppearAsTheModeSays) {
  TZqGLPixels pixels = Draw();
  EXPECT_TRUE(Shows(pixels, {-4, 0, 0}, IsRed));
  EXPECT_TRUE(Shows(pixels, {4, 0, 0}, IsBlue));
  EXPECT_FALSE(Shows(pixels, {0, 0, 0}, IsRed) || Shows(pixels, {0, 0, 0}, IsBlue));

  // The line blends the two colours on its way.
  chunk->SetGLDispMode({TOpenGLDispMode::_GL_Line});
  pixels = Draw();
  // The samples stop one unit short of the ends at -4 and 4. At 0 both colours are near half
  // strength.
  for (float x = -3; x <= 3; x += 1) EXPECT_TRUE(Shows(pixels, {x, 0, 0}, IsRedToBlue)) << x;
  EXPECT_TRUE(Shows(pixels, {0, 0, 0}, IsPurple));

  // Nothing for an empty chunk.
  chunk->SetCapacity(0);
  EXPECT_EQ(Count(Draw(), IsRed), 0);
}

TEST_F(PointChunkDraw, OrderEntriesChooseWhatIsDrawnAndThoseNamingNoPointAreLeftOut) {
  // Both entries change: the first names point 1, the second a place far past the two points.
  // Point 0 is then named by no entry and disappears, while the wrong entry is skipped.
  chunk->SetIndex(0, 1);
  chunk->SetIndex(1, 1000000);
  TZqGLPixels pixels = Draw();
  EXPECT_FALSE(Shows(pixels, {-4, 0, 0}, IsRed));
  EXPECT_TRUE(Shows(pixels, {4, 0, 0}, IsBlue));
}

TEST_F(PointChunkDraw, ADisplayListIsCompiledOnceAndAgainAfterEveryChange) {
  chunk->SetUseGLList(true);
  // Switching lists on compiles nothing yet; the number stays 0 until the first draw.
  EXPECT_EQ(chunk->GetGLList(), 0);
  TZqGLPixels pixels = Draw();
  const int32_t list = chunk->GetGLList();
  EXPECT_GT(list, 0);
  EXPECT_TRUE(Shows(pixels, {-4, 0, 0}, IsRed));
  // Drawn from the list: the arrays play no part until something changes.
  EXPECT_TRUE(Shows(Draw(), {4, 0, 0}, IsBlue));
  EXPECT_EQ(chunk->GetGLList(), list);

  chunk->SetPixels(1, {255, 255, 0});
  // A negative number marks the list as out of date but keeps its name. The next draw compiles
  // again under that name and makes it positive.
  EXPECT_EQ(chunk->GetGLList(), -list);
  pixels = Draw();
  EXPECT_EQ(chunk->GetGLList(), list);
  EXPECT_TRUE(Shows(pixels, {4, 0, 0}, IsYellow));

  // The changes run in this order on one chunk, and the insert and delete cancel out. Setting the
  // same capacity or mode, or shifting by zero, also marks the list as out of date.
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"points", [&] { chunk->SetPoints(0, {-3, 0, 0}); }},
      {"capacity", [&] { chunk->SetCapacity(2); }},
      {"mode", [&] { chunk->SetGLDispMode({TOpenGLDispMode::_GL_Point}); }},
      {"insert", [&] { chunk->InsertPoint(0, {0, 3, 0}, {255, 0, 0}, true); }},
      {"delete", [&] { chunk->deletePoint(0); }},
      {"move", [&] { chunk->ShiftTo({0, 0, 0}); }},
      {"add", [&] { chunk->AddPoint({0, -3, 0}, {1, 0, 0, 1}); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_EQ(chunk->GetGLList(), -list) << c.what;
    // Drawing makes the number positive again, so the next change starts from an up-to-date list.
    Draw();
    EXPECT_EQ(chunk->GetGLList(), list) << c.what;
  }
  EXPECT_TRUE(Shows(Draw(), {0, -3, 0}, IsRed));
}

TEST(PointChunkPlan, TheCentreLineRunsThroughTheGroundPositionsWithADotAtEach) {
  Owned<TZqPaintBox> owned = Create<TZqPaintBox>(nullptr);
  TZqPaintBox& box = *owned;
  box.SetBounds(0, 0, 101, 101);
  box.SetWorldRect({100, 0, 0, 100});  // top, left, bottom, right
  box.Clear();
  Owned<PointChunkClass> chunk = Create<PointChunkClass>();
  // Plan positions use x and z; the heights 99 and -5 have no effect. With 5 and 10 added, (10,
  // 20) lands at (15, 30) and (60, 20) at (65, 30).
  chunk->AddPoint({10, 99, 20}, {});
  chunk->AddPoint({60, -5, 20}, {});
  const TColor red = ColorFromRGB(255, 0, 0);

  // The first flag asks for dots and the second for the line. Here there are dots alone, so the
  // middle between them must stay free.
  chunk->DrawCenterLine(box, red, true, false, 5, 10);
  TZqCanvas& canvas = *box.GetCanvas();
  const TPoint a = box.WorldToCanvas(15, 30), b = box.WorldToCanvas(65, 30);
  for (TPoint c : {a, b}) {
    // A dot reaches one pixel from its centre in the four directions, and two pixels away it has
    // ended.
    for (int d = -1; d <= 1; ++d) {
      EXPECT_EQ(canvas.GetPixel(c.X + d, c.Y), red);
      EXPECT_EQ(canvas.GetPixel(c.X, c.Y + d), red);
    }
    EXPECT_NE(canvas.GetPixel(c.X + 2, c.Y), red);
  }
  const TPoint middle = box.WorldToCanvas(40, 30);
  EXPECT_NE(canvas.GetPixel(middle.X, middle.Y), red);

  // The box is not cleared in between. The middle at (40, 30) was free before, so red there comes
  // from the line.
  chunk->DrawCenterLine(box, red, false, true, 5, 10);
  EXPECT_EQ(canvas.GetPixel(middle.X, middle.Y), red);
}
