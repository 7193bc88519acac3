/*
 * Evaluates simulation elements at a given time, places them in the plan and on the ground, and
 * carries the result over to the host's models. For 3D, UpdatePositionForDrawing has
 * UpdateCurrentState find the state interval, interpolate, transform and ground the element, and
 * stores p_Position3D and p_DrawingDirection; MoveCallBack later copies these to the host model.
 * The plan view runs the same evaluation into its own 2D state without advancing the element's
 * clock. Host models are bound through SetModelInstance, whose destroy callback clears p_Model,
 * and firstCheckForModel tells whether PickNewInstance may look for a new one. Plan z runs against
 * scene z, so positions cross over as height reference minus z.
 */
#include "model/MicroSimElements.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <numbers>

#include "SwarmcastResIDs.h"
#include "model/MicroSimMaterial.h"
#include "model/MicroSimPaths.h"
#include "model/MicroSimSimulation.h"
#include "Vcl/Graphics.h"
#include "model/MicroSimUtils.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqObject.h"
#include "ZqPluginCore/ZqServices.h"
#include "Vcl/Classes.h"

// ---------------------------------------------------------------- profiles

ProportionedModelClass* ProfileClass::AddModel() { return AddModel(Create<ProportionedModelClass>()); }

// The profile takes ownership; the returned pointer stays usable as the list grows, since only the
// owning handles move.
ProportionedModelClass* ProfileClass::AddModel(Owned<ProportionedModelClass> aModel) {
  p_PropModel.push_back(std::move(aModel));
  return p_PropModel.back().get();
}

int ProfileClass::GetTotalWeight() const {
  int total = 0;
  for (const auto& m : p_PropModel) total += m->weight;
  return total;
}

void ProfileClass::ReplaceMergedResources(IZqDBObject* aTarget, IZqDBObject* aSubject) {
  if (!aTarget) return;
  const TGUID target = aTarget->GetGUID();
  // Matching goes by GUID, not by pointer, and covers each entry using the merged model. Weights
  // are kept; a null aSubject leaves the entry without a model.
  for (const auto& m : p_PropModel)
    if (m->model && m->model->GetGUID() == target) m->model = aSubject;
}

Owned<InstanceTypeClass> InstanceTypeClass::Clone() const {
  Owned<InstanceTypeClass> copy = Create<InstanceTypeClass>(p_Name);
  // The profile is shared, not copied, so a change to it shows through both types.
  copy->p_Profile = p_Profile;
  return copy;
}

IZqDBObject* InstanceTypeClass::PickAModel() const {
  // Seeded once and shared by later calls; the overload taking an engine lets a caller repeat a
  // sequence.
  static std::mt19937 engine{std::random_device{}()};
  return PickAModel(engine);
}

IZqDBObject* InstanceTypeClass::PickAModel(std::mt19937& aEngine) const {
  if (!p_Profile) return nullptr;
  const int total = p_Profile->GetTotalWeight();
  // The distribution needs a non-empty range, so a profile without weight yields no model.
  if (total <= 0) return nullptr;
  // Draws a number below the total and walks the weights down. With weights 3, 0 and 2 a draw of 3
  // leaves 0 after the first entry, passes the second because 0 < 0 fails, and lands on the third.
  // An entry of weight 0 is never picked.
  int a = std::uniform_int_distribution<int>(0, total - 1)(aEngine);
  for (const auto& m : p_Profile->p_PropModel) {
    if (a < m->weight) return m->model;
    a -= m->weight;
  }
  return nullptr;
}

// The default type guarantees p_InstanceType is set, which PickNewInstance and
// CheckForModelUpdates rely on without a test.
ElementClass::ElementClass(std::string aElementName)
    : TXMLObject(std::move(aElementName)),
      p_InstanceType(Create<InstanceTypeClass>(SwarmcastText(TEXT_DEFAULT_TYPE))) {}

// The callbacks are taken off before the model is deleted, so the host cannot call back into a
// half-destroyed element. Moving objects go with the element; other models stay in the project and
// only lose the plugin's mark.
ElementClass::~ElementClass() {
  if (!p_Model) return;
  IZqModelInstance* model = p_Model;
  p_Model = nullptr;
  model->RemoveDestroyCallback(this);
  if (Supports<IZqMovingObjectInstance>(model)) {
    model->SetMoveCallback({});
    model->Delete(true);
  } else {
    model->SetPluginData(26, "ControlledByPlugin", "");
  }
}

int32_t ElementClass::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IZqMicroSimElement, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

SimulationClass* ElementClass::GetParentSimulation() const {
  // An explicitly set owner takes precedence over the simulation of the parent list.
  if (p_OwnerSimulation) return p_OwnerSimulation;
  return Parent ? Parent->GetSimulation() : nullptr;
}

double ElementClass::GetFrameTime() const { return Parent ? Parent->time : 0; }

// Created on first write only. The getters report activated and linear while there is none, so
// reading never allocates one.
TransitionClass& ElementClass::Transition() {
  if (!p_transition) p_transition = Create<TransitionClass>();
  return *p_transition;
}

bool ElementClass::GetTransitionActivated() const {
  return p_transition ? p_transition->p_Activated : true;
}
void ElementClass::SetTransitionActivated(bool aValue) { Transition().p_Activated = aValue; }
InterpolationType ElementClass::GetInterpolation() const {
  return p_transition ? p_transition->p_Interpolation : _Linear;
}
void ElementClass::SetInterpolation(InterpolationType aValue) { Transition().p_Interpolation = aValue; }

StateClass* ElementClass::FirstState() {
  // An empty element gets a state at the parent's current time, so the result is always usable.
  if (p_States.Count() == 0) p_States.New()->p_Time = GetFrameTime();
  return p_States.GetState(0);
}

namespace {

// Yaw of the plan vector: 0 facing +z, positive towards +x.
double YawOfVector(GLPointType v) {
  double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.z));
  if (length == 0) return 0;
  // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. A vector
  // along +x gives pi / 2 and one along -x gives -pi / 2.
  double yaw = std::acos(std::clamp(v.z / length, -1.0, 1.0));
  return v.x < 0 ? -yaw : yaw;
}

}  // namespace

// Gives each state the yaw towards its successor, in the x component of its direction, replacing
// what was there. The last state has no successor and repeats the one before; a single state is
// left alone.
void ElementClass::GenerateDirectionVectors() {
  int n = p_States.Count();
  for (int i = 0; i + 1 < n; ++i) {
    GLPointType a = p_States.GetState(i)->GetPointPos(), b = p_States.GetState(i + 1)->GetPointPos();
    GLPointType d{static_cast<float>(YawOfVector({b.x - a.x, 0, b.z - a.z, 0})), 0, 0, 0};
    p_States.GetState(i)->SetPointDir(d);
  }
  if (n >= 2) p_States.GetState(n - 1)->SetPointDir(p_States.GetState(n - 2)->GetPointDir());
}

// ---------------------------------------------------------------- state at a time

