// The Halvar cockpit's boards through the I/O manager, against the CONTEC
// stand-ins: the standard wiring, meter volts, pedal values, a user pin
// map and the failures of the boards.
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContecTestSupport.h"
#include "HalvarDSIO.h"
#include "HelmdeckUtils.h"
#include "ZqPluginControls/Environment.h"

namespace {

using Lines = std::vector<std::string>;

class HalvarCockpitIOTest : public ::testing::Test {
 protected:
  TZqTestHost host;
  TZqTempFolder hostFolder;
  TContecStandIns sims;
  std::unique_ptr<HalvarDS_IOManagerClass> io;

  void SetUp() override { SetHostFolder(hostFolder.Path().string()); }
  void TearDown() override {
    io.reset();
    SetHostFolder("");
  }
  // Builds and opens in one step, so a map, a setting or a failure meant for the opening has to be
  // prepared before this call.
  HalvarDS_IOManagerClass& Opened() {
    io = std::make_unique<HalvarDS_IOManagerClass>();
    io->DS_IO_Open();
    return *io;
  }
  void WriteMap(const std::string& text) const { std::ofstream(hostFolder.File(HALVARDS_IO_INI)) << text; }
  // The pedals after one read.
  std::array<double, 4> Pedals() {
    // The first two values are the volts of accelerator and brake, the last two their pedal
    // positions from 0 to 1. The -1 shows which of them a read left untouched.
    std::array<double, 4> v{-1, -1, -1, -1};
    io->GetAnalogValues(v[0], v[1], v[2], v[3]);
    return v;
  }
};

TEST_F(HalvarCockpitIOTest, WithoutAMapTheStandardWiringIsUsed) {
  HalvarDS_IOManagerClass& m = Opened();
  ASSERT_TRUE(m.Opened());
  ASSERT_TRUE(m.AnalogInitialized());
  sims.SetVolts(0, 0.25f);
  sims.SetVolts(1, 0.75f);
  std::array<double, 4> v = Pedals();
  EXPECT_FLOAT_EQ(static_cast<float>(v[0]), 0.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(v[1]), 0.75f);

  sims.SetInput(0, 2, true);
  m.DigitalIOInpByteAll();
  EXPECT_EQ(m.GetDigitalButtonStatus(), HalvarButtonBit(_halvarDS_SetButton));
  EXPECT_FALSE(m.GetDigitalWearSeatbelt());
  // The seatbelt has its own input, bit 0 of port 0, apart from the button on bit 2.
  sims.SetInput(0, 0, true);
  m.DigitalIOInpByteAll();
  EXPECT_TRUE(m.GetDigitalWearSeatbelt());

  m.Digital().Out_SetLamp = true;
  m.DigitalIOOutByteAll();
  EXPECT_EQ(sims.OutputByte(1), (1 << 2) | (1 << 6));  // the Set lamp and the meter power
  EXPECT_EQ(sims.OutputByte(0), 0);

  // The engine speed goes to analog output 0 and the road speed to output 1.
  m.SetDSP_TachoMeter(1000);
  m.SetDSP_SpeedMeter(100);
  m.SendMeters();
  EXPECT_FLOAT_EQ(sims.OutputVolts(0), 0.5f);
  EXPECT_FLOAT_EQ(sims.OutputVolts(1), 2.5f);
  // Init: the four output bits off in order, ranges set, then the ignition on.
  EXPECT_EQ(TContecStandIns::Starting(sims.AnalogCalls(), "AioOutputDoBit"),
            (Lines{"AioOutputDoBit 0 0", "AioOutputDoBit 1 0", "AioOutputDoBit 2 0", "AioOutputDoBit 3 0",
                   "AioOutputDoBit 1 1"}));
  EXPECT_EQ(sims.OutputBit(1), 1);
}

struct TMeterCase {
  bool speed;
  int16_t value;
  float volts;
};

TEST_F(HalvarCockpitIOTest, MeterVoltsFollowTheCalibration) {
  HalvarDS_IOManagerClass& m = Opened();
  // Between calibration points the volts are interpolated: 999 rpm gives 0.999 of the 0.5 V at
  // 1000, which is 0.4995. The 4.8 V at 5000 rpm is not five times 0.5, so one factor for the
  // whole scale would fail. Negative values give 0 V.
  const TMeterCase cases[] = {{true, -1, 0.0f},     {true, 10, m.Analog().AoVoltAt10km_h},
                              {true, 1, 0.04f},     {true, 100, 2.5f},
                              {false, 1000, m.Analog().AoVoltAt1Krpm}, {false, 999, 0.4995f},
                              {false, 5000, 4.8f},  {false, -20, 0.0f}};
  for (const TMeterCase& c : cases) {
    if (c.speed)
      m.SetDSP_SpeedMeter(c.value);
    else
      m.SetDSP_TachoMeter(c.value);
    m.SendMeters();
    EXPECT_FLOAT_EQ(sims.OutputVolts(c.speed ? 1 : 0), c.volts) << (c.speed ? "km/h " : "rpm ") << c.value;
  }
  // The limit applies to the volts sent; the value that was set is kept as it was.
  EXPECT_EQ(m.DSP_TachoMeter(), -20);
  m.DS_Off();
  EXPECT_EQ(sims.OutputVolts(0), 0.0f);
  EXPECT_EQ(sims.OutputVolts(1), 0.0f);
  EXPECT_EQ(sims.OutputByte(1), 0);
}

TEST_F(HalvarCockpitIOTest, PedalValuesAreLimitedAndFiltered) {
  HalvarDS_IOManagerClass& m = Opened();
  THalvarDSAnalogIOClass& analog = m.Analog();
  analog.min_AccTension = 1.0;
  analog.max_AccTension = 3.0;
  sims.SetVolts(0, 4.0f);  // above the maximum
  // Ten reads push the earlier volts out of the filter, so the next one shows the settled value:
  // (4 - 1) / (3 - 1) is 1.5, limited to 1.
  for (int i = 0; i < 10; ++i) Pedals();
  EXPECT_DOUBLE_EQ(Pedals()[2], 1.0);
  sims.SetVolts(0, 0.5f);  // below the minimum: a step down to 0
  std::vector<double> values;
  for (int i = 0; i < 10; ++i) values.push_back(Pedals()[2]);
  // The ninth read after the step still carries some of the old volts and the tenth none, which
  // fixes the length of the filter at ten reads.
  EXPECT_GT(values[8], 0.0);
  EXPECT_DOUBLE_EQ(values[9], 0.0);
  // Reversed limits work a reversed pedal.
  analog.min_BrakeTension = 2.0;
  analog.max_BrakeTension = 0.0;
  sims.SetVolts(1, 0.5f);
  for (int i = 0; i < 10; ++i) Pedals();
  // (0.5 - 2) / (0 - 2) is 0.75: the same formula serves a pedal whose volts fall as it is
  // pressed.
  EXPECT_DOUBLE_EQ(Pedals()[3], 0.75);
  // Equal limits: 0 whatever the volts.
  analog.min_BrakeTension = analog.max_BrakeTension = 0.5;
  for (int i = 0; i < 10; ++i) Pedals();
  // The volts equal both limits here, so the plain formula would divide 0 by 0 and give no number.
  EXPECT_DOUBLE_EQ(Pedals()[3], 0.0);
}

TEST_F(HalvarCockpitIOTest, TheConvertingCodeStillReadsOtherErrorsGiveZero) {
  HalvarDS_IOManagerClass& m = Opened();
  m.Analog().max_AccTension = 2.0;
  sims.SetVolts(0, 2.0f);
  sims.AnswerAnalog("AioMultiAiEx", CONTEC_AIO_DATA_CONVERTING);
  // A single read already gives the full 1.0, so reads not yet made do not count as zeros in the
  // filter.
  EXPECT_DOUBLE_EQ(Pedals()[2], 1.0);
  sims.AnswerAnalog("AioMultiAiEx", 0);
  sims.FailAnalog("AioMultiAiEx", 10005);
  // The 7 and 8 are marks: after the error they must still be there, while both pedal values
  // become 0.
  std::array<double, 4> v{7, 8, -1, -1};
  m.GetAnalogValues(v[0], v[1], v[2], v[3]);
  EXPECT_EQ(v, (std::array<double, 4>{7, 8, 0, 0}));  // tensions left as passed
}

TEST_F(HalvarCockpitIOTest, ADriverErrorDuringInitLeavesTheBoardUninitialised) {
  // Set before the opening, because the ranges are set while the board is being initialised.
  sims.FailAnalog("AioSetAoRangeAll", 10004);
  HalvarDS_IOManagerClass& m = Opened();
  // Open and initialised are separate states: the error ends the initialisation but leaves the
  // device open, with the code and its text kept for the caller.
  EXPECT_TRUE(m.Analog().opened());
  EXPECT_FALSE(m.AnalogInitialized());
  EXPECT_EQ(m.Analog().Ret, 10004);
  EXPECT_EQ(m.Analog().ErrorString, "An argument is out of range");
  EXPECT_EQ(sims.OutputBit(1), 0);  // no ignition
}

TEST_F(HalvarCockpitIOTest, SendMetersPassesAtMostTheVoltsTheArrayHolds) {
  // The driver claims far more channels than the volts array has room for; the count passed on has
  // to stop at 257, or the driver would read past the end of the array.
  sims.ReportOutputChannels(1000);
  HalvarDS_IOManagerClass& m = Opened();
  sims.ClearAnalogCalls();
  m.SendMeters();
  const Lines calls = TContecStandIns::Starting(sims.AnalogCalls(), "AioMultiAoEx");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("AioMultiAoEx 257 ", 0), 0u) << calls[0].substr(0, 40);
}

