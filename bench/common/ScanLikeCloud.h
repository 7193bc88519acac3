// The point records the Scanfield benchmarks share: a scan-like cloud of
// 200 x 200 x 20 metres, denser near the ground, the same for every run.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "stores/pclCustomPoints.h"

enum class ScanLikeUp { AlongY, AlongZ };

inline std::vector<pclPointDataType> ScanLikeCloud(size_t aCount, unsigned aSeed, ScanLikeUp aUp) {
  std::vector<pclPointDataType> points(aCount);
  std::mt19937 random(aSeed);
  std::uniform_real_distribution<float> across(-100, 100);
  std::exponential_distribution<float> up(0.3f);
  std::uniform_int_distribution<int> byte(0, 255);
  for (pclPointDataType& p : points) {
    const float a = across(random), b = across(random), h = std::min(up(random), 20.0f) - 10;
    p.Pos = aUp == ScanLikeUp::AlongY ? TPoint3S{a, h, b} : TPoint3S{a, b, h};
    p.Color = {static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)), 128, 255};
  }
  return points;
}
