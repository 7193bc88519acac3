// A frame of the plug-in on the 3-DOF platform cabin simulated on loopback:
// ManageDriver with the driven car, then the host-physics hook feeding the
// washout, beside the host calls those two make, made directly. The ratio
// of the two times a frame is printed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "HelmdeckMain.h"
#include "NerevoCabinSim.h"
#include "NerevoNetworkManager.h"
#include "RatioReporter.h"
#include "TestHost.h"
#include "ZqPluginControls/Environment.h"

namespace {

// The destructor body unloads the plug-in first, and only then are the cabin and the host
// destroyed, in reverse order of declaration, so both still exist while the plug-in shuts down.
// The raw pointers are borrowed: the rig deletes none of them.
struct TFrameRig {
  TZqTestHost host;
  TNerevoCabinSim cabin{"127.0.0.2"};
  TZqHelmdeck* helmdeck = nullptr;
  TZqHostCar* car = nullptr;
  IZqMainDriver* driver = nullptr;

  TFrameRig() {
    GlobalEnvironmentClass* env = globalEnvironment;
    // The settings and the platform status are in place before LoadPlugin, so whatever the plug-in
    // reads while loading is already there. The port comes from the running cabin instead of a
    // fixed number.
    env->WriteStringTo("Helmdeck", "", "SERVERIP", "127.0.0.2");
    env->WriteStringTo("Helmdeck", "", "LISTEN_IP", "127.0.0.1");
    env->WriteIntegerTo("Helmdeck", "", "COMMUNICATION_PORT", cabin.GetPort());
    env->WriteIntegerTo("Helmdeck", "", "currentPluginDSType", Nerevo_MotionPlatform);
    env->WriteIntegerTo("Helmdeck", "", "useMotionPlatform", 1);
    env->WriteIntegerTo("Helmdeck", "", "carAnglesInMotion", 1);
    cabin.SetPlatformStatus(3);
    Helmdeck::LoadPlugin();
    helmdeck = ZqHelmdeck.get();
    host->NewProject("Frame");
    car = host->Scene().AddCar("Ego", 20, 10, 1);
    host->Scene().SetDrivenCar(car);
    driver = host->Scene().GetMainDriver();
    driver->SetSteering(0.2);
  }
  ~TFrameRig() { Helmdeck::UnloadPlugin(); }
};

// The rig is built on the first call and kept until the program ends. Both benchmarks fetch it
// ahead of their loops, so loading the plug-in and making the scene are not timed.
TFrameRig& Rig() {
  static TFrameRig rig;
  return rig;
}

void BM_HelmdeckFrame(benchmark::State& state) {
  TFrameRig& rig = Rig();
  TerravoxPhysicsModelClass& hook = *rig.helmdeck->GetTerravoxPhysicsModel();
  for (auto _ : state) {
    rig.helmdeck->ManageDriver(rig.driver);
    // The hook is passed 0.01 on each pass, however little real time has gone by, because the loop
    // does not pace itself.
    hook.AfterDoPhysics(rig.car, 0.01);
  }
}

// What ManageDriver and the hook ask of the host, asked directly.
void BM_DirectHostCalls(benchmark::State& state) {
  TFrameRig& rig = Rig();
  IZqCarInstance* car = rig.car;
  IZqMainDriver* driver = rig.driver;
  IZqMainForm* form = rig.host->GetMainForm();
  for (auto _ : state) {
    IZqCarInstance* driven = driver->GetCar();
    // The setter runs only when the value differs, so a frame that finds the belt already off pays
    // for the read alone. The wipers follow the same pattern.
    if (driven->GetSeatBelt()) driven->SetSeatBelt(false);
    if (driven->GetWipers() != 0) driven->SetWipers(0);
    const bool driving = form->IsDriving();
    driver->SetSteering(0.2);
    driver->SetBrake(0);
    driver->SetThrottle(0.5);
    driver->SetParkBrake(0);
    driver->SetEngineOn();
    driver->MarkDriverInputActive();
    // The sum mixes units and has no meaning. It gives the getters' results a use, which
    // DoNotOptimize then keeps.
    double speed = driven->GetSpeed() + driven->GetRPM();
    const TPoint3D linear = car->GetLinearAcceleration();
    const TPoint3D angular = car->GetAngularAcceleration();
    speed += car->GetDirection() + car->GetPitch() + car->GetRoll() + (car->IsDriven() ? 1 : 0);
    benchmark::DoNotOptimize(driving);
    benchmark::DoNotOptimize(speed);
    benchmark::DoNotOptimize(linear);
    benchmark::DoNotOptimize(angular);
  }
}

BENCHMARK(BM_DirectHostCalls);
BENCHMARK(BM_HelmdeckFrame);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double frame = reporter.Time("BM_HelmdeckFrame"), direct = reporter.Time("BM_DirectHostCalls");
  // The test also keeps a zero out of the divisor. Times are divided by 1000 for printing, so 2500
  // shows as 2.500 us.
  if (frame > 0 && direct > 0)
    std::printf("a Helmdeck frame %.3f us, the same host calls directly %.3f us: ratio %.2f\n", frame / 1000,
                direct / 1000, frame / direct);
  return 0;
}
