// Playback: the play commands, the play windows with the host's own traffic
// switch, the two play steps of the host clock, the followed element, and
// what the plug-in paints into the 3D view.
#include "SwarmcastMain.h"

#include <algorithm>

#include "SwarmcastResIDs.h"
#include "Vcl/Buttons.h"
#include "Vcl/Dialogs.h"
#include "model/MicroSimMaterial.h"
#include "model/TrafficRecorder.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"

namespace {

// The host's traffic switch that playback keeps with the no-traffic button:
// true switches the host's own traffic generation off.
constexpr int TRAFFIC_SWITCH = 1;

using MovingModelLock = std::lock_guard<std::recursive_mutex>;

// Plan y runs against the view's z, so callers mirror it through this value: with a reference of
// 1000, plan y 300 lands at z 700. Without the application services it is 0, and z is simply minus
// y.
double HeightReference() { return theApplicationServices ? theApplicationServices->GetHeightReference() : 0; }

// The height that lifts a model's path: a character's own, else its model's box.
double ModelHeight(IZqModelInstance* aModel) {
  // The character test comes first, so a character's box is not looked at. A model without a
  // resource gives 0, and its path is then drawn at the height of its points.
  if (auto* character = Supports<IZqCharacterInstance>(aModel)) return character->GetHeight();
  IZqModelResource* resource = aModel->GetModelResource();
  return resource ? resource->GetBoundsMax().y - resource->GetBoundsMin().y : 0;
}

}  // namespace

// ------------------------------------------------------------ the clock

PlayListClass* TZqSwarmcast::ActivePlayList() const { return p_Animation ? p_Animation->GetActivePlayList() : nullptr; }

double TZqSwarmcast::GetPlayTime() { return globalPlayTime; }

void TZqSwarmcast::SetPlayTime(double aValue) {
  globalPlayTime = aValue;
  UpdatePlayForms();
}

double TZqSwarmcast::GetLength() { return p_Animation->p_Length; }

double TZqSwarmcast::GetSpeed() {
  PlayListClass* playlist = ActivePlayList();
  // The playlist keeps a factor while the interface speaks in per cent: 1.5 is reported as 150.
  // Without a playlist the speed reads as 0.
  return playlist ? playlist->p_Speed * 100 : 0;
}

void TZqSwarmcast::SetSpeed(double aPercent) {
  if (PlayListClass* playlist = ActivePlayList()) playlist->p_Speed = aPercent / 100;
  UpdatePlayForms();
}

bool TZqSwarmcast::GetLoop() { return p_Animation->p_Loop; }

void TZqSwarmcast::SetLoop(bool aValue) {
  p_Animation->p_Loop = aValue;
  UpdatePlayForms();
}

bool TZqSwarmcast::IsMicroSimAnimationPlaying() { return p_Animation->GetPlayStatus() == AnimationClass::Playing; }
bool TZqSwarmcast::IsMicroSimAnimationPaused() { return p_Animation->GetPlayStatus() == AnimationClass::Paused; }
bool TZqSwarmcast::CanPlayMicroSimAnimation() { return ActivePlayList() != nullptr; }

// ------------------------------------------------------------ commands

void TZqSwarmcast::PlayMicroSimAnimation() {
  if (!ActivePlayList()) return;
  TMicroSimWindows& w = MicroSimWindows();
  // Done before the status changes, so the host's own traffic already stands as the button asks
  // when playing starts.
  if (Services() && w.PlaylistWindowExists() &&
      Services()->GetSimulationSwitch(TRAFFIC_SWITCH) != w.NoTrafficButtonDown())
    Services()->SetSimulationSwitch(TRAFFIC_SWITCH, w.NoTrafficButtonDown());
  p_Animation->UpdatePlayStatus(AnimationClass::Playing);
  UpdatePlayForms();
}

void TZqSwarmcast::PauseMicroSimAnimation() {
  if (!ActivePlayList()) return;
  p_Animation->UpdatePlayStatus(AnimationClass::Paused);
  UpdatePlayForms();
}

void TZqSwarmcast::StopMicroSimAnimation() {
  // Stands before the playlist test, so a recording is ended even when there is no playlist. The
  // false passed to StopRecording means that the user may not cancel.
  if (TheTrafficRecorder().recording()) {
    MessageDlg(SwarmcastText(TEXT_CLOSE_RECORDING), mtWarning, TMsgDlgButtons{mbOK}, 0);
    StopRecording(false);
    if (MicroSimWindows().RecorderDialogExists()) MicroSimWindows().HideRecorderDialog();
  }
  if (!ActivePlayList()) return;
  // Read before the status is overwritten: a second stop finds Stopped here and does not refresh
  // the host's traffic again.
  const int previous = p_Animation->GetPlayStatus();
  p_FollowedElement = nullptr;
  p_Animation->UpdatePlayStatus(AnimationClass::Stopped);
  if (!p_tearingDown) UpdatePlayForms();
  if (previous != AnimationClass::Stopped)
    if (IZqProjectForRoad* project = Project()) project->RefreshTraffic();
  MicroSimMaterialClass::ClearMaterialUpdateHistory();
}

