// The plug-in object in a host of its own: its handlers, ribbon group and
// seat-belt picture; the choice of the rig at load; the per-frame driving
// that the host calls; and the hook behind the host's physics.
#include <dlfcn.h>
#include <GL/gl.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "HelmdeckMain.h"
#include "HelmdeckUtils.h"
#include "MotionControl.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "SENSOWheelThread.h"
#include "TerravoxHost.h"
#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqTexture.h"
#include "views/ZqHostTexture.h"

namespace {

// A host that notes the handlers added and removed, in order.
class TRecordingHost : public TTerravoxHost {
 public:
  using TTerravoxHost::TTerravoxHost;
  // The event number is read before the call because the handler is moved into the base class.
  void AddEventHandler(TZqEventHandler handler) override {
    added.push_back(handler.event);
    TTerravoxHost::AddEventHandler(std::move(handler));
  }
  // The owner is kept beside the event, since one event number can carry handlers of two owners.
  void RemoveEventHandler(PluginEventType event, const void* owner) override {
    removed.emplace_back(event, owner);
    TTerravoxHost::RemoveEventHandler(event, owner);
  }
  std::vector<PluginEventType> added;
  std::vector<std::pair<PluginEventType, const void*>> removed;
};

// Helmdeck's object made in this process, in a host with its own settings.
class HelmdeckHost : public ::testing::Test {
 protected:
  // Both steps come before any load: loading reads the stored settings, and the empty service list
  // keeps the choice of rig independent of the machine the test runs on.
  void SetUp() override {
    host.SetSettingsFolder((folder.Path() / "settings").string());
    ZqSetServices({});
  }
  // Tests that unload by themselves reach this call with nothing loaded, so UnloadPlugin has to
  // accept a second call. It runs while the host member still exists, because unloading removes
  // handlers from that host.
  void TearDown() override {
    Helmdeck::UnloadPlugin();
    ZqSetServices({});
  }
  void Set(const std::string& key, int value) { globalEnvironment->WriteIntegerTo("Helmdeck", "", key, value); }
  // A missing key reads as -99, which stays distinct from -1, a value some tests store on purpose.
  int Get(const std::string& key) { return globalEnvironment->ReadIntegerFrom("Helmdeck", "", key, -99); }
  // A repeated call returns the object already there, so a test that wants changed settings to be
  // read has to unload first.
  TZqHelmdeck& Load() {
    Helmdeck::LoadPlugin();
    return *ZqMust(ZqHelmdeck.get());
  }
  IZqRibbonTab& Tab() { return *ZqMust(host.GetMainForm()->GetRibbonTab(TZqHelmdeck::RIBBON_TAB)); }
  // A drive on the scene's road, the car's inputs left to the test.
  TZqHostCar& Drive(double speed = 0) {
    // An open project is kept, so a test can prepare one before the drive. The speed is in metres
    // per second, which is why callers divide kilometres per hour by 3.6.
    if (!host.GetProject()) host.NewProject("Drive");
    TZqHostCar* car = ZqMust(host.Scene().AddCar("Ego", 20, speed, 1));
    host.Scene().SetDrivenCar(car);
    return *car;
  }
  IZqMainDriver& Driver() { return *ZqMust(host.GetMainForm()->GetMainDriver()); }

