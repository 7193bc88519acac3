// The periods between the starts of a loop's steps, as their median and
// 99th percentile, in milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

struct TStepPeriods {
  double p50 = 0, p99 = 0;
};

inline TStepPeriods StepPeriods(const std::vector<std::chrono::steady_clock::time_point>& starts) {
  std::vector<double> periods;
  for (size_t i = 1; i < starts.size(); ++i)
    periods.push_back(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
  std::sort(periods.begin(), periods.end());
  if (periods.empty()) return {};
  auto at = [&](double q) { return periods[std::min(periods.size() - 1, static_cast<size_t>(q * periods.size()))]; };
  return {at(0.5), at(0.99)};
}