void TZqSwarmcast::NextStepMicroSimAnimation() {
  p_Animation->GoToNextStep();
  UpdatePlayForms();
}

void TZqSwarmcast::PrevStepMicroSimAnimation() {
  p_Animation->GoToPreviousStep();
  UpdatePlayForms();
}

// Puts the traffic switch and the windows in step with the play status. With a playlist window and
// the clock not stopped, the switch follows the no-traffic button; stopped, or without that
// window, it goes back to false, which lets the host's own traffic run. p_tearingDown holds back
// those two resets.
void TZqSwarmcast::UpdatePlayForms() {
  TMicroSimWindows& w = MicroSimWindows();
  IZqApplicationServices* s = Services();
  const bool editorShowing = w.EditorExists() && w.EditorShowing();
  auto setSwitch = [s](bool aOff) {
    // MoveNonTransient comes through here at each step while not stopped, so the host is written
    // to only when the value differs.
    if (s && s->GetSimulationSwitch(TRAFFIC_SWITCH) != aOff) s->SetSimulationSwitch(TRAFFIC_SWITCH, aOff);
  };
  if (w.PlaylistWindowExists()) {
    if (editorShowing) w.UpdatePlaylistPaint();
    if (p_Animation->GetPlayStatus() != AnimationClass::Stopped)
      setSwitch(w.NoTrafficButtonDown());
    else if (!p_tearingDown)
      setSwitch(false);
  } else if (!p_tearingDown) {
    setSwitch(false);
  }
  if (w.ToolbarWindow()) w.UpdateToolbarControls();
  if (editorShowing) w.EnabledEdit();
}

// ------------------------------------------------------------ host events

void TZqSwarmcast::UpdateForTrafficMovements(TSpeedButton* aButton) {
  // The button is known by its name alone. Released while playing, it pauses the animation; a
  // paused or stopped one is left as it is.
  if (aButton && aButton->GetName() == "ButtonTrafficMovement" && !aButton->GetDown() &&
      p_Animation->GetPlayStatus() == AnimationClass::Playing)
    PauseMicroSimAnimation();
}

void TZqSwarmcast::MoveNonTransient(double) {
  if (p_Animation->GetPlayStatus() == AnimationClass::Stopped) return;
  // Held to the end of the function, so the window updates run under it too. The step length is
  // not used here: time advances in MoveTransient.
  MovingModelLock lock(p_movingModelCriticalSection);
  p_Animation->Play();
  if (MicroSimWindows().ToolbarWindow()) MicroSimWindows().UpdateToolbarControls();
  UpdatePlayForms();
}

// The clock stands while the host's traffic is paused or stopped; the
// models still go to the play time.
void TZqSwarmcast::MoveTransient(double aStep) {
  if (p_Animation->GetPlayStatus() == AnimationClass::Stopped) {
    MovingModelLock lock(p_movingModelCriticalSection);
    p_Animation->DeleteAnimationTransient();
    return;
  }
  if (IZqProjectForRoad* project = Project())
    if (project->IsTrafficRunning() && !project->IsTrafficPaused()) p_Animation->UpdateTime(aStep);
  MovingModelLock lock(p_movingModelCriticalSection);
  p_Animation->PlayTransient();
}

// ------------------------------------------------------------ the followed element

void TZqSwarmcast::SetFollowedElement(ElementClass* aElement) {
  // nullptr, or an element without a model, leaves the distance and angles as they were.
  if (aElement && aElement->p_Model) {
    double extent = 0;
    if (!Supports<IZqCharacterInstance>(aElement->p_Model))
      if (IZqModelResource* resource = aElement->p_Model->GetModelResource()) {
        const TPoint3D corner = resource->GetBoundsMax();
        extent = std::max({corner.x, corner.y, corner.z});
      }
    // A character keeps an extent of 0 and gets 30 metres; a box whose upper corner is (1, 1.5, 5)
    // gives 35. Both angles are a quarter of pi, 45 degrees.
    p_FollowedElementDistance = 30 + extent;
    p_FollowedElementLatitude = p_FollowedElementLongitude = 0.7853981633974483;
  }
  p_FollowedElement = aElement;
}

void TZqSwarmcast::UpdatePathPositions(ElementClass* aElement) {
  if (aElement) {
    modelPath.clear();
    const StatesClass& states = aElement->p_States;
    // Hidden states are left out, and since PaintScene joins neighbours in the list, the points on
    // either side of a gap are linked by a straight line.
    for (int i = 0; i < states.Count(); ++i)
      if (const DeterminedStateClass* state = states.GetState(i); state && state->P_visibility)
        modelPath.push_back(aElement->GetTranslatedPosition(state->GetPointPos()));
  }
  p_paramChangedForPath = false;
}