double ElementClass::GetTimeForCurrentInterval(double aTi, bool aFor2DView, double& aIntervalTime) {
  // The plan view reads the given time directly and leaves the element's clock untouched, so
  // drawing the plan cannot disturb a slowed element.
  if (aFor2DView) {
    aIntervalTime = FoldedTime(aTi);
    return aTi;
  }
  // The new time must be worked out before the two clock fields change, as it is measured from
  // their old values. The folded time selects the interval, while the unfolded one is returned and
  // stored.
  const double t = ElementTimeAt(aTi, aIntervalTime);
  p_GlobalTime = aTi;
  p_LocalTime = t;
  return t;
}

// Keeps the interval of the last call and searches on from it, so steady playback needs few steps.
// {0, 0} means no interval, which is the result before the first state and after the last. With
// states at 0, 2 and 5 s, time 3 gives {1, 2}.
void ElementClass::SetCurrentInterval(double aTime) {
  const int n = p_States.Count();
  auto time = [&](int i) { return p_States.GetState(i)->p_Time; };
  auto set = [&](int from, int to) { CurrentInterval = {from, to}; };
  int& f = CurrentInterval.from;
  int& g = CurrentInterval.to;
  // States may have been removed since the last call, so stale indices are dropped before they are
  // used.
  if (f < 0 || g >= n) set(0, 0);
  if (!HasInterval()) {
    int k = 0;
    while (k < n && time(k) < aTime) ++k;
    if (k == n) set(0, 0);
    else if (k > 0) set(k - 1, k);
    else if (time(0) == aTime && n >= 2) set(0, 1);
    else set(0, 0);
    return;
  }
  // Both ends count as inside, so a time exactly on a state stays in the interval already held.
  if (time(f) <= aTime && aTime <= time(g)) return;
  if (aTime > time(g)) {
    int k = g;
    while (k < n && time(k) < aTime) ++k;
    if (k < n) set(k - 1, k);
    else set(0, 0);
    return;
  }
  int k = f;
  while (k >= 0 && time(k) > aTime) --k;
  if (k >= 0 && k + 1 < n) set(k, k + 1);
  else set(0, 0);
}

// Changes position and yaw in place but reports the height separately, because a caller on the
// ground first replaces y and only then adds the offset. On the ground the basic height is left
// out, while the heights of the extra transformations still count.
void ElementClass::GetTransformedPosDir(GLPointType& aPos, GLPointType& aDir, double& aHeightOffset,
                                        bool aOnGround) const {
  aHeightOffset = 0;
  SimulationClass* simulation = GetParentSimulation();
  if (!simulation) return;
  const SpatialTransformationClass& basic = *simulation->GetBasicTransform();
  aPos = basic.GetTranslatedPlanPosition(aPos);
  if (!aOnGround) aHeightOffset = basic.translation.z;
  aDir.x = static_cast<float>(basic.OrientateYaw(aDir.x) - basic.GetAngleRadians());
  for (int i = 0; i < simulation->GetNumberOfTransformations(); ++i) {
    const SpatialTransformationClass& extra = *simulation->GetTransformation(i);
    // The zone is tested against the position as moved so far, so the order of the transformations
    // affects the result.
    if (!extra.active || !IsInTargetZone(extra.targetZone, aPos)) continue;
    aDir.x = static_cast<float>(aDir.x - extra.GetAngleRadians());
    aPos = extra.GetTranslatedPlanPosition(aPos);
    aHeightOffset += extra.translation.z;
  }
}

// Fills the 2D or 3D state for a time and returns false, with the state marked invalid, when the
// time lies outside the recorded states.
bool ElementClass::UpdateCurrentState(double aTi, bool aFor2DView, bool aOnGround) {
  double u = 0;
  const double t = GetTimeForCurrentInterval(aTi, aFor2DView, u);
  FloatingStateClass& state = aFor2DView ? p_Current2DState : p_Current3DState;
  SetCurrentInterval(u);
  if (!HasInterval()) {
    state.p_Valid = false;
    return false;
  }
  state.p_Valid = true;
  StateClass* from = p_States.GetState(CurrentInterval.from);
  StateClass* to = p_States.GetState(CurrentInterval.to);
  const bool activated = from->GetTransitionActivated();
  // With an active transition both ends must be visible; without one the first state alone
  // decides.
  const bool visible = from->P_visibility && (!activated || to->P_visibility);
  GLPointType p0 = from->GetPointPos(), p1 = to->GetPointPos();
  GLPointType d0 = from->GetPointDir(), d1 = to->GetPointDir();
  const double t0 = from->p_Time, t1 = to->p_Time;
  // A deactivated transition holds the first state until the next begins. Requiring t1 > t0 also
  // keeps the division below from dividing by zero.
  const bool moves = activated && t1 > t0;
  const double r = moves ? (u - t0) / (t1 - t0) : 0;
  // Both lambdas read the end points by reference. The first use gives the recorded values and the
  // second, after the transformations below, the transformed ones, so the order of these
  // statements matters.
  auto position = [&] { return moves ? FloatingStateClass::NewCoordinates(p0, p1, r) : p0; };
  auto direction = [&] { return moves ? FloatingStateClass::NewAngle(d0, d1, r) : d0; };
  state.FillValues(t, from, from->p_Value, from->p_CharAnimation, position(), direction(), visible);
  double h0 = 0, h1 = 0;
  // Each end is transformed on its own and blended afterwards, so an element crossing a zone
  // border glides instead of jumping.
  GetTransformedPosDir(p0, d0, h0, aOnGround);
  GetTransformedPosDir(p1, d1, h1, aOnGround);
  GLPointType finalPosition = position();
  GLPointType finalDirection = direction();
  const double heightOffset = moves ? h0 + (h1 - h0) * r : h0;
  if (aOnGround) {
    GLPointType slope;
    double height = 0;
    // With a model resource the element tilts to the ground under its wheels; without one a single
    // height is taken and the recorded tilt stays.
    if (GetOnGroundDirection(finalPosition, slope, height)) {
      finalPosition.y = static_cast<float>(height);
      finalDirection.y = slope.y;
      finalDirection.z = slope.z;
    } else {
      finalPosition.y = static_cast<float>(GetGroundHeight(finalPosition, previousposition3D));
    }
  }
  // Added after grounding, which would otherwise overwrite it.
  finalPosition.y = static_cast<float>(finalPosition.y + heightOffset);
  state.p_finalPosition = finalPosition;
  state.p_finalDirection = finalDirection;
  return true;
}

bool ElementClass::DrawAutoProp(TZqOpenGL& aOpenGL) {
  // Written as a negated comparison so that a NaN radius also draws nothing.
  if (!p_Current3DState.p_Valid || !(p_AutoDrawPropRadius > 0)) return false;
  const double h = theApplicationServices ? theApplicationServices->GetHeightReference() : 0;
  const GLPointClass& eye = aOpenGL.GetCamera()->EyePoint();
  const double dx = p_Position3D.x - eye.X(), dy = p_Position3D.y - eye.Y(), dz = h - p_Position3D.z - eye.Z();
  if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= p_AutoDrawPropRadius)) return false;
  DrawPropsText(aOpenGL);
  return true;
}

