// The SENSO-Wheel thread against the PCANBasic stand-in; the frames the
// wheel got are compared as bytes.
#include <array>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "SENSOWheelThread.h"
#include "Vcl/ScriptedDialogs.h"

namespace {

using TFrame = std::array<uint8_t, 14>;  // ID (4), MSGTYPE, LEN, DATA (8)

// The ID goes in low byte first and fills two bytes, so it must fit 16 bits: 0x201 gives 01 02 00
// 00. All eight data bytes are copied whatever len says, so in a frame of length 0 the unused
// bytes are compared too and must be zero.
TFrame Frame(uint32_t id, uint8_t len, std::array<uint8_t, 8> data = {}) {
  TFrame f{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0, 0, len};
  std::copy(data.begin(), data.end(), f.begin() + 6);
  return f;
}
// A setup message with the default end stops (1440 = 0x05A0).
TFrame SetupFrame(uint8_t controlModule) { return Frame(0x200, 8, {controlModule, 0, 0xA0, 0x05, 0, 0, 0, 0}); }

// The function pointers drive the simulated wheel inside the PCANBasic library, while the tests
// talk to the thread object. Both meet in the library's frame log and replies, which are global to
// the library and not to a test.
class SENSOWheel : public ::testing::Test {
 protected:
  // Declared first because the initialisers below look their functions up through it.
  TStandIn lib{"PCANBasic"};
  void (*Reset)() = lib.Get<void()>("PCANSim_Reset");
  void (*SetAcceptingChannel)(uint16_t) = lib.Get<void(uint16_t)>("PCANSim_SetAcceptingChannel");
  void (*SetSilent)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetSilent");
  void (*SetNoChannel)(int32_t) = lib.Get<void(int32_t)>("PCANSim_SetNoChannel");
  void (*SetWriteError)(uint32_t) = lib.Get<void(uint32_t)>("PCANSim_SetWriteError");
  void (*ForceStatus)(int32_t, uint16_t) = lib.Get<void(int32_t, uint16_t)>("PCANSim_ForceStatus");
  void (*SetFault)() = lib.Get<void()>("PCANSim_SetFault");
  void (*SetPosition)(int32_t, int16_t) = lib.Get<void(int32_t, int16_t)>("PCANSim_SetPosition");
  void (*SetEncoderResolution)(uint16_t) = lib.Get<void(uint16_t)>("PCANSim_SetEncoderResolution");
  uint16_t (*OpenChannel)() = lib.Get<uint16_t()>("PCANSim_OpenChannel");
  int32_t (*FrameCount)() = lib.Get<int32_t()>("PCANSim_FrameCount");
  int32_t (*GetFrame)(int32_t, uint8_t*) = lib.Get<int32_t(int32_t, uint8_t*)>("PCANSim_Frame");
  void (*ClearFrames)() = lib.Get<void()>("PCANSim_ClearFrames");

  TScriptedDialogResponder dialogs;
  // Declared after the responder it points to, so it is destroyed before it.
  TDialogResponderScope dialogScope{&dialogs};

  // The library keeps its settings between tests, so a silent wheel or a write error from one test
  // would otherwise reach the next.
  SENSOWheel() { Reset(); }
  // Runs after the test body's locals are gone, so the wheel has already been destroyed when the
  // library is reset. A dialog that was expected but did not appear is reported here.
  ~SENSOWheel() override {
    Reset();
    dialogs.CheckAllAnswered();
  }

