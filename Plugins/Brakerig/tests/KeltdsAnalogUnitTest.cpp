// The analog pedal unit through the stand-in analog I/O library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "KeltdsCaioSim.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqCore/ZqEncoding.h"
#include "Windows/ZqDeviceLibrary.h"
#include "keltdsAUAPIAIO.h"
#include "keltdsAUCommonUtils.h"
#include "shell/keltdsAUDeviceManager.h"

namespace {

// Fixture for driving the wrapper against the simulated library. A test sets up units, voltages
// and failures through p_sim, works the wrapper through SetName, InitDevice, GetData and
// ExitDevice, and then checks call counts and open state from the library's side. Expected message
// boxes have to be scripted before the call that shows them.
class KeltdsAnalogUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no handle the function pointers in p_sim are null, so this has to stop SetUp before
    // Reset is called through one.
    ASSERT_NE(p_sim.handle, nullptr) << dlerror();
    p_sim.Reset();
  }
  void TearDown() override {
    // Fails the test when a scripted box never appeared, so each expected box is also a check that
    // it was shown.
    p_dialogs.CheckAllAnswered();
    p_sim.Reset();
  }

  // The next box must read exactly so; it is answered OK.
  void ExpectBox(const std::string& aText) {
    // The text is captured by value because the handler runs later, when a temporary passed by the
    // caller is already gone.
    p_dialogs.Expect(TZqDialogKind::Message, "", [aText](TZqDialog& d) {
      EXPECT_EQ(d.Text, aText);
      EXPECT_EQ(d.Type, mtError);
      EXPECT_TRUE(d.Buttons == TMsgDlgButtons{mbOK});
      d.Result = mrOk;
    });
  }

  std::string LastInitName() {
    char name[512] = {};
    p_sim.LastInitName(name, sizeof name);
    return name;
  }

  TCaioSim p_sim;
  // Declared before p_scope, which points to it, so the scope is taken down first and never refers
  // to a destroyed responder.
  TScriptedDialogResponder p_dialogs;
  TDialogResponderScope p_scope{&p_dialogs};
};

