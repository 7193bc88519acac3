// One pump step's arithmetic on the Halvar platform: the rotation of the
// pose, the six strokes by inverse kinematics and their counts, against the
// six products of a fixed rotation with the platform joints alone. The
// ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "HalvarSimMortionControl.h"
#include "RatioReporter.h"

namespace {

constexpr int kPoses = 1024;

std::array<TDOFStatus, kPoses> Poses() {
  std::array<TDOFStatus, kPoses> poses;
  for (int i = 0; i < kPoses; ++i) {
    double t = i * 0.016;
    poses[i].Angle = {0.08 * std::sin(t), 0.1 * std::cos(0.7 * t), 0.01 * std::sin(0.3 * t)};
    poses[i].Slide = {500 * std::sin(poses[i].Angle.Tht), -500 * std::sin(poses[i].Angle.Phi), 20 * std::sin(t)};
  }
  return poses;
}

void BM_StrokesAndCounts(benchmark::State& state) {
  const auto poses = Poses();
  int i = 0;
  for (auto _ : state) {
    std::array<double, 6> strokes = HalvarActuatorStrokes(poses[i], HalvarUpperHinges(), HalvarLowerHinges());
    std::array<int, 6> counts;
    for (size_t k = 0; k < 6; ++k) counts[k] = HalvarStrokeCount(strokes[k]);
    benchmark::DoNotOptimize(counts);
    i = (i + 1) % kPoses;
  }
}

void BM_SixMatrixVectorProducts(benchmark::State& state) {
  const auto poses = Poses();
  const THalvarLegs& upper = HalvarUpperHinges();
  const double r[3][3] = {{0.99, -0.01, 0.1}, {0.01, 0.99, -0.1}, {-0.1, 0.1, 0.99}};
  int i = 0;
  for (auto _ : state) {
    std::array<double, 18> points;
    for (size_t k = 0; k < 6; ++k)
      for (size_t row = 0; row < 3; ++row)
        points[k * 3 + row] = r[row][0] * upper[k].X + r[row][1] * upper[k].Y + r[row][2] * upper[k].Z +
                              (row == 0 ? poses[i].Slide.X : row == 1 ? poses[i].Slide.Y : poses[i].Slide.Z);
    benchmark::DoNotOptimize(points);
    i = (i + 1) % kPoses;
  }
}

BENCHMARK(BM_SixMatrixVectorProducts);
BENCHMARK(BM_StrokesAndCounts);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  double step = reporter.Time("BM_StrokesAndCounts"), products = reporter.Time("BM_SixMatrixVectorProducts");
  if (step > 0 && products > 0)
    std::printf("strokes and counts %.1f ns a step, six matrix-vector products %.1f ns: ratio %.2f\n", step, products,
                step / products);
  return 0;
}
