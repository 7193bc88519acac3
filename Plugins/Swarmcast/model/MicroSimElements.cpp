#include "model/MicroSimElements.h"

#include <cmath>
#include <algorithm>
#include <filesystem>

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
