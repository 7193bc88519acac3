// Rounding halves to even, and strings in the host's stream form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Vcl/Classes.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"

namespace {

// 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit, 0.12 and
// 0.38. 2.675 is stored a little below its text and 0.135 a little above, so they round to the
// nearer side, 2.67 and 0.14. The last case, 2^52 + 1, has no room for a fraction and must come
// back unchanged.
TEST(RoundHalfEven, TiesOnlyWhereTheDoubleIsExactlyHalfWay) {
  const struct {
    double value;
    int decimals;
    double rounded;
  } cases[] = {
      {0.125, 2, 0.12},   {0.135, 2, 0.14},  {2.5, 0, 2},        {3.5, 0, 4},       {-0.125, 2, -0.12},
      {-2.5, 0, -2},      {-3.5, 0, -4},     {0.375, 2, 0.38},   {1.005, 2, 1.0},   {2.675, 2, 2.67},
      {1e300, 2, 1e300},  {123.456, 1, 123.5}, {0.5, 0, 0},      {1.5, 0, 2},       {7, 3, 7},
      {4503599627370497.0, 0, 4503599627370497.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfEven(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""), 2)));
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity(), 0), std::numeric_limits<double>::infinity());
  EXPECT_THROW(RoundHalfEven(1, -1), EZqError);
  EXPECT_THROW(RoundHalfEven(1, 23), EZqError);
}

TEST(StreamStrings, ASevenUnitStringIsACountAndFourteenBytes) {
  TMemoryStream stream;
  // The count is in UTF-16 units, low byte first, and not in UTF-8 bytes, of which this text has
  // 8. The last unit starts at 2 + 6 * 2 = 14.
  ZqWriteStringToStream(stream, "Kanal \xC3\xA9");  // "Kanal é": 7 units
  ASSERT_EQ(stream.GetSize(), 2 + 14);
  EXPECT_EQ(stream.Memory()[0], 7);
  EXPECT_EQ(stream.Memory()[1], 0);
  EXPECT_EQ(stream.Memory()[2], 'K');
  EXPECT_EQ(stream.Memory()[3], 0);
  EXPECT_EQ(stream.Memory()[14], 0xE9);
  ZqWriteStringToStream(stream, "");
  ZqWriteStringToStream(stream, "\xF0\x9F\x9A\x97");  // one car, two units
  stream.SetPosition(0);
  // The three records lie back to back, so each read must stop exactly where the next count
  // begins.
  EXPECT_EQ(ZqReadStringFromStream(stream), "Kanal \xC3\xA9");
  EXPECT_EQ(ZqReadStringFromStream(stream), "");
  EXPECT_EQ(ZqReadStringFromStream(stream), "\xF0\x9F\x9A\x97");
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(StreamStrings, ACountPastTheEndRaisesAndLeavesThePosition) {
  TMemoryStream stream;
  const uint8_t bytes[] = {'x', 9, 0, 'a', 0, 'b', 0};  // 9 units announced, 4 bytes follow
  stream.Write(bytes, sizeof bytes);
  stream.SetPosition(1);
  try {
    ZqReadStringFromStream(stream);
    // Records the failure without leaving the test, so the position is still checked.
    ADD_FAILURE() << "no error";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("9 UTF-16 units"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("4 bytes left"), std::string::npos) << e.what();
  }
  // The count was already read when the shortage shows, so the reader has to go back to where it
  // started.
  EXPECT_EQ(stream.GetPosition(), 1);
  // Half a count, and a stream already at its end.
  stream.SetPosition(6);
  // One byte is left, but the count needs two.
  EXPECT_THROW(ZqReadStringFromStream(stream), EZqError);
  EXPECT_EQ(stream.GetPosition(), 6);
  stream.SetPosition(20);
  EXPECT_THROW(ZqReadStringFromStream(stream), EZqError);
  EXPECT_EQ(stream.GetPosition(), 20);
}

TEST(StreamStrings, TooLongAStringIsRefusedBeforeWriting) {
  TMemoryStream stream;
  // The count has 16 bits, so 65535 units is the most it can hold. The length is checked first,
  // which keeps a refused string from leaving half a record behind.
  EXPECT_THROW(ZqWriteStringToStream(stream, std::string(65536, 'a')), EZqError);
  EXPECT_EQ(stream.GetSize(), 0);
  ZqWriteStringToStream(stream, std::string(65535, 'a'));
  EXPECT_EQ(stream.GetSize(), 2 + 2 * 65535);
}

}  // namespace
