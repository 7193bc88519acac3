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
#include "ZqPluginControls/ZqDrawing.h"

ElementClass::ElementClass(std::string aElementName)
    : TXMLObject(std::move(aElementName)),
      p_InstanceType(Create<InstanceTypeClass>(SwarmcastText(TEXT_DEFAULT_TYPE))) {}

ElementClass::~ElementClass() = default;

int32_t ElementClass::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IZqMicroSimElement, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

SimulationClass* ElementClass::GetParentSimulation() const {
  if (p_OwnerSimulation) return p_OwnerSimulation;
  return Parent ? Parent->GetSimulation() : nullptr;
}

double ElementClass::GetFrameTime() const { return Parent ? Parent->time : 0; }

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
  if (p_States.Count() == 0) p_States.New()->p_Time = GetFrameTime();
  return p_States.GetState(0);
}

namespace {

// Yaw of the plan vector: 0 facing +z, positive towards +x.
double YawOfVector(GLPointType v) {
  double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.z));
  if (length == 0) return 0;
  double yaw = std::acos(std::clamp(v.z / length, -1.0, 1.0));
  return v.x < 0 ? -yaw : yaw;
}

}  // namespace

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

namespace {

GLPointType Lerp(const GLPointType& a, const GLPointType& b, double r) {
  GLPointType p = a;
  p.x = static_cast<float>(a.x + (b.x - a.x) * r);
  p.y = static_cast<float>(a.y + (b.y - a.y) * r);
  p.z = static_cast<float>(a.z + (b.z - a.z) * r);
  return p;
}

}  // namespace

GLPointType InterpolateAngles(GLPointType aD0, const GLPointType& aD1, double aRatio) {
  constexpr double pi = std::numbers::pi;
  for (float GLPointType::*c : {&GLPointType::x, &GLPointType::y, &GLPointType::z}) {
    double d0 = aD0.*c, d1 = aD1.*c;
    if (std::fabs(d0 - d1) > pi) d0 += (d1 > d0 ? 2 : -2) * pi;
    aD0.*c = static_cast<float>(d0 + (d1 - d0) * aRatio);
  }
  return aD0;
}

double ElementClass::GetTimeForCurrentInterval(double aTi, bool aFor2DView, double& aIntervalTime) {
  double t = aTi;
  if (!aFor2DView) {
    t = (aTi - p_GlobalTime) * p_TimeSpeed + p_LocalTime;
    if (aTi == 0 || t < 0) t = 0;
    p_GlobalTime = aTi;
    p_LocalTime = t;
  }
  aIntervalTime = t;
  // A last state at 0 s or before gives nothing to fold by.
  if (p_Loop && p_States.Count() > 0) {
    double last = p_States.GetState(p_States.Count() - 1)->p_Time;
    if (last > 0 && t > last) aIntervalTime = t - std::floor(t / last) * last;
  }
  return t;
}

void ElementClass::SetCurrentInterval(double aTime) {
  const int n = p_States.Count();
  auto time = [&](int i) { return p_States.GetState(i)->p_Time; };
  auto set = [&](int from, int to) { CurrentInterval = {from, to}; };
  int& f = CurrentInterval.from;
  int& g = CurrentInterval.to;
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
    if (!extra.active || !IsInTargetZone(extra.targetZone, aPos)) continue;
    aDir.x = static_cast<float>(aDir.x - extra.GetAngleRadians());
    aPos = extra.GetTranslatedPlanPosition(aPos);
    aHeightOffset += extra.translation.z;
  }
}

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
  const bool visible = from->P_visibility && (!activated || to->P_visibility);
  GLPointType p0 = from->GetPointPos(), p1 = to->GetPointPos();
  GLPointType d0 = from->GetPointDir(), d1 = to->GetPointDir();
  const double t0 = from->p_Time, t1 = to->p_Time;
  const bool moves = activated && t1 > t0;
  const double r = moves ? (u - t0) / (t1 - t0) : 0;
  auto position = [&] { return moves ? Lerp(p0, p1, r) : p0; };
  auto direction = [&] { return moves ? InterpolateAngles(d0, d1, r) : d0; };
  state.FillValues(t, from, from->p_Value, from->p_CharAnimation, position(), direction(), visible);
  double h0 = 0, h1 = 0;
  GetTransformedPosDir(p0, d0, h0, aOnGround);
  GetTransformedPosDir(p1, d1, h1, aOnGround);
  GLPointType finalPosition = position();
  const GLPointType finalDirection = direction();
  const double heightOffset = moves ? h0 + (h1 - h0) * r : h0;
  finalPosition.y = static_cast<float>(finalPosition.y + heightOffset);
  state.p_finalPosition = finalPosition;
  state.p_finalDirection = finalDirection;
  return true;
}

bool ElementClass::IsInDrawingZone(const TDoubleRect& aZone) const {
  if (aZone.Left == aZone.Right && aZone.Top == aZone.Bottom) return true;
  return IsInTargetZone(aZone, p_Position3D);
}

// ---------------------------------------------------------------- pictures

ImageElementClass::ImageElementClass() : ElementClass("ImgElmt") {}
ImageElementClass::~ImageElementClass() = default;

bool ImageElementClass::ImageFileExists(std::string& aPath) const {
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