TEST_F(KeltdsAnalogUnit, NewWrapperIsClosed) {
  auto unit = Create<keltdsAUDeviceManagerClass>();
  EXPECT_FALSE(unit->IsActive());
  EXPECT_EQ(unit->ID(), -1);
  EXPECT_EQ(unit->Name(), "");
  AIDataType values{1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(unit->GetData(8, values));
  // The refusal comes from the wrapper itself: the library is not asked to read.
  EXPECT_EQ(p_sim.CallCount("AioMultiAiEx"), 0);
}

TEST_F(KeltdsAnalogUnit, ReadsEightVoltagesAtPlusMinusTenVolts) {
  // Channels get -3.5, -2.5 and so on up to 3.5 V. The values all differ, so swapped channels
  // would show, and each is exact in float, so EXPECT_EQ can be used below.
  for (int i = 0; i < 8; ++i) p_sim.SetVoltage("AIO000", i, -3.5f + static_cast<float>(i));
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  ASSERT_TRUE(unit->InitDevice(true, false));
  EXPECT_TRUE(unit->IsActive());
  EXPECT_NE(unit->ID(), -1);
  EXPECT_EQ(unit->AiMaxChannels(), 8);
  EXPECT_EQ(p_sim.CallCount("AioSetAiRangeAll"), 1);
  AIDataType values{};
  ASSERT_TRUE(unit->GetData(8, values));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(values[static_cast<size_t>(i)], -3.5f + static_cast<float>(i)) << i;

  EXPECT_TRUE(unit->ExitDevice());
  EXPECT_FALSE(unit->IsActive());
  EXPECT_EQ(p_sim.IsOpen("AIO000"), 0);
}

TEST_F(KeltdsAnalogUnit, FourChannelUnitReadsChannelsFourToSevenAsZero) {
  // Channels 0 to 3 get 1.25, 2.5, 3.75 and 5 V.
  for (int i = 0; i < 4; ++i) p_sim.SetVoltage("AIO001", i, 1.25f * static_cast<float>(i + 1));
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO001");
  ASSERT_TRUE(unit->InitDevice(true, false));
  // The nines show that entries 4 to 7 are really overwritten with zero and not just left alone.
  AIDataType values{9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(unit->GetData(8, values));
  EXPECT_EQ(values, (AIDataType{1.25f, 2.5f, 3.75f, 5.0f, 0, 0, 0, 0}));
  unit->ExitDevice();
}

TEST_F(KeltdsAnalogUnit, UnitWithMoreChannelsReadsOnlyTheEightThatFit) {
  p_sim.AddUnit("AIO016", "SIM-AI16", 16);
  // Each channel carries its own number in volts, so the expected 0 to 7 proves that the first
  // eight channels are the ones kept.
  for (int i = 0; i < 16; ++i) p_sim.SetVoltage("AIO016", i, static_cast<float>(i));
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO016");
  ASSERT_TRUE(unit->InitDevice(true, false));
  EXPECT_EQ(unit->AiMaxChannels(), 16);
  AIDataType values{};
  // Asks for 16 values with room for eight; the read has to succeed without writing past the
  // array.
  ASSERT_TRUE(unit->GetData(16, values));
  EXPECT_EQ(values, (AIDataType{0, 1, 2, 3, 4, 5, 6, 7}));
  unit->ExitDevice();
}

TEST_F(KeltdsAnalogUnit, OpeningAgainClosesTheUnitFirst) {
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  ASSERT_TRUE(unit->InitDevice(true, false));
  ASSERT_TRUE(unit->InitDevice(true, false));
  // This one exit belongs to the second InitDevice, as the test's own ExitDevice comes only
  // afterwards.
  EXPECT_EQ(p_sim.CallCount("AioExit"), 1);
  unit->ExitDevice();
}

TEST_F(KeltdsAnalogUnit, NameListHasTheUnitsInOrder) {
  // Called on the class, with no unit opened: listing does not depend on an open device.
  EXPECT_EQ(keltdsAUDeviceManagerClass::GetAIODeviceNameList(),
            (CDAIODeviceNamesType{{"AIO000", "SIM-AI8"}, {"AIO001", "SIM-AI4"}}));
}

TEST_F(KeltdsAnalogUnit, NoUnitGivesAnEmptyListAndNoBox) {
  p_sim.ClearUnits();
  EXPECT_TRUE(keltdsAUDeviceManagerClass::GetAIODeviceNameList().empty());
}

TEST_F(KeltdsAnalogUnit, ExitOnAClosedWrapperCallsNothing) {
  auto unit = Create<keltdsAUDeviceManagerClass>();
  EXPECT_FALSE(unit->ExitDevice());
  EXPECT_EQ(p_sim.CallCount("AioExit"), 0);
}

TEST_F(KeltdsAnalogUnit, UnknownNameShowsTheLibrarysText) {
  // A failure box is built from the step's fixed line, a CR LF and the library's own text for the
  // error code.
  ExpectBox("AIOInit Failed.\r\nThe device name is not known");
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO123");
  EXPECT_FALSE(unit->InitDevice(true, false));
  EXPECT_FALSE(unit->IsActive());
  // Opening ends at the first failed step, so the input method is never set.
  EXPECT_EQ(p_sim.CallCount("AioSetAiInputMethod"), 0);
}

// A later step of opening fails: the unit is closed again, nothing after
// the failed step is called.
struct FailedStepCase {
  const char* function;
  // Kept apart from the function name because the box writes AIO where the function has Aio.
  const char* box;
  // Zero for the steps that come before the range call. One when the range call itself fails,
  // since a failed call is counted too.
  int rangeCalls;
};

class KeltdsAnalogUnitFailedStep : public KeltdsAnalogUnit, public ::testing::WithParamInterface<FailedStepCase> {};

TEST_P(KeltdsAnalogUnitFailedStep, LeavesTheWrapperInactiveAndReleasesTheUnit) {
  const FailedStepCase& c = GetParam();
  p_sim.FailCall(c.function, CAIO_ERR_ARGUMENT);
  ExpectBox(std::string(c.box) + "\r\nAn argument is out of range");
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  EXPECT_FALSE(unit->InitDevice(true, false));
  EXPECT_FALSE(unit->IsActive());
  EXPECT_EQ(p_sim.CallCount("AioSetAiRangeAll"), c.rangeCalls);
  // The unit was already open when the step failed, so the wrapper has to give it back with
  // exactly one exit.
  EXPECT_EQ(p_sim.CallCount("AioExit"), 1);
  EXPECT_EQ(p_sim.IsOpen("AIO000"), 0);
  AIDataType values{};
  EXPECT_FALSE(unit->GetData(8, values));
  EXPECT_EQ(p_sim.CallCount("AioMultiAiEx"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KeltdsAnalogUnitFailedStep,
    ::testing::Values(FailedStepCase{"AioSetAiInputMethod", "AIOSetAiInputMethod Failed.", 0},
                      FailedStepCase{"AioGetAiMaxChannels", "AIOGetAiMaxChannels Failed.", 0},
                      FailedStepCase{"AioSetAiRangeAll", "AIOSetAiRangeAll Failed.", 1}));

TEST_F(KeltdsAnalogUnit, FailedReadZeroesTheValuesAndClosesTheWrapper) {
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  ASSERT_TRUE(unit->InitDevice(true, false));
  // Set after InitDevice, so that opening succeeds and the fault strikes the first read.
  p_sim.FailCall("AioMultiAiEx", CAIO_ERR_DEVICE_ID);
  ExpectBox("AIOMultiAiEx Failed.\r\nThe device id is not valid");
  // Fives stand in for an earlier reading; a failed read must not leave them to be taken for
  // current voltages.
  AIDataType values{5, 5, 5, 5, 5, 5, 5, 5};
  EXPECT_FALSE(unit->GetData(8, values));
  EXPECT_EQ(values, AIDataType{});
  EXPECT_FALSE(unit->IsActive());
  EXPECT_FALSE(unit->GetData(8, values));  // no second box
  // The second GetData found the wrapper closed and returned before reaching the library, so the
  // count stays at one.
  EXPECT_EQ(p_sim.CallCount("AioMultiAiEx"), 1);
}

TEST_F(KeltdsAnalogUnit, FailedExitClosesTheWrapperWithABox) {
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  ASSERT_TRUE(unit->InitDevice(true, false));
  // The library has no text of its own for 42, which brings out the fallback wording with the
  // number in it.
  p_sim.FailCall("AioExit", 42);
  ExpectBox("AIOExit Failed.\r\nUnknown error code 42");
  EXPECT_FALSE(unit->ExitDevice());
  // The wrapper counts as closed even though the library refused the exit.
  EXPECT_FALSE(unit->IsActive());
}

TEST_F(KeltdsAnalogUnit, MissingLibraryLeavesTheUnitClosedWithAClearMessage) {
  // Kept so that the last line can restore it; later tests look for the library in the same folder
  // setting.
  const std::string folder = GetDeviceFolder();
  TZqTempFolder empty;
  SetDeviceFolder(empty.Path().string());
  const std::string path = keltdsAioLibraryPath();
  p_dialogs.Expect(TZqDialogKind::Message, "", [&](TZqDialog& d) {
    // rfind with position 0 tests for a prefix. Only the start is compared, because the loader's
    // own reason follows the path.
    EXPECT_EQ(d.Text.rfind("AIOInit Error.\r\nCannot load the analog I/O library " + path + ": ", 0), 0u) << d.Text;
    d.Result = mrOk;
  });
  // This second box belongs to GetAIODeviceNameList below, which needs the library as well.
  p_dialogs.ExpectMessage("AIOQueryDeviceName Error.\r\nCannot load", mrOk);
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName("AIO000");
  EXPECT_FALSE(unit->InitDevice(true, false));
  EXPECT_FALSE(unit->IsActive());
  EXPECT_TRUE(keltdsAUDeviceManagerClass::GetAIODeviceNameList().empty());
  SetDeviceFolder(folder);
}

struct AnsiNameCase {
  const char* name;
  int codePage;
  std::string prefix;     // ASCII, as it is in every code page
  std::string character;  // UTF-8
  int repeat;
  std::string expectedCharacter;  // in the code page
  int expectedRepeat;
};

// Found by GoogleTest through argument lookup, so a failing case is printed by its name.
void PrintTo(const AnsiNameCase& c, std::ostream* os) { *os << c.name; }

class KeltdsAnalogUnitLongName : public KeltdsAnalogUnit, public ::testing::WithParamInterface<AnsiNameCase> {};

TEST_P(KeltdsAnalogUnitLongName, IsCutAtACharacterBoundaryTo255Bytes) {
  const AnsiNameCase& c = GetParam();
  if (!IsCodePageSupported(c.codePage)) GTEST_SKIP() << "code page " << c.codePage << " is not available";
  // The code page outlives the test, so the old one is put back at the end.
  const int before = GetAnsiCodePage();
  SetAnsiCodePage(c.codePage);
  std::string name = c.prefix;
  for (int i = 0; i < c.repeat; ++i) name += c.character;
  std::string expected = c.prefix;
  for (int i = 0; i < c.expectedRepeat; ++i) expected += c.expectedCharacter;

  // 256 chars hold at most 255 bytes of name and the closing zero.
  const std::array<char, 256> buffer = StringToAnsiChars(name);
  EXPECT_EQ(std::string(buffer.data()), expected);
  EXPECT_EQ(buffer.back(), '\0');

  // The long name matches no unit, so opening fails, but the library still records the bytes it
  // was handed and LastInitName can return them.
  ExpectBox("AIOInit Failed.\r\nThe device name is not known");
  auto unit = Create<keltdsAUDeviceManagerClass>();
  unit->SetName(name);
  EXPECT_FALSE(unit->InitDevice(true, false));
  EXPECT_EQ(LastInitName(), expected);
  SetAnsiCodePage(before);
}

// With two-byte characters, 127 take 254 bytes. After "A" the same 127 end at exactly 255; after
// "AB" a 127th would end at 256, so 126 remain and the name stops at 254.
INSTANTIATE_TEST_SUITE_P(
    Names, KeltdsAnalogUnitLongName,
    ::testing::Values(AnsiNameCase{"Latin1OneByteEach", 1252, "", "\xC3\xA9", 300, "\xE9", 255},
                      // Two bytes each: a 128th would split at byte 255.
                      AnsiNameCase{"ShiftJisTwoBytesEach", 932, "", "\xE3\x81\x82", 200, "\x82\xA0", 127},
                      AnsiNameCase{"ShiftJisFillsTo255", 932, "A", "\xE3\x81\x82", 200, "\x82\xA0", 127},
                      AnsiNameCase{"ShiftJisStopsAt254", 932, "AB", "\xE3\x81\x82", 200, "\x82\xA0", 126},
                      AnsiNameCase{"ExactlyFitting", 1252, "", "A", 255, "A", 255}));

TEST(KeltdsAnalogUnitText, LibraryTextEndsAtItsFirstZeroByte) {
  const int before = GetAnsiCodePage();
  SetAnsiCodePage(1252);
  const char buffer[8] = {'A', '\xE9', 'B', '\0', 'X', 'Y', 'Z', 'W'};
  // The literal is split because B is a hex digit and would otherwise be read as part of the \xA9
  // escape.
  EXPECT_EQ(AnsiCharsToString(buffer), "A\xC3\xA9" "B");
  // Here the length can come only from the array's size.
  const char full[3] = {'a', 'b', 'c'};  // no zero at all: the whole buffer
  EXPECT_EQ(AnsiCharsToString(full), "abc");
  SetAnsiCodePage(before);
}

}  // namespace
