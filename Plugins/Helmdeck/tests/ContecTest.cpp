// The CONTEC board wrappers against the stand-in libraries: one open
// device shared by every instance, the range table, the libraries loaded
// from the device folder, and what happens when they are missing.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContecAnalog.h"
#include "ContecDigital.h"
#include "ContecTestSupport.h"
#include "Vcl/Strings.h"

namespace {

using Lines = std::vector<std::string>;

class ContecAnalogTest : public ::testing::Test {
 protected:
  TContecStandIns sims;
};

// The open state belongs to the class and not to the object, so closing through the second
// instance closes the device under the first as well.
TEST_F(ContecAnalogTest, InstancesShareOneOpenDevice) {
  ContecAnalogClass first("AIO000");
  ContecAnalogClass second("AIO000");
  EXPECT_TRUE(ContecAnalogClass::LibraryLoaded());
  EXPECT_EQ(first.Open(), 0);
  EXPECT_TRUE(first.opened());
  EXPECT_TRUE(second.opened());
  EXPECT_EQ(second.Close(), 0);
  EXPECT_FALSE(first.opened());
  EXPECT_FALSE(second.opened());
  EXPECT_FALSE(sims.AnalogOpen());
}

// The id is -1 while nothing is open, and Close passes it on without checking. The digital WDM
// wrapper differs here and makes no call.
TEST_F(ContecAnalogTest, CloseOfANeverOpenedDeviceStillCallsAioExitWithMinusOne) {
  ContecAnalogClass board("AIO000");
  board.Close();
  EXPECT_EQ(TContecStandIns::Starting(sims.AnalogCalls(), "AioExit"), Lines{"AioExit -1"});
  EXPECT_FALSE(board.opened());
}

TEST_F(ContecAnalogTest, AFailedOpenLeavesTheDeviceClosed) {
  ContecAnalogClass board("AIO999");
  EXPECT_NE(board.Open(), 0);
  EXPECT_FALSE(board.opened());
  std::string text;
  // Error texts can be asked for even though no device is open.
  EXPECT_EQ(board.GetErrorString(10001, text), 0);
  EXPECT_EQ(text, "The device name is not known");
}

TEST_F(ContecAnalogTest, OperationsReachTheDriverWithTheOpenId) {
  ContecAnalogClass board("AIO000");
  ASSERT_EQ(board.Open(), 0);
  sims.SetVolts(3, 5.0f);
  int32_t data = -1;
  EXPECT_EQ(board.SingleAi(3, data), 0);
  // (5 + 10) / 20 * 65535 = 49151.25, cut to 49151.
  EXPECT_EQ(data, 49151);  // 5 V of +-10 V over 16 bits
  float volts = 0;
  EXPECT_EQ(board.SingleAiEx(3, volts), 0);
  EXPECT_FLOAT_EQ(volts, 5.0f);
  // Narrows channel 3 to 2.5 V either way while its input stays at 5 V, so the next reading stops
  // at the limit.
  EXPECT_EQ(board.SetAiRange(3, PM25), 0);
  int16_t range = -1;
  EXPECT_EQ(board.GetAiRange(3, range), 0);
  EXPECT_EQ(range, PM25);
  EXPECT_EQ(board.SingleAiEx(3, volts), 0);
  EXPECT_FLOAT_EQ(volts, 2.5f);  // held to the range
  int16_t channels = 0;
  EXPECT_EQ(board.GetAoMaxChannels(channels), 0);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(board.SingleAoEx(1, 1.25f), 0);
  EXPECT_FLOAT_EQ(sims.OutputVolts(1), 1.25f);
  EXPECT_EQ(board.OutputDoBit(2, 1), 0);
  EXPECT_EQ(sims.OutputBit(2), 1);
  EXPECT_NE(board.OutputDoBit(4, 1), 0);  // four bits only
  board.Close();
}

TEST_F(ContecAnalogTest, DestroyingTheLastInstanceClosesTheDeviceBeforeUnloading) {
  {
    ContecAnalogClass board("AIO000");
    ASSERT_EQ(board.Open(), 0);
    // Drops the calls made so far, so that the exit counted below can come from the destructor
    // alone.
    sims.ClearAnalogCalls();
  }
  EXPECT_FALSE(ContecAnalogClass::LibraryLoaded());
  EXPECT_EQ(TContecStandIns::Starting(sims.AnalogCalls(), "AioExit").size(), 1u);
  EXPECT_FALSE(sims.AnalogOpen());
  // A new instance loads the library afresh and must not take over the old open state.
  ContecAnalogClass again("AIO000");
  EXPECT_FALSE(again.opened());
}

TEST_F(ContecAnalogTest, WithoutTheLibraryEveryOperationAnswersTheMissingDriverCode) {
  // Has to come before the board, because the library is looked for in the device folder when the
  // first instance is built.
  TZqTempFolderScope emptyFolder;
  ContecAnalogClass board("AIO000");
  EXPECT_FALSE(ContecAnalogClass::LibraryLoaded());
  EXPECT_EQ(board.Open(), CONTEC_ERR_NO_DRIVER);
  EXPECT_FALSE(board.opened());
  float volts[8] = {};
  EXPECT_EQ(board.MultiAiEx(8, volts), CONTEC_ERR_NO_DRIVER);
  // Starts with text in it, to show that a failing call empties the string and does not leave old
  // text behind.
  std::string text = "old";
  EXPECT_EQ(board.GetErrorString(1, text), CONTEC_ERR_NO_DRIVER);
  EXPECT_EQ(text, "");
  EXPECT_EQ(board.Close(), CONTEC_ERR_NO_DRIVER);
}

// The table has 31 rows, 0 to 30. A row outside it or a code not in it, such as 63, answers -1.
TEST(ContecAnalogRanges, TheTableAnswersCodesRowsAndBounds) {
  EXPECT_EQ(GetRangeMacroByItemIndex(0), PM10);
  EXPECT_EQ(GetRangeMacroByItemIndex(30), P1TO5);
  EXPECT_EQ(GetRangeMacroByItemIndex(31), -1);
  EXPECT_EQ(GetRangeMacroByItemIndex(-1), -1);
  EXPECT_EQ(GetItemIndexByRangeMacro(P1TO5), 30);
  EXPECT_EQ(GetItemIndexByRangeMacro(P10), 15);
  EXPECT_EQ(GetItemIndexByRangeMacro(63), -1);
  // Start at 7 so that the zeros after a failed lookup are seen to be written.
  float minimum = 7, maximum = 7;
  EXPECT_FALSE(GetRangeByMacro(63, minimum, maximum));
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 0);
  EXPECT_TRUE(GetRangeByMacro(P4TO20MA, minimum, maximum));
  EXPECT_EQ(minimum, 4);
  EXPECT_EQ(maximum, 20);
  EXPECT_TRUE(GetRangeByMacro(PM03125, minimum, maximum));
  EXPECT_FLOAT_EQ(minimum, -0.3125f);
  TStringList list;
  AnalogRangeStringMacro(list);
  ASSERT_EQ(list.GetCount(), 31);
  EXPECT_EQ(list[0], "\u00B110V");
  EXPECT_EQ(list[30], "1\uFF5E5V");
  // Each list entry carries its range code in the object slot, cast to a pointer. It is a number
  // and must not be dereferenced or freed.
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.GetObject(30)), P1TO5);
}

