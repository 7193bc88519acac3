/*
 * Keeps an object's placement (position, height offset dY and three angles) in step with a marker
 * object that the host project draws and lets the user click and resize. The placement in
 * FSaveData is the copy that is saved; the setters pass changes on to the host object, while the
 * draw and resize callbacks bring host changes back. A transform is built from the placement on
 * first use and cached until p_csValid is false again. With no open project there is no host
 * object, and placement, XML and transforms still work without it.
 */
#include "model/pclCustomObjectInstance.h"

#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/PointCloudUtils.h"
#include "core/pclAttributeText.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/pclInstanceNotifyManager.h"

namespace {

// Applies to dY in length units and to the angles in radians, since UpdateCoordinateSystem
// converts them with RadToDeg.
constexpr double kTolerance = 0.000001;


}  // namespace

// Position goes through its own comparison, while the other four values may differ by less than
// kTolerance. Yaw 0.5 and 0.5000005 count as equal; 0.5 and 0.500002 do not.
bool operator==(const pclCoInstanceDataType& a, const pclCoInstanceDataType& b) {
  return a.Position == b.Position && std::abs(a.dY - b.dY) < kTolerance &&
         std::abs(a.yawAngle - b.yawAngle) < kTolerance && std::abs(a.rollAngle - b.rollAngle) < kTolerance &&
         std::abs(a.pitchAngle - b.pitchAngle) < kTolerance;
}

void pclCustomObjectInstanceClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  p_CoordinateSystem = Create<ZqLinearTransformClass>();
  p_csValid = false;
  if (IZqProjectForRoad* project = ZqOpenProject()) {
    // Created at the origin with default values; the placement setters move it later, for instance
    // while the attributes are restored.
    p_CoInstance = project->CreateCustomObjectInstance(CoInstanceGroup, TPoint3S{}, TPoint3S{}, false);
    if (p_CoInstance) {
      p_CoInstance->SetName(GUID().ToString());
      p_CoInstance->SetOptionFlag(false);
      // The callbacks capture this raw pointer, so the host object must not outlive this one while
      // it can still call back; BeforeDestruction deletes it through the open project.
      p_CoInstance->SetOnClick([this](IZqCustomObjectInstance* i, int32_t v) { CoClick(i, v); });
      p_CoInstance->SetOnDraw([this](IZqCustomObjectInstance* i, DrawModeType m, TZqOpenGL* gl) { CoDraw(i, m, gl); });
      p_CoInstance->SetOnResize([this](IZqCustomObjectInstance* i, double& v, GLPointType& p) { CoResize(i, v, p); });
      p_CoInstance->SetOnEdit([this](IZqCustomObjectInstance* i) { CoEdit(i); });
      p_CoInstance->SetVisible(true);
    }
  }
  pclInstanceNotifyManagerClass::GetSingleInstance().AddNode(this);
}

void pclCustomObjectInstanceClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  pclInstanceNotifyManagerClass::GetSingleInstance().DeleteNode(this);
  p_CoordinateSystem.reset();
  // The host object's callbacks point here. A project other than the one
  // it was made in does not hold it and deletes nothing.
  if (p_CoInstance)
    if (IZqProjectForRoad* project = ZqOpenProject()) project->DeleteCustomObjectInstance(p_CoInstance);
  // Cleared even when no project was open to delete it, so the null checks elsewhere treat the
  // host object as gone.
  p_CoInstance = nullptr;
}

// ---------------------------------------------------------------- XML

void pclCustomObjectInstanceClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  const pclCoInstanceDataType& d = FSaveData.CoData;
  aWriter.SetAttribute("Position", Point3DToStr(d.Position));
  aWriter.SetAttribute("dY", FloatToStr(d.dY));
  aWriter.SetAttribute("Yaw", FloatToStr(d.yawAngle));
  aWriter.SetAttribute("Roll", FloatToStr(d.rollAngle));
  aWriter.SetAttribute("Pitch", FloatToStr(d.pitchAngle));
}

