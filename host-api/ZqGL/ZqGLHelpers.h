// Small drawing helpers of the GL library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "ZqPluginCore/ZqBase.h"

// Polygon stipple patterns for glPolygonStipple, 32 x 32 bits each, of
// rising density: pattern k sets k of every 16 pixels (ordered dither), so
// pattern 8 (byte offset 1024) is a half-tone checkerboard:
// glPolygonStipple(ZqStippleMask[8].data()).
constexpr int ZQ_STIPPLE_PATTERN_COUNT = 17;
using ZqStipplePattern = std::array<uint8_t, 128>;
extern ZQ_API const std::array<ZqStipplePattern, ZQ_STIPPLE_PATTERN_COUNT> ZqStippleMask;

// A column-major 4 x 4 matrix of doubles as the floats GL uniforms take.
using TZqGLMatrixF = std::array<float, 16>;
inline TZqGLMatrixF ZqConvert(const std::array<double, 16>& matrix) {
  TZqGLMatrixF out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(matrix[i]);
  return out;
}

// The current matrix of the current matrix mode, kept for a scope: pushed
// when the scope starts and popped when it ends, also when the drawing in
// between throws.
class ZQ_API TZqGLMatrixScope {
 public:
  TZqGLMatrixScope();
  ~TZqGLMatrixScope();
  TZqGLMatrixScope(const TZqGLMatrixScope&) = delete;
  TZqGLMatrixScope& operator=(const TZqGLMatrixScope&) = delete;
};

// An arrow along +x from the origin: a shaft of the given radius and a cone
// head twice as wide, together length long. Shaft and head take their own
// colours (RGBA); doubleHeaded puts a head at the origin too; flat draws
// without lighting. The callbacks run just before the shaft and before the
// head(s) are drawn, for callers that set materials or names of their own.
ZQ_API void ZqGLDrawArrowLine(float radius, float length, const float shaftColour[4], const float headColour[4],
                              bool doubleHeaded, bool flat, const std::function<void()>& beforeShaft = {},
                              const std::function<void()>& beforeHead = {});
