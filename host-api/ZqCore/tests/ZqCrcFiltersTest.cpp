#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ZqCore/ZqCrc.h"
#include "ZqCore/ZqFilters.h"

namespace {

TEST(ZqCrc, KnownValuesAndChaining) {
  EXPECT_EQ(0xCBF43926u, CRC_FromBytes("123456789", 9));  // the CRC-32 check value
  EXPECT_EQ(0u, CRC_FromBytes(nullptr, 0));
  EXPECT_EQ(0x414FA339u, CRC_FromBytes("The quick brown fox jumps over the lazy dog", 43));
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x10, 0x80};
  EXPECT_EQ(CRC_FromBytes(bytes.data(), 4), CRC_FromBytes(std::span(bytes)));
  EXPECT_EQ(CRC_FromBytes("123456789", 9), CRC_FromBytes("456789", 6, CRC_FromBytes("123", 3)));
}

TEST(ZqCrc, StreamIsReadWholeFromItsStart) {
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  const uint32_t expected = CRC_FromBytes(data.data(), data.size());
  std::istringstream stream(data);
  stream.seekg(12345);  // as a writer leaves it: anywhere
  EXPECT_EQ(expected, CRC_FromStream(stream));
  // Again, from the end where the first call left it.
  EXPECT_EQ(expected, CRC_FromStream(stream));
  std::istringstream empty;
  EXPECT_EQ(0u, CRC_FromStream(empty));
}

TEST(ZqFilters, MovingAverageOverItsWindow) {
  TAverageFilterClass f(3);
  EXPECT_EQ(0.0, f.FGetAveVal());
  const double pushed[] = {3, 6, 9, 12, -30, 0};
  const double mean[] = {3, 4.5, 6, 9, -3, -6};
  for (int i = 0; i < 6; ++i) {
    f.Push(pushed[i]);
    EXPECT_DOUBLE_EQ(mean[i], f.FGetAveVal()) << i;
  }
  f.Clear();
  EXPECT_EQ(0.0, f.FGetAveVal());
  TAverageFilterClass single(0);
  single.Push(4);
  single.Push(8);
  EXPECT_EQ(8.0, single.FGetAveVal());
}

TEST(ZqFilters, AccelerationFilterKeepsItsLimits) {
  const double acc = 2.0, vel = 1.0, dt = 0.01;
  AccelerationFilterClass f(acc, vel, -10, 10);
  f.ResetValues(0, 0.01);
  double previous = 0, previousSpeed = 0;
  double position = 0;
  for (int step = 0; step < 1500; ++step) {
    position = f.FilterOrderInput(dt, 5.0);
    double speed = (position - previous) / dt;
    EXPECT_LE(speed, vel + 1e-9) << step;
    EXPECT_LE(std::fabs(speed - previousSpeed), acc * dt + 1e-9) << step;
    EXPECT_LE(position, 5.0) << step;  // never overshoots a steady input
    previous = position, previousSpeed = speed;
  }
  EXPECT_DOUBLE_EQ(5.0, position);
  // The range holds even for an input beyond it.
  for (int step = 0; step < 3000; ++step) position = f.FilterOrderInput(dt, 50.0);
  EXPECT_DOUBLE_EQ(10.0, position);
  // A zero step stands for the default step given at reset.
  f.ResetValues(0, 0.5);
  EXPECT_DOUBLE_EQ(0.5, f.FilterOrderInput(0, 1.0));  // speed 1 after half a second
  // Limits can change while it runs.
  f.SetMaximum(0.25);
  EXPECT_DOUBLE_EQ(0.25, f.FilterOrderInput(0.01, 1.0));
}

}  // namespace