// Values go through the setters rather than straight into FSaveData, so an existing host object is
// moved along with them. The attributes may come in any order, as each sets one independent value.
void pclCustomObjectInstanceClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  pclDBObjectClass::RestoreAttribute(aName, aValue);
  if (aName == "Position") {
    SetPosition(pclAttributePoint(aName, aValue));
  } else if (aName == "dY") {
    SetDY(pclAttributeFloat(aName, aValue));
  } else if (aName == "Yaw") {
    SetYawAngle(pclAttributeFloat(aName, aValue));
  } else if (aName == "Roll") {
    SetRollAngle(pclAttributeFloat(aName, aValue));
  } else if (aName == "Pitch") {
    SetPitchAngle(pclAttributeFloat(aName, aValue));
  }
}

// ---------------------------------------------------------------- placement

void pclCustomObjectInstanceClass::SetPosition(const TPoint3D& aValue) {
  if (FSaveData.CoData.Position == aValue) return;
  FSaveData.CoData.Position = aValue;
  if (p_CoInstance) p_CoInstance->SetPosition(ToPoint3S(aValue));
  PlacementChanged();
}

void pclCustomObjectInstanceClass::SetDY(double aValue) {
  if (FSaveData.CoData.dY == aValue) return;
  FSaveData.CoData.dY = aValue;
  if (p_CoInstance) p_CoInstance->SetDY(aValue);
  PlacementChanged();
}

void pclCustomObjectInstanceClass::SetYawAngle(double aValue) {
  if (FSaveData.CoData.yawAngle == aValue) return;
  FSaveData.CoData.yawAngle = aValue;
  if (p_CoInstance) p_CoInstance->SetYawAngle(aValue);
  PlacementChanged();
}

void pclCustomObjectInstanceClass::SetRollAngle(double aValue) {
  if (FSaveData.CoData.rollAngle == aValue) return;
  FSaveData.CoData.rollAngle = aValue;
  if (p_CoInstance) p_CoInstance->SetRollAngle(aValue);
  PlacementChanged();
}

void pclCustomObjectInstanceClass::SetPitchAngle(double aValue) {
  if (FSaveData.CoData.pitchAngle == aValue) return;
  FSaveData.CoData.pitchAngle = aValue;
  if (p_CoInstance) p_CoInstance->SetPitchAngle(aValue);
  PlacementChanged();
}

// The radius is read from the host object and is not part of the saved placement data: without a
// host object it reads 0 and setting it has no effect.
double pclCustomObjectInstanceClass::GetRadius() { return p_CoInstance ? p_CoInstance->GetRadius() : 0; }

void pclCustomObjectInstanceClass::SetRadius(double aValue) {
  if (p_CoInstance) p_CoInstance->SetRadius(aValue);
}

bool pclCustomObjectInstanceClass::GetVisible() { return p_CoInstance && p_CoInstance->GetVisible(); }

void pclCustomObjectInstanceClass::SetVisible(bool aValue) {
  if (p_CoInstance) p_CoInstance->SetVisible(aValue);
}

void pclCustomObjectInstanceClass::SetCoInstanceData(const pclCoInstanceDataType& aData) {
  // Compares with the stored data, so small steps add up instead of slipping through: from a
  // stored dY of 1.0, 1.0000006 is ignored, but 1.0000012 is then taken.
  if (aData == FSaveData.CoData) return;
  FSaveData.CoData = aData;
  // Unlike the single setters, this makes no host call itself; the hook receives the data once it
  // is stored and before PlacementChanged.
  DoChangeCoInstanceData(aData);
  PlacementChanged();
}

void pclCustomObjectInstanceClass::SetCoInstancePosition(const TPoint3D& aPosition) {
  pclCoInstanceDataType data = FSaveData.CoData;
  data.Position = aPosition;
  SetCoInstanceData(data);
}

// ---------------------------------------------------------------- coordinate system