void ElementClass::DrawPropsText(TZqOpenGL& aOpenGL) {
  ZqGLEnd2DTextMode();
  // Only what is there to pop: the first labels find nothing of their own.
  GLint depth = 0;
  // The matrix and attributes pushed further down stay in place when this function returns; the
  // next call takes them off here. OpenGL reports an error when a stack is popped too far, and the
  // modelview stack always holds at least one entry, hence the two different limits.
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  if (depth > 0) glPopAttrib();
  // glPopMatrix works on the current matrix stack, so the mode has to be set first.
  glMatrixMode(GL_MODELVIEW);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  if (depth > 1) glPopMatrix();
  const PropertyList* properties = p_Current3DState.p_Valid ? p_Current3DState.GetPreviousStateProperties() : nullptr;
  if (!properties || properties->empty()) return;

  glDisable(GL_LIGHTING);
  glLineWidth(2);
  glColor4d(1, 1, 1, 0.85);
  glPushMatrix();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glBindTexture(GL_TEXTURE_2D, ZqGLWhiteTexture());
  ZqGLBegin2DTextMode(aOpenGL.GetClientWidth(), aOpenGL.GetClientHeight());
  ZqGLSetFont(ZqGLFontType{});  // the default face, 13 pixels, plain
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);

  double nameWidth = 0;
  // The widest name is measured before drawing so that the values line up in one column.
  for (const auto& property : *properties)
    if (property) nameWidth = std::max(nameWidth, ZqGLTextWidth(property->p_Name));
  constexpr double kLineHeight = 13 * 1.7;
  for (size_t i = 0; i < properties->size(); ++i) {
    const PropertyClass* property = (*properties)[i].get();
    if (!property) continue;
    // Rows are 22.1 pixels apart starting at 10, so the third is at 54.2. A null property keeps
    // its row empty.
    const double y = static_cast<double>(i) * kLineHeight + 10;
    const std::string value = " = " + property->p_Value;
    const double right = 10 + nameWidth + ZqGLTextWidth(value), bottom = y + kLineHeight;
    glColor4d(0.3, 0.3, 0.3, 0.5);
    glBegin(GL_QUADS);
    glVertex2d(10, y);
    glVertex2d(right, y);
    glVertex2d(right, bottom);
    glVertex2d(10, bottom);
    glEnd();
    glColor4d(0.6, 0.6, 0.6, 0.7);
    glBegin(GL_LINES);
    glVertex2d(10, y);
    glVertex2d(right, y);
    glVertex2d(10, bottom);
    glVertex2d(right, bottom);
    glEnd();
    glColor4d(1, 1, 1, 0.85);
    ZqGLTextOut(10, y, property->p_Name);
    ZqGLTextOut(10 + nameWidth, y, value);
  }
}

// Height of the ground at a plan point, searched near the previous height. Without an open
// project, or for a fixed element with a model, the given height is returned unchanged. An
// all-zero aPrevious means the element has not been placed yet.
double ElementClass::GetGroundHeight(const GLPointType& aPoint, const GLPointType& aPrevious) const {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project || !theApplicationServices) return aPoint.y;
  if (p_Model && dynamic_cast<const FixedElementClass*>(this)) return aPoint.y;
  // Stands in for the model's height when there is no resource to measure.
  double modelHeight = 2;
  if (IZqModelResource* resource = p_Model ? p_Model->GetModelResource() : nullptr)
    modelHeight = resource->GetBoundsMax().y - resource->GetBoundsMin().y;
  const double h = theApplicationServices->GetHeightReference();
  HeightResultType best;
  HeightResultArrayType all;
  if (!project->GetGroundHeights(best, all, TPoint3D{aPoint.x, aPoint.y, h - aPoint.z}, aPrevious.y, true,
                                 modelHeight, 0.001, ZqGround::AllKinds, false))
    return best.Height;
  // A first placement on the terrain takes the road there instead.
  if (aPrevious.x == 0 && aPrevious.y == 0 && aPrevious.z == 0 && best.Kind == ZqGround::Terrain &&
      !all.empty())
    best = all.size() > 1 && all[0].Kind == ZqGround::Terrain ? all[1] : all[0];
  return best.Height;
}

// Probes the ground under two front points and one rear point and derives height, pitch and roll
// from them. Returns false without a model resource, and the caller then falls back to a single
// probe.
bool ElementClass::GetOnGroundDirection(const GLPointType& aPosition, GLPointType& aDirection,
                                        double& aHeight) const {
  IZqModelResource* resource = p_Model ? p_Model->GetModelResource() : nullptr;
  if (!resource) return false;
  const int kind = resource->GetKind();
  const bool car = kind == 2 || kind == 4;
  const TPoint3D min = resource->GetBoundsMin(), max = resource->GetBoundsMax();
  const float low = static_cast<float>(min.y);
  // For kinds 2 and 4 the front points lie at z 0, since their origin is the front axle; other
  // models use the corners of their bounding box. wheelBase is negative, so the third point lies
  // behind.
  GLPointType wheels[3] = {
      car ? GLPointType{trackWidth / 2, low, 0, 0} : GLPointType{static_cast<float>(max.x), low, front, 0},
      car ? GLPointType{-trackWidth / 2, low, 0, 0} : GLPointType{static_cast<float>(min.x), low, front, 0},
      GLPointType{0, low, wheelBase, 0}};
  // The yaw is the one last stored for drawing, because the new one is adopted only after this
  // evaluation.
  const double yaw = std::numbers::pi - p_DrawingDirection.x;
  const double c = std::cos(yaw), s = std::sin(yaw);
  auto place = [&](const GLPointType& w, const GLPointType& at) {
    return GLPointType{static_cast<float>(at.x + w.x * c + w.z * s), at.y + w.y,
                       static_cast<float>(at.z - w.x * s + w.z * c), 1};
  };
  double heights[3];
  for (int i = 0; i < 3; ++i) {
    const GLPointType now = place(wheels[i], aPosition);
    // Each wheel continues from its own earlier spot, so the height search follows the surface
    // that wheel was on.
    const GLPointType before = aPosition == previousposition3D ? now : place(wheels[i], previousposition3D);
    heights[i] = GetGroundHeight(now, before);
  }
  const double hF = (heights[0] + heights[1]) / 2, hB = heights[2];
  // The height belongs to the model's origin: the front axle for cars, the middle between front
  // and rear for the others.
  aHeight = car ? hF : (hF + hB) / 2;
  // Only pitch and roll are set, and the caller keeps its own yaw. A front 0.25 higher over a base
  // of 2.5 gives a pitch of -atan(0.1), about -0.0997.
  aDirection = GLPointType{0, static_cast<float>(-std::atan2(hF - hB, front - wheelBase)),
                           static_cast<float>(-std::atan2(heights[0] - heights[1], max.x - min.x)), 0};
  return true;
}