  // The wheel is neither initialised nor started, so a test can still set up the library's
  // behaviour before the first exchange.
  Owned<TSENSOWheelThread> MakeWheel() {
    return Create<TSENSOWheelThread>("SENSO-Wheel", TZqThreadStartOptions{2});
  }
  // The count is taken once. Frames that a running thread adds during the copying are left out, so
  // tests that compare the whole sequence stop the wheel first or look at its beginning.
  std::vector<TFrame> Frames() {
    std::vector<TFrame> frames(static_cast<size_t>(FrameCount()));
    for (size_t i = 0; i < frames.size(); ++i) GetFrame(static_cast<int32_t>(i), frames[i].data());
    return frames;
  }
  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
};

TEST_F(SENSOWheel, BringsTheWheelUpThenSendsSetupAndTorqueEachCycle) {
  SetAcceptingChannel(0x53);
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  EXPECT_EQ(OpenChannel(), 0x53);
  // Initialize alone sends control module 16 and then an empty request with ID 0x20F. Clearing the
  // log afterwards lets the indices below start at Start's first frame.
  EXPECT_EQ(Frames(), (std::vector<TFrame>{SetupFrame(16), Frame(0x20F, 0)}));
  ClearFrames();

  // All four values are set before Start, so the torque frames of all cycles can be compared with
  // one expected frame.
  wheel->SetDesiredTorque(1000);
  wheel->SetFriction(10);
  wheel->SetDamping(20);
  wheel->SetSpringStiffness(30);
  ASSERT_TRUE(wheel->Start());
  // Eight frames are the two of the start-up, 18 and 20, plus three cycles of setup and torque.
  ASSERT_TRUE(WaitUntil([&] { return FrameCount() >= 8; }));
  wheel->Stop();
  EXPECT_FALSE(wheel->IsRunning());
  std::vector<TFrame> frames = Frames();
  ASSERT_GE(frames.size(), 8u);
  EXPECT_EQ(frames[0], SetupFrame(18));
  EXPECT_EQ(frames[1], SetupFrame(20));
  // Each value takes two bytes, low byte first: 1000 is 0x03E8 and is sent as E8 03.
  TFrame torque = Frame(0x201, 8, {0xE8, 0x03, 10, 0, 20, 0, 30, 0});
  // The cycles, until Stop's first frame.
  size_t i = 2;
  // Steps over setup and torque pairs. The test on i + 1 keeps the second read in range, and the
  // first setup frame with another module ends the loop. Reaching 6 means at least two full
  // cycles: 2, 4, 6.
  for (; i + 1 < frames.size() && frames[i] == SetupFrame(20); i += 2) EXPECT_EQ(frames[i + 1], torque) << i;
  EXPECT_GE(i, 6u);
  EXPECT_EQ(frames.back(), SetupFrame(16));  // parked
  EXPECT_EQ(wheel->GetStatus(), 0x10);
}

TEST_F(SENSOWheel, ReadsPositionAndEncoderFromTheReplies) {
  SetEncoderResolution(4096);
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  EXPECT_EQ(wheel->GetEncoderResolution(), 4096);
  // With the end stop at 360 the expected values fit a scale of 40000 counts to 360: 40000 gives
  // 1.0, -20000 gives -0.5, and 90000 would give 2.25 but is held at 1.0. The encoder resolution
  // of 4096 does not enter into it.
  wheel->SetEndStopPositions(360);
  SetPosition(40000, -7);
  wheel->SetDesiredTorque(-300);
  ASSERT_TRUE(wheel->Start());
  // The position comes in with the replies to the running thread, so it has to be waited for. The
  // velocity is then read without another wait, because the library was given both in one call.
  ASSERT_TRUE(WaitUntil([&] { return wheel->GetPosition() == 40000; }));
  EXPECT_DOUBLE_EQ(wheel->GetSteeringPosition(), 1.0);
  EXPECT_EQ(wheel->GetSteeringVelocity(), -7);
  ASSERT_TRUE(WaitUntil([&] { return wheel->GetActualTorque() == -300; }));
  SetPosition(90000, 0);
  ASSERT_TRUE(WaitUntil([&] { return wheel->GetPosition() == 90000; }));
  EXPECT_DOUBLE_EQ(wheel->GetSteeringPosition(), 1.0);
  SetPosition(-20000, 0);
  ASSERT_TRUE(WaitUntil([&] { return wheel->GetPosition() == -20000; }));
  EXPECT_DOUBLE_EQ(wheel->GetSteeringPosition(), -0.5);
  wheel->Stop();
}

// Covers values beyond a limit, which are moved to the nearest one, as 5 becomes 10 for the end
// stops. The continuous torque limit is the exception in the table: 250 is kept although the peak
// limit stops at 100.
TEST_F(SENSOWheel, SettersKeepTheirLimits) {
  auto wheel = MakeWheel();
  struct Case {
    std::function<void()> set;
    std::function<double()> get;
    double expected;
  };
  TSENSOWheelThread& w = *wheel;
  const Case cases[] = {
      {[&] { w.SetEndStopPositions(5); }, [&] { return w.GetEndStopPositions(); }, 10},
      {[&] { w.SetEndStopPositions(2000); }, [&] { return w.GetEndStopPositions(); }, 1440},
      {[&] { w.SetPositionOffset(-400); }, [&] { return w.GetPositionOffset(); }, -359},
      {[&] { w.SetPositionOffset(400); }, [&] { return w.GetPositionOffset(); }, 359},
      {[&] { w.SetPeakTorqueLimit(101); }, [&] { return w.GetPeakTorqueLimit(); }, 100},
      {[&] { w.SetContinuousTorqueLimit(250); }, [&] { return w.GetContinuousTorqueLimit(); }, 250},
      {[&] { w.SetDesiredTorque(20000); }, [&] { return w.GetSteeringTorque(); }, 14500},
      {[&] { w.SetDesiredTorque(-20000); }, [&] { return w.GetSteeringTorque(); }, -14500},
      {[&] { w.SetFriction(6000); }, [&] { return w.GetFriction(); }, 5000},
      {[&] { w.SetDamping(501); }, [&] { return w.GetDamping(); }, 500},
      {[&] { w.SetSpringStiffness(9999); }, [&] { return w.GetSpringStiffness(); }, 2500},
      {[&] { w.SetResponsiveness(0.5f); }, [&] { return w.GetResponsiveness(); }, 1},
      {[&] { w.SetResponsiveness(7); }, [&] { return w.GetResponsiveness(); }, 5},
      {[&] { w.SetHysteresis(-1); }, [&] { return w.GetHysteresis(); }, 0},
      {[&] { w.SetGainTorque(-0.5f); }, [&] { return w.GetGainTorque(); }, 0},
      {[&] { w.SetCopyPosition(1.5); }, [&] { return w.GetCopyPosition(); }, 1},
      {[&] { w.SetCopyPosition(-2); }, [&] { return w.GetCopyPosition(); }, -1},
  };
  // Each setter runs directly before its getter, so later rows may change the same property again.
  for (size_t i = 0; i < std::size(cases); ++i) {
    cases[i].set();
    EXPECT_EQ(cases[i].get(), cases[i].expected) << "case " << i;
  }
}

TEST_F(SENSOWheel, StartOnARunningStatusAnswersFalseWithoutStarting) {
  auto wheel = MakeWheel();
  // Forced before Initialize so that its reply already carries the running status 0x14. Start
  // judges by that status and returns before sending anything.
  ForceStatus(1, 0x10 | 0x4);
  ASSERT_TRUE(wheel->Initialize());
  ClearFrames();
  EXPECT_FALSE(wheel->Start());
  EXPECT_FALSE(wheel->IsRunning());
  EXPECT_EQ(FrameCount(), 0);
}

TEST_F(SENSOWheel, PausedTorqueIsZeroAndStaysZeroAfterThePause) {
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  wheel->SetDesiredTorque(500);
  ASSERT_TRUE(wheel->Start());
  wheel->Pause();
  // A cycle under way during Pause may still send 500, hence the wait for the newest torque to
  // become 0 instead of a check on the first frame.
  ClearFrames();
  // Searches from the newest frame back for ID 0x201 and joins its first two data bytes: F4 01 is
  // 244 + 256 = 500. The result is never negative for a real frame, which leaves -1 free to mean
  // that no torque frame has come yet.
  auto lastTorque = [&] {
    std::vector<TFrame> frames = Frames();
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
      if ((*f)[0] == 0x01 && (*f)[1] == 0x02) return (*f)[6] | ((*f)[7] << 8);
    return -1;
  };
  ASSERT_TRUE(WaitUntil([&] { return lastTorque() == 0; }));
  wheel->EndPause();
  // Drops the frames of the pause, so the zero found next was sent after it ended.
  ClearFrames();
  ASSERT_TRUE(WaitUntil([&] { return lastTorque() != -1; }));
  EXPECT_EQ(lastTorque(), 0);
  // The pause discards the desired torque itself, so a caller has to set it again to feel any
  // force.
  EXPECT_EQ(wheel->GetSteeringTorque(), 0);
  wheel->SetDesiredTorque(500);
  ASSERT_TRUE(WaitUntil([&] { return lastTorque() == 500; }));
  wheel->Stop();
}

TEST_F(SENSOWheel, AFaultIsClearedOnTheWayUp) {
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  SetFault();
  ASSERT_TRUE(wheel->GetEndStopsActive());  // two exchanges bring the fault bit in
  // Removes the frames of those exchanges, so that frame 0 is the first one Start sends: 31 for
  // the fault, then the usual 18 and 20.
  ClearFrames();
  ASSERT_TRUE(wheel->Start());
  wheel->Stop();
  std::vector<TFrame> frames = Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], SetupFrame(31));
  EXPECT_EQ(frames[1], SetupFrame(18));
  EXPECT_EQ(frames[2], SetupFrame(20));
}