// ------------------------------------------------------------ digital

class ContecDigitalTest : public ::testing::Test {
 protected:
  TContecStandIns sims;
};

// A device name selects the WDM library, a pair of numbers the API library.
TEST_F(ContecDigitalTest, DLLModeFollowsTheConstructor) {
  TContecDigitalClass named("DIO000");
  TContecDigitalClass numbered(0, 0);
  EXPECT_EQ(named.DLLMode(), _cd_dllWDM);
  EXPECT_EQ(numbered.DLLMode(), _cd_dllAPI);
}

TEST_F(ContecDigitalTest, AWDMCloseThatNeverOpenedMakesNoCall) {
  TContecDigitalClass board("DIO000");
  EXPECT_EQ(board.DigitalIOClose(), 0u);
  EXPECT_TRUE(sims.DigitalCalls().empty());
}

TEST_F(ContecDigitalTest, PortsAndBitsReachTheWDMDevice) {
  TContecDigitalClass board("DIO000");
  EXPECT_EQ(board.DigitalIOOpen(), 0u);
  EXPECT_TRUE(board.opened());
  // Port 1, bit 3: the byte reads 1 << 3 = 8, and counted across ports the same bit has number 1 *
  // 8 + 3 = 11.
  sims.SetInput(1, 3, true);
  uint8_t value = 0;
  EXPECT_EQ(board.DigitalIOInpByte(1, value), 0u);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(board.DigitalIOInpBit(11, value), 0u);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(board.DigitalIOOutByte(0, 0x81), 0u);
  // Bit 9 is bit 1 of port 1, so that port's output byte becomes 2.
  EXPECT_EQ(board.DigitalIOOutBit(9, 1), 0u);
  EXPECT_EQ(sims.OutputByte(0), 0x81);
  EXPECT_EQ(sims.OutputByte(1), 2);
  EXPECT_EQ(board.DigitalIOClose(), 0u);
  EXPECT_FALSE(board.opened());
  // The full log fixes the order and shows that no other call was made. Bytes are logged in
  // decimal, so 0x81 appears as 129.
  EXPECT_EQ(sims.DigitalCalls(), (Lines{"DioInit DIO000", "DioInpByte 1", "DioInpBit 11", "DioOutByte 0 129",
                                        "DioOutBit 9 1", "DioExit 1"}));
}