bool ElementClass::UpdatePositionForDrawing(double aValTime, const TDoubleRect&, bool aOnGround, bool) {
  // Must come before the evaluation, whose ground search starts from the previous position. The
  // return value is true only when a deleted host model was let go, not when the element is drawn.
  previousposition3D = p_Position3D;
  if (!UpdateCurrentState(aValTime, false, aOnGround) || !p_Current3DState.P_visibility) return false;
  p_DrawingDirection = p_Current3DState.p_finalDirection;
  p_Position3D = p_Current3DState.p_finalPosition;
  if (firstCheckForModel && p_Model && Supports<IZqMovingObjectInstance>(p_Model) && p_Model->IsDeleted()) {
    // The host has already deleted this object, so the pointer is dropped without taking off any
    // callbacks.
    p_Model = nullptr;
    return true;
  }
  return false;
}

// Carries a single recorded point through the same transformation and grounding as
// UpdateCurrentState, without wheels or tilt. The empty previous point makes the ground search
// treat it as a first placement.
GLPointType ElementClass::GetTranslatedPosition(const GLPointType& aStartPos) const {
  SimulationClass* simulation = GetParentSimulation();
  if (!simulation) return aStartPos;
  GLPointType pos = aStartPos, dir{};
  double height = 0;
  const bool onGround = simulation->GetAtGroundLevel();
  GetTransformedPosDir(pos, dir, height, onGround);
  if (onGround && !(p_Model && dynamic_cast<const FixedElementClass*>(this)))
    pos.y = static_cast<float>(GetGroundHeight(pos, GLPointType{}));
  pos.y = static_cast<float>(pos.y + height);
  return pos;
}

double ElementClass::FoldedTime(double aTime) const {
  // A last state at 0 s or before gives nothing to fold by.
  if (!p_Loop || p_States.Count() == 0) return aTime;
  const double last = p_States.GetState(p_States.Count() - 1)->p_Time;
  // With a last state at 10 s, 23 becomes 3 and 20 becomes 0, but 10 itself is not folded, so the
  // final state is still reached.
  return last > 0 && aTime > last ? aTime - std::floor(aTime / last) * last : aTime;
}

double ElementClass::ElementTimeAt(double aTime, double& aIntervalTime) const {
  // Time since the last evaluation, scaled by the element's pace: at global 20, local 15 and pace
  // 0.5, time 22 gives 16. Time 0 restarts the element, and negative results are held at 0.
  // Nothing is stored; callers that advance the clock do so themselves.
  double t = (aTime - p_GlobalTime) * p_TimeSpeed + p_LocalTime;
  if (aTime == 0 || t < 0) t = 0;
  aIntervalTime = FoldedTime(t);
  return t;
}

// Speed in metres per second, computed from the recorded positions and converted by the
// simulation's length unit and time scale. An invalid state or a time outside the states gives
// zero.
GLPointType ElementClass::GetSpeed(double aTime) const {
  SimulationClass* simulation = GetParentSimulation();
  if (!p_Current3DState.p_Valid || !simulation) return {};
  double u = 0;
  ElementTimeAt(aTime, u);
  // The interval search on a copy of the interval: the evaluation keeps its own.
  ElementClass& self = const_cast<ElementClass&>(*this);
  const Interval kept = CurrentInterval;
  self.SetCurrentInterval(u);
  const Interval found = CurrentInterval;
  self.CurrentInterval = kept;
  if (found.from == found.to) return {};
  const double metres = UNIT_TO_LENGTH_RATIO[static_cast<size_t>(simulation->GetLengthUnit())];
  const double scale = simulation->GetTimeScale();
  auto P = [&](int k) { return p_States.GetState(k)->GetPointPos(); };
  auto T = [&](int k) { return p_States.GetState(k)->p_Time; };
  // States at one time have no speed between them: zero, never a non-number.
  auto rate = [&](int a, int b) {
    const double dt = (T(b) - T(a)) * scale;
    if (!(dt > 0) || !std::isfinite(dt)) return GLPointType{};
    const GLPointType pa = P(a), pb = P(b);
    return GLPointType{static_cast<float>((pb.x - pa.x) * metres / dt), static_cast<float>((pb.y - pa.y) * metres / dt),
                       static_cast<float>((pb.z - pa.z) * metres / dt), 0};
  };
  const int i = found.from, j = found.to, last = p_States.Count() - 1;
  // Inner intervals blend the average speeds around their two end states, so speed does not jump
  // at a state: for {1, 2} these run from 0 to 2 and from 1 to 3. The first and last intervals
  // lack a neighbour and use their own average.
  if (i <= 0 || j >= last) return rate(i, j);
  const GLPointType sA = rate(i - 1, j), sB = rate(i, j + 1);
  const double span = T(j) - T(i);
  const double f = span > 0 ? std::clamp((aTime - T(i)) / span, 0.0, 1.0) : 0;
  return FloatingStateClass::NewCoordinates(sA, sB, f);
}

namespace {

// One bad component clears the whole vector, since the rest would point in a false direction.
GLPointType FiniteOrZero(const GLPointType& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : GLPointType{};
}

GLPointType NegateZ(GLPointType v) {
  v.z = -v.z;
  return v;
}

}  // namespace

// The z sign is turned to match the scene, which runs against the plan.
GLPointType ElementClass::GetSpeed() { return FiniteOrZero(NegateZ(GetSpeed(p_Current3DState.p_Time))); }

// Keeps the plan's z sign, unlike GetSpeed(); ToLocalFrame turns it before use.
GLPointType ElementClass::GetDirection() { return FiniteOrZero(ZqNormalize(GetSpeed(p_Current3DState.p_Time))); }

// Difference of the speeds 0.2 s either side of the current time, with z turned as in GetSpeed().
// When both times map to the same element time, as for a stopped element, there is nothing to
// divide by and the result is zero.
GLPointType ElementClass::GetAcceleration() {
  const double tau = p_Current3DState.p_Time;
  double u1 = 0, u2 = 0;
  const double t1 = ElementTimeAt(tau + 0.2, u1), t2 = ElementTimeAt(tau - 0.2, u2);
  if (!(t1 != t2)) return {};
  const GLPointType s1 = GetSpeed(t1), s2 = GetSpeed(t2);
  const double dt = t1 - t2;
  return FiniteOrZero(GLPointType{static_cast<float>((s1.x - s2.x) / dt), static_cast<float>((s1.y - s2.y) / dt),
                                  static_cast<float>(-(s1.z - s2.z) / dt), 0});
}

