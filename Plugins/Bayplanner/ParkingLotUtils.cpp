/*
 * Sets the default OpenGL material, draws a bitmap cut to a given size and makes random GUIDs;
 * only the GUID routine keeps state between calls, its seeded generator.
 */
#include "ParkingLotUtils.h"

#include <random>

#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqCanvas.h"

void InitGLMaterial() {
  const GLfloat black[4] = {0, 0, 0, 1};
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
}

void DrawBmpInRect(const TBitmap& aBitmap, int aHeight, int aWidth, const TRect& aRect, TZqCanvas& aCanvas) {
  TBitmap cut;
  cut.Assign(aBitmap);
  cut.SetSize(aWidth, aHeight);
  aCanvas.GetBitmap().Draw(aRect.Left + 1, aRect.Top + 1, cut);
}

TGUID NewParkingGUID() {
  static std::random_device device;
  static std::mt19937_64 generator(device());
  uint64_t high = generator(), low = generator();
  TGUID g;
  g.D1 = static_cast<uint32_t>(high >> 32);
  g.D2 = static_cast<uint16_t>(high >> 16);
  // The top four bits become the version, 4: 0xABCD gives 0x4BCD.
  g.D3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
  // The top two bits become 10, the standard variant: 0xFF gives 0xBF.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}
