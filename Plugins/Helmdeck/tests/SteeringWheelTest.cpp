// The active steering wheels against the NEREVO_ASWS and TRW stand-ins.
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "ActiveSteeringWheel.h"
#include "DeviceTestSupport.h"

namespace {

// lib is declared before the pointers because members are initialised in declaration order and
// each lookup goes through it. Reset runs on construction and on destruction, so a status or
// failure forced by one test cannot carry over into the next.
struct TAswsControl {
  TStandIn lib{"NEREVO_ASWS"};
  void (*Reset)() = lib.Get<void()>("ASWSSim_Reset");
  void (*SetNeverReady)(int32_t) = lib.Get<void(int32_t)>("ASWSSim_SetNeverReady");
  void (*ForceStatus)(int32_t, int32_t) = lib.Get<void(int32_t, int32_t)>("ASWSSim_ForceStatus");
  void (*LastEffect)(float*, float*, int32_t*) = lib.Get<void(float*, float*, int32_t*)>("ASWSSim_LastEffect");
  float (*LastTorqueValue)() = lib.Get<float()>("ASWSSim_LastTorqueValue");
  float (*LastVehSpeed)() = lib.Get<float()>("ASWSSim_LastVehSpeed");
  int32_t (*DirectTorque)() = lib.Get<int32_t()>("ASWSSim_DirectTorque");
  int32_t (*ThreadRunning)() = lib.Get<int32_t()>("ASWSSim_ThreadRunning");
  int32_t (*ThreadStartArgument)() = lib.Get<int32_t()>("ASWSSim_ThreadStartArgument");
  int32_t (*CalibrationCalls)() = lib.Get<int32_t()>("ASWSSim_CalibrationCalls");
  TAswsControl() { Reset(); }
  ~TAswsControl() { Reset(); }
};

struct TTrwControl {
  TStandIn lib{"TRW_DLL"};
  void (*Reset)() = lib.Get<void()>("TRWSim_Reset");
  void (*SetStartResult)(int32_t) = lib.Get<void(int32_t)>("TRWSim_SetStartResult");
  void (*SetAngle)(float) = lib.Get<void(float)>("TRWSim_SetAngle");
  void (*LastEffect)(float*, float*, int32_t*) = lib.Get<void(float*, float*, int32_t*)>("TRWSim_LastEffect");
  float (*LastTorqueValue)() = lib.Get<float()>("TRWSim_LastTorqueValue");
  float (*LastSpeed)() = lib.Get<float()>("TRWSim_LastSpeed");
  int32_t (*StopCalls)() = lib.Get<int32_t()>("TRWSim_StopCalls");
  TTrwControl() { Reset(); }
  ~TTrwControl() { Reset(); }
};

// Waits short enough for a test, long enough for the stand-in's thread.
TASWSWaitLimits ShortLimits() {
  TASWSWaitLimits limits;
  limits.readySeconds = 0.2;
  limits.torqueAttempts = 20;
  limits.unloadPolls = 20;
  limits.unloadPauseMs = 1;
  return limits;
}

struct KindCase {
  KivraType kind;
  TSteeringWheelType type;
};

class SteeringWheelKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(SteeringWheelKinds, PickTheBindingOfTheBox) {
  ActiveSteeringWheelClass wheel(GetParam().kind);
  EXPECT_EQ(wheel.GetSteeringWheelType(), GetParam().type);
  // dynamic_cast gives null for a binding of another class, so the comparison below works both
  // ways: an ASWS kind must have the ASWS binding, and a TRW kind must not.
  bool asws = dynamic_cast<ActiveSteeringWheel_NEREVO_ASWS_Class*>(wheel.GetBinding()) != nullptr;
  EXPECT_EQ(asws, GetParam().type == _ASWS);
}

// The last case passes the bare number 7 instead of a named kind and still expects the TRW
// binding.
INSTANTIATE_TEST_SUITE_P(SteeringWheel, SteeringWheelKinds,
                         ::testing::Values(KindCase{_Kivra_Vessa_Auto, _ASWS}, KindCase{_Kivra_Vessa_Manual, _ASWS},
                                           KindCase{_Kivra_Pryn_ASWS, _ASWS}, KindCase{_Kivra_Pryn_TRW, _TRW},
                                           KindCase{static_cast<KivraType>(7), _TRW}));

struct StatusCase {
  int32_t library;
  int32_t mapped;
};

class SteeringWheelAswsStatus : public ::testing::TestWithParam<StatusCase> {};

// The wheel is loaded but never initialised here, so the translation must work as soon as the
// library is in place.
TEST_P(SteeringWheelAswsStatus, MapsOntoTheTrwCodes) {
  TAswsControl sim;
  ActiveSteeringWheelClass wheel(_Kivra_Pryn_ASWS);
  wheel.LoadDlls();
  sim.ForceStatus(1, GetParam().library);
  EXPECT_EQ(wheel.GetStatus(), GetParam().mapped);
}

// Raw codes 0 to 5 each have their own result, for instance 4 becomes 3. The values 9 and -1 lie
// outside that range on either side and both become 0, which is also what GetStatus gives without
// a library, so 0 alone does not tell the two apart.
INSTANTIATE_TEST_SUITE_P(SteeringWheel, SteeringWheelAswsStatus,
                         ::testing::Values(StatusCase{0, 4}, StatusCase{1, 6}, StatusCase{2, 1}, StatusCase{3, 7},
                                           StatusCase{4, 3}, StatusCase{5, 2}, StatusCase{9, 0},
                                           StatusCase{-1, 0}));

// Both wheels get the same calls, and the difference lies in what arrives. ASWS takes amplitude
// and torque times 100, so 0.5 arrives as 50 and 0.25 as 25, while TRW gets them unscaled.
// Frequency and speed pass unchanged to both.
TEST(SteeringWheel, EffectTorqueAndSpeedReachEachLibraryInItsUnits) {
  TAswsControl asws;
  TTrwControl trw;
  ActiveSteeringWheelClass a(_Kivra_Pryn_ASWS), t(_Kivra_Pryn_TRW);
  a.LoadDlls();
  t.LoadDlls();
  for (ActiveSteeringWheelClass* wheel : {&a, &t}) {
    // The third value is 2 on purpose: TRW must receive it as it is, ASWS must receive 0.
    wheel->SetEffect({0.5f, 20.0f, 2});
    wheel->SetTorqueValue(0.25f);
    wheel->SetSpeed(88.5f);
    wheel->SetDirectTorque(true);
  }
  // Left unset because LastEffect fills them through the pointers before they are read.
  float amplitude, frequency;
  int32_t on;
  asws.LastEffect(&amplitude, &frequency, &on);
  EXPECT_FLOAT_EQ(amplitude, 50);
  EXPECT_FLOAT_EQ(frequency, 20);
  EXPECT_EQ(on, 0);
  EXPECT_FLOAT_EQ(asws.LastTorqueValue(), 25);
  EXPECT_FLOAT_EQ(asws.LastVehSpeed(), 88.5f);
  EXPECT_EQ(asws.DirectTorque(), 1);

  trw.LastEffect(&amplitude, &frequency, &on);
  EXPECT_FLOAT_EQ(amplitude, 0.5f);
  EXPECT_FLOAT_EQ(frequency, 20);
  EXPECT_EQ(on, 2);
  EXPECT_FLOAT_EQ(trw.LastTorqueValue(), 0.25f);
  EXPECT_FLOAT_EQ(trw.LastSpeed(), 88.5f);

  // The counterpart of the 2 above: a 1 does reach ASWS as 1, so the earlier 0 came from the value
  // and not from a flag that is never passed on.
  a.SetEffect({0.5f, 20.0f, 1});
  asws.LastEffect(&amplitude, &frequency, &on);
  EXPECT_EQ(on, 1);
}

TEST(SteeringWheel, AswsRunsWithActiveTorqueAndTheWheelTurns) {
  TAswsControl sim;
  ActiveSteeringWheelClass wheel(_Kivra_Pryn_ASWS);
  wheel.LoadDlls();
  EXPECT_FALSE(wheel.NeedAutoCalibration());
  ASSERT_TRUE(wheel.InitialiseHardware());
  EXPECT_EQ(sim.ThreadStartArgument(), 0);
  wheel.SetActive();
  // This is the translated code: the library's own 4 reads as 3 here.
  EXPECT_EQ(wheel.GetStatus(), 3);
  wheel.SetTorqueValue(0.5f);
  // The angle changes in the library's thread, so the test takes a starting point and polls until
  // the wheel has turned by more than 1 instead of expecting a fixed angle.
  float start = wheel.GetAngle();
  ASSERT_TRUE(WaitUntil([&] { return wheel.GetAngle() > start + 1; }));
  // The torque reads back in the library's scale: 0.5 was set and 50 comes back, so the getter
  // does not divide by 100.
  EXPECT_FLOAT_EQ(wheel.GetTorque(), 50);
  wheel.SetCalibration();
  EXPECT_EQ(sim.CalibrationCalls(), 1);
  wheel.ReleaseHardware();  // waits out the calibration (status 6)
  EXPECT_EQ(sim.ThreadRunning(), 0);
  EXPECT_EQ(wheel.GetStatus(), 0);
  EXPECT_FALSE(wheel.NeedAutoCalibration());
  // The binding is gone after the release, yet GetStatus and NeedAutoCalibration were just called
  // on the wheel. They must therefore cope with a null binding.
  EXPECT_EQ(wheel.GetBinding(), nullptr);
}

TEST(SteeringWheel, TrwStartsOnlyWhenTheStartAnswersInItsLowByte) {
  TTrwControl sim;
  ActiveSteeringWheelClass wheel(_Kivra_Pryn_TRW);
  wheel.LoadDlls();
  EXPECT_TRUE(wheel.NeedAutoCalibration());
  // 0x100 is not zero, but its low byte is, so the start counts as failed. A test of the whole
  // integer would take it for success.
  sim.SetStartResult(0x100);
  EXPECT_FALSE(wheel.InitialiseHardware());
  // The same wheel starts on the second try, so a failed start must leave the library loaded and
  // usable.
  sim.SetStartResult(1);
  ASSERT_TRUE(wheel.InitialiseHardware());
  sim.SetAngle(-12.5f);
  EXPECT_FLOAT_EQ(wheel.GetAngle(), -12.5f);
  EXPECT_EQ(wheel.GetStatus(), 7);
  wheel.ReleaseHardware();
  EXPECT_EQ(sim.StopCalls(), 1);
  EXPECT_EQ(wheel.GetStatus(), 0);
  EXPECT_FALSE(wheel.NeedAutoCalibration());
}

// Uses the binding classes directly, since the wheel class drops its binding on release and could
// not be loaded again this way.
TEST(SteeringWheel, AReloadFindsTheExportsAgain) {
  TAswsControl asws;
  ActiveSteeringWheel_NEREVO_ASWS_Class a;
  a.SetWaitLimits(ShortLimits());
  a.LoadDlls();
  // Asserted before unloading, because finding the exports again means nothing if the first load
  // did not find them.
  ASSERT_TRUE(a.HasAllExports());
  a.UnloadDlls();
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_EQ(a.GetStatus(), 0);
  a.LoadDlls();
  EXPECT_TRUE(a.HasAllExports());

  ActiveSteeringWheel_TRW_DLL_Class t;
  t.LoadDlls();
  ASSERT_TRUE(t.HasAllExports());
  t.UnloadDlls();
  EXPECT_FALSE(t.HasAllExports());
  t.LoadDlls();
  EXPECT_TRUE(t.HasAllExports());
}

TEST(SteeringWheel, NeverReadyReturnsWithinTheBound) {
  TAswsControl sim;
  sim.SetNeverReady(1);
  ActiveSteeringWheel_NEREVO_ASWS_Class wheel;
  wheel.SetWaitLimits(ShortLimits());
  wheel.LoadDlls();
  // Initialising succeeds even though the library never gets ready; it is SetActive that reports
  // the failure.
  ASSERT_TRUE(wheel.InitialiseHardware());
  // Cleared here so that the count of three lines below covers SetActive and UnloadDlls alone.
  ClearDeviceLog();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wheel.SetActive());
  wheel.UnloadDlls();  // the library never settles either
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound is loose so that a slow machine passes, but a wait without an end or with much
  // longer limits would not.
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(DeviceLogLines().size(), 3u);  // not ready, no torque, not settled
  // Giving up on the wait must not keep the library loaded.
  EXPECT_FALSE(wheel.IsLoaded());
}

TEST(SteeringWheel, WithoutItsLibraryEverythingIsZeroAndNothingStarts) {
  // Nothing is put into this folder, and the test counts on LoadDlls finding no library while the
  // scope lives.
  TZqTempFolderScope empty;
  for (KivraType kind : {_Kivra_Pryn_ASWS, _Kivra_Pryn_TRW}) {
    ActiveSteeringWheelClass wheel(kind);
    wheel.LoadDlls();
    EXPECT_FALSE(wheel.InitialiseHardware());
    // The setters are called after the failed start on purpose: without a library they must do
    // nothing and not call through a missing export.
    wheel.SetActive();
    wheel.SetTorqueValue(1);
    EXPECT_EQ(wheel.GetStatus(), 0);
    EXPECT_EQ(wheel.GetAngle(), 0);
    EXPECT_EQ(wheel.GetTorque(), 0);
    wheel.ReleaseHardware();
  }
}

}  // namespace
