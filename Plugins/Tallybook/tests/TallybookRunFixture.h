// What the Tallybook log-run tests share: a host with a project, a road
// and three cars, Tallybook's object in it, and a logged object whose every
// value the test sets.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TallybookMain.h"
#include "TestFiles.h"
#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCollision.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqLogged.h"

// The columns of those names, as AllContents holds them.
inline std::vector<LogItemType> Columns(const std::vector<std::string>& names) {
  std::vector<LogItemType> columns;
  for (const std::string& name : names) {
    const LogItemType* column = AllContents.Find(name);
    // An unknown name throws, which GoogleTest reports as a failure of the running test. A
    // misspelt name would otherwise silently shorten the list. The catalogue must have been built
    // before this, or no name is found.
    if (!column) throw std::logic_error("no column " + name);
    columns.push_back(*column);
  }
  return columns;
}

// Changes the global options, so it belongs after the fixture's SetUp, which resets them. The
// columns keep the order in which they are named.
inline void ChooseCsvColumns(const std::vector<std::string>& names) {
  ExportLogContentsType& csv = TheLogExportOptions.masterInfo.exportLogContents;
  csv.ExportIt = true;
  csv.Contents = Columns(names);
}

// A scene object with vehicle logs whose values are the fields of `set`.
class TFakeVehicle : public virtual IZqObject, public virtual IZqSceneObject, public virtual IZqVehicleLogs {
 public:
  // Each field bears the name of the getter that returns it, so a test sets a value with
  // set.GetRPM = 900 and the code under test reads it through GetRPM(). Everything starts as zero,
  // false, empty or null, so a test needs to set only what it checks.
  struct TValues {
    std::string GetName{};
    TPoint3D GetLogPosition{};
    TPoint3S GetDirection{};
    float GetBodyPitchAngle{};
    float GetBodyRollAngle{};
    double GetRPM{};
    bool IsAutomaticControl{};
    bool IsManualTransmission{};
    int GetShiftPosition{};
    int GetGearNumber{};
    int GetGear{};
    TPoint3S GetSpeedVector{};
    double GetSpeedInKmPerHour{};
    double GetSpeedInMetresPerSecond{};
    TPoint3S GetLocalAcceleration{};
    double GetAcceleration{};
    TPoint3S GetBodyRotSpeed{};
    TPoint3S GetBodyRotAccel{};
    TPoint3S GetRotSpeed{};
    TPoint3S GetRotAccel{};
    double GetDistanceTravelled{};
    double GetSteering{};
    double GetAppliedSteering{};
    float GetSteeringVelocity{};
    float GetTurningCurvature{};
    double GetThrottle{};
    double GetAppliedThrottle{};
    double GetBrake{};
    double GetAppliedBrake{};
    double GetClutch{};
    double GetAppliedClutch{};
    uint32_t GetLightState{};
    bool IsAutoDriving{};
    double GetDragForce{};
    double GetMass{};
    double GetWheelBase{};
    float GetCenterOfGravityHeight{};
    float GetCenterOfGravityPosition{};
    float GetRollAxisHeight{};
    // The pointers in this struct are plain references to objects the test provides. Nothing here
    // deletes them, so they must live as long as the vehicle is used.
    IZqModelResource* GetTrailer = nullptr;
    double GetTrailerAngle{};
    double GetTrailerPitchAngle{};
    double GetTrailerWheelbase{};
    bool IsInIntersection{};
    bool IsDrivingForwards{};
    // The current and the latest road are separate fields, so a test can leave this one null while
    // the other still names a road.
    IZqRoad* GetRoad = nullptr;
    IZqRoad* GetLatestRoad = nullptr;
    double GetDistanceAlongRoad{};
    double GetDistanceAlongLatestRoad{};
    double GetDistanceToLeftBorder{};
    double GetDistanceToRightBorder{};
    double GetCarriagewayWidth{};
    double GetOffsetFromRoadCenter{};
    double GetOffsetFromLaneCenter{};
    double GetRoadLongitudinalSlope{};
    double GetRoadLateralSlope{};
    int GetLaneNumber{};
    double GetLaneWidth{};
    TPoint3S GetLaneDirection{};
    float GetLaneCurvature{};
    int GetSpeedLimit{};
    IZqModelResource* GetModelResource = nullptr;
  } set;
  // The values behind the scene object's side of the interface, kept apart from the logged ones. A
  // test can give the two sides different positions and see which of them was used.
  struct TScene {
    TPoint3D position{};
    int id = 0;
    int customID = 0;
    double yaw = 0, pitch = 0, roll = 0;
    std::string description;
  } scene;
  // Clearing one of these flags makes QueryInterface refuse that interface, so a test can act out
  // an object that is in the scene without vehicle logs, or the reverse.
  bool answersSceneObject = true;
  bool answersVehicleLogs = true;

