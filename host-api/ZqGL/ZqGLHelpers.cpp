/*
 * Computes the stipple masks from a small dither matrix and draws arrows with GLU quadrics in the
 * fixed-function pipeline. The arrow code nests matrix scopes, so each part is placed relative to
 * the arrow and leaves no transformation behind.
 */
#include "ZqGL/ZqGLHelpers.h"

#include <algorithm>
#include <utility>

#include "ZqGL/ZqGLEntry.h"

namespace {

// 4 x 4 ordered-dither thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A pixel is set where its threshold is below density, so 0 gives an empty mask and 16 a full one.
// A row takes 4 bytes, leftmost pixel in the highest bit. For density 1 only threshold 0 passes,
// at columns 0, 4, 8 and so on of every fourth row, so those rows consist of 0x88 bytes.
constexpr ZqStipplePattern MakePattern(int density) {
  ZqStipplePattern p{};
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col)
      if (kBayer[row % 4][col % 4] < density) p[row * 4 + col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
  return p;
}

template <size_t... I>
constexpr std::array<ZqStipplePattern, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {MakePattern(static_cast<int>(I))...};
}

}  // namespace

TZqGLMatrixScope::TZqGLMatrixScope() { glPushMatrix(); }
// Pops the stack of whichever matrix mode is current now, so the mode must be the same as when the
// scope began.
TZqGLMatrixScope::~TZqGLMatrixScope() { glPopMatrix(); }

const std::array<ZqStipplePattern, ZQ_STIPPLE_PATTERN_COUNT> ZqStippleMask =
    MakeTable(std::make_index_sequence<ZQ_STIPPLE_PATTERN_COUNT>());

void ZqGLDrawArrowLine(float radius, float length, const float shaftColour[4], const float headColour[4],
                       bool doubleHeaded, bool flat, const std::function<void()>& beforeShaft,
                       const std::function<void()>& beforeHead) {
  if (length <= 0 || radius <= 0) return;
  // The cap at half the length keeps two heads from overlapping. With radius 1, length 20 gives
  // heads of 6 and a double-headed shaft of 8; length 10 gives heads of 5 and no shaft.
  const float headLength = std::min(length * 0.5f, radius * 6);
  const float shaftLength = doubleHeaded ? length - 2 * headLength : length - headLength;
  const float shaftStart = doubleHeaded ? headLength : 0;
  GLUquadric* quadric = gluNewQuadric();
  if (!quadric) return;
  gluQuadricNormals(quadric, GLU_SMOOTH);

  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
  if (flat) glDisable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  // Lets the glColor4fv calls below set the material too, so the same colours serve lit and flat
  // drawing.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glMatrixMode(GL_MODELVIEW);
  {
    TZqGLMatrixScope arrow;
    glRotatef(90, 0, 1, 0);  // GLU builds along +z; the arrow runs along +x

    if (beforeShaft) beforeShaft();
    // Set after the callback, so this colour replaces any current colour the callback leaves.
    glColor4fv(shaftColour);
    if (shaftLength > 0) {
      TZqGLMatrixScope shaft;
      glTranslatef(0, 0, shaftStart);
      gluCylinder(quadric, radius, radius, shaftLength, 16, 1);
    }

    if (beforeHead) beforeHead();
    glColor4fv(headColour);
    auto head = [&](float base, bool backwards) {
      TZqGLMatrixScope matrix;
      glTranslatef(0, 0, base);
      if (backwards) glRotatef(180, 0, 1, 0);
      // A disk's normal points along +z, into the cone; GLU_INSIDE turns it outwards, away from
      // the tip.
      gluQuadricOrientation(quadric, GLU_INSIDE);
      gluDisk(quadric, 0, radius * 2, 16, 1);
      gluQuadricOrientation(quadric, GLU_OUTSIDE);
      gluCylinder(quadric, radius * 2, 0, headLength, 16, 1);
    };
    head(length - headLength, false);
    // The base sits at headLength and the half turn points the cone back, so its tip lands on the
    // origin.
    if (doubleHeaded) head(headLength, true);
  }
  glPopAttrib();
  gluDeleteQuadric(quadric);
}

void ZqMaterialAll(float r, float g, float b, float a) {
  const GLfloat colour[4] = {r, g, b, a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}
