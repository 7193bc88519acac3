/*
 * Builds a simulation in memory from the host's live traffic and writes it to a file when
 * recording ends. StartRecording creates the simulation and hooks two host feeds: Move advances
 * the clock and samples the signals, while OnLog adds a state for a logged object and stamps it
 * with that same clock. A record per object keeps its last three samples, from which Thin decides
 * whether an older state can go. These records point into the simulation's elements, so they are
 * cleared before the simulation is freed. StopRecording unhooks the feeds, then saves or discards;
 * a failed save leaves the simulation in place for another attempt.
 */
#include "model/TrafficRecorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int kCarModel = 2, kTruckModel = 4, kSignalModel = 6;

TPoint3D AsPoint(const GLPointType& aPoint) { return {aPoint.x, aPoint.y, aPoint.z}; }

// A host position in the frame the player keeps its simulations in.
GLPointType RecordedPosition(const TPoint3D& aPosition, double aHeightReference) {
  // The host's z is mirrored at the height reference: a reference of 100 and z = 30 are stored as
  // 70.
  return {static_cast<float>(aPosition.x), static_cast<float>(aPosition.y),
          static_cast<float>(aHeightReference - aPosition.z), 1};
}

// The angle between the leg from p1 to p2 and the leg from p2 to p3: 0 when straight on, pi / 2
// for (0,0,0), (1,0,0), (1,0,1). A leg of no length counts as straight, so a standing object adds
// no deflection.
double Deflection(const GLPointType& p1, const GLPointType& p2, const GLPointType& p3) {
  TPoint3D a = AsPoint(p1) - AsPoint(p2), b = AsPoint(p2) - AsPoint(p3);
  double la = VectorLength(a), lb = VectorLength(b);
  double c = 1;
  if (la > 0 && lb > 0) {
    a = a / la;
    b = b / lb;
    if (VectorLength(a) > 0.5 && VectorLength(b) > 0.5) c = std::clamp(DotProduct(a, b), -1.0, 1.0);
  }
  return std::fabs(std::acos(c));
}

// The signals of the project that are active, placed and road models alike.
template <class F>
void ForEachSignal(IZqProjectForRoad& aProject, F&& aVisit) {
  auto visit = [&](IZqModelInstance* instance, IZqModelResource* resource) {
    if (instance && resource && resource->GetKind() == kSignalModel && instance->IsActive())
      aVisit(*instance, *resource);
  };
  // The host's lists are indexed from 1 up to and including the count, and may hold null entries.
  for (int i = 1; i <= aProject.GetModelInstanceCount(); ++i) {
    IZqModelInstance* instance = aProject.GetModelInstance(i);
    visit(instance, instance ? instance->GetModelResource() : nullptr);
  }
  for (int i = 1; i <= aProject.GetRoadModelInstanceCount(); ++i) {
    IZqRoadModelInstance* road = aProject.GetRoadModelInstance(i);
    if (!road) continue;
    visit(Supports<IZqModelInstance>(road), road->GetResource());
  }
}

}  // namespace

TrafficRecorderClass::TrafficRecorderClass() = default;

TrafficRecorderClass::~TrafficRecorderClass() {
  // The host must not call back into a recorder that went; the plug-in
  // stops its recording before it unloads, so this is for others.
  if (p_recording) {
    // An exception leaving a destructor would end the program, so whatever the stop throws is
    // swallowed here.
    try {
      StopRecordingWithoutSaving();
    } catch (...) {
    }
  }
}

TrafficRecorderClass& TheTrafficRecorder() {
  // Built on the first call and destroyed at program exit, where the destructor stops a recording
  // still running.
  static TrafficRecorderClass recorder;
  return recorder;
}