TEST_F(SENSOWheel, ReferencingRunsItsModulesThenBringsTheWheelUpAgain) {
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  ASSERT_TRUE(wheel->Start());
  wheel->Calibrate();
  // Referencing has to count as active as soon as Calibrate returns, or this wait would end at
  // once. The second wait covers the bring-up that follows it.
  ASSERT_TRUE(WaitUntil([&] { return !wheel->IsPositionReferencing(); }));
  ASSERT_TRUE(WaitUntil([&] { return wheel->GetStatus() == (0x10 | 0x4); }));
  EXPECT_TRUE(wheel->IsRunning());
  // Collapses runs of the same control module, since the number of cycles spent in each depends on
  // timing: 20, 20, 66, 66, 68 becomes 20, 66, 68.
  std::vector<uint8_t> modules;
  for (const TFrame& f : Frames())
    if (f[0] == 0x00 && f[1] == 0x02 && (modules.empty() || modules.back() != f[6])) modules.push_back(f[6]);
  // The log was not cleared, so 16 comes from Initialize and the first 18, 20 from Start.
  // Referencing adds 66 and 68, and the second 18, 20 is the new bring-up.
  std::vector<uint8_t> expected{16, 18, 20, 66, 68, 18, 20};
  ASSERT_GE(modules.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(modules.begin(), modules.begin() + 7), expected);
  wheel->Stop();
}

