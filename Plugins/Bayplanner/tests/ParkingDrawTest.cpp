/*
 * Puts a small coloured parking lot on screen in the test host's 3D view and checks single pixels,
 * buffer contents and rebuild counts. A view test loads a lot from drawing text and hooks its Draw
 * to the view's OnPaint. It then paints one frame and looks up plan points in the pixels read
 * back. OnPaint holds references to locals, so it is cleared before they go. The remaining tests
 * check exported geometry, removal from an array, bitmap cutting and the default material.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ParkingTestDrawings.h"
#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqHostTexture.h"

namespace {

// Colours as the lot keeps them: red in the low byte.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kMagenta = 0xFF00FF,
                   kCyan = 0xFFFF00;

// Drawings are in millimetres while the pixel checks use metres: ArrowXml(12000, 7000) covers 12
// to 13 m by 7 to 7.5 m, so its middle is (12.5, 7.25).
std::string ArrowXml(double aX, double aY) {
  return ElementXml("arrow", 0, RectangleNodes(aX, aY, aX + 1000, aY + 500));
}

// Seven corners fill as 7 - 2 = 5 triangles, 15 vertices, against 6 for the rectangular arrows.
// The export test needs this second vertex count.
std::string SevenNodeArrowXml() {
  return ElementXml("arrow", 0,
                    {{14000, 8000}, {15000, 8000}, {15000, 7700}, {16000, 8250}, {15000, 8800}, {15000, 8500},
                     {14000, 8500, "end"}});
}

// A 20 m x 10 m lot with one of every kind, each in a colour of its own.
std::string ColouredLotXml() {
  // The positions are chosen for the pixel checks: the lane starts at x = 7 m and so crosses the
  // boarding edge at x = 8 m, and the disability space is centred on (15.25, 3.5). Moving an
  // element means moving the points the tests read.
  return DrawingXml(OutlineXml() + ElementXml("stall", 150, RectangleNodes(2000, 1000, 4500, 6000)) +
                    ElementXml("boarding", 100, RectangleNodes(8000, 1000, 11000, 6000)) +
                    ElementXml("lane", 300, {{7000, 3500}, {12000, 3500, "end"}}) + ArrowXml(12000, 7000) +
                    ElementXml("stop", 0, RectangleNodes(5000, 8000, 6000, 8300)) +
                    ElementXml("disability", 100, RectangleNodes(14000, 1000, 16500, 6000)));
}

Owned<ParkingLotClass> ColouredLot() {
  // The outline gets no colour here, so an untextured slab shows the lot's own grey.
  Owned<ParkingLotClass> lot = LotFromText(ColouredLotXml());
  lot->SetElementColor(pekStall, kRed);
  lot->SetElementColor(pekBoarding, kGreen);
  lot->SetElementColor(pekLane, kBlue);
  lot->SetElementColor(pekDisability, kYellow);
  lot->SetElementColor(pekArrow, kMagenta);
  lot->SetElementColor(pekStop, kCyan);
  return lot;
}

// The lot seen from straight above in the test host's 3D view, 4 cm a
// pixel, unlit, on black.
class ParkingDrawView : public ::testing::Test {
 protected:
  void SetUp() override {
    view = host->View3D().GetOpenGL();
    view->SetPlanView(true);
    view->SetPlanScale(0.04);
    // Without lighting a pixel holds the element's plain colour, which is what makes the exact
    // comparisons possible.
    view->SetLighting(false);
    view->GetBackgroundColour()->Set(0, 0, 0);
    // Plan y runs along negative z, so this is the middle (10, 5) of the 20 m x 10 m lot. At 0.04
    // m a pixel the lot is 500 pixels wide.
    view->GetCamera()->GetViewPoint()->Set(10, 0, -5);
  }

  // Paints exactly one frame with one Draw of the lot. Tests that need two draws in a frame, or GL
  // state read during it, set OnPaint themselves.
  TZqGLPixels Paint(ParkingLotClass& aLot) {
    view->OnPaint = [&](TZqOpenGL* aView) { aLot.Draw(aView); };
    host->View3D().Paint();
    // The handler refers to aLot, which may be gone by the next paint.
    view->OnPaint = nullptr;
    return host->View3D().ReadPixels();
  }

  // The colour (0 to 255 a channel) at plan point (x, y) in metres.
  std::array<int, 3> At(const TZqGLPixels& aPixels, double aX, double aY) {
    double wx = 0, wy = 0, depth = 0;
    // Height is 0 and the plan's y is negated to give z, the same mapping as the view point in
    // SetUp. The cast then drops the fraction to give the pixel that contains the point.
    EXPECT_TRUE(view->ProjectToWindow(aX, 0, -aY, wx, wy, depth));
    const uint8_t* p = aPixels.At(static_cast<int>(wx), static_cast<int>(wy));
    return {p[0], p[1], p[2]};
  }

  // Takes the channels from the low byte up: kBlue, 0xFF0000, becomes {0, 0, 255}.
  static std::array<int, 3> Rgb(uint32_t aColor) {
    return {static_cast<int>(aColor & 255), static_cast<int>((aColor >> 8) & 255),
            static_cast<int>((aColor >> 16) & 255)};
  }

  // Declared before view, which only borrows the host's OpenGL view and is not freed here.
  TZqTestHost host;
  TZqOpenGL* view = nullptr;
};

const std::array<int, 3> kSlabGrey{128, 128, 128};
const std::array<int, 3> kBlack{0, 0, 0};

// Allows two levels of difference a channel, so rounding on the way to the frame buffer does not
// fail a test.
void ExpectColour(const std::array<int, 3>& aExpected, const std::array<int, 3>& aActual, const char* aWhat) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(aExpected[i], aActual[i], 2) << aWhat;
}

TEST_F(ParkingDrawView, EveryKindShowsWhereItLies) {
  Owned<ParkingLotClass> lot = ColouredLot();
  TZqGLPixels pixels = Paint(*lot);
  ExpectColour(kSlabGrey, At(pixels, 18, 8), "slab");
  // One metre past the lot's 20 m edge, so only the background can show.
  ExpectColour(kBlack, At(pixels, 21, 5), "beside the lot");
  ExpectColour(Rgb(kRed), At(pixels, 2, 3.5), "stall line over the slab");
  // The same boarding edge as in the next check, but away from the lane. Green here and blue at y
  // = 3.5 shows that the lane is drawn over the boarding.
  ExpectColour(Rgb(kGreen), At(pixels, 8, 2), "boarding edge");
  ExpectColour(Rgb(kBlue), At(pixels, 8, 3.5), "lane over the boarding edge");
  ExpectColour(Rgb(kBlue), At(pixels, 10, 3.5), "lane");
  ExpectColour(Rgb(kMagenta), At(pixels, 12.5, 7.25), "arrow");
  ExpectColour(Rgb(kCyan), At(pixels, 5.5, 8.15), "stop");
  // The space points along the drawing's y: its head lies 1.05 D above the
  // centre in the plan, D/8 to the right (D = 1.25 m).
  ExpectColour(Rgb(kYellow), At(pixels, 15.25 + 1.25 / 8, 3.5 - 1.05 * 1.25), "symbol head");
  // The head's centre is at y = 3.5 - 1.3125 = 2.1875; this point is half a metre further, at
  // 1.6875, still inside the space but clear of the symbol and the edge lines.
  ExpectColour(kSlabGrey, At(pixels, 15.25, 3.5 - 1.05 * 1.25 - 0.5), "beside the head");
}

TEST_F(ParkingDrawView, LinesStayOverTheSlabWhenItIsDrawnAgain) {
  // The slab is drawn in the depth range it finds; a second pass of the lot
  // in the same frame must not paint it over the lines of the first.
  Owned<ParkingLotClass> lot = ColouredLot();
  // Set by hand because Paint would put the second Draw in a frame of its own, where the depth
  // left by the first no longer matters.
  view->OnPaint = [&](TZqOpenGL* aView) {
    lot->Draw(aView);
    lot->Draw(aView);
  };
  host->View3D().Paint();
  view->OnPaint = nullptr;
  TZqGLPixels pixels = host->View3D().ReadPixels();
  ExpectColour(Rgb(kRed), At(pixels, 2, 3.5), "stall line");
  ExpectColour(Rgb(kBlue), At(pixels, 8, 3.5), "lane over the boarding edge");
  ExpectColour(Rgb(kYellow), At(pixels, 15.25 + 1.25 / 8, 3.5 - 1.05 * 1.25), "symbol head");
  ExpectColour(kSlabGrey, At(pixels, 18, 8), "slab");
}

TEST_F(ParkingDrawView, ATexturedSlabShowsItsPicture) {
  // One colour throughout, so the check does not depend on which part of the picture lands on the
  // tested pixel.
  TBitmap picture(4, 4);
  picture.Fill({255, 128, 0, 255});
  TZqHostTexture texture(TGUID::Parse("{1F2E3D4C-5B6A-4798-8A1B-2C3D4E5F6071}"), picture);
  Owned<ParkingLotClass> lot = ColouredLot();
  lot->SetTexture(&texture);
  lot->SetElementTextureUnit(pekOutline, 5, 5);
  TZqGLPixels pixels = Paint(*lot);
  ExpectColour({255, 128, 0}, At(pixels, 18, 8), "textured slab");
  ExpectColour(Rgb(kRed), At(pixels, 2, 3.5), "stall line over the texture");
  // The count stays at 1 after the second Paint below: the texture is uploaded at the first draw
  // and reused from then on.
  EXPECT_EQ(1, texture.GetUploadCount());
  EXPECT_NE(0u, lot->p_elementOutlineTopGLVBO->GetTextureName());
  Paint(*lot);
  EXPECT_EQ(1, texture.GetUploadCount());
  lot.reset();  // releases the texture while it is still alive
}

TEST_F(ParkingDrawView, AHiddenOutlineIsUploadedButNotDrawn) {
  Owned<ParkingLotClass> lot = ColouredLot();
  lot->SetElementVisible(pekOutline, false);
  TZqGLPixels pixels = Paint(*lot);
  ExpectColour(kBlack, At(pixels, 18, 8), "no slab");
  ExpectColour(Rgb(kRed), At(pixels, 2, 3.5), "stall line");
  ExpectColour(Rgb(kBlue), At(pixels, 8, 3.5), "lane over the boarding edge");
  // Hiding skips only the drawing. The slab's buffers are still filled and their refresh flags
  // cleared, so showing it later needs no new data.
  EXPECT_GT(lot->p_elementOutlineTopGLVBO->GetVertexCount(), 0);
  for (ZqGLVBufferObjectClass* b : {lot->p_elementOutlineTopGLVBO.get(), lot->p_elementOutlineBottomGLVBO.get(),
                                    lot->p_elementOutlineSidesGLVBO.get()})
    EXPECT_FALSE(b->GetRefresh());

  // Swaps which of the two is hidden on the same lot. At (8, 3.5) the boarding edge, until now
  // under the lane, must come out.
  lot->SetElementVisible(pekLane, false);
  lot->SetElementVisible(pekOutline, true);
  pixels = Paint(*lot);
  ExpectColour(Rgb(kGreen), At(pixels, 8, 3.5), "boarding edge without the lane");
  // This lies between the boarding's edges at x = 8 and 11 m. The slab shows there because a
  // boarding is drawn as lines, not as a filled area.
  ExpectColour(kSlabGrey, At(pixels, 10, 3.5), "slab without the lane");
}

TEST_F(ParkingDrawView, DrawingAgainRebuildsNothing) {
  Owned<ParkingLotClass> lot = ColouredLot();
  Paint(*lot);
  EXPECT_EQ(1, lot->GetRebuildCount());
  // A copy, not a reference, so the later comparison is against the data as it was after the first
  // draw.
  const std::vector<GLfloat> stalls = lot->p_elementStallGLVBO->GetData(ZqGLVBufferObjectClass::pVertices);
  Paint(*lot);
  EXPECT_EQ(1, lot->GetRebuildCount());
  EXPECT_EQ(stalls, lot->p_elementStallGLVBO->GetData(ZqGLVBufferObjectClass::pVertices));

  // A new arrow colour needs no rebuilding and shows at the next draw.
  lot->SetElementColor(pekArrow, kGreen);
  TZqGLPixels pixels = Paint(*lot);
  EXPECT_EQ(1, lot->GetRebuildCount());
  ExpectColour(Rgb(kGreen), At(pixels, 12.5, 7.25), "arrow in its new colour");

  // A new line width rebuilds.
  lot->SetElementLineWidth(pekStall, 0.5);
  Paint(*lot);
  EXPECT_EQ(2, lot->GetRebuildCount());
  // The width moves the vertices but does not change their number; a larger size would mean the
  // rebuild had added to the old data instead of replacing it.
  EXPECT_EQ(stalls.size(), lot->p_elementStallGLVBO->GetData(ZqGLVBufferObjectClass::pVertices).size());
}

TEST_F(ParkingDrawView, ANewOutlineHeightRebuildsTheSlabOnce) {
  Owned<ParkingLotClass> lot = ColouredLot();
  Paint(*lot);
  const int top = lot->p_elementOutlineTopGLVBO->GetVertexCount();
  const int sides = lot->p_elementOutlineSidesGLVBO->GetVertexCount();
  // Two triangles cover the rectangular top, and four walls of one quad each give the 16 side
  // vertices.
  ASSERT_EQ(6, top);
  ASSERT_EQ(16, sides);
  lot->SetElementThickness(pekOutline, 2);
  // The new height shows in the extents at once, before any draw has rebuilt the buffers.
  EXPECT_FLOAT_EQ(2, lot->GetMaximums().y);
  Paint(*lot);
  EXPECT_EQ(2, lot->GetRebuildCount());
  EXPECT_EQ(top, lot->p_elementOutlineTopGLVBO->GetVertexCount());
  EXPECT_EQ(top, lot->p_elementOutlineBottomGLVBO->GetVertexCount());
  EXPECT_EQ(sides, lot->p_elementOutlineSidesGLVBO->GetVertexCount());
  // Element 1 of a vertex is its height: the underside lies at minus the thickness.
  EXPECT_FLOAT_EQ(-2, ValueAt(*lot->p_elementOutlineBottomGLVBO, ZqGLVBufferObjectClass::pVertices, 0)[1]);
  // The other kinds were not asked to rebuild and kept their geometry once.
  EXPECT_EQ(16, lot->p_elementStallGLVBO->GetVertexCount());
}

TEST_F(ParkingDrawView, RunLengthsAndWindingFollowTheView) {
  Owned<ParkingLotClass> lot = ColouredLot();
  GLint frontFace = 0;
  view->SetReversedWinding(true);
  view->OnPaint = [&](TZqOpenGL* aView) {
    lot->Draw(aView);
    // Read inside the paint handler, after Draw, while the view's GL context is current and the
    // state the lot left is still in place.
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
  };
  host->View3D().Paint();
  EXPECT_EQ(GL_CW, frontFace);
  view->SetReversedWinding(false);
  host->View3D().Paint();
  view->OnPaint = nullptr;
  EXPECT_EQ(GL_CCW, frontFace);
  // A run is the vertices of one primitive: a quad for each stall edge, 6 vertices for a
  // rectangular arrow.
  EXPECT_EQ(4, lot->p_elementStallGLVBO->GetRunLength());
  EXPECT_EQ(kSymbolHeadVertices, lot->p_elementDisabilityHeadGLVBO->GetRunLength());
  EXPECT_EQ(kSymbolChairVertices, lot->p_elementDisabilityChairGLVBO->GetRunLength());
  EXPECT_EQ(6, lot->p_elementArrowGLVBOArray.at(0).vbo->GetRunLength());
  // Colours go to whole buffers at each draw.
  EXPECT_EQ(std::vector<float>({1, 0, 0, 1}), ValueAt(*lot->p_elementStallGLVBO, ZqGLVBufferObjectClass::pColors, 7));
}

TEST(ParkingDrawExport, ThreeArrowsOfTwoCountsGiveTwelveRecordsEveryTime) {
  // The two rectangular arrows share a vertex count and are merged into one record; the seven-node
  // arrow gets its own. With the ten fixed buffers that makes 12.
  Owned<ParkingLotClass> lot = LotFromBody(ElementXml("outline", 0, RectangleNodes(1000, 2000, 20000, 10000)) +
                                           ElementXml("stall", 150, RectangleNodes(2000, 3000, 4500, 6000)) +
                                           ArrowXml(12000, 7000) + ArrowXml(12000, 4000) + SevenNodeArrowXml());
  // The first export leaves the swap entries empty, so the second must fill them again and still
  // give the same records.
  for (int round = 0; round < 2; ++round) {
    ZqGeometricalDataExportObjectArray result = lot->OnExportGeometricalData(nullptr);
    ASSERT_EQ(12u, result.Objects.size()) << "export " << round;
    // Ten fixed buffers in field order, then the arrows by vertex count.
    EXPECT_EQ(16u * 3, result.Objects[1].Vertices.size());               // stalls
    EXPECT_EQ(6u * 3, result.Objects[3].Vertices.size());                // slab top
    EXPECT_EQ(16u * 3, result.Objects[5].Vertices.size());
    EXPECT_EQ(GL_QUADS, result.Objects[5].Primitive);
    // Two arrows of 6 vertices with 3 coordinates each. The run length of 6 tells the reader where
    // one arrow ends.
    EXPECT_EQ(12u * 3, result.Objects[10].Vertices.size());
    EXPECT_EQ(6, result.Objects[10].RunLength);
    EXPECT_EQ(15u * 3, result.Objects[11].Vertices.size());
    EXPECT_EQ(15, result.Objects[11].RunLength);
    const std::array<double, 12> placement = {0, 0, 0, 0, -1, -0.0, 2, 0, 0, 0, 0, 0};
    // EXPECT_DOUBLE_EQ takes 0.0 and -0.0 as equal, so the sign of the zero is not tested.
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(placement[static_cast<size_t>(i)], result.Placement[static_cast<size_t>(i)]);
    EXPECT_EQ(12u, lot->p_swap.size());
    for (const auto& [key, copy] : lot->p_swap) EXPECT_EQ(nullptr, copy);
    // The lot's own buffers are left for drawing.
    EXPECT_TRUE(lot->p_elementArrowGLVBOArray.empty());
    EXPECT_EQ(2u, lot->p_elementArrowGLVBOArrayForSwap.size());
  }
}

TEST(ParkingDrawUtils, DestroyFromArrayFreesOnlyWhatItHolds) {
  std::vector<Owned<ParkingLotClass>> lots;
  for (int i = 0; i < 3; ++i) lots.push_back(LotFromBody(OutlineXml()));
  Owned<ParkingLotClass> stranger = LotFromBody(OutlineXml());
  ParkingLotClass* last = lots[2].get();
  EXPECT_FALSE(DestroyFromArray(stranger.get(), lots));
  EXPECT_NE(nullptr, lots[0]);
  // The array keeps its size: the last lot moves into the freed place and a null is left at the
  // end, which the caller removes with pop_back.
  EXPECT_TRUE(DestroyFromArray(lots[1].get(), lots));
  EXPECT_EQ(last, lots[1].get());
  EXPECT_EQ(nullptr, lots[2]);
  lots.pop_back();
  EXPECT_EQ(2u, lots.size());
}

TEST(ParkingDrawUtils, BitmapsAreCutIntoTheirRowUnscaled) {
  TBitmap source(100, 30);
  source.Fill({255, 0, 0, 255});
  TBitmap row(80, 80);
  row.Fill({0, 0, 255, 255});
  TZqCanvas canvas(row);
  DrawBmpInRect(source, 58, 58, TRect{10, 5, 70, 65}, canvas);
  EXPECT_EQ(100, source.GetWidth());
  EXPECT_EQ(30, source.GetHeight());
  // The picture starts one pixel inside the rectangle's corner (10, 5). Its columns run from 11 to
  // 11 + 58 - 1 = 68, and its 30 rows, under the limit and so kept whole, from 6 to 35.
  EXPECT_EQ((TRGBA{255, 0, 0, 255}), row.GetPixel(11, 6));
  EXPECT_EQ((TRGBA{255, 0, 0, 255}), row.GetPixel(68, 35));  // cut at 58 wide
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), row.GetPixel(69, 6));
  EXPECT_EQ((TRGBA{0, 0, 255, 255}), row.GetPixel(10, 5));
}

TEST_F(ParkingDrawView, TheDefaultMaterialHasNoShineOrGlow) {
  // Starting at ones makes sure the zeros checked below were really read from GL.
  GLfloat specular[4] = {1, 1, 1, 1}, emission[4] = {1, 1, 1, 1};
  view->OnPaint = [&](TZqOpenGL*) {
    InitGLMaterial();
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glGetMaterialfv(GL_BACK, GL_EMISSION, emission);
  };
  host->View3D().Paint();
  view->OnPaint = nullptr;
  EXPECT_EQ(0, specular[0] + specular[1] + specular[2]);
  EXPECT_EQ(0, emission[0] + emission[1] + emission[2]);
  EXPECT_EQ(1, specular[3]);
}

}  // namespace