  // Members are destroyed in reverse order: the host goes first, then the log it was built with,
  // then the folder that holds its settings.
  TZqTempFolder folder;
  std::ostringstream log;
  TRecordingHost host{log};
};

// ------------------------------------------------------------ the plug-in object

TEST_F(HelmdeckHost, HelmdeckPluginHandlersAreAddedInOrderAndAllRemoved) {
  TZqHelmdeck& helmdeck = Load();
  // The list is in order of registration. Events 99 and 101 stand in it twice, so the 14 entries
  // cover 12 different events.
  const std::vector<PluginEventType> expected{99, 101, 73, 55, 57, 56, 59, 8, 9, 79, 99, 100, 101, 209};
  EXPECT_EQ(host.added, expected);
  // The two pairs under 99 and 101 have owners of their own.
  for (PluginEventType e : {99, 101}) {
    const std::vector<TZqEventHandler> handlers = host.GetEventHandlers(e);
    ASSERT_EQ(handlers.size(), 2u) << int(e);
    // Handlers of one event keep their order of addition, so the plug-in's own comes before the
    // auxiliary one. The separate owner lets either be removed without the other.
    EXPECT_EQ(handlers[0].owner, &helmdeck);
    EXPECT_EQ(handlers[1].owner, helmdeck.CarSimAuxOwner());
  }
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(host.removed.size(), 14u);
  for (PluginEventType e : expected) EXPECT_TRUE(host.GetEventHandlers(e).empty()) << int(e);
  EXPECT_EQ(theHelmdeck, nullptr);
}

TEST_F(HelmdeckHost, HelmdeckPluginLoadingTwiceKeepsOneObject) {
  TZqHelmdeck* first = &Load();
  // The global holds the interface, so the comparison is made on the object's interface part.
  IZqHelmdeck& published = *first;
  EXPECT_EQ(theHelmdeck, &published);
  EXPECT_EQ(&Load(), first);
  EXPECT_EQ(host.GetObjectsSupporting(IZqHelmdeck::IID).size(), 1u);
  // Still 14 after two loads: the second one registered nothing, otherwise each event would reach
  // the plug-in twice.
  EXPECT_EQ(host.added.size(), 14u);
  Helmdeck::UnloadPlugin();
  EXPECT_TRUE(host.GetObjectsSupporting(IZqHelmdeck::IID).empty());
}

TEST_F(HelmdeckHost, HelmdeckPluginRibbonGroupFollowsTheProject) {
  TZqHelmdeck& helmdeck = Load();
  IZqRibbonGroup* group = ZqMust(helmdeck.GetMenuDS());
  EXPECT_EQ(group->GetName(), "DrivingSimulation");
  EXPECT_EQ(group->GetOrder(), 2000);
  EXPECT_EQ(group->GetCaption(), "Drive Simulator");
  EXPECT_EQ(group->GetWidth(), 128);
  TAdvGlowButton* options = ZqMust(helmdeck.GetButtonDSOption());
  TAdvGlowButton* drive = ZqMust(helmdeck.GetButtonDSSimulation());
  EXPECT_EQ(options->GetCaption(), "Options");
  EXPECT_EQ(drive->GetCaption(), "Drive");
  EXPECT_EQ(options->GetParent(), group->GetControl());
  EXPECT_TRUE(options->GetEnabled());
  // Driving needs a project, so this button starts disabled, while the options can be opened
  // without one.
  EXPECT_FALSE(drive->GetEnabled());
  host.NewProject("Open");
  EXPECT_TRUE(options->GetEnabled());
  EXPECT_TRUE(drive->GetEnabled());
  Helmdeck::UnloadPlugin();
  // The group is searched for by name, because the pointers taken above must not be used once the
  // plug-in is unloaded.
  for (int g = 0; g < Tab().GetGroupCount(); ++g) EXPECT_NE(Tab().GetGroup(g)->GetName(), "DrivingSimulation");
}

TEST_F(HelmdeckHost, HelmdeckPluginEachProjectRebuildsTheSeatBeltPicture) {
  TZqHelmdeck& helmdeck = Load();
  // The count covers the whole process, so the test compares against the value found here and not
  // against zero.
  const int before = TZqHostTexture::LiveCount();
  host.NewProject("One");
  // The identifier is copied out, because the texture it belongs to is freed when the second
  // project opens.
  const TGUID first = ZqMust(helmdeck.GetSeatBeltPicture())->GetGUID();
  EXPECT_EQ(TZqHostTexture::LiveCount(), before + 1);
  host.NewProject("Two");
  IZqTexture* second = ZqMust(helmdeck.GetSeatBeltPicture());
  EXPECT_NE(first, second->GetGUID());
  EXPECT_EQ(TZqHostTexture::LiveCount(), before + 1);  // the first one is freed

  // Red with a white field from (20, 20) to (491, 491).
  TBitmap& picture = *ZqMust(second->GetBitmap());
  ASSERT_EQ(picture.GetWidth(), 512);
  ASSERT_EQ(picture.GetHeight(), 512);
  TZqCanvas canvas(picture);
  // These points pin the edges: the frame is 20 pixels wide, so 19 is still red, and the far
  // corner is exclusive, so 491 is red again.
  for (auto [x, y] : {std::pair{0, 0}, {19, 19}, {491, 491}, {511, 0}, {256, 10}})
    EXPECT_EQ(canvas.GetPixel(x, y), clRed) << x << "," << y;
  // The last white pixel is 490, one short of the far corner.
  for (auto [x, y] : {std::pair{20, 20}, {490, 490}, {256, 256}, {30, 480}})
    EXPECT_EQ(canvas.GetPixel(x, y), clWhite) << x << "," << y;
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(TZqHostTexture::LiveCount(), before);
}

TEST(HelmdeckPluginSeatBelt, LinesAreCentredAndShrunkToFit) {
  // At 40 points a letter is 30 pixels wide and a line 65 high.
  TBitmap bitmap(512, 512);
  TZqCanvas canvas(bitmap);
  DrawSeatBeltWarning(canvas, "Please Fasten", "Your Seat Belt.");
  ASSERT_EQ(canvas.GetTexts().size(), 2u);
  // Each line is centred in its own half of the picture, 256 pixels high. Thirteen letters take
  // 390 pixels, so x is (512 - 390) / 2 = 61, and y is (256 - 65) / 2 = 95, rounded down.
  EXPECT_EQ(canvas.GetTexts()[0].At, (TPoint{61, 95}));
  // Fifteen letters take 450 pixels, which leaves 31 on either side. The y is the first line's 95
  // moved down by 256.
  EXPECT_EQ(canvas.GetTexts()[1].At, (TPoint{31, 351}));
  EXPECT_EQ(canvas.GetFont().Size, 40);
  // 20 letters fit from 31 points (23 pixels each), at x 26; the second
  // line keeps that size (50 pixels high).
  TBitmap other(512, 512);
  TZqCanvas longer(other);
  // At 40 points the 20 letters would need 600 pixels, more than the picture's 512, so the size
  // has to come down before the line is placed.
  DrawSeatBeltWarning(longer, std::string(20, 'W'), "Short");
  ASSERT_EQ(longer.GetTexts().size(), 2u);
  // At 31 points the line takes 460 pixels, so x is (512 - 460) / 2 = 26, and y is (256 - 50) / 2
  // = 103.
  EXPECT_EQ(longer.GetTexts()[0].At, (TPoint{26, 103}));
  // The short line would fit at 40 points but is measured at the shrunken size: 5 letters take 115
  // pixels, which puts it at x 198.
  EXPECT_EQ(longer.GetTexts()[1].At, (TPoint{(512 - 5 * 23) / 2, 256 + 103}));
  EXPECT_EQ(longer.GetFont().Size, 31);
}

TEST_F(HelmdeckHost, HelmdeckPluginSENSOWheelSettingsWrittenAtUnloadAreReadBack) {
  // The settings hold whole numbers. Responsiveness is stored in tenths and hysteresis in
  // hundredths, so 15 is read as 1.5 and 7 as 0.07, while the end stops and the offset are taken
  // as they are.
  Set("SENSOWheel_EndStopPositions", 720);
  Set("SENSOWheel_PositionOffset", -12);
  Set("SENSOWheel_Responsiveness", 15);
  Set("SENSOWheel_Hysteresis", 7);
  Set("SENSOWheel_GainTorque", 3);
  Load();
  TSENSOWheelThread& wheel = *ZqMust(SENSOWheelInterface);
  EXPECT_EQ(wheel.GetEndStopPositions(), 720);
  EXPECT_EQ(wheel.GetPositionOffset(), -12);
  EXPECT_FLOAT_EQ(wheel.GetResponsiveness(), 1.5f);
  EXPECT_FLOAT_EQ(wheel.GetHysteresis(), 0.07f);
  // The setters change the wheel object, and the unload below carries the new values into the
  // settings: 1.2 becomes 12 and 0.25 becomes 25.
  wheel.SetResponsiveness(1.2f);
  wheel.SetHysteresis(0.25f);
  Helmdeck::UnloadPlugin();
  EXPECT_EQ(SENSOWheelInterface, nullptr);
  EXPECT_EQ(Get("SENSOWheel_EndStopPositions"), 720);
  EXPECT_EQ(Get("SENSOWheel_PositionOffset"), -12);
  EXPECT_EQ(Get("SENSOWheel_Responsiveness"), 12);
  EXPECT_EQ(Get("SENSOWheel_Hysteresis"), 25);
  EXPECT_EQ(Get("SENSOWheel_GainTorque"), 3);
  // The test never sets this key. Reading 20 and not the -99 of a missing key shows that settings
  // without a stored value are written out too.
  EXPECT_EQ(Get("SENSOWheel_ContinuousTorqueLimit"), 20);
  // A fresh load completes the round trip: the scaled numbers have to give back the same
  // fractions.
  Load();
  EXPECT_FLOAT_EQ(ZqMust(SENSOWheelInterface)->GetResponsiveness(), 1.2f);
  EXPECT_FLOAT_EQ(SENSOWheelInterface->GetHysteresis(), 0.25f);
}

// ------------------------------------------------------------ rig selection

TEST_F(HelmdeckHost, RigSelectionUnofferedKindsBecomeTheGameController) {
  // The unload at the end of each turn matters: without it the next Load would return the existing
  // object and the second stored kind would never be read.
  for (int kind : {2, 4}) {
    Set("currentPluginDSType", kind);
    EXPECT_EQ(Load().GetCurrentDSType(), gameControllerDS) << kind;
    EXPECT_FALSE(ZqHelmdeck->IsCurrentTypeDriveSimulator());
    Helmdeck::UnloadPlugin();
  }
}

TEST_F(HelmdeckHost, RigSelectionPrynTrwBoxBecomesVessaAuto) {
  // A stored 3 is replaced while loading, whereas the 2 tried afterwards is kept, so the
  // replacement does not touch its neighbour.
  Set("KivraType", 3);
  EXPECT_EQ(ZqMust(Load().GetNerevoSimulation())->GetCurrentKivraType(), _Kivra_Vessa_Auto);
  Helmdeck::UnloadPlugin();
  Set("KivraType", 2);
  EXPECT_EQ(ZqMust(Load().GetNerevoSimulation())->GetCurrentKivraType(), _Kivra_Pryn_ASWS);
}

// The cabin kind the services give a standard-cabin plug-in with no stored
// cabin kind.
struct TCabinCase {
  std::vector<TZqServiceEntry> services;
  DSType kind;
  NerevoDSType cabin;
};

// A cabin without its boxes reports that it cannot start: each error is
// answered and noted.
class TErrorsNoted : public IZqDialogResponder {
 public:
  void Answer(TZqDialog& dialog) override {
    // Anything but an error message stops the test here, so an unexpected question cannot be
    // answered by accident.
    ZQ_ASSERT(dialog.Kind == TZqDialogKind::Message && dialog.Type == mtError);
    errors.push_back(dialog.Text);
    dialog.Result = mrOk;
  }
  std::vector<std::string> errors;
};

TEST_F(HelmdeckHost, RigSelectionCabinKindFromTheDriverServices) {
  TErrorsNoted noted;
  // The responder is declared before the scope that installs it, so it is still alive when the
  // scope takes it out again.
  TDialogResponderScope scope(&noted);
  // The third row shows why the first one matters: cusbp alone gives the standing cabin, but with
  // kcanl beside it the standard cabin is chosen. The last row has no service the rules know, so
  // the plug-in falls back to the game controller.
  const TCabinCase cases[] = {
      // The standard rule comes before the standing one.
      {{{"kcanl", false, ""}, {"cusbp", false, ""}}, Nerevo_StandardDS, standardDS},
      // Both touch-screen services win over the standard cabin's drivers.
      {{{"RndPlusMouse", true, ""}, {"iNexioTouchDriverService", true, ""}, {"kcanl", true, ""}},
       Nerevo_StandardDS,
       standingDS},
      {{{"cusbp", false, ""}}, Nerevo_StandardDS, standingDS},
      {{{"FTDIBUS", true, ""}, {"FTSER2K", true, ""}}, Nerevo_StandardDS, standardDS},
      {{{"Other", true, ""}}, gameControllerDS, standardDS},
  };
  for (const TCabinCase& c : cases) {
    ZqSetServices(c.services);
    // Both keys are written again in each turn, because the previous load stored its own result in
    // them. The -1 stands for no cabin kind chosen yet, which is what lets the services decide.
    Set("currentPluginDSType", Nerevo_StandardDS);
    Set("currentDSType", -1);
    TZqHelmdeck& helmdeck = Load();
    TZqNerevoSimulation& rig = *ZqMust(helmdeck.GetNerevoSimulation());
    EXPECT_EQ(helmdeck.GetCurrentDSType(), c.kind) << c.services.front().name;
    // With the game controller the cabin column has no meaning and is not compared.
    if (c.kind != gameControllerDS) {
      EXPECT_EQ(rig.GetCurrentDSType(), c.cabin) << c.services.front().name;
      EXPECT_EQ(Get("currentDSType"), c.cabin);
    }
    // The kind in use is also stored, so the fallback to the game controller replaces the standard
    // cabin that was asked for.
    EXPECT_EQ(Get("currentPluginDSType"), c.kind);
    Helmdeck::UnloadPlugin();
  }
  // The number of errors is left open; the check is that a cabin without its boxes does report
  // one.
  EXPECT_FALSE(noted.errors.empty());
  // Both new-USB services running are noted.
  EXPECT_EQ(Get("importUSBDriversType"), 2);
  EXPECT_EQ(Get("currentUSBDriversType"), 1);
  // Service handles are counted across all five loads, so a scan that left one open would show
  // here.
  EXPECT_EQ(ZqOpenServiceHandles(), 0);
}

TEST_F(HelmdeckHost, RigSelectionServicesBeyondTheFirstBatchAreSeen) {
  // More services than one buffer holds, the watched one last.
  std::vector<TZqServiceEntry> services;
  // Names and 40-letter texts together come to more than 300,000 characters, so the list has to be
  // read in several parts, and the last entry is seen only if reading goes on to the end.
  for (int i = 0; i < 6000; ++i) services.push_back({"Service" + std::to_string(i), true, std::string(40, 'd')});
  services.push_back({"kcanv", true, ""});
  ZqSetServices(services);
  TZqHelmdeck& helmdeck = Load();
  // The scan is called directly, so the result does not depend on whether the loaded kind makes
  // one.
  helmdeck.AnalyseDrivers();
  EXPECT_EQ(helmdeck.GetDriverStatus(_driverStandardDS2), _active);
  // The other standard driver is not in the list, which shows that the status belongs to the
  // matching name and not to the list as a whole.
  EXPECT_EQ(helmdeck.GetDriverStatus(_driverStandardDS1), _uninstalled);
  EXPECT_EQ(ZqOpenServiceHandles(), 0);
}

TEST_F(HelmdeckHost, RigSelectionClusterPortNotListedBecomesTheLastListed) {
  Set("currentPluginDSType", gameControllerDS);
  globalEnvironment->WriteStringTo("Helmdeck", "", "digitalClusterSerialPort", "COM99");
  // The expected port is asked of the machine itself, so the test makes no assumption about which
  // ports exist.
  const std::string expected = GetLastAvailableCOMPort();  // empty on a machine without ports
  EXPECT_EQ(ZqMust(Load().GetNerevoSimulation())->GetDigitalClusterSerialPort(), expected);
}

// ------------------------------------------------------------ the platform cabin

// The plug-in on the 3-DOF platform cabin simulated on 127.0.0.2.
class HelmdeckCabin : public HelmdeckHost {
 protected:
  void SetUp() override {
    // The base class goes first, because it chooses the settings folder that the following lines
    // write to. The simulated cabin already exists as a member, so its port is known here.
    HelmdeckHost::SetUp();
    globalEnvironment->WriteStringTo("Helmdeck", "", "SERVERIP", "127.0.0.2");
    globalEnvironment->WriteStringTo("Helmdeck", "", "LISTEN_IP", "127.0.0.1");
    Set("COMMUNICATION_PORT", cabin.GetPort());
    Set("currentPluginDSType", Nerevo_MotionPlatform);
  }
  void TearDown() override {
    // The plug-in is unloaded before the addresses are put back, so its link is gone by then.
    // These variables belong to the process, and values left in them would reach the tests that
    // follow.
    HelmdeckHost::TearDown();
    LISTEN_IP = "0.0.0.0";
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }
  // The cabin's inputs, taken by the link and one controller step.
  void Inputs(const TCabinSimInputs& inputs) {
    cabin.SetInputs(inputs);
    // The link receives on its own time, hence the wait. It compares three fields, so a new set of
    // inputs should differ from the last in at least one of them. A failed assertion leaves this
    // helper but not the calling test.
    ASSERT_TRUE(WaitUntil([&] {
      const CabinInputControlType in = ZqMust(TheNerevoNetworkManager)->GetCabinInput();
      return in.DigitalInput == inputs.digital && in.AccelInput == inputs.accel && in.steerAngle == inputs.steerAngle;
    }));
    // The controller step is called by hand, so the new inputs are taken over at once and not at
    // some later timer tick.
    ZqHelmdeck->GetNerevoSimulation()->OnNerevoSimulation(nullptr);
  }
  // The cabin and the plug-in use different loopback addresses, which keeps the two ends apart on
  // one machine.
  TNerevoCabinSim cabin{"127.0.0.2"};
};

TEST_F(HelmdeckCabin, RigSelectionPlatformKindSkipsTheScanAndItsWrites) {
  // Under the standard kind this service would decide the cabin. Here it must leave no trace: its
  // driver still counts as uninstalled and the stored -1 stays.
  ZqSetServices({{"kcanl", true, ""}});
  Set("currentDSType", -1);
  TZqHelmdeck& helmdeck = Load();
  EXPECT_EQ(helmdeck.GetCurrentDSType(), Nerevo_MotionPlatform);
  EXPECT_EQ(ZqMust(helmdeck.GetNerevoSimulation())->GetCurrentDSType(), motionPlatform);
  EXPECT_EQ(helmdeck.GetDriverStatus(_driverStandardDS1), _uninstalled);
  EXPECT_EQ(Get("currentDSType"), -1);
  EXPECT_EQ(LISTEN_IP, "127.0.0.1");
  EXPECT_TRUE(helmdeck.GetNerevoSimulation()->connection);
}

TEST_F(HelmdeckCabin, HelmdeckDrivingHeadlightsReachGLLight2) {
  TZqHelmdeck& helmdeck = Load();
  host.NewProject("Lights");
  struct TLit {
    bool on;
    float diffuse, linear;
  };
  TLit lit{};
  // The GL state is read inside the paint event and copied out, so the checks can be made after
  // PaintViews returns.
  HookEvent<ZqEvent::MainAfterPaint>(&host, this, [&] {
    float diffuse[4], linear = 0;
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT2, GL_LINEAR_ATTENUATION, &linear);
    lit = {glIsEnabled(GL_LIGHT2) == GL_TRUE, diffuse[0], linear};
  });
  TCabinSimInputs inputs;
  // The first input is not empty on purpose: it shows that a lamp other than the headlights leaves
  // the light off.
  inputs.digital = 1u << 11;  // a winker alone
  Inputs(inputs);
  host.PaintViews();
  EXPECT_FALSE(lit.on);
  EXPECT_EQ(lit.diffuse, 0);
  inputs.digital = (1u << 9) | (1u << 8);  // low and high beam
  Inputs(inputs);
  host.PaintViews();
  EXPECT_TRUE(lit.on);
  EXPECT_FLOAT_EQ(lit.diffuse, 1.0f);
  EXPECT_FLOAT_EQ(lit.linear, 0.001f);
  // The status is a set of bits, one for each lamp, and the winker of the first step is no longer
  // among them.
  EXPECT_EQ(helmdeck.GetLightStatus(), LightBit(nerevo_LIGHT_LOW_BEAM) | LightBit(nerevo_LIGHT_HIGH_BEAM));
  // The handler refers to a local variable of this test, so it has to be gone before the function
  // returns.
  host.RemoveEventHandlers(this);
}