std::string TrafficRecorderClass::LightStateToString(uint32_t aFlags) {
  static constexpr std::array<const char*, 15> kNames = {
      "Red",      "Yellow",    "Green",     "StraightRed", "StraightYellow",
      "StraightGreen", "RightRed", "RightYellow", "RightGreen", "LeftRed",
      "LeftYellow", "LeftGreen", "LeftBlinker", "RightBlinker", "Brake"};
  std::string text;
  // The position in kNames is the bit number, so the table's order must not change: 5 (bits 0 and
  // 2) gives "Red,Green". Bits beyond the table are ignored.
  for (size_t bit = 0; bit < kNames.size(); ++bit) {
    if (!(aFlags & (1u << bit))) continue;
    if (!text.empty()) text += ",";
    text += kNames[bit];
  }
  return text;
}

std::string TrafficRecorderClass::AutomaticName(const std::string& aFilename) {
  // The folder is cut off first so that a dot in it does not count: "a.b/run" gives an empty name,
  // "a.b/run.1.xml" gives "run.1".
  size_t slash = aFilename.find_last_of("/\\");
  std::string name = slash == std::string::npos ? aFilename : aFilename.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

void TrafficRecorderClass::Changed() {
  if (OnChange) OnChange(this);
}

void TrafficRecorderClass::StartRecording() {
  if (p_recording) StopRecordingWithoutSaving();
  // Must come before the flag is set, because DiscardRecording does nothing while p_recording is
  // true.
  DiscardRecording();
  p_recording = true;
  ClearElementRecord();
  p_currentSimulation = p_simulations.CreateSimulation();
  p_currentSimulation->SetTimeUnit(_second);
  p_currentSimulation->SetTimeStart(0);
  p_currentSimulation->SetTimeScale(1);
  p_currentSimulation->SetLengthUnit(_Meter);
  p_currentTime = 0;
  FRecordingStats = {};
  p_lastSaveError.clear();
  // The simulation and the clock are set up before this point because the callbacks write to them.
  // The this pointer is the key under which StopRecording later removes both hooks.
  if (IZqApplicationServices* services = theApplicationServices) {
    HookEvent<ZqEvent::TransientMove>(services, this, [this](double dt) { Move(dt); });
    if (IZqLogServer* logServer = services->GetLogServer()) {
      logServer->AddLogCallback(
          this,
          [this](double dt, IZqObject* object, const TLogInstanceIdInformation& info) { OnLog(dt, object, info); },
          TLogExportOptions(9), 0);
      logServer->StartLogging({{this, TZqLogMethodKind::Object}});
    }
  }
  // The list is filled only here, so signals added to the project later, or signal recording
  // switched on later, bring no entries into a running recording.
  if (p_signalRecord) {
    FillTrafficLightList();
    FRecordingStats.TrafficLightsCount = static_cast<int64_t>(p_trafficLightList.size());
  }
  Changed();
}

void TrafficRecorderClass::FillTrafficLightList() {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return;
  ForEachSignal(*project, [&](IZqModelInstance& instance, IZqModelResource& resource) {
    // The cast is unchecked and relies on the class name passed to NewElement.
    auto* element = &static_cast<FixedElementClass&>(*p_currentSimulation->GetElements()->NewElement("FixedElementClass"));
    element->p_ID = instance.GetID();
    element->p_Description = resource.GetName();
    element->SetTypeName(resource.GetName());
    element->SetInterpolation(_Linear);
    element->SetTransitionActivated(false);
    auto entry = std::make_unique<ElementTrafficRecordClass>();
    entry->p_element = element;
    entry->p_instance = &instance;
    // The host keeps a removed instance callable, but a closed project's go.
    ElementTrafficRecordClass* held = entry.get();
    // The callback holds the record's heap address, which stays the same when the unique_ptr moves
    // into the list. ClearElementRecord must remove the callback before it frees the record.
    instance.AddDestroyCallback(this, [held](IZqDBObject*) { held->p_instance = nullptr; });
    p_trafficLightList.push_back(std::move(entry));
  });
}

void TrafficRecorderClass::Move(double dt) {
  if (p_recordingPause || !p_recording) return;
  // The clock stands still during a pause, so the pause leaves no gap: paused at 12 s, the
  // recording goes on from 12 s however long it lasted.
  p_currentTime += dt;
  if (p_signalRecord) RecordTrafficLights();
  Changed();
}

void TrafficRecorderClass::RecordTrafficLights() {
  IZqApplicationServices* services = theApplicationServices;
  if (!services || !ZqOpenProject(services)) return;
  const double h = services->GetHeightReference();
  for (const auto& entry : p_trafficLightList) {
    IZqModelInstance* instance = entry->p_instance;
    if (!instance || instance->IsDeleted() || !instance->IsActive()) continue;
    const uint32_t lights = instance->GetSignalState();
    StatesClass& states = entry->p_element->p_States;
    // A state is written only when the lights change. The count is tested too because p_state
    // starts at 0, and a signal with no light on would otherwise get no first state.
    if (lights == entry->p_state && states.Count() > 0) continue;
    DeterminedStateClass* state = states.New();
    state->SetPointPos(RecordedPosition(instance->GetPosition(), h));
    state->SetPointDir({static_cast<float>(instance->GetYawAngle()), 0, 0, 0});
    state->p_Time = p_currentTime;
    state->p_Value = LightStateToString(lights);
    entry->p_state = lights;
    ++FRecordingStats.TrafficLightsStateCount;
  }
}

// Called on an object's first accepted log. The caller must have checked that aObject supports
// IZqLoggedVehicle, as the result is used here without a test. For a character, the body model's
// name goes before the animated model's.
ElementRecordClass* TrafficRecorderClass::NewElementRecord(int aID, IZqObject* aObject) {
  auto record = std::make_unique<ElementRecordClass>();
  auto* element = &static_cast<MovingElementClass&>(*p_currentSimulation->GetElements()->NewElement("MovingElementClass"));
  record->p_element = element;
  element->p_ID = aID;
  std::string typeName;
  if (auto* character = Supports<IZqLoggedCharacter>(aObject)) {
    if (IZqModelResource* body = character->GetBodyModel())
      typeName = body->GetName();
    else if (IZqModelResource* animated = character->GetAnimatedModel())
      typeName = animated->GetName();
    if (character->GetBodyModel() || character->GetAnimatedModel()) ++FRecordingStats.CharacterCount;
  } else {
    if (IZqModelResource* model = Supports<IZqLoggedVehicle>(aObject)->GetModel()) typeName = model->GetName();
    ++FRecordingStats.VehicleCount;
  }
  element->p_Description = typeName;
  element->SetTypeName(typeName);
  element->p_Mesh3D = typeName + ".rm";
  element->SetInterpolation(_Linear);
  element->SetTransitionActivated(true);
  ElementRecordClass* held = record.get();
  // The map owns the record through a pointer, so the returned address stays valid when the map
  // grows.
  p_elementRecords[aID] = std::move(record);
  return held;
}

// The log time passed in is not used; states carry p_currentTime, which keeps vehicles and signals
// on one clock.
void TrafficRecorderClass::OnLog(double, IZqObject* aObject, const TLogInstanceIdInformation&) {
  if (p_recordingPause || !p_recording || !p_currentSimulation) return;
  // Characters must pass this test too, since position, yaw and ID are read through this interface
  // for both kinds.
  auto* vehicle = Supports<IZqLoggedVehicle>(aObject);
  if (!vehicle || !vehicle->IsActive()) return;
  // An object without a model is let through; one with a model must be of one of the two kinds.
  if (IZqModelResource* model = vehicle->GetModel())
    if (model->GetKind() != kCarModel && model->GetKind() != kTruckModel) return;
  auto* logs = Supports<IZqVehicleLogs>(aObject);
  if (logs && !p_vehicleRecord) return;
  auto* character = Supports<IZqLoggedCharacter>(aObject);
  if (character && (!p_characterRecord || (!character->GetBodyModel() && !character->GetAnimatedModel()))) return;
  if (!p_vehicleRecord && !p_characterRecord) return;

  const int id = vehicle->GetID();
  auto found = p_elementRecords.find(id);
  ElementRecordClass& record = found != p_elementRecords.end() ? *found->second : *NewElementRecord(id, aObject);
  StatesClass& states = record.p_element->p_States;
  const double h = theApplicationServices ? theApplicationServices->GetHeightReference() : 0;

  DeterminedStateClass* state = states.New();
  const GLPointType position = RecordedPosition(vehicle->GetPosition(), h);
  state->SetPointPos(position);
  // The three samples move up by one, so p_position3 belongs to the newest state; yaw and speed
  // below follow the same pattern.
  record.p_position1 = record.p_position2;
  record.p_position2 = record.p_position3;
  record.p_position3 = position;

  constexpr double pi = std::numbers::pi;
  double yaw = static_cast<float>(pi - vehicle->GetYaw());
  // Whole turns are removed, then a value above pi loses one more: a host yaw of -pi / 2 gives 3
  // pi / 2 and is stored as -pi / 2.
  yaw -= 2 * pi * std::trunc(yaw / (2 * pi));
  if (yaw > pi) yaw -= 2 * pi;
  record.p_yaw1 = record.p_yaw2;
  record.p_yaw2 = record.p_yaw3;
  record.p_yaw3 = yaw;
  state->SetPointDir({static_cast<float>(yaw), static_cast<float>(vehicle->GetPitch()),
                      static_cast<float>(vehicle->GetRoll()), 0});
  state->p_Time = p_currentTime;
  if (auto* moving = Supports<IZqMovingObjectInstance>(aObject)) state->p_Value = LightStateToString(moving->GetLightState());

  record.p_speed1 = record.p_speed2;
  record.p_speed2 = record.p_speed3;
  if (logs) {
    record.p_speed3 = logs->GetSpeedMPS();
  } else if (states.Count() >= 3) {
    // Without a logged speed, the straight distance over the last two intervals is used: 3 m
    // between states at 1.0 s and 1.2 s give 15 m/s. Thin removes only the third state from the
    // end, before the next one is added, so this state still matches p_position1. Equal times give
    // 0.
    const double dt = states.GetState(states.Count() - 1)->p_Time - states.GetState(states.Count() - 3)->p_Time;
    record.p_speed3 = dt > 0 ? ZqDistance(record.p_position1, record.p_position3) / dt : 0;
  } else {
    record.p_speed3 = 0;
  }

  if (character) {
    if (character->GetBodyModel()) {
      const int legs = character->GetLegsAnimation();
      // Text is written only when the legs' number changes, and a filled text makes Thin keep the
      // state. As p_anim starts at 0, an object that begins with animation 0 gets no text for it.
      if (legs != record.p_anim) {
        record.p_anim = legs;
        state->p_CharAnimation = MD3AnimationText(legs, character->GetTorsoAnimation());
      }
    } else if (character->GetAnimatedModel()) {
      const int index = character->GetAnimationIndex();
      if (index != record.p_anim) {
        record.p_anim = index;
        state->p_CharAnimation = character->GetAnimationName();
      }
    }
  }

  // More than three states are needed because Thin also reads the state before its candidate; the
  // very first state is thus never removed. A call adds one state and drops at most one, so
  // counting only calls without a drop gives the number of states kept.
  const bool dropped = p_optimizeOutputSize && states.Count() > 3 && Thin(record);
  if (!dropped) {
    if (character)
      ++FRecordingStats.CharacterStateCount;
    else
      ++FRecordingStats.VehicleStateCount;
    Changed();
  }
}

bool TrafficRecorderClass::Thin(ElementRecordClass& r) {
  StatesClass& states = r.p_element->p_States;
  const int candidateIndex = states.Count() - 3;
  const DeterminedStateClass& candidate = *states.GetState(candidateIndex);
  r.p_accumulatedDistance += ZqDistance(r.p_position2, r.p_position3);
  // Kept whatever the distance: a new animation, a change of lights, and stopping or starting.
  // Speeds 0 and 3 have product 0 and sum 3, so the state stays; two speeds of exactly 0 do not
  // keep it.
  bool keep = !candidate.p_CharAnimation.empty() ||
              candidate.p_Value != states.GetState(candidateIndex - 1)->p_Value ||
              (std::fabs(r.p_speed2 * r.p_speed1) < 0.01 && std::fabs(r.p_speed2) + std::fabs(r.p_speed1) > 0);
  if (!keep) {
    // Up to p_minDistance the rules below only add to their sums and cannot keep the state, so
    // jitter over a short way is not recorded.
    const bool tested = r.p_accumulatedDistance > p_minDistance;
    r.p_accumulatedDeflection += Deflection(r.p_position1, r.p_position2, r.p_position3);
    // Deflection is weighted by the distance covered: 0.01 rad over 6 m gives 0.06 and keeps the
    // state, over 4 m gives 0.04 and does not.
    keep = tested && r.p_accumulatedDeflection * r.p_accumulatedDistance > p_maxDeflectionArc;
    if (!keep) {
      r.p_accumulatedAngleDiff += std::fabs(r.p_yaw2 - r.p_yaw1);
      keep = tested && r.p_accumulatedAngleDiff > p_maxAngleDiff;
    }
    if (!keep) {
      // Absolute differences are summed, so gaining 0.2 m/s and losing it again counts as 0.4 and
      // passes the limit.
      r.p_accumulatedSpeedDiff += std::fabs(r.p_speed2 - r.p_speed1);
      keep = tested && std::fabs(r.p_accumulatedSpeedDiff) > p_maxSpeedDiff;
    }
  }
  if (keep) {
    // A kept state starts a new stretch, so all sums begin again, including those a rule that
    // fired earlier left without an update.
    r.p_accumulatedDeflection = r.p_accumulatedAngleDiff = r.p_accumulatedSpeedDiff = r.p_accumulatedDistance = 0;
    return false;
  }
  states.Delete(candidateIndex);
  return true;
}

void TrafficRecorderClass::ClearElementRecord() {
  p_elementRecords.clear();
  // The callbacks go first because they point to the records freed below. A null instance was
  // already destroyed by the host and must not be called.
  for (const auto& entry : p_trafficLightList)
    if (entry->p_instance) entry->p_instance->RemoveDestroyCallback(this);
  p_trafficLightList.clear();
}

bool TrafficRecorderClass::StopRecording(const std::string& aFilename) {
  const bool wasRecording = p_recording;
  // Cleared before anything else: callbacks that still arrive then return at once, and
  // DiscardRecording is allowed to work.
  p_recording = false;
  if (p_currentSimulation && wasRecording) p_currentSimulation->SetDuration(p_currentTime);
  ClearElementRecord();
  if (wasRecording) {
    if (IZqApplicationServices* services = theApplicationServices) {
      if (IZqLogServer* logServer = services->GetLogServer()) {
        logServer->StopLogging({{this, TZqLogMethodKind::Object}});
        logServer->RemoveLogCallback(this);
      }
      UnhookEvent(services, ZqEvent::TransientMove, this);
    }
  }
  // An empty name means discard, which counts as success. This also applies to a recording stopped
  // earlier whose save had failed.
  if (aFilename.empty()) {
    DiscardRecording();
    return true;
  }
  return SaveRecording(aFilename);
}

bool TrafficRecorderClass::SaveRecording(const std::string& aFilename) {
  if (p_recording || !p_currentSimulation) return false;
  p_currentSimulation->SetName(p_recordnameauto ? AutomaticName(aFilename) : p_recordname);
  // Split once: a second attempt finds the states already in frames.
  if (p_currentSimulation->GetFrames()->count() == 0) p_currentSimulation->SplitInFrames(10);
  // On failure the function returns before DiscardRecording, so the simulation survives for a
  // retry. After a success it is freed, and pointers obtained from GetCurrentSimulation are no
  // longer valid.
  try {
    p_simulations.SaveToFile(aFilename);
  } catch (const std::exception& e) {
    p_lastSaveError = e.what();
    HostLogMessage(1, 0, "The traffic recording could not be saved to " + aFilename + ": " + p_lastSaveError);
    return false;
  }
  p_lastSaveError.clear();
  DiscardRecording();
  return true;
}

void TrafficRecorderClass::DiscardRecording() {
  // While recording, the element records still point into the simulation, so it must not be freed.
  if (p_recording) return;
  p_simulations.ClearAndFree();
  p_currentSimulation = nullptr;
}