TEST_F(HalvarCockpitIOTest, SolenoidsDriveTheirBitsOnlyWhileTheBoardIsOpen) {
  HalvarDS_IOManagerClass& m = Opened();
  m.SeatbeltRollUpOn();
  EXPECT_EQ(sims.OutputBit(2), 1);
  EXPECT_TRUE(m.SeatBeltLocked());
  m.SeatbeltRollUpOff();
  EXPECT_EQ(sims.OutputBit(2), 0);
  EXPECT_FALSE(m.SeatBeltLocked());
  m.SeatbeltOpenPinOn();
  EXPECT_EQ(sims.OutputBit(3), 1);
  m.DS_IO_Close();
  EXPECT_FALSE(m.Opened());
  // Clears what the closing itself called, so the empty record at the end speaks for the two calls
  // that follow.
  sims.ClearAnalogCalls();
  m.SeatbeltOpenPinOff();
  m.SendMeters();
  EXPECT_TRUE(sims.AnalogCalls().empty());
}

TEST_F(HalvarCockpitIOTest, OpenedNeedsBothBoards) {
  // The digital board is given a name that does not open, while the analog one keeps its own.
  globalEnvironment->WriteStringTo("Helmdeck", "HalvarDS\\Digital", "Device_Name", "DIO007");
  HalvarDS_IOManagerClass& m = Opened();
  EXPECT_TRUE(m.Analog().opened());
  EXPECT_FALSE(m.Digital().opened());
  EXPECT_FALSE(m.Opened());
}