  // The flags are read on each query, so a test may change them between calls. IZqObject is
  // answered whatever the flags say.
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    // The comma operator stores the pointer first and then returns S_OK. The cast picks the
    // IZqObject part, whose address can differ from that of the whole object.
    if (iid == IZqObject::IID) return *out = static_cast<IZqObject*>(this), S_OK;
    // The positioned object interface is answered under the same flag, so clearing it withholds
    // both. A query that is not answered here goes on to the next test.
    if (answersSceneObject && AnswerInterface<IZqSceneObject, IZqPositionedObject>(this, iid, out)) return S_OK;
    if (answersVehicleLogs && AnswerInterface<IZqVehicleLogs>(this, iid, out)) return S_OK;
    return E_NOINTERFACE;
  }
  // References are not counted, and a release never deletes the object. A test can therefore keep
  // it as a local variable, but it must outlive everything that holds an interface to it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // Gives the address of the whole object, so callers holding different interfaces of one vehicle
  // get the same pointer.
  const void* GetSelf() override { return this; }

  TPoint3D GetPosition() override { return scene.position; }
  int GetID() override { return scene.id; }
  int GetCustomID() override { return scene.customID; }
  double GetYaw() override { return scene.yaw; }
  double GetPitch() override { return scene.pitch; }
  double GetRoll() override { return scene.roll; }
  std::string GetDescription() override { return scene.description; }
  // Both views answer the same model.
  IZqModelResource* GetModelResource() override { return set.GetModelResource; }

  std::string GetName() override { return set.GetName; }
  // Independent of GetPosition above, which returns the scene's value.
  TPoint3D GetLogPosition() override { return set.GetLogPosition; }
  TPoint3S GetDirection() override { return set.GetDirection; }
  float GetBodyPitchAngle() override { return set.GetBodyPitchAngle; }
  float GetBodyRollAngle() override { return set.GetBodyRollAngle; }
  double GetRPM() override { return set.GetRPM; }
  bool IsAutomaticControl() override { return set.IsAutomaticControl; }
  bool IsManualTransmission() override { return set.IsManualTransmission; }
  int GetShiftPosition() override { return set.GetShiftPosition; }
  int GetGearNumber() override { return set.GetGearNumber; }
  int GetGear() override { return set.GetGear; }
  TPoint3S GetSpeedVector() override { return set.GetSpeedVector; }
  double GetSpeedInKmPerHour() override { return set.GetSpeedInKmPerHour; }
  double GetSpeedInMetresPerSecond() override { return set.GetSpeedInMetresPerSecond; }
  TPoint3S GetLocalAcceleration() override { return set.GetLocalAcceleration; }
  double GetAcceleration() override { return set.GetAcceleration; }
  TPoint3S GetBodyRotSpeed() override { return set.GetBodyRotSpeed; }
  TPoint3S GetBodyRotAccel() override { return set.GetBodyRotAccel; }
  TPoint3S GetRotSpeed() override { return set.GetRotSpeed; }
  TPoint3S GetRotAccel() override { return set.GetRotAccel; }
  double GetDistanceTravelled() override { return set.GetDistanceTravelled; }
  double GetSteering() override { return set.GetSteering; }
  double GetAppliedSteering() override { return set.GetAppliedSteering; }
  float GetSteeringVelocity() override { return set.GetSteeringVelocity; }
  float GetTurningCurvature() override { return set.GetTurningCurvature; }
  double GetThrottle() override { return set.GetThrottle; }
  double GetAppliedThrottle() override { return set.GetAppliedThrottle; }
  double GetBrake() override { return set.GetBrake; }
  double GetAppliedBrake() override { return set.GetAppliedBrake; }
  double GetClutch() override { return set.GetClutch; }
  double GetAppliedClutch() override { return set.GetAppliedClutch; }
  uint32_t GetLightState() override { return set.GetLightState; }
  bool IsAutoDriving() override { return set.IsAutoDriving; }
  double GetDragForce() override { return set.GetDragForce; }
  double GetMass() override { return set.GetMass; }
  double GetWheelBase() override { return set.GetWheelBase; }
  float GetCenterOfGravityHeight() override { return set.GetCenterOfGravityHeight; }
  float GetCenterOfGravityPosition() override { return set.GetCenterOfGravityPosition; }
  float GetRollAxisHeight() override { return set.GetRollAxisHeight; }
  IZqModelResource* GetTrailer() override { return set.GetTrailer; }
  double GetTrailerAngle() override { return set.GetTrailerAngle; }
  double GetTrailerPitchAngle() override { return set.GetTrailerPitchAngle; }
  double GetTrailerWheelbase() override { return set.GetTrailerWheelbase; }
  bool IsInIntersection() override { return set.IsInIntersection; }
  bool IsDrivingForwards() override { return set.IsDrivingForwards; }
  IZqRoad* GetRoad() override { return set.GetRoad; }
  IZqRoad* GetLatestRoad() override { return set.GetLatestRoad; }
  double GetDistanceAlongRoad() override { return set.GetDistanceAlongRoad; }
  double GetDistanceAlongLatestRoad() override { return set.GetDistanceAlongLatestRoad; }
  double GetDistanceToLeftBorder() override { return set.GetDistanceToLeftBorder; }
  double GetDistanceToRightBorder() override { return set.GetDistanceToRightBorder; }
  double GetCarriagewayWidth() override { return set.GetCarriagewayWidth; }
  double GetOffsetFromRoadCenter() override { return set.GetOffsetFromRoadCenter; }
  double GetOffsetFromLaneCenter() override { return set.GetOffsetFromLaneCenter; }
  double GetRoadLongitudinalSlope() override { return set.GetRoadLongitudinalSlope; }
  double GetRoadLateralSlope() override { return set.GetRoadLateralSlope; }
  int GetLaneNumber() override { return set.GetLaneNumber; }
  double GetLaneWidth() override { return set.GetLaneWidth; }
  TPoint3S GetLaneDirection() override { return set.GetLaneDirection; }
  float GetLaneCurvature() override { return set.GetLaneCurvature; }
  int GetSpeedLimit() override { return set.GetSpeedLimit; }
};

