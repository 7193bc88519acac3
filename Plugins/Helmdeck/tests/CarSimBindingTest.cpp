// The solver binding against the solver stand-in: the names it binds, what
// it sends before each step and reads after it, and a clear refusal of
// every missing piece.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "CarSim.h"
#include "CarSimTestSupport.h"
#include "TestHost.h"
#include "ZqPluginControls/Environment.h"

namespace {

class CarSimBinding : public ::testing::Test {
 protected:
  TCarSimSolverStandIn standIn;
  TZqTempFolder folder;
  // Must stay below folder, because its initialiser already writes into that folder.
  std::string simfile = WriteSimfile(folder.File("run.sim"));

  void SetUp() override { CarSimVersion = "8.2"; }
  void TearDown() override { CarSimVersion.clear(); }

  // Constructs and initialises in one go, from the origin with one default tire condition for all
  // four wheels. The filter length is the number of samples over which driver inputs are averaged.
  std::unique_ptr<TCarSimClass> Started(int filterLength = 10) {
    auto sim = std::make_unique<TCarSimClass>(simfile, filterLength);
    TagTireCondition tire;
    sim->Initialize(0, 0, 0, 0, 0, 0, tire, tire, tire, tire);
    return sim;
  }
};

// Runs first in its own process (ctest runs each test apart): nothing has
// started a run yet.
TEST_F(CarSimBinding, TrackAndAxleAreZeroBeforeTheFirstRun) {
  TCarSimClass sim(simfile, 10);
  EXPECT_EQ(sim.L_track1(), 0);
  EXPECT_EQ(sim.L_track2(), 0);
  EXPECT_EQ(sim.Lx_axle1(), 0);
  EXPECT_EQ(sim.Lx_axle2(), 0);
  TagTireCondition tire;
  sim.Initialize(0, 0, 0, 0, 0, 0, tire, tire, tire, tire);
  EXPECT_DOUBLE_EQ(sim.L_track1(), standIn.Variable("L_TRACK(1)"));
  EXPECT_DOUBLE_EQ(sim.Lx_axle2(), standIn.Variable("LX_AXLE(2)"));
}

// Just the exact text "2016.1" selects the AX_SM family. An empty text and the shorter "2016" fall
// back to the AXBF_SM names, as "8.2" does.
TEST_F(CarSimBinding, VersionChoosesTheAccelerationNames) {
  struct Case {
    const char* version;
    const char* x;
  };
  for (Case c : {Case{"2016.1", "AX_SM"}, Case{"8.2", "AXBF_SM"}, Case{"", "AXBF_SM"}, Case{"2016", "AXBF_SM"}}) {
    // The version has to be set before Started, since the names are bound when the object is
    // built.
    CarSimVersion = c.version;
    auto sim = Started();
    EXPECT_EQ(TCarSimClass::AccelerationName(0), c.x) << c.version;
    // Four different values, so that reading the wrong name or the wrong axis shows up as a wrong
    // number.
    standIn.Variable("AX_SM") = 1.5;
    standIn.Variable("AXBF_SM") = 2.5;
    standIn.Variable("AZ_SM") = 3.5;
    standIn.Variable("AZBF_SM") = 4.5;
    sim->Integrate();
    const bool v2016 = std::string(c.version) == "2016.1";
    EXPECT_EQ(sim->GetVehicleCondition().AxBf_SM, v2016 ? 1.5 : 2.5) << c.version;
    EXPECT_EQ(sim->GetVehicleCondition().AzBf_SM, v2016 ? 3.5 : 4.5) << c.version;
    EXPECT_EQ(TCarSimClass::AccelerationName(2), v2016 ? "AZ_SM" : "AZBF_SM");
  }
}

// The keyword may stand anywhere in the line, but seven characters are always cut from the line's
// start and the blanks that follow are dropped. For "xx DLLFILE  C:\a.dll" the cut takes "xx DLLF"
// and leaves "ILE  C:\a.dll".
TEST_F(CarSimBinding, LibraryPathIsTheDllfileLineLessSevenCharacters) {
  struct Case {
    const char* line;
    const char* path;
  };
  for (Case c : {Case{"DLLFILE   C:\\Solvers\\x.dll", "C:\\Solvers\\x.dll"}, Case{"DLLFILE\tsolver.dll", "solver.dll"},
                 Case{"xx DLLFILE  C:\\a.dll", "ILE  C:\\a.dll"}, Case{"#  DLLFILE a", "ILE a"}}) {
    WriteSimfile(simfile, c.line);
    EXPECT_EQ(TCarSimClass::GetDLLPath(simfile), c.path) << c.line;
  }
}

// The folders in these lines do not matter: the directory is dropped for both kinds of separator
// and the rest is looked up in the device folder. The last line also shows that an upper-case
// extension still finds the library.
TEST_F(CarSimBinding, SolverLoadsFromTheDeviceFolderByBaseName) {
  for (const char* line : {"DLLFILE   C:\\Program Files\\CarSim\\CarSimSolver.dll",
                           "DLLFILE   /usr/lib/elsewhere/CarSimSolver.dll", "DLLFILE ../../CarSimSolver.DLL"}) {
    WriteSimfile(simfile, line);
    TCarSimClass sim(simfile, 10);
    EXPECT_TRUE(sim.Active) << line;
    EXPECT_EQ(standIn.LastSimfile(), simfile);
  }
}

// Each case spoils one thing, and construction must throw with a message that names it. The
// unknown variable comes last because nothing in the loop makes it known again.
TEST_F(CarSimBinding, EveryMissingPieceIsRefusedWithOneMessage) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* message;
  };
  const std::string missingFile = folder.File("none.sim");
  const Case cases[] = {
      {"no DLLFILE line", [&] { WriteSimfile(simfile, "SOLVER x"); }, "no \"DLLFILE\" line"},
      {"empty DLLFILE line", [&] { WriteSimfile(simfile, "DLLFILE   "); }, "no \"DLLFILE\" line"},
      {"no such library", [&] { WriteSimfile(simfile, "DLLFILE  C:\\CarSim\\NoSolver.dll"); }, "device folder"},
      {"an entry point missing", [&] { WriteSimfile(simfile, "DLLFILE  C:\\CarSim\\SerialData.dll"); },
       "entry point \"vs_setdef_and_read\""},
      {"a variable missing", [&] { standIn.SetUnknown("GEARSTAT"); }, "variable \"GEARSTAT\""},
  };
  for (const Case& c : cases) {
    // Puts back a good simfile first, so a case is not affected by what the one before it wrote.
    WriteSimfile(simfile);
    c.arrange();
    try {
      TCarSimClass sim(simfile, 10);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ECarSimError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  EXPECT_THROW(TCarSimClass(missingFile, 10), ECarSimError);  // and no default simfile either
  // All refusals come from the constructor, before any run is started.
  EXPECT_EQ(standIn.Runs(), 0);
}

TEST_F(CarSimBinding, DefaultSimfileIsASetting) {
  TZqTestHost host;
  globalEnvironment->WriteStringTo("Helmdeck", "", "CarSimDefaultSimFile", simfile);
  // The named simfile does not exist, so the constructor falls back to the one in the setting.
  TCarSimClass sim(folder.File("not-there.sim"), 10);
  EXPECT_EQ(sim.SimFile(), simfile);
  globalEnvironment->DeleteValue("Helmdeck", "", "CarSimDefaultSimFile");
  // With the setting deleted, the built-in constant is the answer again.
  EXPECT_EQ(CarSimDefaultSimFile(), CARSIM_DEFAULT_SIMFILE);
}

// The throttle sent is the mean of the last ten samples. After ten zeros, the third call with 1
// gives (7 * 0 + 3 * 1) / 10 = 0.3, and the tenth pushes out the last zero and gives 1. The small
// tolerance allows for rounding in the sums.
TEST_F(CarSimBinding, ThrottleReachesOneAtTheTenthCall) {
  auto sim = Started(10);
  for (int call = 0; call < 10; ++call) sim->SetThrottle(0);  // at rest, as while settling
  for (int call = 1; call <= 10; ++call) {
    sim->SetThrottle(1);
    sim->Integrate();
    EXPECT_NEAR(standIn.Variable("IMP_THROTTLE_ENGINE"), 0.1 * call, 1e-12) << call;
  }
  EXPECT_DOUBLE_EQ(sim->GetVehicleCondition().car_throttle, 1.0);
}

// The version text stays "8.2" in both halves, so the product text that the solver reports is what
// decides whether the five auxiliary imports get defined.
TEST_F(CarSimBinding, AuxiliaryValuesReachOnlyDefinedImports) {
  standIn.SetProduct("CarSim 8.1 (test)");
  auto sim = Started();
  EXPECT_EQ(standIn.Imports(), 5);
  for (int k = 1; k <= 5; ++k) sim->SetAux(k, 10.0 * k);
  // Slots run from 1 to 5. Indexes 0 and 6 must be ignored without disturbing their neighbours,
  // which is why the first and last slots are checked below.
  sim->SetAux(0, 99);
  sim->SetAux(6, 99);
  sim->Integrate();
  // Asks the solver's own lookup, which answers null for a name that was not defined. The helper
  // Variable would throw instead.
  double* aux1 = standIn.solver.Get<double*(const char*)>("vs_get_var_ptr")("IMP_AUX1");
  double* aux5 = standIn.solver.Get<double*(const char*)>("vs_get_var_ptr")("IMP_AUX5");
  ASSERT_TRUE(aux1 && aux5);
  EXPECT_EQ(*aux1, 10);
  EXPECT_EQ(*aux5, 50);
  // Ends the first run before the product changes, so that the second object meets the new product
  // from its start.
  sim.reset();

  standIn.SetProduct("CarSim 2016.1");
  sim = Started();
  EXPECT_EQ(standIn.Imports(), 0);
  EXPECT_EQ(standIn.solver.Get<double*(const char*)>("vs_get_var_ptr")("IMP_AUX1"), nullptr);
}

// Gear is written together with mode, and both are written just when the solver's mode differs
// from the wanted one. This lets the solver shift by itself while the mode stands.
TEST_F(CarSimBinding, ModeIsWrittenOnChangeOnly) {
  auto sim = Started();
  EXPECT_EQ(standIn.Variable("IMP_MODE_TRANS"), 4);  // set at initialisation
  sim->SetModeTrans(1);
  sim->SetGearTrans(0);
  sim->Integrate();
  EXPECT_EQ(standIn.Variable("IMP_MODE_TRANS"), 1);
  EXPECT_EQ(standIn.Variable("IMP_GEAR_TRANS"), 0);
  standIn.Variable("IMP_GEAR_TRANS") = 3;  // the solver shifted
  // The solver's mode is already 1, so nothing is written and its gear 3 survives the step.
  sim->Integrate();
  EXPECT_EQ(standIn.Variable("IMP_GEAR_TRANS"), 3);
  // NaN compares unequal to every number, so the next step writes mode 1 again and gear 0 with it,
  // replacing the 3.
  standIn.Variable("IMP_MODE_TRANS") = NAN;
  sim->Integrate();
  EXPECT_EQ(standIn.Variable("IMP_MODE_TRANS"), 1);
  EXPECT_EQ(standIn.Variable("IMP_GEAR_TRANS"), 0);
}

// Stepping leaves location code 6 and terminating leaves 7. Terminate also unbinds, so a later
// Integrate makes no solver call and the destructor does not terminate a second time.
TEST_F(CarSimBinding, TerminatePassesCodeSevenAndEndsTheRun) {
  auto sim = Started();
  sim->Integrate();
  EXPECT_EQ(TCarSimClass::LastLocation(), 6);
  sim->Terminate();
  EXPECT_EQ(TCarSimClass::LastLocation(), 7);
  EXPECT_EQ(standIn.Terminates(), 1);
  EXPECT_FALSE(sim->Active);
  sim->Integrate();  // nothing bound: no call
  // Still the one step from above, which also shows that Initialize itself counts no step.
  EXPECT_EQ(standIn.Steps(), 1);
  sim.reset();
  EXPECT_EQ(standIn.Terminates(), 1);
}

// The destructor terminates a run that was initialised. An object that was merely loaded has no
// run to end and must not make the call.
TEST_F(CarSimBinding, AnInitialisedRunIsTerminatedBeforeItsBindingGoes) {
  { TCarSimClass loadedOnly(simfile, 10); }
  EXPECT_EQ(standIn.Terminates(), 0);
  Started().reset();
  EXPECT_EQ(standIn.Terminates(), 1);
}

TEST_F(CarSimBinding, InitializeStartsAtThePlaceAndStepsTheModel) {
  // Filter length 1 switches the averaging off, so full throttle acts from the first step.
  auto sim = std::make_unique<TCarSimClass>(simfile, 1);
  TagTireCondition tire;
  tire.ZPos = 0.25;
  tire.SlopeX = 0.1;
  sim->Initialize(3, -2, 7, 0.1, 0.2, 0.5, tire, tire, tire, tire);
  EXPECT_EQ(standIn.Runs(), 1);
  EXPECT_EQ(standIn.Variable("SV_XO"), 3);
  EXPECT_EQ(standIn.Variable("SV_YAW"), 0.5);
  EXPECT_EQ(standIn.Variable("IMP_ZGND_R2"), 0.25);
  EXPECT_EQ(standIn.Variable("IMP_MUY_L1"), 1.0);
  const TTirePositions p = TCarSimClass::TirePosition(3, -2, 0.5, 1.55, 1.5, 2.7);
  EXPECT_DOUBLE_EQ(standIn.Variable("XCTC_L2"), p.RearLeftX);
  EXPECT_DOUBLE_EQ(standIn.Variable("YCTC_R1"), p.FrontRightY);
  sim->SetThrottle(1);
  // A thousand steps of 1 ms make one second.
  for (int i = 0; i < 1000; ++i) sim->Integrate();
  const TagVehicleCondition v = sim->GetVehicleCondition();
  EXPECT_NEAR(v.Vx, 4.0, 1e-9);
  EXPECT_NEAR(v.AV_ENG, 120.0, 1e-9);
  // A speed growing evenly to 4 in one second covers 4 / 2 = 2 along the heading, added to the
  // start at 3. The tolerance takes up the error of stepping in 1 ms pieces.
  EXPECT_NEAR(v.Xo, 3 + 2 * std::cos(0.5), 0.01);
  EXPECT_NEAR(sim->Time(), 1.0, 1e-9);
  // The run time trails the model time by one step: 0.999 against 1.0.
  EXPECT_NEAR(sim->RunTime(), 0.999, 1e-9);
}

// The given point is the middle of the front axle. At yaw 0 the front left tire lies half a tread
// away, at -5 + 1.6 / 2 = -4.2, and the rear axle lies one wheel base back, at 10 - 2.7 = 7.3. At
// yaw pi both offsets change sign, giving -5.8 and 12.7.
TEST(CarSimBindingTires, PositionsFollowTheYaw) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    double yaw;
    TTirePositions expected;
  };
  // Xo 10, Yo -5, front tread 1.6, rear tread 1.5, wheel base 2.7.
  const Case cases[] = {
      {0, {10, -4.2, 10, -5.8, 7.3, -4.25, 7.3, -5.75}},
      {pi / 2, {9.2, -5, 10.8, -5, 9.25, -2.3, 10.75, -2.3}},
      {-pi / 2, {10.8, -5, 9.2, -5, 10.75, -7.7, 9.25, -7.7}},
      {pi, {10, -5.8, 10, -4.2, 12.7, -5.75, 12.7, -4.25}},
  };
  for (const Case& c : cases) {
    const TTirePositions p = TCarSimClass::TirePosition(10, -5, c.yaw, 1.6, 1.5, 2.7);
    // Flattened so that one loop compares all eight coordinates. The index in a failure message
    // counts x and y in turn for front left, front right, rear left and rear right.
    const double got[8] = {p.FrontLeftX, p.FrontLeftY, p.FrontRightX, p.FrontRightY,
                           p.RearLeftX,  p.RearLeftY,  p.RearRightX,  p.RearRightY};
    const double want[8] = {c.expected.FrontLeftX, c.expected.FrontLeftY, c.expected.FrontRightX,
                            c.expected.FrontRightY, c.expected.RearLeftX, c.expected.RearLeftY,
                            c.expected.RearRightX, c.expected.RearRightY};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "yaw " << c.yaw << " value " << i;
  }
}

}  // namespace
