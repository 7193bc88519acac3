// The recorder and player: its six states and the commands that move them,
// the host events it follows, one frame per host log frame while
// recording, the replay clock on every host step while playing, recording
// files, and the replay camera that follows a replayed car.
//
// A frame, little-endian: the object records (int32 recording ID, a
// ModelType byte, the kind's payload; int32 -1), the sounds and the blobs
// (DRFrameObjects.h), then the driver operation.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DRCars.h"
#include "DRFrameObjects.h"
#include "DRHostLink.h"
#include "DRInstances.h"
#include "DRModelCatalogue.h"
#include "DRRecordedSections.h"
#include "DRRecorderLink.h"
#include "DRRecorderRules.h"
#include "DRRoadSetting.h"
#include "DRState.h"
#include "DRStreamManager.h"
#include "DriveRecorderSettings.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqRewindor.h"

struct IZqApplicationServices;
struct IZqCarInstance;
struct IZqContext;
struct IZqModelResourceInstance;
struct IZqModelStatus;
struct IZqMovingObjectInstance;
struct IZqObject;
struct IZqScenarioClass;
struct TLogInstanceIdInformation;

// What a logged host object is recorded as.
struct DRHostInstanceInfoType {
  bool Recordable = false;
  ModelType Kind = ModelType::_mtCar;  // the record class, by its kind
  int32_t InstanceID = 0;
};

enum class DRFollowCarType : uint8_t { _fcDrivingCar, _fcSpecifiedID };

// The replayed driven car; all zero when not set.
struct CURRENT_CAR_INFO {
  bool dataSetFlag = false;
  IZqMovingObjectInstance* instance = nullptr;
  double steering = 0, throttle = 0, brake = 0;
  uint32_t lightState = 0;
  int32_t gear = 0;
  bool simAutoGear = false;
  GLPointType acceleration;
  double speed = 0;
  double time = 0;
  double distance = 0;
  bool seatBelt = false;
  uint8_t lightStatus = 0;
  bool handBrake = false;
  uint8_t keyStatus = 0;
  uint8_t wiperStatus = 0;
};