TEST_F(HalvarCockpitIOTest, ANameSetAfterConstructionStillOpensTheFirst) {
  io = std::make_unique<HalvarDS_IOManagerClass>();
  io->SetAnalogDeviceName("AIO001");
  io->DS_IO_Open();
  EXPECT_TRUE(sims.AnalogOpen());
  // The device is opened under the name the manager had when it was built; a later name changes
  // the stored setting but not this opening.
  EXPECT_EQ(TContecStandIns::Starting(sims.AnalogCalls(), "AioInit"), Lines{"AioInit AIO000"});
  // The new name is what the settings keep.
  io->SaveDefaultMapping();
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Helmdeck", "HalvarDS\\Analog", "Device_Name", ""), "AIO001");
}

TEST_F(HalvarCockpitIOTest, CalibrationsAreStoredInMillivolts) {
  io = std::make_unique<HalvarDS_IOManagerClass>();
  EXPECT_FLOAT_EQ(io->Analog().AoVoltAt5Krpm, 4.8f);
  io->Analog().AoVoltAt100km_h = 2.7f;
  io->Analog().min_BrakeTension = 0.1239;
  io->SaveDefaultMapping();
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "HalvarDS\\Analog", "VoltAt100km", 0), 2700);
  // The fraction of a millivolt is cut off, not rounded: 0.1239 V is 123.9 mV, stored as 123 and
  // read back as 0.123.
  EXPECT_EQ(globalEnvironment->ReadIntegerFrom("Helmdeck", "HalvarDS\\Analog", "min_BrakeTension", 0), 123);
  // A new manager takes the stored calibration when it is built, without being opened.
  HalvarDS_IOManagerClass other;
  EXPECT_FLOAT_EQ(other.Analog().AoVoltAt100km_h, 2.7f);
  EXPECT_DOUBLE_EQ(other.Analog().min_BrakeTension, 0.123);
}