TEST_F(ContecDigitalTest, DestroyingTheLastWDMInstanceClosesTheDevice) {
  {
    TContecDigitalClass board("DIO000");
    board.Open();
    ASSERT_TRUE(sims.DigitalOpen());
  }
  EXPECT_FALSE(WDMContecDigitalStateClass::LibraryLoaded());
  EXPECT_EQ(TContecStandIns::Starting(sims.DigitalCalls(), "DioExit").size(), 1u);
  EXPECT_FALSE(sims.DigitalOpen());
}

// The library goes with the last instance, so the second board must load it again and not use
// functions from the unloaded one.
TEST_F(ContecDigitalTest, ANewAPIInstanceAfterTheLastOneLoadsTheLibraryAgain) {
  {
    TContecDigitalClass board(0, 0);
    EXPECT_TRUE(APIContecDigitalStateClass::LibraryLoaded());
  }
  EXPECT_FALSE(APIContecDigitalStateClass::LibraryLoaded());
  TContecDigitalClass board(0, 0);
  EXPECT_TRUE(APIContecDigitalStateClass::LibraryLoaded());
  EXPECT_EQ(board.DigitalIOOpen(), 0u);
  EXPECT_EQ(board.DigitalIOOutByte(1, 5), 0u);
  EXPECT_EQ(board.DigitalIOClose(), 0u);
  EXPECT_EQ(sims.ApiCalls(), (Lines{"DioOpen 0 0", "DioOutByte 1 5", "DioClose 23056"}));
}

// In API mode a wrong order is a programming error and throws: closing before an open, or opening
// twice. In WDM mode an early close returns 0.
TEST_F(ContecDigitalTest, TheAPIModeAssertsItsOpenAndCloseOrder) {
  TContecDigitalClass board(0, 0);
  EXPECT_THROW(board.DigitalIOClose(), EZqAssertionFailed);
  board.DigitalIOOpen();
  try {
    board.DigitalIOOpen();
    FAIL() << "a second open passed";
  } catch (const EZqAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("already opened"), std::string::npos) << e.what();
  }
  // The refused second open left the first one in force, so this close is in order and does not
  // throw.
  board.DigitalIOClose();
}

TEST_F(ContecDigitalTest, WithoutTheLibrariesOpenFailsAndNothingIsCalled) {
  TZqTempFolderScope emptyFolder;
  TContecDigitalClass named("DIO000");
  // The digital calls return unsigned values, so the signed error code is cast before it is
  // compared.
  EXPECT_EQ(named.DigitalIOOpen(), static_cast<uint32_t>(CONTEC_ERR_NO_DRIVER));
  EXPECT_FALSE(named.opened());
  uint8_t value = 0;
  EXPECT_EQ(named.DigitalIOInpByte(0, value), static_cast<uint32_t>(CONTEC_ERR_NO_DRIVER));
  TContecDigitalClass numbered(0, 0);
  EXPECT_EQ(numbered.DigitalIOOpen(), static_cast<uint32_t>(CONTEC_ERR_NO_DRIVER));
  EXPECT_FALSE(numbered.opened());
  EXPECT_TRUE(sims.DigitalCalls().empty());
  EXPECT_TRUE(sims.ApiCalls().empty());
}

}  // namespace