class DriveRecorderClass : public TObject,
                           public DRDriveRecorderIntf,
                           public DRStateOwnerIntf,
                           public IZqRewindorDrivingCar {
 public:
  using NotifyEvent = std::function<void(DriveRecorderClass& aSender)>;
  // A TDateTime: days since 30 December 1899, the fraction the time of day.
  using Clock = std::function<double()>;

  // Made with Create<>; publishes itself in gDriveRecorder until it goes.
  explicit DriveRecorderClass(IZqApplicationServices* aServices);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- IZqUnknown: the plug-in's objects count no references.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  // ---- commands
  void Rec() override;
  void RecInSyncWithDriving();
  void RecRestart();
  void Pause();
  void Stop();
  void Abort();
  void Replay();
  void ReplayByChapter(const std::string& aName);
  // A failure to read the frame is reported and leaves the state as it was.
  void Jump(double aTime);
  void BeginJump();
  void EndJump();

  // ---- files
  bool SaveToFile(const std::string& aFileName);
  bool LoadFromFile(const std::string& aFileName);
  void ClearReplayData();

  // ---- queries
  DRStateType GetState() override { return p_State->GetState(); }
  DRAbstractStateClass& GetCurrentState() const { return *p_State; }
  bool GetRecordingNow() const { return DRIsRecordingState(p_State->GetState()); }
  bool GetReplayNow() const { return DRIsReplayState(p_State->GetState()); }
  double GetTimeLength() override { return p_StreamManager.TotalTimes(); }
  double GetTimeOffset() const { return p_StreamManager.TimeOffset(); }
  bool GetCanSave() const { return p_StreamManager.CanSaveFile(); }
  bool GetCanReplay() const { return p_StreamManager.CanReplay(); }
  int32_t GetInstanceCount() const { return p_InstanceCollection.GetNumberOfInstances(); }
  IZqScenarioClass* GetCurrentScenario() const;
  double CurrentTime() const { return FSaveData.CurrentTime; }
  void SetCurrentTime(double aTime) {
    if (aTime != FSaveData.CurrentTime) FSaveData.CurrentTime = aTime;
  }
  double ReplaySpeedFactor() const { return p_ReplaySpeedFactor; }
  void SetReplaySpeedFactor(double aFactor) { p_ReplaySpeedFactor = aFactor; }
  const std::string& Name() const { return p_Name; }
  DRCurrentFileType CurrentFileType() const { return p_CurrentFileType; }
  bool Driving() const { return p_Driving; }
  bool CanRecord() const { return p_canRecord; }
  const TGUID& ProjectGUID() const { return p_ProjectGUID; }

  DriveRecorderSettingsClass& Settings() { return *p_DriveRecorderSettings; }
  DRStreamManagerClass& StreamManager() { return p_StreamManager; }
  DRInstanceCollectionClass& Instances() { return p_InstanceCollection; }
  DRSoundCollectionClass& Sounds() { return p_SoundCollection; }
  DRBlobListClass& Blobs() { return p_BlobList; }
  DRDriverOperationClass& DriverOperation() { return p_DriverOperation; }
  DRModelCollectionClass& Models() { return p_ModelCollection; }
  DRChapterListClass& Chapters() { return p_ChapterList; }
  DRAppendixClass& Appendix() { return p_Appendix; }
  DRContextListClass& Contexts() { return p_Context; }
  DRWeatherListClass& Weather() { return p_Weather; }

  // The appendix date of a new recording; the computer's local time unless
  // set.
  void SetClock(Clock aClock) { p_Clock = std::move(aClock); }
  void SetCustomTimer(IZqRewindorCustomTimer* aTimer) { p_customTimer = aTimer; }
  IZqRewindorCustomTimer* CustomTimer() const { return p_customTimer; }

  // ---- listeners, by owner; registering appends, unregistering removes
  // the first entry of the owner.
  void SetOnChangeState(NotifyEvent aEvent) { FOnChangeState = std::move(aEvent); }
  void RegisterStateChangeHandler(const void* aOwner, NotifyEvent aEvent);
  void UnRegisterStateChangeHandler(const void* aOwner);
  void RegisterTimeChangeHandler(const void* aOwner, NotifyEvent aEvent);
  void UnRegisterTimeChangeHandler(const void* aOwner);

  // ---- other plug-ins' data and chapters
  void RegisterBlobObject(IZqRewindorBlobObject* aObject, int32_t aID) { p_BlobList.RegisterBlobObject(aObject, aID); }
  void UnRegisterBlobObject(int32_t aID) { p_BlobList.UnRegisterBlobObject(aID); }
  void AddChapter(const std::string& aName);
  void ClearChapters() { p_ChapterList.ClearChapters(); }

  // ---- host events
  void RegisterEventHandler();
  void UnRegisterEventHandler();
  void SimulationStartDriving(IZqCarInstance* aCar);
  void SimulationStopDriving(IZqCarInstance* aCar);
  void TransientWorldBeforeMove(double aStep);
  void OnTransientMove(double aStep);
  void ProjectDestroy();
  void OnAfterPaint();
  void ChangeContext(IZqContext* aContext);
  void OnResetTraffic();
  void OnStartScenario(IZqScenarioClass* aScenario);
  void OnStopScenario(IZqScenarioClass* aScenario, int32_t aCode);
  void ModelStatusChange(int aKind, IZqModelResourceInstance* aInstance, IZqModelStatus* aStatus);

  // ---- frames
  DRHostInstanceInfoType GetInfoFrom(IZqUnknown* aObject) const;
  // Raises EZqError "Not supported type for host instance" for an object
  // that is not recordable.
  DRInstanceClass& CreateNewDRModelInstance(IZqInstance* aHostInstance);
  void AddSignalInstance();
  void RegisterOnLog();
  void UnRegisterOnLog();
  void OnLogStartFrame();
  void OnLog(double aLogTime, IZqObject* aObject, const TLogInstanceIdInformation& aInfo);
  void OnLogEndFrame();
  void SaveToStream();
  // Applies the frame at the stream manager's cursor for its current time.
  void LoadFromStream();
  bool LogRegistered() const { return !p_onLogMethods.empty(); }

  // ---- services to the records
  IZqThreeDeeStudio* DummyThreeDModel() override { return p_DummyThreeDModel; }
  IZqTextObject* DummyTextObject() override { return p_DummyTextObject; }
  void AddTrailer(IZqModelInstance* aTrailer) override;
  void RemoveTrailer(IZqModelInstance* aTrailer) override;
  IZqModelInstance* FindTrailer(const TGUID& aGUID) override;
  void CreateDummyThreeDeeModelAndTextObject();
  void DeleteDummyThreeDeeModelAndTextObject();

  // ---- the replay camera and the driven car
  DRCameraViewType GetCameraView() const { return p_DriveRecorderSettings->CameraView(); }
  void SetCameraView(DRCameraViewType aView);
  DRFollowCarType FollowCarType() const { return p_FollowCarType; }
  void SetFollowCarType(DRFollowCarType aType);
  int32_t FollowCarID() const { return p_FollowCarID; }
  void SetFollowCarID(int32_t aID);
  IZqMovingObjectInstance* GetFollowCarInstance();
  void SetupCamera();
  void ChangeNavigationMode();
  // The distance of the eye from the followed object; 0 when the record's
  // object is no moving object or no replay runs.
  double CameraSetting(DRCameraViewType aView, DRInstanceClass& aRecord);
  void SwapSeats(DRInstanceClass& aRecord);
  void GetDrivingInfo(CURRENT_CAR_INFO& aInfo);
  const CURRENT_CAR_INFO& DrivingCarInfo() const { return p_DrivingCarInfo; }
  bool ChangeNaviModePending() const { return p_ChangeNaviMode; }
  bool NavigationModeChanged() const { return p_NavigationModeChanged; }

  // ---- IZqRewindorDrivingCar
  IZqMovingObjectInstance* GetInstance() override { return p_DrivingCarInfo.instance; }
  double GetSteering() override { return p_DrivingCarInfo.steering; }
  double GetThrottle() override { return p_DrivingCarInfo.throttle; }
  double GetBrake() override { return p_DrivingCarInfo.brake; }
  uint32_t GetLightState() override { return p_DrivingCarInfo.lightState; }
  int32_t GetGear() override { return p_DrivingCarInfo.gear; }
  bool GetSimAutoGear() override { return p_DrivingCarInfo.simAutoGear; }
  GLPointType GetAcceleration() override { return p_DrivingCarInfo.acceleration; }
  double GetSpeed() override { return p_DrivingCarInfo.speed; }
  double GetTime() override { return p_DrivingCarInfo.time; }
  double GetDistance() override { return p_DrivingCarInfo.distance; }
  bool GetSeatBelt() override { return p_DrivingCarInfo.seatBelt; }
  uint8_t GetLightStatus() override { return p_DrivingCarInfo.lightStatus; }
  bool GetHandBrake() override { return p_DrivingCarInfo.handBrake; }
  uint8_t GetKeyStatus() override { return p_DrivingCarInfo.keyStatus; }
  uint8_t GetWiperStatus() override { return p_DrivingCarInfo.wiperStatus; }

 private:
  struct SaveDataType {
    double CurrentTime = 0;
  };
  struct Listener {
    const void* Owner;
    NotifyEvent Event;
  };

  // DRStateOwnerIntf
  void RefindHostResources() override;
  void DisableSoundsDuringReplayPause() override { p_SoundCollection.DisableDuringReplayPause(); }
  void EnableSoundsAfterReplayPause() override { p_SoundCollection.EnableAfterReplayPause(); }

  void ChangeState(DRStateType aState);
  void DoChangeState();
  void CallTimeChangeHandlers();
  void Clear();
  void StartPlay();
  void StopPlaying();
  void StopRecording();
  void AutoSave();
  DRSaveResult SaveRecording(const std::string& aFileName, std::string& aSavedName);
  void EmptyRecordedData();
  void SetContentsOf(DRStreamContainerClass& aContainer);
  void ClearRecords();
  void ApplySectionsAt(double aTime);
  void LoadFrame(DRReader& aReader, bool aInterpolate, double t0, double t1, double aNow);
  void SetInfoToHostInstances();
  void SetNewCameraAngle();
  void AddRecordingModelInstance(IZqModelInstance* aInstance);
  void RemoveRecordingModelInstance(IZqModelInstance* aInstance);
  IZqProjectForRoad* Project() const;
  DRInstanceClass* FollowedRecord(IZqMovingObjectInstance* aInstance) const;

  IZqApplicationServices* p_Services;
  SaveDataType FSaveData;
  std::string p_Name;
  std::unique_ptr<DRAbstractStateClass> p_State;
  bool p_Driving = false;
  Owned<DriveRecorderSettingsClass> p_DriveRecorderSettings;
  DRModelCollectionClass p_ModelCollection;
  DRModelResourceCollectionClass p_ModelResourceCollection;
  DRInstanceCollectionClass p_InstanceCollection;
  DRSoundCollectionClass p_SoundCollection;
  DRBlobListClass p_BlobList;
  DRDriverOperationClass p_DriverOperation;
  DRStreamManagerClass p_StreamManager;
  DRRoadSettingClass p_RoadSetting;
  DRContextListClass p_Context;
  DRVisualOptionsCollectionClass p_VisualOptions;
  DRWeatherListClass p_Weather;
  std::map<TGUID, IZqModelInstance*, DRGUIDLess> p_RecordingModelInstances;
  std::map<TGUID, IZqModelInstance*, DRGUIDLess> p_TrailerModelInstanceTable;
  double p_ReplaySpeedFactor = 1;
  bool p_ChangeNaviMode = false;
  bool p_NavigationModeChanged = false;
  int32_t p_DelayCount = -1;
  DRFollowCarType p_FollowCarType = DRFollowCarType::_fcDrivingCar;
  int32_t p_FollowCarID = -1;
  bool p_FirstTimeRecording = true;
  double p_firstFrameTime = 0;
  std::optional<DRStateType> p_StateOfBeforeJump;
  DRCurrentFileType p_CurrentFileType = DRCurrentFileType::_ftInitial;
  NotifyEvent FOnChangeState;
  std::vector<Listener> p_ChangeStateEventHandlers;
  std::vector<Listener> p_ChangeTimeEventHandlers;
  IZqThreeDeeStudio* p_DummyThreeDModel = nullptr;
  IZqTextObject* p_DummyTextObject = nullptr;
  TGUID p_ProjectGUID;
  DRChapterListClass p_ChapterList;
  TZqLogMethods p_onLogMethods;
  IZqRewindorCustomTimer* p_customTimer = nullptr;
  double p_dTimeInSeconds = std::nan("");
  bool p_canRecord = false;
  DRLogStateClientClass p_LogStateClient;
  IZqScenarioClass* p_CurrentScenario = nullptr;
  DRAppendixClass p_Appendix;
  CURRENT_CAR_INFO p_DrivingCarInfo;
  Clock p_Clock;
  // Reused for every recorded frame.
  DRWriter p_FrameWriter;
  // The recording seams, bound to this host.
  std::unique_ptr<DRHostContexts> p_HostContexts;
  std::unique_ptr<DRHostVisualOptions> p_HostVisualOptions;
  std::unique_ptr<DRHostWeather> p_HostWeather;
};

// The recorder's texts.
namespace DRText {
constexpr const char* NoData = "No data";
constexpr const char* UnsavedData = "Unsaved data";
constexpr const char* RecordingStopsOnTrafficReset =
    "The rewindor is recording, this function will stop the recording.";
constexpr const char* Information = "Information";
}  // namespace DRText
