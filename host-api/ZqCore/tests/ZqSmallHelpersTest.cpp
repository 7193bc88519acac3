// The small helpers plug-ins and host share: names compared without case,
// file extensions, angles, scope-exit actions and reading a stream whole.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"

namespace {

// The source is shared by the whole process. It has to be cleared before the test ends, or later
// callers would go on getting the fixed time.
TEST(ZqSmallHelpers, TheLocalClockAnswersTheSourceSetUntilItIsCleared) {
  ZqSetLocalTimeSource([] { return TZqLocalTime{2026, 3, 4, 5, 6, 7, 8}; });
  TZqLocalTime fixed = ZqLocalTimeNow();
  EXPECT_EQ(2026, fixed.Year);
  EXPECT_EQ(7, fixed.Second);
  ZqSetLocalTimeSource(nullptr);
  TZqLocalTime now = ZqLocalTimeNow();
  EXPECT_GE(now.Year, 2024);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
}

TEST(ZqSmallHelpers, SameTextFoldsOnlyAsciiLetters) {
  // The characters @ and ` differ by the same single bit as a capital and its small letter, so
  // folding by that bit alone would wrongly match them.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"True", "tRUE", true},  {"", "", true},        {"abc", "abcd", false}, {"[z]", "[Z]", true},
      {"@", "`", false},       {"\xC3\x84", "\xC3\xA4", false},  // Ä and ä stay apart
      {"a b", "A B", true},    {"a_b", "A-B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameText(c.a, c.b), c.same);
  }
}

TEST(ZqSmallHelpers, LowerExtensionIsTheLastDotOfTheFileName) {
  // A dot in a directory name does not count, and a trailing dot is itself the extension.
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {
      {"scan.LAS", ".las"}, {"/data/North.Scan.PcB", ".pcb"}, {"noext", ""},  {"dir.d/file", ""},
      {"cloud.", "."},      {"a/b/c.Xyz", ".xyz"},            {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LowerExtension(c.name), c.ext);
  }
}

TEST(ZqSmallHelpers, DegreesAndRadiansConvertBothWays) {
  EXPECT_EQ(DegToRad(180), std::numbers::pi);
  EXPECT_EQ(DegToRad(90), std::numbers::pi / 2);
  EXPECT_EQ(RadToDeg(std::numbers::pi), 180);
  EXPECT_DOUBLE_EQ(RadToDeg(-std::numbers::pi / 2), -90);
  // The tolerance grows with the angle but never drops below 1e-12, so 0 can be tested too.
  for (double d : {-45.5, 0.0, 1e-9, 33.3, 720.0}) EXPECT_NEAR(RadToDeg(DegToRad(d)), d, 1e-12 * (1 + std::abs(d)));
}

TEST(ZqSmallHelpers, AScopeExitRunsOnceOnReturnAndOnException) {
  int runs = 0;
  { TZqScopeExit count([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  bool flag = true;
  try {
    // The action runs while the exception unwinds the block, before the handler is entered.
    TZqScopeExit reset([&] { flag = false; });
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flag);
}

TEST(ZqSmallHelpers, ReadRestTakesTheStreamFromItsPosition) {
  std::istringstream empty("");
  EXPECT_EQ(ZqReadRest(empty), "");
  // The length is given because the text holds a zero byte, where the constructor would otherwise
  // stop: 4 + 1 + 4 + 2 = 11.
  std::string bytes("head\0tail\r\n", 11);
  std::istringstream in(bytes);
  in.seekg(4);
  EXPECT_EQ(ZqReadRest(in), bytes.substr(4));
  // The first read used up the stream, so a second one gives an empty string and not an error.
  EXPECT_EQ(ZqReadRest(in), "");
}

}  // namespace
