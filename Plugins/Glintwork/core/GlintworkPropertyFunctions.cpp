/*
 * Answers the host's requests for a property value of an object or a road part. Indexes 0 to 3
 * come from the live property store, after the object's class name has picked the table to read; 4
 * to 8 are worked out on the spot from the object, its model, the eye position or the project. The
 * functions returning bool set aValue only together with true, so on false the caller's value is
 * as it was.
 */
#include "GlintworkPropertyFunctions.h"

#include <string_view>
#include <utility>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// Host class names of each kind, in table order; compared exactly.
constexpr std::pair<std::string_view, uint8_t> KIND_NAMES[] = {
    {"RoadClass", itRoad},
    {"RightRoadClass", itRoad},
    {"River3DClass", itRiver},
    {"IntersectionClass", itIntersection},
    {"ThreeDeeStudioModelInstanceClass", itModel},
    {"FbxSceneInstanceClass", itFbxScene},
    {"RoadModelInstanceClass", itRoadSideModel},
    {"CharacterInstanceClass", itCharacter},
    {"CrowdCharacterInstanceClass", itCharacter},
    {"CarInstanceClass", itCar},
    {"CarInstanceIntfClass", itCar},
    {"PlaneInstanceClass", itPlane},
    {"MovingObjectInstanceClass", itMovingObjects},
    {"TreeInstanceClass", itTree},
    {"Tree3DInstanceclass", itTree3D},
    {"RoadTreeInstanceClass", itRoadTree},
    {"SignInstanceClass", itSign},
    {"MarkClass", itMark},
    {"SkyClass", itSky},
    {"SunClass", itSun},
    {"MoonClass", itMoon},
};

// Numbered on from the stored properties; they must stay at or above PROPERTY_COUNT, whose range
// is tested first.
constexpr int SPEED = 4, ACCELERATION = 5, EYE_DISTANCE = 6, TERRAIN_HEIGHT = 7, SOFT_OR_HARD = 8;

// The fourth component is 1, as in the camera branch of EyePosition, so both ends of a distance
// have the same form.
GLPointType Position(const TPoint3D& aPoint) {
  return {static_cast<float>(aPoint.x), static_cast<float>(aPoint.y), static_cast<float>(aPoint.z), 1};
}

// The driven car's position, else the 3D view's camera; false for neither.
bool EyePosition(IZqApplicationServices* aServices, GLPointType& aEye) {
  IZqMainForm* form = aServices ? aServices->GetMainForm() : nullptr;
  if (!form) return false;
  IZqMainDriver* driver = form->GetMainDriver();
  // A car being driven wins over the camera; without a driver or without a car the view decides.
  if (IZqCarInstance* car = driver ? driver->GetCar() : nullptr) {
    aEye = Position(car->GetPosition());
    return true;
  }
  TZqOpenGL* view = form->GetOpenGL();
  if (!view) return false;
  const GLPointClass& eye = view->GetCamera()->EyePoint();
  aEye = {eye.X(), eye.Y(), eye.Z(), 1};
  return true;
}

}  // namespace

uint8_t SearchInstanceType(IZqDBObject* aObject) {
  if (!aObject || !aObject->GetSelf()) return NO_INSTANCE_TYPE;
  const std::string name = aObject->GetHostClassName();
  // The first exact match wins; several names may share a kind, as RoadClass and RightRoadClass
  // do.
  for (const auto& [kindName, kind] : KIND_NAMES)
    if (kindName == name) return kind;
  return NO_INSTANCE_TYPE;
}

ModelGroupType SearchModelGroup(IZqDBObject* aModel) {
  IZqModelResource* resource = Supports<IZqModelResource>(aModel);
  return resource ? resource->GetModelGroup() : 0;
}

double FuncRenderingPropertyDefault(int32_t aIndex) {
  if (aIndex >= 0 && aIndex < CustomShaderSampleRenderingPropertyClass::PROPERTY_COUNT)
    return GetUserValueDefault(aIndex);
  // Speed, acceleration, eye distance and terrain height default to 0; index 8 falls through to
  // NoPropertyValue.
  if (aIndex >= SPEED && aIndex <= TERRAIN_HEIGHT) return 0.0;
  return NoPropertyValue();
}