void pclCustomObjectInstanceClass::UpdateCoordinateSystem(ZqLinearTransformClass& aTransform) {
  const pclCoInstanceDataType& d = FSaveData.CoData;
  aTransform.SetTransformationWith({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  aTransform.ApplyRotationZ(RadToDeg(d.rollAngle));
  aTransform.ApplyRotationX(RadToDeg(d.pitchAngle));
  aTransform.ApplyRotationY(RadToDeg(d.yawAngle));
  aTransform.ApplyTranslation(d.Position.x, d.Position.y + d.dY, d.Position.z);
}

void pclCustomObjectInstanceClass::CheckCoordinateSystem() {
  if (p_csValid) return;
  UpdateCoordinateSystem(*p_CoordinateSystem);
  // Set before DoChange, so a listener that asks for the transform during the notice gets the
  // finished one instead of starting another rebuild and notice.
  p_csValid = true;
  DoChange();
}

ZqLinearTransformClass& pclCustomObjectInstanceClass::GetCoordinateSystem() {
  CheckCoordinateSystem();
  return *p_CoordinateSystem;
}

TPoint3D pclCustomObjectInstanceClass::Transform(const TPoint3D& aPoint) {
  return GetCoordinateSystem().Transform(aPoint);
}

TPoint3D pclCustomObjectInstanceClass::UnTransform(const TPoint3D& aPoint) {
  return GetCoordinateSystem().UnTransform(aPoint);
}

void pclCustomObjectInstanceClass::TransformOpenGL() { GetCoordinateSystem().ApplyToOpenGL(); }

void pclCustomObjectInstanceClass::DoChange() { pclInstanceNotifyManagerClass::GetSingleInstance().Notify(this); }

// ---------------------------------------------------------------- host callbacks

void pclCustomObjectInstanceClass::CoClick(IZqCustomObjectInstance* aInstance, int32_t) {
  if (GetModelToolEditorShowing() && theApplicationServices)
    if (IZqMainForm* form = theApplicationServices->GetMainForm()) form->ShowModelTool(aInstance, 100, 100);
  DoCoClick();
  if (FOnInfClick) FOnInfClick(this);
}

void pclCustomObjectInstanceClass::CoDraw(IZqCustomObjectInstance*, DrawModeType, TZqOpenGL* aOpenGL) {
  // While the model tool is enabled, the host object's values are read back at each draw. An
  // unchanged placement stops at the comparison in SetCoInstanceData, so plain redraws raise no
  // change.
  if (GetModelToolEditorShowing() && p_CoInstance) {
    pclCoInstanceDataType d;
    d.Position = ToPoint3D(p_CoInstance->GetPosition());
    d.dY = p_CoInstance->GetDY();
    d.yawAngle = p_CoInstance->GetYawAngle();
    d.rollAngle = p_CoInstance->GetRollAngle();
    d.pitchAngle = p_CoInstance->GetPitchAngle();
    SetCoInstanceData(d);
  }
  DoCoDraw();
  DoInfDraw(aOpenGL);
}

// The hook and then the outside handler work on the same p; its final value goes back to the host
// through aPosition and also becomes the stored position.
void pclCustomObjectInstanceClass::CoResize(IZqCustomObjectInstance*, double& aValue, GLPointType& aPosition) {
  TPoint3S p{aPosition.x, aPosition.y, aPosition.z};
  DoCoResize(aValue, p);
  if (FOnInfResize) FOnInfResize(this, aValue, p);
  aPosition.x = p.x;
  aPosition.y = p.y;
  aPosition.z = p.z;
  SetCoInstancePosition(ToPoint3D(p));
}

void pclCustomObjectInstanceClass::CoEdit(IZqCustomObjectInstance*) {}

void pclCustomObjectInstanceClass::DoCoDraw() {
  if (!p_CoInstance) return;
  GLUquadric* sphere = gluNewQuadric();
  if (!sphere) return;
  const TPoint3S marker = p_CoInstance->GetMarkerPosition();
  {
    // The scope confines the translation to this sphere, so later drawing is not shifted.
    TZqGLMatrixScope matrix;
    glColor3f(0, 1, 1);
    glTranslated(marker.x, marker.y + p_CoInstance->GetDY(), marker.z);
    gluSphere(sphere, p_CoInstance->GetRadius(), 20, 20);
  }
  gluDeleteQuadric(sphere);
}

// ---------------------------------------------------------------- interface

int32_t pclCustomObjectInstanceClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclCustomObjectInstance>(this, aIID, aOut)) return S_OK;
  return pclDBObjectClass::QueryInterface(aIID, aOut);
}
