// Process over a ten-minute drive at 1 kHz (600,000 steps), beside a plain
// biquad high pass on each of the same six input channels; the ratio of the
// times is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "ZqWashout/ZqWashout.h"

namespace {

constexpr int kSteps = 600000;
// The same step goes into each input's dt and into the biquad's coefficients. The two must agree
// for the filter's cutoff to be in hertz of the drive's time.
constexpr double kDt = 0.001;

// Accelerating, braking and cornering with road noise.
const std::vector<WashoutInputType>& Drive() {
  // The drive is made once and shared, so both benchmarks filter the same samples. They ask for it
  // before their loops, which keeps its making out of the timing, and the fixed seed repeats the
  // noise from run to run.
  static const std::vector<WashoutInputType> drive = [] {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 0.3f);
    std::vector<WashoutInputType> d(kSteps);
    for (int i = 0; i < kSteps; ++i) {
      // Time is computed from the index instead of being summed, so rounding errors do not build
      // up over the steps.
      double t = i * kDt;
      WashoutInputType& in = d[static_cast<size_t>(i)];
      in.dt = kDt;
      // A sine of 2.5 carries a pulse of -4 in the first 3 s of every 40 s. At t = 41 the
      // remainder is 1, so the pulse is on: 2.5 * sin(41 / 7) is about -1.03 and surge about
      // -5.03.
      float surge = static_cast<float>(2.5 * std::sin(t / 7) + (std::fmod(t, 40) < 3 ? -4 : 0));
      in.linearAcceleration = {static_cast<float>(3 * std::sin(t / 3)) + noise(random), noise(random),
                               surge + noise(random), 0};
      in.angularAcceleration = {static_cast<float>(0.4 * std::sin(t / 2)), 0, 0, 0};
      in.angularTilt = {0, static_cast<float>(0.02 * std::sin(t / 30)), static_cast<float>(0.01 * std::cos(t / 20)), 0};
    }
    return d;
  }();
  return drive;
}

// A second-order high pass (bilinear transform), direct form I.
struct TBiquad {
  // The coefficients are already divided by the leading one of the output side, so Step needs no
  // division.
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  TBiquad(double cutoffHz, double dt) {
    // The tangent makes up for the frequency warping of the bilinear transform. At 0.5 Hz and
    // 0.001 s, k is about 0.00157. The product cutoffHz * dt must stay below 0.5, half the
    // sampling rate, where the tangent has its pole.
    double k = std::tan(3.14159265358979 * cutoffHz * dt), q = std::sqrt(0.5);
    double norm = 1 / (1 + k / q + k * k);
    b0 = norm;
    // The three input coefficients add up to zero, so a constant input dies away to zero.
    b1 = -2 * norm;
    b2 = norm;
    a1 = 2 * (k * k - 1) * norm;
    a2 = (1 - k / q + k * k) * norm;
  }
  double Step(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value is moved before the newer one is overwritten; the other way round both would
    // hold x. From zero history, an input of 1 returns b0, about 0.9978 at 0.5 Hz.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

double g_washoutSeconds = 0, g_biquadSeconds = 0;
int g_washoutRuns = 0, g_biquadRuns = 0;

void BM_WashoutProcess(benchmark::State& state) {
  const std::vector<WashoutInputType>& drive = Drive();
  for (auto _ : state) {
    // A new object for each run starts without the last run's history, and it is built before the
    // clock starts.
    ZqWashoutClass washout(DefaultWashoutSettings());
    WashoutOutputType out{};
    auto start = std::chrono::steady_clock::now();
    for (const WashoutInputType& in : drive) {
      washout.Process(in, out);
      // Marks the output as used at each step, so the compiler cannot drop the work for steps
      // whose result is overwritten.
      benchmark::DoNotOptimize(out);
    }
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent);
    g_washoutSeconds += spent;
    ++g_washoutRuns;
  }
}

void BM_BiquadPerChannel(benchmark::State& state) {
  const std::vector<WashoutInputType>& drive = Drive();
  for (auto _ : state) {
    std::vector<TBiquad> filters(6, TBiquad(0.5, kDt));
    double out[6];
    auto start = std::chrono::steady_clock::now();
    for (const WashoutInputType& in : drive) {
      // These are the six elements that Drive fills with a changing signal; the others it sets are
      // constant zeros.
      out[0] = filters[0].Step(in.linearAcceleration[2]);
      out[1] = filters[1].Step(in.linearAcceleration[0]);
      out[2] = filters[2].Step(in.linearAcceleration[1]);
      out[3] = filters[3].Step(in.angularAcceleration[0]);
      out[4] = filters[4].Step(in.angularTilt[1]);
      out[5] = filters[5].Step(in.angularTilt[2]);
      benchmark::DoNotOptimize(out);
    }
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent);
    g_biquadSeconds += spent;
    ++g_biquadRuns;
  }
}

BENCHMARK(BM_BiquadPerChannel)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WashoutProcess)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_washoutRuns > 0 && g_biquadRuns > 0) {
    double washout = g_washoutSeconds / g_washoutRuns, biquad = g_biquadSeconds / g_biquadRuns;
    // A mean of 0.006 s over 600,000 steps prints as 6.00 ms and 10.0 ns a step.
    std::printf("Process over %d steps %.2f ms (%.1f ns a step), a biquad per channel %.2f ms: ratio %.2f\n", kSteps,
                washout * 1e3, washout / kSteps * 1e9, biquad * 1e3, washout / biquad);
  }
  return 0;
}