bool FuncRenderingPropertyForInstance(IZqDBObject* aObject, IZqDBObject* aModel, int32_t aIndex, double& aValue,
                                      IZqApplicationServices* aServices) {
  if (aIndex >= 0 && aIndex < CustomShaderSampleRenderingPropertyClass::PROPERTY_COUNT) {
    const uint8_t kind = SearchInstanceType(aObject);
    switch (kind) {
      case itRiver: case itIntersection: case itCharacter: case itSign: case itMark: case itSky:
        aValue = GetUserValueForInstanceType(aIndex, kind);
        return true;
      // These kinds have no stored value of their own, so the model's group decides; a model that
      // is no resource counts as group 0.
      case itModel: case itFbxScene: case itRoadSideModel: case itCar: case itPlane: case itMovingObjects:
        aValue = GetUserValueForModelGroup(aIndex, SearchModelGroup(aModel));
        return true;
      // Only itTree is stored, so the three tree kinds all read its slot.
      case itTree: case itTree3D: case itRoadTree:
        aValue = GetUserValueForInstanceType(aIndex, itTree);
        return true;
      default:  // roads, sun, moon and no kind
        return false;
    }
  }
  switch (aIndex) {
    case SPEED:
      if (IZqCarInstance* car = Supports<IZqCarInstance>(aObject)) {
        aValue = car->GetSpeedMetresPerSecond();
        return true;
      }
      if (IZqCharacterInstance* character = Supports<IZqCharacterInstance>(aObject)) {
        // Dividing by 3.6 turns km/h into m/s, the car's unit above: 36 gives 10.
        aValue = character->GetSpeed() / 3.6;
        return true;
      }
      return false;
    case ACCELERATION:
      if (IZqCarInstance* car = Supports<IZqCarInstance>(aObject)) {
        aValue = car->GetAccelerationVector().z;
        return true;
      }
      return false;
    case EYE_DISTANCE: {
      IZqModelInstance* instance = Supports<IZqModelInstance>(aObject);
      GLPointType eye;
      if (!instance || !EyePosition(aServices, eye)) return false;
      aValue = ZqDistance(eye, Position(instance->GetPosition()));
      return true;
    }
    case TERRAIN_HEIGHT: {
      IZqPositionedObject* positioned = Supports<IZqPositionedObject>(aObject);
      IZqProjectForRoad* project = ZqOpenProject(aServices);
      if (!positioned || !project) return false;
      const TPoint3D at = positioned->GetPosition();
      const HeightResultArrayType heights = project->GetHeights(at.x, at.z, ZqGround::SurfaceKinds);
      // The first height returned is taken; an empty list means no value.
      if (heights.empty()) return false;
      aValue = heights.front().Height;
      return true;
    }
    case SOFT_OR_HARD:
      // Soft is asked first, so a model with both keywords gives 1. No model gives 0 and still
      // counts as a supplied value.
      aValue = !aModel ? 0 : aModel->HasKeyword("Soft") ? 1 : aModel->HasKeyword("Hard") ? 2 : 0;
      return true;
    default:
      return false;
  }
}

// A road reads its part's slot; a river reads the instance table whatever aPart says. The river
// branch leaves the index check to GetUserValueForInstanceType, which answers NoPropertyValue
// outside 0 to 3.
bool FuncRenderingPropertyForRoadPart(IZqRoad* aRoad, IZqRoadThing*, TRoadPart aPart, int32_t aIndex,
                                      double& aValue) {
  switch (SearchInstanceType(aRoad)) {
    case itRoad:
      if (aIndex < 0 || aIndex >= CustomShaderSampleRenderingPropertyClass::PROPERTY_COUNT) return false;
      aValue = GetUserValueForRoadPart(aIndex, aPart);
      return true;
    case itRiver:
      aValue = GetUserValueForInstanceType(aIndex, itRiver);
      return true;
    default:
      return false;
  }
}