// A second module reads the interface through theHelmdeck by its IID.
TEST_F(HelmdeckCabin, HelmdeckDrivingAnotherModuleReadsTheInterfaceBySlot) {
  Load();
  TCabinSimInputs inputs;
  inputs.steerAngle = 270;
  inputs.accel = 128;
  inputs.brake = 64;
  inputs.gear = nerevo_GEAR_R;
  inputs.digital = (1u << 15) | (1u << 14) | (1u << 10) | (1u << 6) | (1u << 3);  // key ON, panel, belt, wipers LO
  Inputs(inputs);
  // The reader is loaded as a separate library with its symbols kept local, so it reaches the
  // plug-in through the published interface and not through names shared with this program.
  void* reader = dlopen(TV_HELMDECK_READER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(reader, nullptr) << dlerror();
  using TRead = int (*)(char*, int);
  auto read = reinterpret_cast<TRead>(dlsym(reader, "ReadHelmdeckSlots"));
  ASSERT_NE(read, nullptr);
  char text[512];
  ASSERT_EQ(read(text, sizeof text), 0);
  // The text is in the test's own buffer, so the library can be closed before the comparison.
  dlclose(reader);
  // The pedals are scaled by 256: 128 gives 0.500 and 64 gives 0.250. A divisor of 255 would print
  // 0.502 for the throttle. The steering angle passes through in degrees.
  EXPECT_STREQ(text, "belt 1, wheel 270.000, throttle 0.500, brake 0.250, lights 1, gear 4, hand brake 0, key 2, "
                     "simulator 1, wipers 1 1");
}

// ------------------------------------------------------------ driving

TEST_F(HelmdeckHost, HelmdeckDrivingBrakeOverrideTakesThePlaceOfTheParkBrake) {
  TZqHelmdeck& helmdeck = Load();
  TZqHostCar& car = Drive();
  helmdeck.OverrideAppliedBrake(0.75f);
  // Setting an override does not move anything yet. The handler applies it to the driver, and the
  // step then carries it to the car, as an ordinary brake of 0.75 with the park brake left at 0.
  helmdeck.ZqNerevoSimulation1ParkBrakeChange();
  host.Step(0.01);
  EXPECT_DOUBLE_EQ(car.GetBrake(), 0.75);
  EXPECT_EQ(car.GetParkBrake(), 0);
  helmdeck.StopAppliedBrakeOverride();
  // The driver's brake is cleared by hand, so the second call shows the effect of the handler
  // alone: an override still in force would bring 0.75 back.
  Driver().SetBrake(0);
  helmdeck.ZqNerevoSimulation1ParkBrakeChange();
  host.Step(0.01);
  EXPECT_EQ(car.GetBrake(), 0);
}

TEST_F(HelmdeckHost, HelmdeckDrivingSteeringOverrideAppliesWhilePausedThePedalsDoNot) {
  TZqHelmdeck& helmdeck = Load();
  Drive();
  IZqMainDriver& car = Driver();
  helmdeck.SetInPause(true);
  helmdeck.OverrideAppliedSteering(-0.3f);
  helmdeck.OverrideAppliedThrottle(0.6f);
  // The 0.9 from the controller must lose to the override, and it must do so although the
  // simulation is paused.
  helmdeck.ZqNerevoSimulation1SteeringMove(0.9);
  helmdeck.ZqNerevoSimulation1PedalChange();
  EXPECT_FLOAT_EQ(static_cast<float>(car.GetSteering()), -0.3f);
  // The throttle override is held, not lost: the same handler applies 0.6 once the pause is over.
  EXPECT_EQ(car.GetThrottle(), 0);
  helmdeck.SetInPause(false);
  helmdeck.ZqNerevoSimulation1PedalChange();
  EXPECT_FLOAT_EQ(static_cast<float>(car.GetThrottle()), 0.6f);
  // Off again: the controller's own value, shaped by its exponent.
  helmdeck.StopAppliedSteeringOverride();
  helmdeck.ZqNerevoSimulation1SteeringMove(-0.5);
  // The exponent works on the size of the deflection and the sign is put back afterwards: 0.5 to
  // the power 1.3 is about 0.406, so the car gets about -0.406.
  EXPECT_NEAR(car.GetSteering(), -std::pow(0.5, 1.3), 1e-12);
}

TEST_F(HelmdeckHost, HelmdeckDrivingVibrationStartsAtFiveKilometresAnHourAndStopsBelow) {
  TZqHelmdeck& helmdeck = Load();
  helmdeck.SetCurrentDSType(Nerevo_MotionPlatform);
  TZqHostCar& car = Drive(4.0 / 3.6);
  // No cabin is simulated here, so the connection is declared by hand.
  helmdeck.GetNerevoSimulation()->connection = true;
  helmdeck.OnEffect(&Driver(), FEEDBACK_CORRUGATED, true);
  EXPECT_FALSE(helmdeck.GetEffectCorrugatedPlayed());
  // The limit itself counts as fast enough. The value goes through a division by 3.6 and back, so
  // it must still be accepted as 5 after rounding.
  car.SetSpeedMS(5.0 / 3.6);
  helmdeck.OnEffect(&Driver(), FEEDBACK_CORRUGATED, true);
  EXPECT_TRUE(helmdeck.GetEffectCorrugatedPlayed());
  car.SetSpeedMS(4.9 / 3.6);
  // No new effect is raised: the per-frame step alone notices the 4.9 and ends the vibration.
  helmdeck.ManageDriver(&Driver());
  EXPECT_FALSE(helmdeck.GetEffectCorrugatedPlayed());
}

TEST_F(HelmdeckHost, HelmdeckDrivingAuxParametersOutsideOneToFiveAreMinusOne) {
  TZqHelmdeck& helmdeck = Load();
  helmdeck.SetCarSimIMPAuxParam(3, 7);
  // The write to slot 6 is dropped without an error, and reading it gives -1, not 9.
  helmdeck.SetCarSimIMPAuxParam(6, 9);
  EXPECT_EQ(helmdeck.GetCarSimIMPAuxParam(3), 7);
  EXPECT_EQ(helmdeck.GetCarSimIMPAuxParam(0), -1);
  EXPECT_EQ(helmdeck.GetCarSimIMPAuxParam(6), -1);
}

TEST_F(HelmdeckHost, HelmdeckDrivingOtherDynamicsGetNoHookAndNoMotion) {
  Set("useMotionPlatform", 1);
  TZqHelmdeck& helmdeck = Load();
  helmdeck.SetCurrentDSType(Nerevo_MotionPlatform);
  host.NewProject("Dynamics");
  TZqHostCar* car = ZqMust(host.Scene().AddCar("Ego", 20, 0, 1));
  // The choice is stored on the model before the car is driven, because it is read when the car
  // gets its driver.
  ZqMust(car->GetModel())->SetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics", "Other");
  host.Scene().SetDrivenCar(car);
  EXPECT_EQ(helmdeck.GetTerravoxPhysicsModel(), nullptr);
  EXPECT_FALSE(ZqMust(helmdeck.GetMotionControl())->GetCanRun());
  // The car is released first, so that driving it again makes the plug-in read the changed choice.
  // An empty choice means the host's own dynamics.
  host.Scene().SetDrivenCar(nullptr);
  car->GetModel()->SetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics", "");
  host.Scene().SetDrivenCar(car);
  IZqCarInstance& hooked = *car;
  EXPECT_EQ(ZqMust(helmdeck.GetTerravoxPhysicsModel())->GetInstance(), &hooked);
  EXPECT_TRUE(helmdeck.GetMotionControl()->GetCanRun());
  host.Scene().SetDrivenCar(nullptr);
  // The hook object stays after the drive and only lets go of its car, so the pointer is still
  // valid here.
  EXPECT_EQ(helmdeck.GetTerravoxPhysicsModel()->GetInstance(), nullptr);
}

TEST_F(HelmdeckHost, HelmdeckDrivingCarSimModelsGetTheCarSimPhysicsUntilTheDriverLeaves) {
  TZqHelmdeck& helmdeck = Load();
  host.NewProject("CarSim");
  TZqHostCar* car = ZqMust(host.Scene().AddCar("Ego", 20, 0, 1));
  IZqThreeDeeStudio& model = *ZqMust(car->GetModel());
  // The comparison is case-sensitive.
  model.SetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics", "carsim");  // not the word: host dynamics
  host.Scene().SetDrivenCar(car);
  EXPECT_EQ(helmdeck.GetCarSimPhysicsModel(), nullptr);
  host.Scene().SetDrivenCar(nullptr);
  struct Case {
    const char* stored;
    const char* version;
  };
  // The stored text is the version with "CarSim" in front, and that part is cut off:
  // "CarSim2016.1" gives "2016.1". With nothing stored the version is 8.2.
  for (Case c : {Case{"CarSim2016.1", "2016.1"}, Case{"CarSim8.2", "8.2"}, Case{"", "8.2"}}) {
    model.SetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics", "CarSim");
    model.SetPluginData(HELMDECK_DATA_ID, "UseCarSim_Version", c.stored);
    host.Scene().SetDrivenCar(car);
    IZqCarInstance& held = *car;
    EXPECT_EQ(ZqMust(helmdeck.GetCarSimPhysicsModel())->GetCarInstance(), &held);
    EXPECT_EQ(CarSimVersion, c.version);
    EXPECT_EQ(helmdeck.GetTerravoxPhysicsModel(), nullptr);
    host.Scene().SetDrivenCar(nullptr);  // event 56
    // The model object survives with no car in it, and the next turn of the loop gives it the car
    // again.
    EXPECT_EQ(helmdeck.GetCarSimPhysicsModel()->GetCarInstance(), nullptr);
  }
}

// ------------------------------------------------------------ the after-hook

// Notes what the washout is given.
class TRecordingWashout : public TObject, public IWashout {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IWashout, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  // The counts are constant because the object is owned by the motion control it is handed to;
  // releasing a reference must not delete it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void ApplySettings(const WashoutSettingsType&) override {}
  WashoutSettingsType GetSettings() override { return {}; }
  void ApplyChannelSettings(const WashoutChannelPartType&) override {}
  WashoutOutputType GetLastOutput() override { return {}; }
  void Reset() override {}
  bool Process(const WashoutInputType& input, WashoutOutputType& output) override {
    // The input is copied, so the tests can look at it after the call has ended.
    inputs.push_back(input);
    output = {};
    return false;
  }
  std::vector<WashoutInputType> inputs;
};

class TerravoxPhysicsModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The addresses and the port have to be set before the link is created, and the link is
    // published before the rig and the motion control are built.
    COMMUNICATION_PORT = cabin.GetPort();
    SERVERIP = "127.0.0.2";
    LISTEN_IP = "127.0.0.1";
    link = Create<NerevoNetworkManagerClass>();
    TheNerevoNetworkManager = link.get();
    ASSERT_TRUE(link->TestConnection());
    rig = Create<TZqNerevoSimulation>();
    // Both switches are needed for the car's movement to reach the washout; one test turns the
    // second off again.
    rig->Mappings().useMotionPlatform = true;
    rig->Mappings().carAnglesInMotion = true;
    motion = Create<MotionControlClass>(&host.Host(), rig.get());
    auto recording = Create<TRecordingWashout>();
    // The plain pointer is taken before ownership moves to the motion control. It stays valid for
    // as long as that object lives.
    washout = recording.get();
    motion->UseWashout(std::move(recording), washout);
    motion->Start();
    hook = Create<TerravoxPhysicsModelClass>(rig.get(), motion.get());
    host->NewProject("Hook");
    car = ZqMust(host->Scene().AddCar("Ego", 20, 3, 1));
    host->Scene().SetDrivenCar(car);
    // A steady half turn of the wheel at 3 metres per second makes the car corner, which is what
    // produces the acceleration checked below.
    ZqMust(host->Scene().GetMainDriver())->SetSteering(0.5);
    host->GetMainForm()->StartSimulation();
  }
  void TearDown() override {
    // The hook goes first because it was built on the motion control, and the global pointer is
    // cleared before the link is freed, so nothing can find a dead link through it.
    hook.reset();
    motion.reset();
    TheNerevoNetworkManager = nullptr;
    link.reset();
    LISTEN_IP = "0.0.0.0";
    SERVERIP = "127.0.0.1";
    COMMUNICATION_PORT = 1234;
  }

  TZqTestHost host;
  TNerevoCabinSim cabin{"127.0.0.2"};
  Owned<NerevoNetworkManagerClass> link;
  Owned<TZqNerevoSimulation> rig;
  Owned<MotionControlClass> motion;
  TRecordingWashout* washout = nullptr;
  Owned<TerravoxPhysicsModelClass> hook;
  TZqHostCar* car = nullptr;
};