// Expresses a scene vector along the element's own axes, with the forward part in z. An element
// heading along +z has axes equal to the scene's, so the vector comes back unchanged.
GLPointType ElementClass::ToLocalFrame(const GLPointType& aVector) {
  const GLPointType d = ZqNormalize(NegateZ(GetDirection()));
  // A quarter turn about the vertical, then one about the z axis.
  const GLPointType d1 = ZqNormalize(GLPointType{d.z, d.y, -d.x, 0});
  const GLPointType d2 = ZqNormalize(GLPointType{-d1.y, d1.x, d1.z, 0});
  auto dot = [&](const GLPointType& a, const GLPointType& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  return FiniteOrZero(GLPointType{dot(aVector, d1), dot(aVector, d2), dot(aVector, d), 0});
}

GLPointType ElementClass::GetSpeedLocal() { return ToLocalFrame(GetSpeed()); }
GLPointType ElementClass::GetAccelerationLocal() { return ToLocalFrame(GetAcceleration()); }

void ElementClass::Update2DPosition(double aValTime, const TDoubleRect&) {
  if (!ZqOpenProject()) return;
  // An invalid evaluation leaves the last plan position; the Draw methods test p_Valid and do not
  // show it.
  if (UpdateCurrentState(aValTime, true, false)) p_Position2D = p_Current2DState.p_finalPosition;
}

namespace {

// A square pScale x 7 pixels about the point, in its own pen; the canvas'
// pen and brush colour come back afterwards.
void DrawFocusSquare(TZqCanvas& aCanvas, const TPoint& aPoint, double pScale, TColor aPen, TColor aBrush) {
  const TZqPen pen = aCanvas.GetPen();
  const TColor brush = aCanvas.GetBrush().Color;
  aCanvas.GetPen().Color = aPen;
  aCanvas.GetPen().Width = 2;
  aCanvas.GetBrush().Color = aBrush;
  const int r = static_cast<int>(std::lround(pScale * 7));
  aCanvas.Rectangle(aPoint.X - r, aPoint.Y - r, aPoint.X + r, aPoint.Y + r);
  aCanvas.GetPen().Color = pen.Color;
  aCanvas.GetPen().Width = pen.Width;
  aCanvas.GetBrush().Color = brush;
}

}  // namespace

// Besides choosing the colour this draws: the focus square of a selected element and, for a fixed
// element, a line to where its host model stands. It therefore has to run before the dot, which
// goes on top.
TColor ElementClass::GetBrushColor(IZqPlanCanvas& aPaintBox, double pScale, const TPoint& aPoint, bool aSelected) {
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  TColor color;
  if (!p_Model) {
    if (aSelected) DrawFocusSquare(canvas, aPoint, pScale, clNavy, clSkyBlue);
    color = aSelected ? clSkyBlue : clCream;
  } else {
    if (aSelected) DrawFocusSquare(canvas, aPoint, pScale, clMaroon, clWhite);
    color = aSelected ? clRed : clYellow;
  }
  canvas.GetPen().Width = 1;
  if (p_Model && dynamic_cast<FixedElementClass*>(this)) {
    const double h = theApplicationServices ? theApplicationServices->GetHeightReference() : 0;
    const TPoint3D at = p_Model->GetPosition();
    const TColor pen = canvas.GetPen().Color;
    canvas.GetPen().Color = color;
    aPaintBox.DMoveTo(p_Position2D.x, p_Position2D.z);
    aPaintBox.DLineTo(at.x, h - at.z);
    canvas.GetPen().Color = pen;
  }
  return color;
}

void ElementClass::DrawDot(IZqPlanCanvas& aPaintBox, double pScale, bool aSelected, int aRadius) {
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  const TPoint at = aPaintBox.WorldToCanvas(p_Position2D.x, p_Position2D.z);
  canvas.GetBrush().Style = bsSolid;
  canvas.GetBrush().Color = GetBrushColor(aPaintBox, pScale, at, aSelected);
  canvas.GetPen().Width = 1;
  const int r = static_cast<int>(std::lround(pScale * aRadius));
  canvas.Ellipse(at.X - r, at.Y - r, at.X + r, at.Y + r);
}

void ElementClass::DrawName(IZqPlanCanvas& aPaintBox) {
  // The offset is in world units, so the gap between dot and name changes with the zoom.
  const TPoint at = aPaintBox.WorldToCanvas(p_Position2D.x + 1, p_Position2D.z - 1);
  aPaintBox.GetCanvas()->TextOut(at.X, at.Y, p_Name);
}

void ElementClass::Draw(IZqPlanCanvas& aPaintBox, double pScale, bool aShowName) {
  if (!p_Current2DState.p_Valid) return;
  // A scale of 0 would shrink the dot to nothing and is taken as 1.
  if (pScale == 0) pScale = 1;
  DrawDot(aPaintBox, pScale, false, 4);
  if (aShowName) DrawName(aPaintBox);
}

void ElementClass::DrawAsSelected(IZqPlanCanvas& aPaintBox, double pScale, bool aShowName,
                                  const std::vector<GLPointType>& aModelPath) {
  if (!p_Current2DState.p_Valid) return;
  if (pScale == 0) pScale = 1;
  DrawDot(aPaintBox, pScale, true, 6);
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  if (!aModelPath.empty()) {
    const TZqPen pen = canvas.GetPen();
    // DrawDot has just left the selection colour in the brush, and the path takes it from there.
    canvas.GetPen().Color = canvas.GetBrush().Color;
    canvas.GetPen().Width = 2;
    std::vector<TPoint> points;
    for (const GLPointType& p : aModelPath) points.push_back(aPaintBox.WorldToCanvas(p.x, p.z));
    canvas.Polyline(points);
    canvas.GetPen().Color = pen.Color;
    canvas.GetPen().Width = pen.Width;
  }
  if (aShowName) DrawName(aPaintBox);
}

bool ElementClass::IsSelected(IZqPlanCanvas& aPaintBox, const FloatingStateClass& aState,
                              const TDoublePoint& aClickedPoint) const {
  if (std::isnan(aClickedPoint.x) || std::isnan(aClickedPoint.y)) return false;
  // Compared in canvas pixels, so the 3 pixel tolerance is the same at any zoom. A NaN click means
  // no point and selects nothing.
  const TPoint a = aPaintBox.WorldToCanvas(aState.p_finalPosition.x, aState.p_finalPosition.z);
  const TPoint b = aPaintBox.WorldToCanvas(aClickedPoint.x, aClickedPoint.y);
  return std::abs(a.X - b.X) <= 3 && std::abs(a.Y - b.Y) <= 3;
}

// ---------------------------------------------------------------- host models

int ElementClass::SetModelInstance(IZqModelInstance* aInstance) {
  // The return value is the change in the number of bound models: 1 gained, -1 lost, 0 when one
  // replaces another or nothing was bound.
  const int change = p_Model && !aInstance ? -1 : !p_Model && aInstance ? 1 : 0;
  auto* moving = dynamic_cast<MovingElementClass*>(this);
  // The old model must be detached while p_Model still points to it, or its callbacks would keep
  // reaching this element.
  if (p_Model && p_Model != aInstance) {
    p_Model->RemoveDestroyCallback(this);
    if (moving) p_Model->SetMoveCallback({});
  }
  // Dimensions for a model without a resource; GetOnGroundDirection reads these three when there
  // is one.
  front = 0.5f;
  wheelBase = -0.5f;
  trackWidth = 1.0f;
  p_Model = aInstance;
  if (p_Model) {
    // Every bound object tells its going, so the element never keeps one
    // the host freed.
    p_Model->AddDestroyCallback(this, [this](IZqDBObject* aObject) { ModelDestroy(aObject); });
    if (moving)
      p_Model->SetMoveCallback(
          [moving](double aDt, IZqModelInstance* aMoved) { moving->MoveCallBack(aDt, aMoved); });
  }
  IZqModelResource* resource = p_Model ? p_Model->GetModelResource() : nullptr;
  if (resource) {
    const TPoint3D min = resource->GetBoundsMin(), max = resource->GetBoundsMax();
    front = static_cast<float>(max.z);
    wheelBase = static_cast<float>(min.z);
    trackWidth = static_cast<float>(std::fabs(max.x - min.x));
  }
  if (resource && moving) {
    // Cars have their origin at the front axle.
    double w = 0;
    // The model's own data overrides the bounding box when it is a finite number. A wheelbase of
    // 2.6 sets front to 0 and wheelBase to -2.6, as the rear axle lies behind the origin.
    if (TryStrToFloat(resource->GetPluginData(8, "wheelBase"), w) && std::isfinite(w)) {
      front = 0;
      wheelBase = static_cast<float>(-w);
    }
    double track = 0;
    if (TryStrToFloat(resource->GetPluginData(8, "Track"), track) && std::isfinite(track))
      trackWidth = static_cast<float>(track);
  }
  return change;
}

IZqDBObject* ElementClass::LoadModelFromFile() {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project || p_Mesh3D.empty()) return nullptr;
  // Models already in the project are searched first, by the file name stored when they were
  // imported, so one file is not loaded twice. Folders are not compared: equal names count as the
  // same model. The host's lists count from 1.
  const std::string name = SimulationPathFileName(p_Mesh3D);
  auto named = [&](IZqDBObject* model) { return model && model->GetPluginData(26, "Filename") == name; };
  for (int i = 1; i <= project->GetThreeDeeModelCount(); ++i)
    if (named(project->GetThreeDeeModel(i))) return project->GetThreeDeeModel(i);
  for (int i = 1; i <= project->GetQuakeIIIModelCount(); ++i)
    if (named(project->GetQuakeIIIModel(i))) return project->GetQuakeIIIModel(i);
  for (int i = 1; i <= project->GetFBXSceneCount(); ++i)
    if (named(project->GetFBXScene(i))) return project->GetFBXScene(i);
  // Files named by the simulation are read only from inside its folder.
  SimulationClass* simulation = GetParentSimulation();
  std::string path;
  if (!simulation || !ResolveSimulationPath(simulation->GetFileFullPath(), p_Mesh3D, path)) return nullptr;
  // The error code overload reports a failing lookup as false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  const std::string extension = LowerExtension(path);
  IZqDBObject* model = nullptr;
  if (extension == ".rm") {
    TMemoryStream stream;
    try {
      stream.LoadFromFile(path);
    } catch (const EZqError& e) {
      HostLogMessage(1, 0, e.what());
      return nullptr;
    }
    const int index = project->ImportModelFromStream(stream, -1);
    if (index > 0) model = project->GetThreeDeeModel(index);
  } else if (extension == ".3ds") {
    const int index = project->ImportThreeDeeStudioModel(path, 0);
    if (index > 0) model = project->GetThreeDeeModel(index);
  } else if (extension == ".pk3") {
    model = project->ImportCharacterModel(path);
  }
  // This mark is what the search at the top finds the next time.
  if (model) model->SetPluginData(26, "Filename", SimulationPathFileName(path));
  return model;
}