TEST_F(HalvarCockpitIOTest, AMapWithNoPortsReadsAndWritesNothing) {
  WriteMap("[Digital]\nMaxPortNumber=0\n[DigitalInput]\nInputStartPin=2\n");
  HalvarDS_IOManagerClass& m = Opened();
  sims.ClearDigitalCalls();
  sims.SetInput(0, 2, true);
  m.DigitalIOInpByteAll();
  m.Digital().Out_SetLamp = true;
  m.DigitalIOOutByteAll();
  EXPECT_EQ(m.GetDigitalButtonStatus(), 0);
  // With no ports the raised input is not seen and the lamp is not written: neither call gets as
  // far as the driver.
  EXPECT_TRUE(sims.DigitalCalls().empty());
}

TEST_F(HalvarCockpitIOTest, AUserMapMovesTheSignals) {
  // A digital pin is written as port and bit digits: 15 is port 1 bit 5, 07 is port 0 bit 7, and
  // 27 is port 2 bit 7. A pin of -1 switches the signal off. The start pin is where the Set signal
  // lies. Two ports means 0 and 1.
  WriteMap("[Digital]\nMaxPortNumber=2\n[DigitalInput]\nInputStartPin=15\nInputSeatbeltPin=07\n"
           "[DigitalOutput]\nOutputStartPin=3\nOutputMeterPowerPin=-1\nOutputLeftPin=27\n"
           "[AnalogAnalogInput]\nAnalogInputAcceleratorPin=5\nAnalogInputBrakePin=9\n");
  HalvarDS_IOManagerClass& m = Opened();
  sims.SetInput(1, 5, true);
  m.DigitalIOInpByteAll();
  EXPECT_EQ(m.GetDigitalButtonStatus(), HalvarButtonBit(_halvarDS_SetButton));
  m.Digital().Out_SetLamp = m.Digital().Out_LeftLamp = true;
  m.DigitalIOOutByteAll();
  EXPECT_EQ(sims.OutputByte(0), 1 << 3);  // no meter power; the left lamp's port 2 is not there
  EXPECT_EQ(sims.OutputByte(1), 0);
  sims.SetVolts(5, 0.5f);
  sims.SetVolts(1, 0.9f);
  std::array<double, 4> v = Pedals();
  EXPECT_FLOAT_EQ(static_cast<float>(v[0]), 0.5f);
  // Channel 1 has volts, yet the brake keeps its mark: a pin out of range does not fall back to
  // the standard channel.
  EXPECT_EQ(v[1], -1);  // channel 9 is beyond the eight read
}

TEST_F(HalvarCockpitIOTest, DestroyingTheDigitalBoardSwitchesItsOutputsOff) {
  HalvarDS_IOManagerClass& m = Opened();
  m.Digital().Out_CancelLamp = true;
  m.DigitalIOOutByteAll();
  // Without an output that is on, the check after the destruction would prove nothing.
  ASSERT_NE(sims.OutputByte(1), 0);
  io.reset();
  EXPECT_EQ(sims.OutputByte(1), 0);
  EXPECT_FALSE(sims.DigitalOpen());  // the last instance closed it
}

}  // namespace
