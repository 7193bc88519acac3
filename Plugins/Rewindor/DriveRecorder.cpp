/*
 * Records a running simulation frame by frame into a stream and plays such a stream back onto host
 * objects. While recording, the host's log calls OnLogStartFrame, OnLog and OnLogEndFrame in turn;
 * they advance the clock, collect the state of the objects in p_InstanceCollection and write one
 * frame. In a replay, TransientWorldBeforeMove picks the time and reads the frames around it,
 * OnTransientMove hands the result to the host, and OnAfterPaint serves the listeners and the
 * camera. The commands move a single state object between stopped, recording and replaying, and
 * most handlers ask that state first. p_ModelCollection links the two halves: it describes each
 * recorded object so that LoadFrame can find or make a host object for it.
 */
#include "DriveRecorder.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "DRAutoSave.h"
#include "DRHostServices.h"
#include "DRModelBinding.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqSound.h"
#include "ZqPluginCore/ZqText.h"
#include "ZqPluginCore/ZqViewOptions.h"
#include "ZqPluginCore/ZqWeather.h"

namespace fs = std::filesystem;

namespace {

// The host lock for the rest of the scope, also when an exception leaves it.
auto DRLocked(IZqApplicationServices* aServices) {
  aServices->Lock();
  // The guard owns one Unlock for the Lock above, so the caller has to keep it in a named
  // variable; a discarded result would unlock at once. Commands nest, as when RecInSyncWithDriving
  // calls Rec, so the host lock has to accept a second Lock from the same thread.
  return TZqScopeExit([aServices] { aServices->Unlock(); });
}

// The computer's local time as a TDateTime.
double DRNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  using namespace std::chrono;
  // The C library counts years from 1900 and months from 0, while the calendar types want the real
  // year and months from 1.
  const sys_days day{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  // A TDateTime counts days from 30 December 1899, which lies 25569 days before the Unix epoch.
  // Noon on 2 January 1970 gives 1 + 25569 whole days and 43200 / 86400 of a day, so 25570.5.
  const double days = static_cast<double>(day.time_since_epoch().count()) + 25569.0;
  return days + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

// Two interface pointers to one object can hold different addresses, so identity is compared
// through GetSelf. If either side does not offer IZqObject the answer is false, even when both are
// the same pointer.
bool SameObject(IZqUnknown* a, IZqUnknown* b) {
  IZqObject* x = Supports<IZqObject>(a);
  IZqObject* y = Supports<IZqObject>(b);
  return x && y && x->GetSelf() == y->GetSelf();
}

// The model-info kind of each frame kind.
DRModelType ModelInfoKindOf(ModelType aKind) {
  // The switch has no default, so a compiler can warn when a new ModelType is left out. A plain
  // model instance, and a value outside the enumeration, end at the return below.
  switch (aKind) {
    case ModelType::_mtCarV130304: return DRModelType::_mcCarV130104;
    case ModelType::_mtCharacter: return DRModelType::_mcCharacter;
    case ModelType::_mtOtherMoving: return DRModelType::_mcOtherMoving;
    case ModelType::_mtSignal: return DRModelType::_mcSignal;
    case ModelType::_mtCar: return DRModelType::_mcCar;
    case ModelType::_mtModelInstance: break;
  }
  return DRModelType::_mcModelInstace;
}

constexpr int kSignalKind = 6;
// Both limits are in seconds of recorded time. Below the first, Jump has nothing to show; below
// the second, RecRestart begins a new recording instead of continuing the old one.
constexpr double kMinimumJumpLength = 1e-6;
constexpr double kMinimumRestartLength = 1e-4;
constexpr uint32_t kPlaceholderTextColour = 0xC4E2FF;  // red 196, green 226, blue 255
constexpr int kViewModePlain = 0;
constexpr int kViewModeFollow = 5;

}  // namespace

DriveRecorderClass::DriveRecorderClass(IZqApplicationServices* aServices) : p_Services(aServices) {
  ZQ_ASSERT(aServices);
}

// Sets up what needs the finished object. The visual options get their host adapter after it is
// made, and the first state is set with DRChangeState directly, so no listener is told of it.
void DriveRecorderClass::AfterConstruction() {
  p_Name = DRText::NoData;
  p_DriveRecorderSettings = Create<DriveRecorderSettingsClass>();
  p_InstanceCollection.SetModelResourceCollection(&p_ModelResourceCollection);
  p_HostContexts = DRMakeHostContexts(p_Services);
  p_HostVisualOptions = DRMakeHostVisualOptions(p_Services);
  p_HostWeather = DRMakeHostWeather(p_Services);
  p_VisualOptions.SetHost(p_HostVisualOptions.get());
  DRChangeState(p_State, DRStateType::_stStop, *this);
  DRBindReportMessage(p_Services);
  gDriveRecorder = this;
}

// Takes the recorder out of the host in an order that matters: the stop still needs the host
// services, the handlers go before the collections they use are emptied, and the message binding
// goes last so that errors until then can be reported.
void DriveRecorderClass::BeforeDestruction() {
  // Unloading ends a recording or a replay as Stop does.
  try {
    Stop();
  } catch (...) {
    DRReportMessage(DRReportKindError, "Rewindor: stopping on unload failed: " + DescribeCurrentException());
  }
  // A Stop that threw part-way can leave the log registration in place. StopLogging needs the
  // method list, so it has to run before UnRegisterOnLog empties that list.
  if (LogRegistered()) {
    if (IZqLogServer* log = p_Services->GetLogServer()) log->StopLogging(p_onLogMethods);
    UnRegisterOnLog();
  }
  // The host must not call a recorder that is gone.
  UnRegisterEventHandler();
  p_InstanceCollection.Clear();
  p_SoundCollection.Clear();
  DeleteDummyThreeDeeModelAndTextObject();
  if (gDriveRecorder == this) gDriveRecorder = nullptr;
  DRBindReportMessage(nullptr);
}

int32_t DriveRecorderClass::QueryInterface(const TGUID& aIID, void** aOut) {
  // The cast goes by way of IZqRewindorDrivingCar so that it names one fixed IZqUnknown base.
  // Repeated queries then give the same address, which COM-style identity comparison relies on.
  if (aIID == IZqUnknown::IID) {
    *aOut = static_cast<IZqUnknown*>(static_cast<IZqRewindorDrivingCar*>(this));
    return S_OK;
  }
  return AnswerInterface<IZqRewindorDrivingCar>(this, aIID, aOut) ? S_OK : E_NOINTERFACE;
}

IZqProjectForRoad* DriveRecorderClass::Project() const { return ZqOpenProject(p_Services); }

IZqScenarioClass* DriveRecorderClass::GetCurrentScenario() const { return p_CurrentScenario; }

// ---------------------------------------------------------------- states

void DriveRecorderClass::ChangeState(DRStateType aState) {
  // Listeners are told when DRChangeState reports a change, and by then p_State is already the new
  // state, so a listener that asks for the state sees the new one.
  if (DRChangeState(p_State, aState, *this)) DoChangeState();
}

void DriveRecorderClass::DoChangeState() {
  if (FOnChangeState) FOnChangeState(*this);
  // A listener may unregister itself or another while it is told.
  const std::vector<Listener> listeners = p_ChangeStateEventHandlers;
  for (const Listener& l : listeners) l.Event(*this);
}

void DriveRecorderClass::CallTimeChangeHandlers() {
  // The copy keeps the loop valid when a handler registers or unregisters while it runs. A handler
  // added during the round is first called in the next one.
  const std::vector<Listener> listeners = p_ChangeTimeEventHandlers;
  for (const Listener& l : listeners) l.Event(*this);
}

namespace {
// Removes one entry per call. An owner that registered twice is called twice for each event and
// has to unregister twice; an owner that is not in the list changes nothing.
template <class L>
void RemoveFirstListener(std::vector<L>& aList, const void* aOwner) {
  auto it = std::find_if(aList.begin(), aList.end(), [&](const L& l) { return l.Owner == aOwner; });
  if (it != aList.end()) aList.erase(it);
}
}  // namespace

void DriveRecorderClass::RegisterStateChangeHandler(const void* aOwner, NotifyEvent aEvent) {
  p_ChangeStateEventHandlers.push_back({aOwner, std::move(aEvent)});
}
void DriveRecorderClass::UnRegisterStateChangeHandler(const void* aOwner) {
  RemoveFirstListener(p_ChangeStateEventHandlers, aOwner);
}
void DriveRecorderClass::RegisterTimeChangeHandler(const void* aOwner, NotifyEvent aEvent) {
  p_ChangeTimeEventHandlers.push_back({aOwner, std::move(aEvent)});
}
void DriveRecorderClass::UnRegisterTimeChangeHandler(const void* aOwner) {
  RemoveFirstListener(p_ChangeTimeEventHandlers, aOwner);
}

void DriveRecorderClass::RefindHostResources() {
  if (IZqProjectForRoad* project = Project()) {
    DRProjectModelLists lists(*project);
    p_ModelResourceCollection.RefindHostResources(lists);
  }
}

// Resets the clock and the follow settings but leaves the recorded data alone; EmptyRecordedData
// is for that. With p_canRecord false the log handlers ignore frames until the next
// TransientWorldBeforeMove, and the NaN marks that no step length is known yet.
void DriveRecorderClass::Clear() {
  SetCurrentTime(0);
  p_dTimeInSeconds = std::nan("");
  p_canRecord = false;
  p_ChangeNaviMode = false;
  p_DelayCount = -1;
  p_FollowCarType = DRFollowCarType::_fcDrivingCar;
  p_FollowCarID = -1;
}

void DriveRecorderClass::ClearRecords() {
  // Objects a jump made while stopped are not the replay's to delete when
  // their records go: delete them here so none is left in the project.
  if (!GetReplayNow())
    for (int32_t i = p_InstanceCollection.GetNumberOfInstances(); i >= 1; --i) {
      // CreateModel is set in LoadFrame for records whose host object was made for the replay.
      // Objects that belong to the project do not carry the flag and stay where they are.
      DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
      if (record.CreateModel()) record.DeleteHostInstance();
    }
  p_InstanceCollection.Clear();
}

// The records go first, because ClearRecords still has to reach the host objects through them.
// Call this when no replay runs if objects made by a jump are to be deleted as well.
void DriveRecorderClass::EmptyRecordedData() {
  ClearRecords();
  p_StreamManager.DeleteTemporaryFile();
  p_StreamManager.Clear();
  p_ModelCollection.Clear();
  p_Context.Clear();
  p_VisualOptions.Clear();
  p_Weather.Clear();
}

void DriveRecorderClass::ClearReplayData() { EmptyRecordedData(); }

// ---------------------------------------------------------------- commands

void DriveRecorderClass::Rec() {
  auto lock = DRLocked(p_Services);
  // The state decides what the command means: a replay refuses it, a recording in progress or
  // paused goes on with its data kept, and otherwise everything below sets up a new recording.
  const DRStateType state = GetState();
  if (DRIsReplayState(state)) return;
  if (DRIsRecordingState(state)) {
    ChangeState(DRStateType::_stRecording);
    return;
  }
  // This fills p_onLogMethods, which StartLogging is given near the end, so it has to come before
  // that call.
  RegisterOnLog();
  p_Name = DRText::UnsavedData;
  Clear();
  p_Appendix.Clear();
  p_Appendix.SetDateTime(p_Clock ? p_Clock() : DRNow());
  p_InstanceCollection.StartOfRecording();
  p_StreamManager.SetWorkFolder(p_DriveRecorderSettings->WorkFolder());
  p_StreamManager.Open(ProcessStateType::_psWriteOpen);
  p_ModelCollection.Clear();
  p_Context.Clear();
  p_VisualOptions.Clear();
  p_Weather.Clear();
  // The sections were emptied just above, so this becomes the weather the recording starts with;
  // StartPlay restores it to the host before the first replayed frame.
  p_Weather.StoreCurrentSettings(*p_HostWeather);
  // Makes OnLogStartFrame set the clock for the first frame instead of adding a step to it.
  p_FirstTimeRecording = true;
  p_firstFrameTime = 0;
  SetCurrentTime(0);
  p_dTimeInSeconds = std::nan("");
  p_canRecord = false;
  p_CurrentFileType = DRCurrentFileType::_ftRecord;
  // Signals already stand in the project and may send no status change, so they are entered up
  // front. This needs p_ModelCollection to be cleared already, because each new record also adds
  // its description there.
  AddSignalInstance();
  p_RecordingModelInstances.clear();
  // LoadFrame compares this GUID with the open project's to tell whether recorded objects may be
  // looked for in it. Without a project the former value stays.
  if (IZqProjectForRoad* project = Project()) p_ProjectGUID = project->GetGUID();
  if (IZqLogServer* log = p_Services->GetLogServer()) log->StartLogging(p_onLogMethods);
  ChangeState(DRStateType::_stRecording);
}

void DriveRecorderClass::RecInSyncWithDriving() {
  auto lock = DRLocked(p_Services);
  // If the car is already being driven there is no start event left to wait for, so recording
  // begins at once. Otherwise the waiting state gets that event through SimulationStartDriving.
  if (p_Driving) Rec();
  else ChangeState(DRStateType::_stRecordInSyncWithDriving);
}

void DriveRecorderClass::RecRestart() {
  auto lock = DRLocked(p_Services);
  // Continues an existing recording from the time DRRestartTime gives, in contrast to Rec, which
  // starts from nothing. A replay refuses it.
  const DRStateType state = GetState();
  if (DRIsReplayState(state)) return;
  if (state == DRStateType::_stStop || state == DRStateType::_stPauseRecording) {
    if (GetTimeLength() < kMinimumRestartLength) {
      Rec();
    } else {
      const double restartAt = DRRestartTime(p_StreamManager);
      // Clear puts the current time back to 0, so the restart time is taken before it and set
      // again after it. p_FirstTimeRecording is left alone on purpose: if it were true,
      // OnLogStartFrame would overwrite this time with that of a first frame.
      Clear();
      p_InstanceCollection.StartOfRecording();
      SetCurrentTime(restartAt);
      p_StreamManager.Open(ProcessStateType::_psRewriteOpen);
      p_CurrentFileType = DRCurrentFileType::_ftRecord;
      // A paused recording logs already: its methods are started once.
      const bool logging = LogRegistered();
      RegisterOnLog();
      if (!logging)
        if (IZqLogServer* log = p_Services->GetLogServer()) log->StartLogging(p_onLogMethods);
    }
  }
  ChangeState(DRStateType::_stRecording);
}

void DriveRecorderClass::Pause() {
  auto lock = DRLocked(p_Services);
  if (GetState() == DRStateType::_stRecording) ChangeState(DRStateType::_stPauseRecording);
  else if (GetState() == DRStateType::_stPlaying) ChangeState(DRStateType::_stPausePlaying);
}

void DriveRecorderClass::Stop() {
  // Does nothing when neither a recording nor a replay is under way, so event handlers can call it
  // without asking for the state.
  if (GetRecordingNow()) StopRecording();
  else if (GetReplayNow()) StopPlaying();
}

void DriveRecorderClass::StopRecording() {
  // Logging ends before the records and the stream are closed, so no frame can arrive half-way.
  // The state changes to stopped once the data are complete, and the automatic save comes last
  // because it needs the names set just before it.
  auto lock = DRLocked(p_Services);
  if (IZqLogServer* log = p_Services->GetLogServer()) log->StopLogging(p_onLogMethods);
  UnRegisterOnLog();
  p_InstanceCollection.EndOfRecording();
  p_InstanceCollection.Clear();
  p_SoundCollection.Clear();
  p_StreamManager.Close();
  // Clear sets the clock to 0 further down, so the end time is kept here; the open context, visual
  // and weather sections are closed with it.
  const double end = CurrentTime();
  p_Context.Close(end);
  p_VisualOptions.Close(end);
  p_Weather.Close(end);
  Clear();
  p_StreamManager.SetTimeOffset(
      DRReplayTimeOffset(*p_DriveRecorderSettings, p_StreamManager.TotalTimes(), p_firstFrameTime));
  ChangeState(DRStateType::_stStop);
  const std::string project = p_Services->GetProjectFileName();
  // Takes the file name without folder and extension, so "roads/Town.prj" gives "Town". A project
  // that has no file yet leaves the name unset, which AutoSave then treats as empty.
  if (!project.empty()) p_Appendix.SetProjectName(fs::path(project).stem().string());
  if (IZqScenarioClass* scenario = GetCurrentScenario()) p_Appendix.SetScenarioName(scenario->GetName());
  if (p_DriveRecorderSettings->EnabledAutoSave()) AutoSave();
}

void DriveRecorderClass::AutoSave() {
  // Names not set stay empty in the file name, whatever the appendix shows.
  const DRAppendixFieldSet fields = p_Appendix.Fields();
  const std::string scenario = fields.Contains(DRAppendixFieldType::_drafSCENARIONAME) ? p_Appendix.ScenarioName() : "";
  const std::string project = fields.Contains(DRAppendixFieldType::_drafPROJECTNAME) ? p_Appendix.ProjectName() : "";
  const DRAutoSaveTarget target =
      DRAutoSaveTargetOf(p_Appendix.DateTime(), scenario, project,
                         p_DriveRecorderSettings->UnsureAutoSaveFolder(), p_DriveRecorderSettings->MakeDateFolder());
  // The error code is not looked at here because SaveRecording checks the file's folder itself and
  // answers with a failure and a message, which then reach the user through the outcome below.
  std::error_code ec;
  fs::create_directories(target.Folder, ec);
  std::string message;
  const DRSaveResult result = SaveRecording(target.FileName, message);
  // SaveRecording adds the extension to its own copy of the name, so the same step is repeated
  // here for the message to show the name of the file on disk.
  const std::string fileName = DRWithRecordingExtension(target.FileName);
  const DRAutoSaveOutcome outcome = DRAutoSaveOutcomeOf(result, fileName, message);
  // This replaces whatever file type SaveRecording set. An outcome without a message ends quietly;
  // otherwise the message goes to both the host's report and a dialog.
  p_CurrentFileType = outcome.FileType;
  if (!outcome.Message) return;
  p_Services->ReportMessage(ZQ_REPORT_ERROR, *outcome.Message);
  TaskMessageDlg(DRText::Information, *outcome.Message, mtWarning, {mbOK}, 0);
}

void DriveRecorderClass::StartPlay() {
  // Works from the stopped state alone; a paused replay is resumed by Replay instead.
  if (GetState() != DRStateType::_stStop || !p_StreamManager.CanReplay()) return;
  CreateDummyThreeDeeModelAndTextObject();
  {
    auto lock = DRLocked(p_Services);
    // Has to run before the state changes to playing. ClearRecords deletes the host objects that a
    // jump made while stopped, and it skips that once a replay is under way.
    ClearRecords();
    p_InstanceCollection.StartOfReplay();
    p_StreamManager.Open(ProcessStateType::_psReadOpen);
    Clear();
    p_TrailerModelInstanceTable.clear();
    p_RoadSetting.InitializeRoadState(p_Services, *p_DriveRecorderSettings);
    p_Context.SetCurrentContext(-1);
    p_Context.TimeStep(*p_HostContexts, 0);
    p_VisualOptions.ReplayTimeStep(0);
    // The host's own weather is put aside first, since RestoreSettings then overwrites it with the
    // recorded one. StopPlaying gives it back with RestoreBeforeSettings.
    p_Weather.StoreBeforeSettings(*p_HostWeather);
    p_Weather.RestoreSettings(*p_HostWeather);
    p_Weather.TimeStep(*p_HostWeather, 0);
    ChangeState(DRStateType::_stPlaying);
  }
  if (IZqMainForm* form = p_Services->GetMainForm()) {
    // The state is already playing at this point, so the first step of the simulation moves the
    // replay forward.
    form->StartSimulation();
    form->SetViewMode(DriverDataType{}, kViewModePlain, false);
  }
}

void DriveRecorderClass::Replay() {
  auto lock = DRLocked(p_Services);
  // From the stopped state this starts at time 0, from a pause it goes on where it stood. In other
  // states it just resets the navigation flag.
  if (GetState() == DRStateType::_stStop) StartPlay();
  else if (GetState() == DRStateType::_stPausePlaying) ChangeState(DRStateType::_stPlaying);
  p_NavigationModeChanged = false;
}

void DriveRecorderClass::ReplayByChapter(const std::string& aName) {
  const double time = p_ChapterList.GetChapterTime(aName);
  // The replay has to start before the jump, because StartPlay sets the time to 0 and would undo a
  // jump made earlier.
  Replay();
  Jump(time);
}

void DriveRecorderClass::StopPlaying() {
  // The simulation ends first and the state changes last, so the recorder still counts as
  // replaying while the records, the weather and the road state are put back.
  if (IZqMainForm* form = p_Services->GetMainForm()) form->StopSimulation();
  auto lock = DRLocked(p_Services);
  p_InstanceCollection.EndOfReplay();
  p_InstanceCollection.Clear();
  p_SoundCollection.Clear();
  p_StreamManager.Close();
  p_Weather.RestoreBeforeSettings(*p_HostWeather);
  Clear();
  p_RoadSetting.ReturnRoadState(p_Services, *p_DriveRecorderSettings);
  // Comes after the collection is emptied, because records may still stand on these placeholders
  // until then.
  DeleteDummyThreeDeeModelAndTextObject();
  if (IZqProjectForRoad* project = Project()) project->RefreshTraffic();
  // Clear has set the time to 0; the listeners are told here so that their display follows.
  CallTimeChangeHandlers();
  ChangeState(DRStateType::_stStop);
}

void DriveRecorderClass::Abort() {
  auto lock = DRLocked(p_Services);
  // Throws away a recording and its data. During a replay it does nothing, so the replay has to be
  // stopped first.
  if (GetReplayNow()) return;
  Stop();
  Clear();
  EmptyRecordedData();
  p_CurrentFileType = DRCurrentFileType::_ftInitial;
  DeleteDummyThreeDeeModelAndTextObject();
  ChangeState(DRStateType::_stStop);
}

// Brings everything that is not an object record to the given time. Call it after LoadFromStream,
// since the plugin data handed out at the end are those the last frame load put into p_BlobList.
void DriveRecorderClass::ApplySectionsAt(double aTime) {
  p_Context.TimeStep(*p_HostContexts, aTime);
  p_VisualOptions.ReplayTimeStep(aTime);
  p_Weather.TimeStep(*p_HostWeather, aTime);
  p_BlobList.RestorePluginsFrameData();
}

void DriveRecorderClass::Jump(double aTime) {
  auto lock = DRLocked(p_Services);
  // Shows the recording at one time, either within a replay or while stopped. In the stopped case
  // the stream is opened here and stays open, and the records stay too, so that a series of jumps
  // can reuse them; ClearRecords removes them later.
  const DRStateType state = GetState();
  if (state != DRStateType::_stStop && !DRIsReplayState(state)) return;
  if (GetTimeLength() < kMinimumJumpLength) return;
  try {
    if (p_StreamManager.ProcessState() == ProcessStateType::_psClose) p_StreamManager.Open(ProcessStateType::_psReadOpen);
    // A time outside the recording is moved to its nearer end: in a recording of 60 seconds, 95
    // becomes 60 and -3 becomes 0.
    const double time = std::clamp(aTime, 0.0, GetTimeLength());
    SetCurrentTime(time);
    p_StreamManager.Seek(SeekModeType::_smtFront, time);
    LoadFromStream();
    // Applied at once, because a stopped or paused recorder gets nothing from OnTransientMove,
    // which acts in the playing state alone.
    SetInfoToHostInstances();
    ApplySectionsAt(time);
  } catch (const EZqError& e) {
    DRReportMessage(DRReportKindError, std::string("Rewindor: the recording cannot be shown at that time: ") + e.what());
    return;
  }
  // A running replay is redrawn by the simulation; in the stopped and paused states the view has
  // to be told to paint again.
  if (state != DRStateType::_stPlaying)
    if (IZqMainForm* form = p_Services->GetMainForm())
      if (TZqOpenGL* view = form->GetOpenGL()) view->Changed();
}

void DriveRecorderClass::BeginJump() {
  auto lock = DRLocked(p_Services);
  // Pauses a running replay for the length of a series of jumps and remembers the state for
  // EndJump. Each call needs its own EndJump: a second BeginJump in between would remember the
  // pause instead of the playing state.
  const DRStateType state = GetState();
  if (state != DRStateType::_stStop && !DRIsReplayState(state)) return;
  p_StateOfBeforeJump = state;
  if (state == DRStateType::_stPlaying) ChangeState(DRStateType::_stPausePlaying);
}

void DriveRecorderClass::EndJump() {
  auto lock = DRLocked(p_Services);
  const DRStateType state = GetState();
  if (state != DRStateType::_stStop && !DRIsReplayState(state)) return;
  // Without a BeginJump before it there is no state to return to. The stored state is taken out
  // before it is used, so a repeated EndJump does nothing.
  if (!p_StateOfBeforeJump) return;
  const DRStateType back = *p_StateOfBeforeJump;
  p_StateOfBeforeJump.reset();
  ChangeState(back);
}

void DriveRecorderClass::AddChapter(const std::string& aName) {
  if (GetRecordingNow()) p_ChapterList.SetChapterTime(aName, CurrentTime());
}

// ---------------------------------------------------------------- files


void DriveRecorderClass::SetContentsOf(DRStreamContainerClass& aContainer) {
  // Saving and loading both take their list from here, so the two directions cannot drift apart.
  // The container gets pointers to the recorder's own members, so a load fills these in place.
  aContainer.SetContents({&p_ModelCollection, &p_ModelResourceCollection, &p_Context, &p_VisualOptions,
                          &p_ChapterList, &p_Weather, &p_Appendix});
}

// Writes the recording and tells the caller how it went, without showing anything itself. A
// recording that cannot be saved, a missing folder and the stream manager's own result are told
// apart; a message comes with a failure where there is one.
DRSaveResult DriveRecorderClass::SaveRecording(const std::string& aFileName, std::string& aMessage) {
  aMessage.clear();
  if (!p_StreamManager.CanSaveFile()) return DRSaveResult::_srNothingToSave;
  const fs::path folder = fs::path(aFileName).parent_path();
  // An empty parent path means a bare file name in the working directory, which is accepted.
  if (!folder.empty() && !fs::is_directory(folder)) {
    aMessage = "the folder does not exist";
    return DRSaveResult::_srFailed;
  }
  const std::string fileName = DRWithRecordingExtension(aFileName);
  DRStreamContainerClass contents;
  SetContentsOf(contents);
  contents.SetProjectGUID(p_ProjectGUID);
  const DRSaveResult result = p_StreamManager.SaveToFile(fileName, contents);
  aMessage = p_StreamManager.LastMessage();
  // The name follows the file even when data were lost, since the file exists. The file type
  // becomes saved for a complete file alone, so a damaged one does not pass for a saved recording.
  if (result == DRSaveResult::_srSaved || result == DRSaveResult::_srSavedDamaged)
    p_Name = fs::path(fileName).filename().string();
  if (result == DRSaveResult::_srSaved) p_CurrentFileType = DRCurrentFileType::_ftSave;
  return result;
}

bool DriveRecorderClass::SaveToFile(const std::string& aFileName) {
  std::string message;
  const DRSaveResult result = SaveRecording(aFileName, message);
  // A file with losses is no saved recording: the caller tells the user.
  if (result == DRSaveResult::_srSavedDamaged) DRReportMessage(DRReportKindError, "Rewindor: " + message);
  return result == DRSaveResult::_srSaved;
}

bool DriveRecorderClass::LoadFromFile(const std::string& aFileName) {
  // A path that is no regular file leaves the present recording untouched. Past this check the old
  // data are gone, so a load that fails leaves the recorder empty under the NoData name.
  if (!fs::is_regular_file(aFileName)) return false;
  p_Name = DRText::NoData;
  ClearReplayData();
  DRStreamContainerClass contents;
  SetContentsOf(contents);
  bool loaded = false;
  {
    // Clear runs at the end of this block, also when the load throws, so the clock and the follow
    // settings are reset before the result is used.
    TZqScopeExit cleared([this] { Clear(); });
    loaded = p_StreamManager.LoadFromFile(aFileName, contents);
  }
  if (loaded) {
    p_ProjectGUID = contents.ProjectGUID();
    p_CurrentFileType = DRCurrentFileType::_ftLoad;
    p_Name = fs::path(aFileName).filename().string();
  }
  return loaded;
}

// ---------------------------------------------------------------- host events

void DriveRecorderClass::RegisterEventHandler() {
  // Each handler is tied to this recorder as its owner and captures a bare pointer to it, so
  // UnRegisterEventHandler has to run before the recorder goes. An event added here needs its
  // entry in the lists there too.
  HookEvent<ZqEvent::StartDriving>(p_Services, this, [this](IZqCarInstance* c) { SimulationStartDriving(c); });
  HookEvent<ZqEvent::StopDriving>(p_Services, this, [this](IZqCarInstance* c) { SimulationStopDriving(c); });
  HookEvent<ZqEvent::TransientWorldBeforeMove>(p_Services, this, [this](double dt) { TransientWorldBeforeMove(dt); });
  HookEvent<ZqEvent::TransientMove>(p_Services, this, [this](double dt) { OnTransientMove(dt); });
  HookEvent<ZqEvent::ProjectDestroy>(p_Services, this, [this] { ProjectDestroy(); });
  // The frame handlers stay attached for the recorder's whole registration, whether it records or
  // not; they sort out unwanted frames themselves.
  if (IZqLogServer* log = p_Services->GetLogServer()) {
    log->AddFrameStartHandler(this, [this] { OnLogStartFrame(); });
    log->AddFrameEndHandler(this, [this] { OnLogEndFrame(); });
  }
  HookEvent<ZqEvent::MainAfterPaint>(p_Services, this, [this] { OnAfterPaint(); });
  HookEvent<ZqEvent::ChangeContext>(p_Services, this, [this](IZqContext* c) { ChangeContext(c); });
  HookEvent<ZqEvent::ResetTraffic>(p_Services, this, [this] { OnResetTraffic(); });
  HookEvent<ZqEvent::StartScenario>(p_Services, this, [this](IZqScenarioClass* s) { OnStartScenario(s); });
  HookEvent<ZqEvent::StopScenario>(p_Services, this,
                                   [this](IZqScenarioClass* s, int32_t code) { OnStopScenario(s, code); });
  HookEvent<ZqEvent::ModelStatusChange>(
      p_Services, this,
      [this](int kind, IZqModelResourceInstance* i, IZqModelStatus* s) { ModelStatusChange(kind, i, s); });
}

void DriveRecorderClass::UnRegisterEventHandler() {
  for (PluginEventType event : {ZqEvent::StartDriving, ZqEvent::StopDriving, ZqEvent::TransientWorldBeforeMove,
                                ZqEvent::TransientMove, ZqEvent::ProjectDestroy})
    UnhookEvent(p_Services, event, this);
  if (IZqLogServer* log = p_Services->GetLogServer()) {
    log->RemoveFrameStartHandler(this);
    log->RemoveFrameEndHandler(this);
  }
  for (PluginEventType event : {ZqEvent::MainAfterPaint, ZqEvent::ChangeContext, ZqEvent::ResetTraffic,
                                ZqEvent::StartScenario, ZqEvent::StopScenario, ZqEvent::ModelStatusChange})
    UnhookEvent(p_Services, event, this);
}

void DriveRecorderClass::SimulationStartDriving(IZqCarInstance* /*aCar*/) {
  // Set before the replay check, so that RecInSyncWithDriving knows of the driving even if it
  // began during a replay.
  p_Driving = true;
  if (GetReplayNow()) return;
  if (p_DriveRecorderSettings->AutoRecording()) {
    Clear();
    Rec();
  } else {
    // Without automatic recording the state object decides; a recorder waiting for the driver
    // learns here that the drive has begun.
    p_State->SimulationStartDriving();
  }
}

void DriveRecorderClass::SimulationStopDriving(IZqCarInstance* /*aCar*/) {
  p_Driving = false;
  if (!GetReplayNow() && p_DriveRecorderSettings->AutoRecording()) Stop();
}

void DriveRecorderClass::TransientWorldBeforeMove(double aStep) {
  // Runs before the world moves. For a recording it supplies the step length and opens the gate
  // for log frames; for a replay it also works out the new time and loads it, so that the values
  // are ready when OnTransientMove applies them.
  p_canRecord = true;
  p_dTimeInSeconds = aStep;
  if (GetState() != DRStateType::_stPlaying) return;
  const double previous = CurrentTime();
  // At time 10.0 a step of 0.05 with speed factor 2 gives 10.1; a negative factor runs the replay
  // backwards.
  double time = previous + aStep * p_ReplaySpeedFactor;
  if (p_customTimer) {
    time = p_customTimer->GetReplayTime();
    // Recorded time starts at 0, so an offset that the timer counts in is taken off: a timer at 15
    // with an offset of 5 means 10 in the recording.
    if (p_customTimer->GetReplayTimeIncludesOffset()) time -= GetTimeOffset();
  }
  // std::clamp requires a lower bound that is not above the upper one, so a negative length is
  // raised to 0 first. At either end the replay stays on the last time reached.
  time = std::clamp(time, 0.0, std::max(0.0, GetTimeLength()));
  SetCurrentTime(time);
  try {
    // The frame search goes in the direction the time has moved, which can be backwards with a
    // custom timer as well as with a negative speed.
    p_StreamManager.SearchFrameFromCurrentTime(time >= previous ? SearchFrameType::_stNext : SearchFrameType::_stPrev,
                                               time);
    LoadFromStream();
    ApplySectionsAt(time);
  } catch (const EZqError& e) {
    // One message and an ended replay, rather than the same failure on
    // every step that follows.
    DRReportMessage(DRReportKindError,
                    std::string("Rewindor: the replay stopped, a frame cannot be read: ") + e.what());
    Stop();
  }
}

void DriveRecorderClass::SetInfoToHostInstances() {
  for (int32_t i = 1; i <= p_InstanceCollection.GetNumberOfInstances(); ++i) {
    DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
    // Moving objects apply themselves when the host moves them.
    if (!dynamic_cast<DRCustomMovingObjectClass*>(&record)) record.SetInfoToHostInstance();
  }
}

void DriveRecorderClass::OnTransientMove(double /*aStep*/) {
  if (GetState() == DRStateType::_stPlaying) SetInfoToHostInstances();
}

void DriveRecorderClass::ProjectDestroy() {
  // Stop comes first for two reasons: StopRecording still reads the scenario's name, and
  // ClearRecords deletes leftover host objects once the replay state has ended.
  Stop();
  EmptyRecordedData();
  // The scenario goes with its project.
  p_CurrentScenario = nullptr;
}

void DriveRecorderClass::OnAfterPaint() {
  // The time limit is tested once per paint. If it ends a replay here, SetupCamera finds no replay
  // and leaves the view alone. The time listeners are called at every paint, whether the time has
  // changed or not.
  if (DRTimeLimitReached(*p_DriveRecorderSettings, GetState(), p_StreamManager.CurrentTime())) Stop();
  CallTimeChangeHandlers();
  SetupCamera();
}

void DriveRecorderClass::ChangeContext(IZqContext* aContext) {
  if (GetRecordingNow() && aContext) p_Context.AddChangeContextPoint(CurrentTime(), aContext->GetGUID());
}

void DriveRecorderClass::OnResetTraffic() {
  IZqProjectForRoad* project = Project();
  // A reset that the project itself has flagged is passed over. Otherwise both recording and
  // replay end, and a recording also tells the user why.
  if (!project || project->GetResetFlag() || !(GetRecordingNow() || GetReplayNow())) return;
  if (GetRecordingNow())
    TaskMessageDlg(DRText::Information, DRText::RecordingStopsOnTrafficReset, mtWarning, {mbOK}, 0);
  Stop();
}

void DriveRecorderClass::OnStartScenario(IZqScenarioClass* aScenario) { p_CurrentScenario = aScenario; }

void DriveRecorderClass::OnStopScenario(IZqScenarioClass* /*aScenario*/, int32_t aCode) {
  // Any code other than 0 leaves both the recording and the current scenario as they are. Stop
  // runs before the pointer is cleared because StopRecording takes the scenario's name from it.
  if (aCode != 0) return;
  Stop();
  p_CurrentScenario = nullptr;
}

void DriveRecorderClass::ModelStatusChange(int aKind, IZqModelResourceInstance* aInstance, IZqModelStatus* aStatus) {
  if (!GetRecordingNow() || !aInstance || !aStatus) return;
  // Moving objects reach the recording through OnLog, so a status change must not add them a
  // second time. Instances of excluded resources are left out altogether.
  if (Supports<IZqMovingObjectInstance>(aInstance)) return;
  if (IZqModelResource* resource = aInstance->GetModelResource(); resource && Supports<IZqExcludedResource>(resource))
    return;
  auto* model = Supports<IZqModelInstance>(aInstance);
  if (!model) return;
  switch (aKind) {
    case 0:
    case 1: AddRecordingModelInstance(model); break;
    case 2: RemoveRecordingModelInstance(model); break;
    case 3:
      if (aStatus->IsActive()) AddRecordingModelInstance(model);
      else RemoveRecordingModelInstance(model);
      break;
    default: break;
  }
}

// Starts to record a model instance that appears during a recording. A signal entered by
// AddSignalInstance is already in the collection and is turned away by its ID, so it does not get
// into p_RecordingModelInstances.
void DriveRecorderClass::AddRecordingModelInstance(IZqModelInstance* aInstance) {
  const TGUID guid = aInstance->GetGUID();
  if (p_RecordingModelInstances.contains(guid)) return;
  // Only what a frame can hold is kept; the host tells of any instance.
  if (!GetInfoFrom(aInstance).Recordable || p_InstanceCollection.ContainsByInstanceID(aInstance->GetID())) return;
  p_RecordingModelInstances.emplace(guid, aInstance);
  CreateNewDRModelInstance(aInstance).SetHandled(true);
}

void DriveRecorderClass::RemoveRecordingModelInstance(IZqModelInstance* aInstance) {
  // Looks in the table first, so a record that did not come from a status change, such as a signal
  // from the start of the recording, is not removed here.
  auto it = p_RecordingModelInstances.find(aInstance->GetGUID());
  if (it == p_RecordingModelInstances.end()) return;
  p_RecordingModelInstances.erase(it);
  if (DRInstanceClass* record = p_InstanceCollection.FindByInstanceID(aInstance->GetID()))
    p_InstanceCollection.Delete(record);
}

// ---------------------------------------------------------------- capture

DRHostInstanceInfoType DriveRecorderClass::GetInfoFrom(IZqUnknown* aObject) const {
  // Sorts a host object into the kind of record that can hold it. Recordable stays false for
  // hidden moving objects, vehicles without a model and characters without a body, but the ID is
  // filled in for those as well.
  DRHostInstanceInfoType info;
  auto choose = [&](ModelType aKind) {
    info.Kind = aKind;
    info.Recordable = true;
  };
  if (auto* moving = Supports<IZqMovingObjectInstance>(aObject)) {
    info.InstanceID = moving->GetID();
    if (!moving->GetVisible()) return info;
    if (auto* vehicle = Supports<IZqLoggedVehicle>(aObject)) {
      if (IZqModelResource* model = vehicle->GetModel()) {
        const int kind = model->GetKind();
        choose(kind == 2 || kind == 4 ? ModelType::_mtCar : ModelType::_mtOtherMoving);
      }
    } else if (auto* character = Supports<IZqLoggedCharacter>(aObject)) {
      if (character->GetBodyModel() || character->GetAnimatedModel()) choose(ModelType::_mtCharacter);
    }
  } else if (auto* model = Supports<IZqModelInstance>(aObject)) {
    info.InstanceID = model->GetID();
    IZqModelResource* resource = model->GetResource();
    // The signal test comes first, since a signal may also be a logged model instance and would
    // then be recorded as a plain one.
    if (resource && resource->GetKind() == kSignalKind) choose(ModelType::_mtSignal);
    else if (Supports<IZqLoggedModelInstance>(aObject)) choose(ModelType::_mtModelInstance);
  }
  return info;
}

// Makes the record for a host object and throws for one that cannot be recorded, so callers check
// Recordable beforehand.
DRInstanceClass& DriveRecorderClass::CreateNewDRModelInstance(IZqInstance* aHostInstance) {
  const DRHostInstanceInfoType info = GetInfoFrom(aHostInstance);
  if (!info.Recordable) throw EZqError("Not supported type for host instance");
  DRInstanceClass& record = p_InstanceCollection.AddNew(info.Kind, p_Services, aHostInstance, 0);
  record.SetHandled(true);
  // One description is kept per recording ID. It stays when the record is deleted later, because
  // frames already written still refer to it and LoadFrame fails on an ID without a description.
  if (!p_ModelCollection.Contains(record.RecordingID()))
    p_ModelCollection.AddNew(ModelInfoKindOf(info.Kind), record.RecordingID()).GetDataFromInstance(aHostInstance);
  return record;
}

void DriveRecorderClass::AddSignalInstance() {
  IZqProjectForRoad* project = Project();
  if (!project) return;
  auto add = [&](IZqModelInstance* aInstance) {
    IZqModelResource* resource = aInstance ? aInstance->GetResource() : nullptr;
    if (resource && resource->GetKind() == kSignalKind && !p_InstanceCollection.ContainsByInstanceID(aInstance->GetID()))
      CreateNewDRModelInstance(aInstance);
  };
  // Both lists count from 1. A signal that stands in both gets one record, thanks to the ID check
  // in add.
  for (int i = 1; i <= project->GetModelInstanceCount(); ++i) add(project->GetModelInstance(i));
  for (int j = 1; j <= project->GetRoadsideInstanceCount(); ++j) add(project->GetRoadsideInstance(j));
}

void DriveRecorderClass::RegisterOnLog() {
  // A second call changes nothing, so RecRestart may call it for a paused recording that is still
  // registered. The method list is filled even without a log server.
  if (LogRegistered()) return;
  p_onLogMethods = {{this, TZqLogMethodKind::Object}, {this, TZqLogMethodKind::FrameStart},
                    {this, TZqLogMethodKind::FrameEnd}};
  p_LogStateClient.ChangeState(DRLogStateType::_drLogNone);
  IZqLogServer* log = p_Services->GetLogServer();
  if (!log) return;
  auto onLog = [this](double dt, IZqObject* object, const TLogInstanceIdInformation& info) { OnLog(dt, object, info); };
  // With a radius the log is asked for objects within the set distance; otherwise the radius
  // argument is 0.
  if (p_DriveRecorderSettings->ConsiderLogRadius())
    log->AddLogCallback(this, onLog, TLogExportOptions(5), p_DriveRecorderSettings->LogRadius());
  else
    log->AddLogCallback(this, onLog, TLogExportOptions(9), 0);
}

void DriveRecorderClass::UnRegisterOnLog() {
  if (IZqLogServer* log = p_Services->GetLogServer()) log->RemoveLogCallback(this);
  p_onLogMethods.clear();
  p_LogStateClient.ChangeState(DRLogStateType::_drLogNone);
}

void DriveRecorderClass::OnLogStartFrame() {
  if (!p_canRecord) return;
  // The log state keeps the calls in the order start, push, end and refuses one out of turn. It is
  // moved on before the recording state is asked, so it follows the log even while nothing is
  // recorded.
  if (!p_LogStateClient.ChangeState(DRLogStateType::_drLogStartFrame) || !GetRecordingNow()) return;
  if (p_FirstTimeRecording) {
    // The first frame lies at 0, or at the custom timer's present time. That start is kept in
    // p_firstFrameTime, from which StopRecording works out the replay's time offset.
    const double first = p_customTimer ? p_customTimer->GetRecordingTime() : 0.0;
    SetCurrentTime(first);
    p_firstFrameTime = first;
    p_FirstTimeRecording = false;
  } else if (GetState() == DRStateType::_stRecording) {
    if (p_customTimer) {
      const double time = p_customTimer->GetRecordingTime();
      // Frame times must not run backwards, so a custom timer that reads 11.5 when the clock
      // stands at 12.0 leaves it at 12.0.
      if (time > CurrentTime()) SetCurrentTime(time);
    } else if (!std::isnan(p_dTimeInSeconds)) {
      SetCurrentTime(CurrentTime() + p_dTimeInSeconds);
    }
  }
  // Starts a mark and sweep: what this frame meets is marked as handled, and OnLogEndFrame removes
  // the rest.
  p_InstanceCollection.ResetHandleds();
  p_SoundCollection.ResetHandleds();
  p_StreamManager.LogStartFrame(CurrentTime());
  p_VisualOptions.RecordTimeStep(CurrentTime());
  // Emptied for each frame and filled in OnLog when the driven car comes by. If that car is not
  // logged, the frame holds no operation left over from the one before.
  p_DriverOperation.Clear();
  p_BlobList.GatherPluginsFrameData();
  for (ModelType kind : {ModelType::_mtSignal, ModelType::_mtModelInstance})
    for (int32_t i = 1; i <= p_InstanceCollection.GetNumberOfInstances(); ++i) {
      DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
      if (record.GetTypeOfModel() == kind) record.GetInfoFromHostInstance();
    }
  p_SoundCollection.GatherHostSounds(theSoundServices);
}

void DriveRecorderClass::OnLog(double /*aLogTime*/, IZqObject* aObject, const TLogInstanceIdInformation& /*aInfo*/) {
  if (!p_canRecord) return;
  if (!p_LogStateClient.ChangeState(DRLogStateType::_drLogPush) || !GetRecordingNow()) return;
  // Called for each object the log reports. The first time an object comes by, a record is made
  // for it; after that the record is found by its host ID and refreshed.
  const DRHostInstanceInfoType info = GetInfoFrom(aObject);
  if (!info.Recordable) return;
  auto* instance = Supports<IZqInstance>(aObject);
  if (!instance) return;
  DRInstanceClass* record = p_InstanceCollection.FindByInstanceID(info.InstanceID);
  if (record) record->SetHandled(true);
  else record = &CreateNewDRModelInstance(instance);
  record->GetInfoFromHostInstance();
  IZqMainForm* form = p_Services->GetMainForm();
  IZqMainDriver* driver = form ? form->GetMainDriver() : nullptr;
  IZqCarInstance* driven = driver ? driver->GetCar() : nullptr;
  // The driver's controls belong to one car, so they are read when the logged object is the one
  // the main driver sits in.
  if (driven && SameObject(driven, aObject)) p_DriverOperation.GetInfoFromVehicleLogs(aObject, info.InstanceID);
}

void DriveRecorderClass::OnLogEndFrame() {
  if (!p_canRecord) return;
  if (!p_LogStateClient.ChangeState(DRLogStateType::_drLogEndFrame) || !GetRecordingNow()) return;
  // Runs from the last record to the first, because a deletion moves those behind it. A record
  // also goes when its present ID differs from the one it was recorded under, since later frames
  // would then store another object under the old ID.
  for (int32_t i = p_InstanceCollection.GetNumberOfInstances(); i >= 1; --i) {
    DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
    if (!record.Handled() || record.GetID() != record.RecordingID()) p_InstanceCollection.Delete(&record);
  }
  p_SoundCollection.RemoveUnhandledItems();
  // The sweep has to be finished by now, as the frame is built from the records that remain;
  // LogEndFrame then closes the frame that LogStartFrame opened.
  SaveToStream();
  p_StreamManager.LogEndFrame();
  if (IZqProjectForRoad* project = Project())
    if (IZqWeather* weather = project->GetWeather()) p_Weather.SaveWiperState(weather->GetWiperStatus(), CurrentTime());
}

void DriveRecorderClass::SaveToStream() {
  DRWriter& w = p_FrameWriter;
  // One buffer serves every frame, so it has to be emptied or the bytes of the frame before would
  // be written again.
  w.Data().clear();
  for (int32_t i = 1; i <= p_InstanceCollection.GetNumberOfInstances(); ++i) {
    const DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
    if (record.Handled()) record.SaveToStream(w);
  }
  // Marks the end of the records, where the reading loop in LoadFrame stops. Records, this mark,
  // sounds with plugin data, then driver operation: LoadFrame reads them in the same order, so a
  // change here needs one there.
  w.Int32(-1);
  DRWriteFrameObjects(w, p_SoundCollection, p_BlobList);
  p_DriverOperation.SaveToStream(w);
  p_StreamManager.Write(w.Data().data(), static_cast<int32_t>(w.Size()));
}

// ---------------------------------------------------------------- replay

void DriveRecorderClass::LoadFromStream() {
  // Builds the state for the current time from two frames. The frame at or near that time is
  // loaded as it stands, then the following one is used to interpolate: with frames at 2.0 and 2.1
  // and the time at 2.05, the state lies half-way.
  const double t0 = p_StreamManager.CurrentTimeAtFrame();
  const double now = p_StreamManager.CurrentTime();
  p_InstanceCollection.ResetHandleds();
  p_SoundCollection.ResetHandleds();
  {
    DRSpanByteSource source(p_StreamManager.CurrentFrameBytes());
    DRReader reader(source);
    LoadFrame(reader, false, t0, t0, now);
  }
  // Objects that this frame does not contain are dropped before the next frame is read, going
  // backwards because deletion moves the later ones.
  for (int32_t i = p_InstanceCollection.GetNumberOfInstances(); i >= 1; --i) {
    DRInstanceClass& record = p_InstanceCollection.GetInstance(i);
    if (!record.Handled()) p_InstanceCollection.Delete(&record);
  }
  // After the last frame there is nothing to interpolate towards, so its stored values stand.
  if (!p_StreamManager.SeekNextFrame(SearchFrameType::_stNext)) return;
  const double t1 = p_StreamManager.CurrentTimeAtFrame();
  if (std::abs(t1 - t0) <= DREpsilon) return;
  try {
    DRSpanByteSource source(p_StreamManager.CurrentFrameBytes());
    DRReader reader(source);
    LoadFrame(reader, true, t0, t1, now);
  } catch (...) {
    // The step to the next frame is undone before the error goes on, so that the stream again
    // stands on the frame that was loaded.
    p_StreamManager.SeekNextFrame(SearchFrameType::_stPrev);
    throw;
  }
  p_StreamManager.SeekNextFrame(SearchFrameType::_stPrev);
}

void DriveRecorderClass::LoadFrame(DRReader& aReader, bool aInterpolate, double t0, double t1, double aNow) {
  IZqProjectForRoad* project = Project();
  // False without a project or in another one, in which case PopulateInstance is told not to rely
  // on the recorded objects being there.
  const bool sameProject = project && project->GetGUID() == p_ProjectGUID;
  const int32_t version = p_StreamManager.Version();
  int32_t id = 0;
  ModelType kind{};
  while (DRInstanceClass::PreLoadFromStream(aReader, id, kind)) {
    if (DRInstanceClass* record = p_InstanceCollection.FindByRecordingID(id)) {
      // The first pass sets the record to the stored values and marks it; the second moves those
      // values towards the next frame without touching the mark.
      if (aInterpolate) {
        record->DoLinearInterpolation(aReader, version, t0, t1, aNow);
      } else {
        record->LoadFromStream(aReader, version);
        record->SetHandled(true);
      }
      continue;
    }
    DRCustomModelClass* info = p_ModelCollection.FindByRecordingID(id);
    if (!info) throw EDRFormatError("Find road model data error");
    IZqInstance* host = info->PopulateInstance(sameProject, &aReader);
    if (!host) {
      // Nothing stands for it here: its state is read past.
      DRInstanceCollectionClass scratch;
      // A record of the same kind reads exactly the bytes this object wrote, which keeps the
      // reader in step for the next one. It gets no host object, so nothing is changed in the
      // project.
      scratch.AddNew(kind, nullptr, nullptr, id).LoadFromStream(aReader, version);
      continue;
    }
    DRInstanceClass& record = p_InstanceCollection.AddNew(kind, p_Services, host, id);
    // The trailer is made here for this one kind of car, and before the state is loaded, so that
    // the record already has its trailer when it reads its values.
    if (kind == ModelType::_mtCarV130304 && info->GetTypeOfModel() == DRModelType::_mcCarV130104 && project)
      if (auto* car = dynamic_cast<DRCar10003Class*>(&record))
        car->SetTrailerInstance(Supports<IZqMovingObjectInstance>(
            static_cast<DRCarModelV130104Class*>(info)->CreateTrailer(*project, sameProject)));
    record.LoadFromStream(aReader, version);
    // Notes that the host object was made for this record and not found in the project;
    // ClearRecords depends on it.
    record.SetCreateModel(info->CreatingMethod() == DRCreatingMethodType::_exsDynamic);
    // An object found in the next frame alone has not appeared yet at this time. Its bytes had to
    // be read, but the record goes again and is made anew when that frame becomes the current one.
    if (aInterpolate) p_InstanceCollection.Delete(&record);
    else record.SetHandled(true);
  }
  DRReadFrameObjects(aReader, version, p_SoundCollection, p_BlobList, aInterpolate);
  if (aInterpolate) p_DriverOperation.DoLinearInterpolation(aReader, version, t0, t1, aNow);
  else p_DriverOperation.LoadFromStream(aReader, version);
}

// ---------------------------------------------------------------- placeholders and trailers

void DriveRecorderClass::CreateDummyThreeDeeModelAndTextObject() {
  IZqProjectForRoad* project = Project();
  if (!project) return;
  // Each placeholder is made once and kept while its pointer is set, so repeated calls do not pile
  // up objects in the project.
  if (!p_DummyThreeDModel) {
    p_DummyThreeDModel = project->CreateThreeDeeModel();
    if (p_DummyThreeDModel) p_DummyThreeDModel->SetName("Rewindor - Dummy 3D Model");
  }
  if (!p_DummyTextObject) {
    p_DummyTextObject = project->CreateTextObject("?");
    if (p_DummyTextObject) {
      p_DummyTextObject->SetName("Rewindor - Dummy 3D Text");
      p_DummyTextObject->SetColour(kPlaceholderTextColour);
    }
  }
}

void DriveRecorderClass::DeleteDummyThreeDeeModelAndTextObject() {
  if (IZqProjectForRoad* project = Project()) {
    if (p_DummyThreeDModel) project->DeleteThreeDeeModel(p_DummyThreeDModel);
    if (p_DummyTextObject) project->DeleteTextObject(p_DummyTextObject);
  }
  // Forgotten even without a project, since the pointers are of no use then and a set pointer
  // would keep the next replay from making new placeholders.
  p_DummyThreeDModel = nullptr;
  p_DummyTextObject = nullptr;
}

void DriveRecorderClass::AddTrailer(IZqModelInstance* aTrailer) {
  // The first trailer under a GUID stays; a second one with the same GUID is not entered until
  // RemoveTrailer has taken the first out.
  if (aTrailer) p_TrailerModelInstanceTable.emplace(aTrailer->GetGUID(), aTrailer);
}

void DriveRecorderClass::RemoveTrailer(IZqModelInstance* aTrailer) {
  if (aTrailer) p_TrailerModelInstanceTable.erase(aTrailer->GetGUID());
}

IZqModelInstance* DriveRecorderClass::FindTrailer(const TGUID& aGUID) {
  auto it = p_TrailerModelInstanceTable.find(aGUID);
  return it == p_TrailerModelInstanceTable.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- camera

void DriveRecorderClass::GetDrivingInfo(CURRENT_CAR_INFO& aInfo) {
  // Starts from an empty result, so without a driver all fields are blank. The controls can be
  // filled while dataSetFlag is still false, which means that the driven car has no host object;
  // test the flag before using instance.
  aInfo = {};
  const DRDriverOperationClass::SaveDataType& d = p_DriverOperation.Data();
  if (!d.nowDriving) return;
  aInfo.steering = d.steering;
  aInfo.throttle = d.throttle;
  aInfo.brake = d.brake;
  aInfo.lightState = d.lightState;
  aInfo.gear = d.gear;
  aInfo.simAutoGear = d.simAutoGear != 0;
  aInfo.acceleration = d.acceleration;
  aInfo.speed = d.speed;
  aInfo.distance = d.distance;
  aInfo.seatBelt = d.seatBelt;
  aInfo.lightStatus = d.lightStatus;
  aInfo.handBrake = d.handBrake;
  aInfo.keyStatus = d.keyStatus;
  aInfo.wiperStatus = d.wiperStatus;
  aInfo.time = CurrentTime();
  if (DRInstanceClass* record = p_InstanceCollection.FindByRecordingID(d.carInstanceID); record && record->HostInstance()) {
    aInfo.instance = Supports<IZqMovingObjectInstance>(record->HostInstance());
    aInfo.dataSetFlag = true;
  }
}

IZqMovingObjectInstance* DriveRecorderClass::GetFollowCarInstance() {
  // The driven car comes from the last GetDrivingInfo, so it is as fresh as the last paint. A
  // chosen ID is tried as a recording ID first and as a host ID second, so the recording wins if a
  // number fits both.
  if (p_FollowCarType == DRFollowCarType::_fcDrivingCar) return p_DrivingCarInfo.instance;
  DRInstanceClass* record = p_InstanceCollection.FindByRecordingID(p_FollowCarID);
  if (!record) record = p_InstanceCollection.FindByInstanceID(p_FollowCarID);
  return record ? Supports<IZqMovingObjectInstance>(record->HostInstance()) : nullptr;
}

void DriveRecorderClass::SetCameraView(DRCameraViewType aView) {
  if (aView == GetCameraView()) return;
  p_DriveRecorderSettings->SetCameraView(aView);
  SetNewCameraAngle();
}

void DriveRecorderClass::SetFollowCarType(DRFollowCarType aType) {
  p_FollowCarType = aType;
  SetNewCameraAngle();
}

void DriveRecorderClass::SetFollowCarID(int32_t aID) {
  if (aID == p_FollowCarID) return;
  p_FollowCarID = aID;
  // Choosing an ID turns the following away from the driven car. If a chosen car is followed
  // already, SetupCamera notices the difference at the next paint.
  if (p_FollowCarType == DRFollowCarType::_fcDrivingCar) SetFollowCarType(DRFollowCarType::_fcSpecifiedID);
}

void DriveRecorderClass::SetNewCameraAngle() {
  if (GetCameraView() != DRCameraViewType::_cvFix && p_DrivingCarInfo.dataSetFlag && p_DrivingCarInfo.instance) {
    // While playing, the change is left to SetupCamera, which makes it a few paints later;
    // otherwise it is made at once. A fixed view, or a replay without a driven car, goes back to
    // the plain view mode.
    if (GetState() == DRStateType::_stPlaying) {
      p_ChangeNaviMode = true;
      p_DelayCount = -1;
    } else {
      ChangeNavigationMode();
    }
  } else if (IZqMainForm* form = p_Services->GetMainForm()) {
    form->SetViewMode(DriverDataType{}, kViewModePlain, false);
  }
}

void DriveRecorderClass::SetupCamera() {
  if (!GetReplayNow()) return;
  // Read before GetDrivingInfo overwrites the structure, to know below whether a car has just been
  // lost.
  const bool hadCar = p_DrivingCarInfo.dataSetFlag && p_DrivingCarInfo.instance;
  GetDrivingInfo(p_DrivingCarInfo);
  IZqMainForm* form = p_Services->GetMainForm();
  if (form && GetCameraView() != DRCameraViewType::_cvFix && !p_ChangeNaviMode) {
    if (IZqMovingObjectInstance* followed = GetFollowCarInstance()) {
      IZqObject* hostFollows = form->GetFollowInstance();
      if (!(hostFollows && SameObject(hostFollows, followed))) {
        if (DRInstanceClass* record = p_InstanceCollection.FindByInstanceID(followed->GetID())) {
          auto lock = DRLocked(p_Services);
          // Puts the newly followed car in its replayed place now, so the camera does not start
          // from where the car stood before.
          record->SetInfoToHostInstance();
        }
        p_ChangeNaviMode = true;
        p_DelayCount = -1;
      }
    } else {
      // The followed car is gone: the host stops following if there was a driven car until now. If
      // the chosen car is missing but a driven one is known, the next paint follows the driven
      // one.
      if (hadCar && form->GetFollowing()) form->SetFollowing(false);
      if (p_DrivingCarInfo.dataSetFlag && p_FollowCarType == DRFollowCarType::_fcSpecifiedID)
        p_FollowCarType = DRFollowCarType::_fcDrivingCar;
    }
  }
  if (!p_ChangeNaviMode) return;
  // The counter starts at -1, so the calls give 0, 1 and 2, and the third one makes the change. A
  // request set in this same call counts as the first, which leaves two more paints to wait.
  if (++p_DelayCount > 1) {
    ChangeNavigationMode();
    p_ChangeNaviMode = false;
    p_DelayCount = -1;
  }
}

void DriveRecorderClass::ChangeNavigationMode() {
  IZqMainForm* form = p_Services->GetMainForm();
  if (!form) return;
  form->SetViewFlag(false);
  IZqMovingObjectInstance* followed = GetFollowCarInstance();
  if (!followed) {
    p_NavigationModeChanged = true;
    return;
  }
  DRInstanceClass* record = p_InstanceCollection.FindByInstanceID(followed->GetID());
  if (!record) return;
  const DRCameraViewType setting = GetCameraView();
  DRCameraViewType view = setting;
  // A placeholder has no cockpit.
  if (view == DRCameraViewType::_cvCockpit && p_DummyThreeDModel &&
      followed->GetResource() == static_cast<IZqModelResource*>(p_DummyThreeDModel))
    view = DRCameraViewType::_cvRearView;
  form->SetFollowInstance(followed);
  const double distance =
      view == DRCameraViewType::_cvCockpit || view == DRCameraViewType::_cvRearView ? CameraSetting(view, *record) : 0;
  IZqNavigationOptions* navigation = p_Services->GetNavigationOptions();
  // The view state and navigation mode are changed just for the switch and put back at the end, so
  // the user's own choices are not lost.
  const int viewState = form->GetViewState();
  const int navigationMode = navigation ? navigation->GetNavigationMode() : 0;
  form->SetViewState(1);
  if (navigation && setting == DRCameraViewType::_cvCockpit) navigation->SetNavigationMode(1);
  if (navigation && setting == DRCameraViewType::_cvRearView) navigation->SetNavigationMode(3);
  form->SetViewMode(DriverDataType{}, kViewModeFollow, false);
  TZqOpenGL* view3D = form->GetOpenGL();
  GLCameraClass* camera = view3D ? view3D->GetCamera() : nullptr;
  switch (view) {
    case DRCameraViewType::_cvCockpit:
      SwapSeats(*record);
      form->SetCameraDistance(0);
      break;
    case DRCameraViewType::_cvRearView:
      SwapSeats(*record);
      // This distance is the one CameraSetting worked out from the car's length; the cockpit uses
      // 0 and the satellite view a fixed 75.
      form->SetCameraDistance(distance);
      if (camera) {
        camera->Spin(0, 0);
        camera->Spin(1, 30);
      }
      break;
    case DRCameraViewType::_cvSatelliteView:
      if (camera) camera->SetMoveMode(6);
      form->SetCameraDistance(75);
      break;
    case DRCameraViewType::_cvFix: break;
  }
  form->SetViewState(viewState);
  if (navigation) navigation->SetNavigationMode(navigationMode);
  form->SetFollowInstance(nullptr);
  p_NavigationModeChanged = true;
}

// Points the camera at the object, places the eye, and returns the distance between them along the
// ground. For any view but the rear one the offsets stay 0, so eye and target meet at the object's
// position. It returns 0 without moving anything when there is no replay, moving object or view.
double DriveRecorderClass::CameraSetting(DRCameraViewType aView, DRInstanceClass& aRecord) {
  if (!GetReplayNow()) return 0;
  auto* moving = Supports<IZqMovingObjectInstance>(aRecord.HostInstance());
  IZqMainForm* form = p_Services->GetMainForm();
  TZqOpenGL* view3D = form ? form->GetOpenGL() : nullptr;
  if (!moving || !view3D) return 0;
  GLCameraClass& camera = *view3D->GetCamera();
  const TPoint3D at = moving->GetPosition();
  GLPointClass& target = *camera.GetViewPoint();
  target.SetIt(1, static_cast<float>(at.x));
  target.SetIt(2, static_cast<float>(at.y));
  target.SetIt(3, static_cast<float>(at.z));
  double dx = 0, dy = 0, dz = 0, d = 0;
  if (aView == DRCameraViewType::_cvRearView) {
    double h = 0;
    if (auto* car = dynamic_cast<DRCar10004Class*>(&aRecord)) {
      d = car->GetCarLength();
      h = car->GetCarHeight();
    } else if (auto* older = dynamic_cast<DRCar10003Class*>(&aRecord)) {
      // This kind of record gives a length but no height here, so h stays 0 and the eye is level
      // with the object's position.
      d = older->GetCarLength();
    }
    // Without any measure, as for a character, a length of 3 and a height of 1 stand in.
    if (d < 1e-4 && h < 1e-4) {
      d = 3;
      h = 1;
    }
    // Short vehicles are seen from three lengths away and longer ones from two: 4.5 gives 13.5,
    // and 12 gives 24.
    d *= d < 6 ? 3 : 2;
    const double a = moving->GetDirection();
    // Places the eye straight behind the heading. With direction 0, length 4.5 and height 1.5, the
    // offsets are 0 sideways, 2.25 up and -13.5 along z.
    dx = -d * std::sin(a);
    dy = 1.5 * h;
    dz = -d * std::cos(a);
  }
  GLPointClass& eye = *camera.GetEyePoint();
  eye.SetIt(1, static_cast<float>(at.x + dx));
  eye.SetIt(2, static_cast<float>(at.y + dy));
  eye.SetIt(3, static_cast<float>(at.z + dz));
  return d;
}

void DriveRecorderClass::SwapSeats(DRInstanceClass& aRecord) {
  // Acts on one class of car record, and then just when the record's host object is the car the
  // main driver sits in, so following another car does not move that driver.
  if (!dynamic_cast<DRCar10004Class*>(&aRecord)) return;
  IZqMainForm* form = p_Services->GetMainForm();
  IZqMainDriver* driver = form ? form->GetMainDriver() : nullptr;
  IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
  if (car && SameObject(car, aRecord.HostInstance())) driver->SwapSeats();
}
