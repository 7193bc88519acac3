/*
 * Keeps a project's street-map cells, makes numbered textures and draws a single polygon in
 * immediate-mode OpenGL. Cells are added with an image of their own and read back by an index from
 * 1; the list owns them until it is cleared. A texture given to the drawing call is prepared
 * first, and its GL name is read only after that.
 */
#include "HostPictures.h"

#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqHostTexture.h"

TZqHostStreetMapCell::TZqHostStreetMapCell(double aMinX, double aMinY, double aMaxX, double aMaxY,
                                           const TJPEGImage& aImage)
    : p_minX(aMinX), p_minY(aMinY), p_maxX(aMaxX), p_maxY(aMaxY) {
  p_image.LoadFromMemory(aImage.Data().data(), aImage.Data().size());
}

int32_t TZqHostStreetMapCell::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IZqStreetMapCell, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

TZqHostStreetMapCell* TZqHostStreetMaps::Add(double aMinX, double aMinY, double aMaxX, double aMaxY,
                                             const TJPEGImage& aImage) {
  // Each cell sits behind its own unique_ptr, so the pointer returned here stays good while the
  // vector grows, until Clear.
  p_cells.push_back(std::make_unique<TZqHostStreetMapCell>(aMinX, aMinY, aMaxX, aMaxY, aImage));
  return p_cells.back().get();
}

TZqHostStreetMapCell* TZqHostStreetMaps::Get(int index) const {
  return index >= 1 && index <= Count() ? p_cells[static_cast<size_t>(index - 1)].get() : nullptr;
}

IZqTexture* ZqHostNewTexture(const TBitmap* aBitmap) {
  static int made = 0;
  TGUID guid{};
  // The counter is raised before use, so the first texture gets D1 0x7E470001 and the next
  // 0x7E470002; the other GUID fields stay zero.
  guid.D1 = 0x7E470000u + static_cast<uint32_t>(++made);
  const TBitmap empty;
  return new TZqHostTexture(guid, aBitmap ? *aBitmap : empty);
}

void ZqHostDrawPolygon(int aCount, const TPoint3S* aVertices, const TPoint3S* aNormals, const float* aTexCoords,
                       const TZqColorF& aColor, bool aDoubleSided, IZqTexture* aTexture, const double* aMatrix,
                       double aOffset, int aBlend) {
  if (aCount < 3 || !aVertices || !ZqGLHasContext()) return;
  GLuint name = 0;
  if (aTexture) {
    aTexture->PrepareForView(nullptr, nullptr);
    name = aTexture->GetTextureName();
  }
  // glPopAttrib puts these groups back, so the blend, cull, offset, lighting and texture changes
  // below need no undoing one by one.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_TEXTURE_BIT);
  glMatrixMode(GL_MODELVIEW);
  TZqGLMatrixScope matrix;
  if (aMatrix) glLoadMatrixd(aMatrix);
  if (aDoubleSided) glDisable(GL_CULL_FACE);
  if (aBlend == 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (aOffset != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative factor and units pull the polygon towards the viewer, ahead of a surface in the
    // same plane; an aOffset of 2 gives -2 units.
    glPolygonOffset(-1.0f, static_cast<GLfloat>(-aOffset));
  }
  glDisable(GL_LIGHTING);
  if (name) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glColor4f(aColor.r, aColor.g, aColor.b, aColor.a);
  glBegin(GL_POLYGON);
  for (int i = 0; i < aCount; ++i) {
    if (aNormals) glNormal3f(aNormals[i].x, aNormals[i].y, aNormals[i].z);
    if (aTexCoords) glTexCoord2f(aTexCoords[2 * i], aTexCoords[2 * i + 1]);
    glVertex3f(aVertices[i].x, aVertices[i].y, aVertices[i].z);
  }
  glEnd();
  if (name) glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
}