// Creates the host object that suits the model's type. Moving elements get objects that are
// repositioned later; fixed ones are placed for good and raised to their height here.
IZqModelInstance* ElementClass::MakeInstance(IZqDBObject* aModel, const GLPointType& aPosition) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project || !aModel || !theApplicationServices) return nullptr;
  const double h = theApplicationServices->GetHeightReference();
  const TPoint3D scene{aPosition.x, aPosition.y, h - aPosition.z};
  const bool moving = dynamic_cast<MovingElementClass*>(this) != nullptr;
  IZqModelInstance* instance = nullptr;
  if (auto* model = Supports<IZqThreeDeeStudio>(aModel)) {
    instance = moving ? project->CreateMovingObject(model, true)
                      : project->AddModelInstance(model, aPosition.x, aPosition.z);
  } else if (auto* character = Supports<IZqQuakeIII>(aModel)) {
    IZqCharacterInstance* made = project->CreateCharacterInstance(character, moving);
    project->AddCharacterInstance(made);
    instance = made;
  } else if (auto* scene3D = Supports<IZqFBXScene>(aModel)) {
    IZqCharacterInstance* made = project->CreateFBXCharacterInstance(scene3D, moving);
    project->AddFBXInstance(made);
    instance = made;
  }
  if (!instance) return nullptr;
  if (moving) {
    instance->SetPosition(scene);
    instance->SetDirection(p_DrawingDirection.x);
    return instance;
  }
  if (auto* still = Supports<IZqMovingObjectInstance>(instance)) {
    instance->SetPosition(scene);
    // A fixed element can still receive a movable object, which is told to stay where it is.
    still->SetStationary(true);
  }
  // The transformed yaw, as the position is the transformed one.
  instance->SetElevation(aPosition.y - instance->GetPosition().y);
  instance->SetDirection(p_DrawingDirection.x);
  return instance;
}

// Does nothing and returns -1 once a model is settled. Otherwise a model drawn from the profile
// wins over the file's, and the file's is the fallback when the draw gives none. If nothing could
// be bound, firstCheckForModel stays true and a later call tries again.
int ElementClass::PickNewInstance() {
  if (!firstCheckForModel) return -1;
  IZqDBObject* fileModel = LoadModelFromFile();
  ProfileClass* profile = p_InstanceType->GetProfile();
  IZqDBObject* model = nullptr;
  if (profile && !profile->p_PropModel.empty()) model = p_InstanceType->PickAModel();
  if (!model) model = fileModel;
  IZqModelInstance* instance = model ? MakeInstance(model, p_Position3D) : nullptr;
  const int change = SetModelInstance(instance);
  firstCheckForModel = p_Model == nullptr;
  return change;
}