TEST_F(SENSOWheel, ASilentWheelEndsStartAndStopWithinTheirBounds) {
  auto wheel = MakeWheel();
  ASSERT_TRUE(wheel->Initialize());
  // Silenced after Initialize, so the wheel is open and it is Start that gets no answer.
  SetSilent(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wheel->Start());
  EXPECT_FALSE(wheel->IsRunning());
  wheel->Stop();
  EXPECT_TRUE(wheel->GetEndStopsActive());  // from Initialize's reply: nothing clears it
  // One bound covers Start, Stop and the end-stop query together, so their timeouts must add up to
  // less than a second.
  EXPECT_LT(Seconds(start), 1.0);
}

TEST_F(SENSOWheel, AWheelThatDoesNotAnswerTheRequestIsNotOpened) {
  SetSilent(1);
  auto wheel = MakeWheel();
  EXPECT_FALSE(wheel->Initialize());
  EXPECT_FALSE(wheel->GetActiveSENSOWheel());
  // Replies are restored first, so the second failure can come from the write error alone. The
  // same object is used throughout: a failed Initialize must leave it fit for another try.
  SetSilent(0);
  SetWriteError(0x4);
  EXPECT_FALSE(wheel->Initialize());
  SetWriteError(0);
  EXPECT_TRUE(wheel->Initialize());  // it may be initialised again
}

TEST_F(SENSOWheel, NoChannelIsReportedWithTheLastCode) {
  SetNoChannel(1);
  // The code is shown in decimal; it is 0x4000000.
  dialogs.ExpectMessage("PCAN_Init error : error code 67108864", mrOk);
  auto wheel = MakeWheel();
  EXPECT_FALSE(wheel->Initialize());
  EXPECT_FALSE(wheel->GetActiveSENSOWheel());
}

TEST_F(SENSOWheel, NoLibraryIsReportedThroughTheResponder) {
  // In force before the wheel is made, since the library is looked up from then on. Without it
  // each call below answers false, and Stop has to cope with a wheel that never ran.
  TZqTempFolderScope empty;
  dialogs.ExpectMessage("DLL_ERROR:PCANBasic", mrOk);
  auto wheel = MakeWheel();
  EXPECT_FALSE(wheel->IsLibraryLoaded());
  EXPECT_FALSE(wheel->Initialize());
  EXPECT_FALSE(wheel->Start());
  EXPECT_FALSE(wheel->GetEndStopsActive());
  wheel->Stop();
}

}  // namespace