ElementClass* TZqSwarmcast::GetElementFromModel(IZqModelInstance* aInstance) {
  PlayListClass* playlist = ActivePlayList();
  if (!aInstance || p_Animation->GetPlayStatus() == AnimationClass::Stopped || !playlist) return nullptr;
  // The first element bound to the instance settles the answer: if its model is hidden, the result
  // is nullptr and no later simulation is tried.
  for (SimulationClass* simulation : playlist->p_Simulations)
    for (const auto& element : simulation->GetElements()->elementlist)
      if (element->p_Model && ZqSameObject(element->p_Model, aInstance))
        return element->p_Model->GetVisible() ? element.get() : nullptr;
  return nullptr;
}

// ------------------------------------------------------------ painting

void TZqSwarmcast::SetupCamera(TZqOpenGL*, ViewType) { MicroSimMaterialClass::UpdateAllTextures(); }

void TZqSwarmcast::PaintScene(TZqOpenGL* aView, ViewType) {
  if (!aView || aView->GetRenderMode() != ZQ_GL_RENDER || !p_Animation ||
      p_Animation->GetPlayStatus() == AnimationClass::Stopped)
    return;
  IZqModelInstance* selected = p_mainForm ? p_mainForm->GetSelectedInstance() : nullptr;
  if (selected) {
    // Looked up only when the selection differs from the followed model; otherwise
    // SetFollowedElement would put the camera's distance and angles back at each paint. An
    // instance outside the playlist yields nullptr, which ends the following.
    if (!p_FollowedElement || !p_FollowedElement->p_Model || !ZqSameObject(p_FollowedElement->p_Model, selected)) {
      SetFollowedElement(GetElementFromModel(selected));
      UpdatePathPositions(p_FollowedElement);
    }
  } else {
    SetFollowedElement(nullptr);
  }
  if (ElementClass* followed = p_FollowedElement) {
    IZqModelInstance* model = followed->p_Model;
    // Leaves before the attributes are pushed, so push and pop stay paired.
    if (!model || !model->GetVisible()) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    const double lift = ModelHeight(model);
    if (p_paramChangedForPath) UpdatePathPositions(followed);
    const double r = HeightReference();
    glBegin(GL_LINES);
    // GL_LINES takes vertices in pairs, so inner points go in twice: three points make four
    // vertices and two segments, and a single point draws nothing. Half the model's height lifts
    // the line to the model's middle.
    for (size_t i = 1; i < modelPath.size(); ++i)
      for (const GLPointType& p : {modelPath[i - 1], modelPath[i]})
        glVertex3d(p.x, p.y + lift / 2, r - p.z);
    glEnd();
    followed->DrawPropsText(*aView);
    glPopAttrib();
    return;
  }
  PlayListClass* playlist = ActivePlayList();
  if (!playlist) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // The lambda lets return leave both loops while the pop below still runs. The first element that
  // reports success ends the search.
  [&] {
    for (SimulationClass* simulation : playlist->p_Simulations)
      for (const auto& element : simulation->GetElements()->elementlist)
        if (element->DrawAutoProp(*aView)) return;
  }();
  glPopAttrib();
}

// ------------------------------------------------------------ the camera

void TZqSwarmcast::ChangeCameraPosition(double aX, double aY) {
  TZqOpenGL* view = p_mainForm ? p_mainForm->GetOpenGL() : nullptr;
  if (!view) return;
  GLCameraClass& camera = *view->GetCamera();
  GLPointClass& eye = *camera.GetEyePoint();
  GLPointClass& target = *camera.GetViewPoint();
  // The eye's move is added to the view point, which keeps the direction. With a reference of 100,
  // eye (10, 50, 20) and view point (10, 0, 0), the plan point (30, 60) gives eye (30, 50, 40) and
  // view point (30, 0, 20).
  const float before[3] = {eye.GetIt(1), eye.GetIt(2), eye.GetIt(3)};
  eye.SetIt(1, static_cast<float>(aX));
  eye.SetIt(3, static_cast<float>(HeightReference() - aY));
  for (int c = 1; c <= 3; ++c) target.SetIt(c, target.GetIt(c) + (eye.GetIt(c) - before[c - 1]));
}

void TZqSwarmcast::ChangeCameraPosition(double aEyeX, double aEyeY, double aEyeZ, double aViewPointX,
                                        double aViewPointY, double aViewPointZ) {
  TZqOpenGL* view = p_mainForm ? p_mainForm->GetOpenGL() : nullptr;
  if (!view) return;
  GLCameraClass& camera = *view->GetCamera();
  // Both points are written as they come, without the mirroring through HeightReference that a
  // plan point needs.
  const double eye[3] = {aEyeX, aEyeY, aEyeZ}, target[3] = {aViewPointX, aViewPointY, aViewPointZ};
  for (int c = 1; c <= 3; ++c) {
    camera.GetEyePoint()->SetIt(c, static_cast<float>(eye[c - 1]));
    camera.GetViewPoint()->SetIt(c, static_cast<float>(target[c - 1]));
  }
}