namespace {

void SwitchSignal(IZqModelInstance& aSignal, const TrafficLightsStatus& aLights) {
  using namespace ZqSignalLamp;
  // A false flag makes no call below, so the lamps are cleared first or old ones would stay lit.
  aSignal.SetSignalLamps(0, 0);
  struct Head {
    int head;
    bool green, yellow, red;
  } const heads[] = {{0, aLights.Green, aLights.Yellow, aLights.Red},
                     {1, aLights.LeftGreen, aLights.LeftYellow, aLights.LeftRed},
                     {3, aLights.RightGreen, aLights.RightYellow, aLights.RightRed},
                     {2, aLights.StraightGreen, aLights.StraightYellow, aLights.StraightRed}};
  for (const Head& h : heads) {
    if (h.green) aSignal.AddSignalLamps(h.head, Green);
    if (h.yellow) aSignal.SetSignalLamps(h.head, Yellow);
    if (h.red) aSignal.AddSignalLamps(h.head, Red);
  }
}

void SwitchCarLights(IZqMovingObjectInstance& aCar, const CarLightsStatus& aLights) {
  // Lights are switched on only when the host does not show them yet, so an active blinker is not
  // started again on each step. Both blinkers together mean hazard lights.
  const uint32_t on = aCar.GetLightState();
  if (aLights.LeftBlinker && !aLights.RightBlinker) {
    if (!(on & ZqLight::LeftBlinker)) aCar.SetLeftBlinker(true);
  } else if (aLights.RightBlinker && !aLights.LeftBlinker) {
    if (!(on & ZqLight::RightBlinker)) aCar.SetRightBlinker(true);
  } else if (aLights.LeftBlinker && aLights.RightBlinker) {
    if (!(on & (ZqLight::LeftBlinker | ZqLight::RightBlinker))) aCar.SetHazardLights(true);
  } else {
    aCar.SetLeftBlinker(false);
    aCar.SetRightBlinker(false);
    aCar.SetHazardLights(false);
  }
  if (!aLights.Brake) aCar.SetBrakeLight(false);
  else if (!(on & ZqLight::Brake)) aCar.SetBrakeLight(true);
}

}  // namespace

// Passes the current state's lights to the model: signal lamps for a fixed element of kind 6, car
// lights for kinds 2 and 4. Characters have neither and are left out.
void ElementClass::Move(double) {
  if (!p_Current3DState.p_Valid || !p_Model || Supports<IZqCharacterInstance>(p_Model)) return;
  IZqModelResource* resource = p_Model->GetModelResource();
  const int kind = resource ? resource->GetKind() : 0;
  if (kind == 6 && dynamic_cast<FixedElementClass*>(this)) {
    const MicroSimPlayerState& player = MicroSimPlayer();
    if (player.status != MicroSimPlayerState::Stopped && player.antiCollision && player.terravoxTakeOver) {
      // The host drives its signals while it takes the traffic over.
      if (p_Model->GetPluginData(26, "ControlledByPlugin") == "True")
        p_Model->SetPluginData(26, "ControlledByPlugin", "False");
      return;
    }
    // The mark is written only when it differs. ReleaseSignal later uses it to recognise the
    // signals it has to give back.
    if (p_Model->GetPluginData(26, "ControlledByPlugin") != "True")
      p_Model->SetPluginData(26, "ControlledByPlugin", "True");
    SwitchSignal(*p_Model, p_Current3DState.GetCurrentTrafficLight());
  } else if (kind == 2 || kind == 4) {
    if (auto* car = Supports<IZqMovingObjectInstance>(p_Model))
      SwitchCarLights(*car, p_Current3DState.GetCurrentCarLight());
  }
}

void ElementClass::Hide(bool aValue) {
  p_Hidden = aValue;
  if (p_Model) p_Model->SetVisible(!aValue);
}

void ElementClass::UpdateMaterials() {
  if (!p_Model) return;
  if (const auto* materials = p_Current3DState.GetMaterials())
    for (const auto& material : *materials) material->SetToModel(p_Model);
}

// Called by the host when a bound object goes. The pointer is dropped without touching the object,
// and the element becomes free to pick another model.
void ElementClass::ModelDestroy(IZqDBObject* aObject) {
  if (!p_Model || !ZqSameObject(p_Model, aObject)) return;
  p_Model = nullptr;
  firstCheckForModel = true;
}

int ElementClass::Associate(IZqModelInstance* aModel) {
  const int change = SetModelInstance(aModel);
  // Keeps PickNewInstance from replacing a model that was assigned explicitly; Separate allows it
  // again.
  firstCheckForModel = false;
  return change;
}

int ElementClass::Separate() {
  const int change = SetModelInstance(nullptr);
  firstCheckForModel = true;
  return change;
}

bool FixedElementClass::UpdatePositionForDrawing(double aValTime, const TDoubleRect& aZone, bool aOnGround,
                                                 bool aPlaying) {
  const bool released = ElementClass::UpdatePositionForDrawing(aValTime, aZone, aOnGround, aPlaying);
  const bool valid = p_Current3DState.p_Valid;
  // Runs after the base evaluation, so validity is that of the current time. A signal is given
  // back as soon as its element has no state or playback ends.
  if (!valid || !aPlaying) ReleaseSignal();
  return released;
}

void ElementClass::ReleaseSignal() {
  // Signals not marked as controlled here keep their lamps.
  if (!p_Model || p_Model->GetPluginData(26, "ControlledByPlugin") != "True") return;
  p_Model->SetSignalLamps(0, 0);
  p_Model->SetPluginData(26, "ControlledByPlugin", "False");
}

// ---------------------------------------------------------------- moving elements

int MovingElementClass::Associate(IZqModelInstance* aModel) {
  // Unlike the base version this reports no change in the count and leaves firstCheckForModel as
  // it was.
  SetModelInstance(aModel);
  return 0;
}

int MovingElementClass::Separate() {
  SetModelInstance(nullptr);
  return 0;
}

void MovingElementClass::MoveCallBack(double dTimeInMilliSecs, IZqModelInstance*) {
  // The host counts in milliseconds, the elements in seconds.
  Move(dTimeInMilliSecs / 1000);
  if (!p_Current3DState.p_Valid) return;
  IZqProjectForRoad* project = ZqOpenProject();
  if (project && p_Model && theApplicationServices) {
    const double h = theApplicationServices->GetHeightReference();
    // Yaw, roll and pitch sit in x, z and y of the drawing direction. They and the position were
    // computed by the last UpdatePositionForDrawing; nothing is evaluated again here.
    p_Model->SetDirection(p_DrawingDirection.x);
    p_Model->SetRoll(p_DrawingDirection.z);
    p_Model->SetPitch(p_DrawingDirection.y);
    p_Model->SetPosition({p_Position3D.x, p_Position3D.y, h - p_Position3D.z});
    IZqModelResource* resource = p_Model->GetModelResource();
    if (resource && IsVehicleKind(resource->GetKind())) p_Model->SetMoving(true);
    if (MicroSimPlayer().status == MicroSimPlayerState::Stopped) Hide(true);
  }
  if (auto* character = Supports<IZqCharacterInstance>(p_Model); character && character->IsVisible())
    AnimateCharacter(*character);
  // The camera lets a hidden element go.
  IZqMainForm* form = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  if (p_Hidden && p_Model && form && ZqSameObject(form->GetFollowInstance(), p_Model)) form->SetFollowing(false);
  if (project) UpdateMaterials();
}

