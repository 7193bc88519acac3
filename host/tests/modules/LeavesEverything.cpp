// A plug-in that registers one of each kind of thing with the host and
// unregisters none of them; built a second time to fail in LoadPlugin after
// registering. Everything it left says so in the log when it runs.
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqSimulation.h"

namespace {
int owner = 0;

void Ran(const char* what) {
  if (theApplicationServices) theApplicationServices->LogMessage(0, 0, std::string("left ") + what + " ran");
}
}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "LeavesEverything";
  id = "LEAVES";
  version = "1";
  vendor = "tests";
}

ZQ_PLUGIN_EXPORT void LoadPlugin() {
  IZqApplicationServices* services = theApplicationServices;
  IZqLogServer* logServer = services->GetLogServer();
  logServer->AddFrameEndHandler(&owner, [] { Ran("frame end"); });
  logServer->AddLogCallback(&owner, [](double, IZqObject*, const TLogInstanceIdInformation&) { Ran("log callback"); },
                            TLogExportOptions{loUserVehicle, loOtherObjects}, 100);
  logServer->StartLogging({{&owner, TZqLogMethodKind::FrameEnd}, {&owner, TZqLogMethodKind::Object}});
  TZqWaypointCommandAttributes command;
  command.Name = "LeftBehind";
  services->RegisterWaypointCommand(command);
  services->GetMainForm()->GetRibbonTab(0)->AddGroup("LeftBehind", 5);
  services->GetMainForm()->AddMenuItem("LeftBehind", "Left behind", 0, [] { Ran("menu item"); });
  // The callbacks go on the driven car, if there is one.
  if (IZqCarInstance* car = services->GetMainForm()->GetMainDriver()->GetCar()) {
    car->SetBeforePhysicsCallback([](IZqCarInstance*, bool&, double) { Ran("before-physics callback"); });
    car->SetCalculateDriveInput([](double, double&, double&, double&, double&) { Ran("drive-input callback"); });
    car->SetMoveCallback([](double, IZqModelInstance*) { Ran("move callback"); });
    car->AddDestroyCallback(&owner, [](IZqDBObject*) { Ran("destroy callback"); });
  }
#ifdef LEAVES_THEN_THROWS
  throw EZqError("gave up after registering");
#endif
}

ZQ_PLUGIN_EXPORT void UnloadPlugin() {}