// A host with a project open and a scene with a driven car and two others,
// and Tallybook's object in it.
class TallybookRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the data folder is created here. The settings folder is just handed to the host as a
    // path.
    std::filesystem::create_directories(folder.Path() / "data");
    host.SetDataRootFolder((folder.Path() / "data").string());
    host.SetSettingsFolder((folder.Path() / "settings").string());
    // The options are global to the process. They are reset before the test and again in TearDown,
    // so that columns chosen by one test do not reach the next.
    TheLogExportOptions = LogExportOptionsType{};
    TheLogExportOptions.Initialize();
    BuildAllContents();
    host.NewProject("Test");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    ego = host.Scene().AddCar("Ego", 0, 10, 1);
    other = host.Scene().AddCar("Other", 30, 10, 1);
    far = host.Scene().AddCar("Far", 450, 10, 2);
    host.Scene().SetDrivenCar(ego);
    // Created last, when the options, the catalogue, the project and the cars are already in
    // place.
    tallybook = Create<TTallybook>();
    // The lambda holds the fixture's address, so the hook must be cleared before the fixture goes
    // away.
    LogExportShowMessage = [this](const std::string& message) { messages.push_back(message); };
  }
  void TearDown() override {
    // The object goes first, while the host, the options and the message hook are still there for
    // anything it does as it shuts down. Resetting the options before this would change them under
    // a live object.
    tallybook.reset();
    LogExportShowMessage = nullptr;
    TheLogExportOptions = LogExportOptionsType{};
    TheLogExportOptions.Initialize();
  }

  // The fixture does not create this folder, so it may be missing, and LogFileList allows for that
  // by returning an empty list.
  std::filesystem::path LogFolder() const { return folder.Path() / "data" / "Log"; }
  // The log folder's files, by name.
  std::vector<std::filesystem::path> LogFileList() const {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(LogFolder()))
      for (const auto& entry : std::filesystem::directory_iterator(LogFolder())) files.push_back(entry.path());
    // A directory iterator gives its entries in no set order, so they are sorted to let tests
    // index the result.
    std::sort(files.begin(), files.end());
    return files;
  }
  // Runs the host count times with the same step: Steps(10, 0.05) makes ten steps of 0.05 each. A
  // count of zero does nothing.
  void Steps(int count, double dt) {
    for (int i = 0; i < count; ++i) host.Step(dt);
  }

  // Members are destroyed in reverse order, so with the folder declared first it outlasts the host
  // and Tallybook's object, which work with paths inside it.
  TZqTempFolder folder;
  // Must stay above the host, whose initializer uses it.
  std::ostringstream log;
  TTerravoxHost host{log};
  // Null until SetUp adds the cars to the host's scene. The fixture does not delete them.
  TZqHostCar* ego = nullptr;
  TZqHostCar* other = nullptr;
  TZqHostCar* far = nullptr;
  // Declared after the host, so even without the reset in TearDown it would be destroyed before
  // it.
  Owned<TTallybook> tallybook;
  std::vector<std::string> messages;
};