TEST_F(TerravoxPhysicsModel, WithoutTheCarsAnglesThePlatformGetsNoMovement) {
  rig->Mappings().carAnglesInMotion = false;
  hook->SetInstance(car);
  host->Step(0.05);
  // Without the angles nothing is sent at all, not even an input of zeros.
  EXPECT_TRUE(washout->inputs.empty());
}

TEST_F(TerravoxPhysicsModel, ATurningCarSendsItsAccelerationAndTilt) {
  hook->SetInstance(car);
  host->Step(0.05);
  // One step of the host gives exactly one input, so the hook runs once per step.
  ASSERT_EQ(washout->inputs.size(), 1u);
  const WashoutInputType& input = washout->inputs[0];
  // Cornering at constant speed puts the whole acceleration into the first component; the other
  // two stay at zero.
  EXPECT_NEAR(input.linearAcceleration[0], -0.851140f, 1e-5);
  EXPECT_NEAR(input.linearAcceleration[1], 0, 1e-6);
  EXPECT_NEAR(input.linearAcceleration[2], 0, 1e-6);
  // The first tilt value is the yaw and the second the pitch, which is still zero on this road.
  EXPECT_FLOAT_EQ(input.angularTilt[0], static_cast<float>(car->GetYawAngle()));
  EXPECT_EQ(input.angularTilt[1], 0);
  EXPECT_EQ(input.angularTilt[2], 0);
  // The attitude pair, apart from the pitch angle.
  car->SetPitch(0.1f);
  // The hook is called directly, so the pitch just set is read without another physics step in
  // between.
  hook->AfterDoPhysics(car, 0.05);
  EXPECT_FLOAT_EQ(washout->inputs.back().angularTilt[1], 0.1f);
  EXPECT_EQ(car->GetPitchAngle(), 0);
}

TEST_F(TerravoxPhysicsModel, DestroyingTheHookedCarUnhooksIt) {
  hook->SetInstance(car);
  // The car is destroyed while hooked. Keeping its pointer would leave the hook with a dead object
  // at the next step.
  ASSERT_TRUE(host->Scene().RemoveCar("Ego"));
  EXPECT_EQ(hook->GetInstance(), nullptr);
  TZqHostCar* other = ZqMust(host->Scene().AddCar("Other", 50, 3, 1));
  host->Scene().SetDrivenCar(other);
  host->Step(0.05);
  // The hook does not move over to the new driven car by itself; SetInstance has to be called for
  // that.
  EXPECT_TRUE(washout->inputs.empty());
}

}  // namespace