void MovingElementClass::AnimateCharacter(IZqCharacterInstance& aCharacter) {
  if (IZqQuakeIII* md3 = aCharacter.GetQuakeIIIModel()) {
    int leg = p_Current3DState.GetCurrentAnimationLeg(), torso = p_Current3DState.GetCurrentAnimationTorso();
    // If the model lacks either animation, both are dropped, so legs and torso do not come from
    // different sources.
    if (md3->CheckAnimations(leg, torso) < 0) leg = torso = -1;
    if (leg < 0 && torso < 0) {
      // Without animations of its own the character keeps what it shows.
      const int currentLeg = aCharacter.GetLegAnimation(), currentTorso = aCharacter.GetTorsoAnimation();
      if (currentLeg != savedLower || currentTorso != savedUpper) {
        if (savedUpper < 0)
          savedUpper = currentTorso > 5 || savedLower < 13 ? currentTorso : md3->GetDefaultTorsoAnimation();
        if (savedLower < 0) savedLower = currentLeg > 5 || savedUpper < 6 ? currentLeg : md3->GetDefaultLegAnimation();
      }
      leg = savedLower;
      torso = savedUpper;
    }
    aCharacter.SetAnimations(leg, torso);
    // Read back rather than assumed, so the next comparison is with what the character really
    // shows.
    savedLower = aCharacter.GetLegAnimation();
    savedUpper = aCharacter.GetTorsoAnimation();
  } else if (aCharacter.GetFBXScene() && !aCharacter.PlayNamedAnimation(p_Current3DState.p_CharAnimation)) {
    const int type = p_Current3DState.GetCurrentAnimationFbxType();
    // Started only when the type changes, since starting it at each step would hold it at its
    // beginning. The type is stored even when negative, so returning to the same one starts it
    // again.
    if (type >= 0 && type != savedFbxAnim) {
      aCharacter.SetFBXAnimationType(type);
      aCharacter.StartFBXAnimation();
    }
    savedFbxAnim = type;
  }
  if (aCharacter.GetAutonomous()) aCharacter.SetAutonomous(false);
}

// The host takes over no model copies yet.
void MovingElementClass::ModelCopyDestroy() {}

void MovingElementClass::DeleteModel() {
  if (!p_Model) return;
  IZqModelInstance* model = p_Model;
  // Unbinding first removes the destroy callback, so the deletion below does not come back to this
  // element.
  SetModelInstance(nullptr);
  model->Delete(true);
  firstCheckForModel = true;
}

void MovingElementClass::Reset() {
  Hide(true);
  // Zero positions mark the element as not yet placed, which makes the next ground search treat it
  // as a first placement.
  p_Position3D = previousposition3D = GLPointType{};
}

// Checks whether the bound model still fits the mesh file or, without one, an entry of the
// profile, and deletes it if not. With neither source the model is removed.
void MovingElementClass::CheckForModelUpdates() {
  firstCheckForModel = true;
  if (!p_Model) return;
  IZqDBObject* fileModel = p_Mesh3D.empty() ? nullptr : LoadModelFromFile();
  auto* character = Supports<IZqCharacterInstance>(p_Model);
  IZqModelResource* resource = p_Model->GetModelResource();
  // A character shows its MD3 model or its FBX scene.
  auto shows = [&](IZqDBObject* aModel) {
    if (character) return ZqSameObject(character->GetQuakeIIIModel(), aModel) || ZqSameObject(character->GetFBXScene(), aModel);
    return ZqSameObject(resource, aModel);
  };
  ProfileClass* profile = p_InstanceType->GetProfile();
  const bool profiled = profile && !profile->p_PropModel.empty();
  bool keep = false, forget = false;
  if (fileModel) {
    forget = !character && !resource;
    keep = !forget && shows(fileModel);
  } else if (!profiled) {
    forget = true;
  } else {
    keep = std::any_of(profile->p_PropModel.begin(), profile->p_PropModel.end(),
                       [&](const auto& m) { return m->model && shows(m->model); });
  }
  if (keep) return;
  IZqModelInstance* model = p_Model;
  // Without this unbinding, the destroy callback clears p_Model when the model is deleted.
  if (forget) SetModelInstance(nullptr);
  model->Delete(true);
}

bool ElementClass::IsInDrawingZone(const TDoubleRect& aZone) const {
  // An empty rectangle means no restriction.
  if (aZone.Left == aZone.Right && aZone.Top == aZone.Bottom) return true;
  return IsInTargetZone(aZone, p_Position3D);
}

// ---------------------------------------------------------------- pictures

ImageElementClass::ImageElementClass() : ElementClass("ImgElmt") {}
ImageElementClass::~ImageElementClass() = default;

bool ImageElementClass::ImageFileExists(std::string& aPath) const {
  // aPath is left empty when both places fail.
  aPath.clear();
  SimulationClass* simulation = GetParentSimulation();
  std::string source = simulation ? simulation->GetFileFullPath() : std::string();
  std::error_code error;
  std::string candidate;
  if (ResolveSimulationPath(source, p_imageLocation, candidate) &&
      std::filesystem::is_regular_file(candidate, error)) {
    aPath = candidate;
    return true;
  }
  // A picture moved beside the simulation file (always inside its folder).
  if (ResolveSimulationPath(source, SimulationPathFileName(p_imageLocation), candidate) &&
      std::filesystem::is_regular_file(candidate, error)) {
    aPath = candidate;
    return true;
  }
  return false;
}

TBitmap* ImageElementClass::GetImage() {
  // A loaded picture is kept. A failed load is logged and leaves nothing behind, so the next call
  // tries the file again.
  if (p_image) return p_image.get();
  std::string path;
  if (!ImageFileExists(path)) return nullptr;
  try {
    p_image = LoadPictureBitmap(path);
  } catch (const EZqError& e) {
    HostLogMessage(1, 0, e.what());
    p_image.reset();
  }
  return p_image.get();
}

void ImageElementClass::Draw(IZqPlanCanvas& aPaintBox, double, bool aShowName) {
  if (!p_Current2DState.p_Valid) return;
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  // With a usable picture only the name is written, at the world origin. Otherwise a message
  // replaces it, telling an unreadable file from a missing one.
  if (TBitmap* image = GetImage(); image && !image->Empty()) {
    if (!aShowName) return;
    const TPoint origin = aPaintBox.WorldToCanvas(0, 0);
    canvas.TextOut(origin.X, origin.Y, p_Name);
    return;
  }
  std::string path;
  std::string text = SwarmcastText(ImageFileExists(path) ? TEXT_CANNOT_LOAD_IMAGE : TEXT_CANNOT_FIND_IMAGE);
  // Only the first placeholder is filled; a text without one is shown as it is.
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, p_imageLocation);
  canvas.TextOut(0, 0, text);
}
