// Small helpers kept for the plug-in's windows and for other plug-ins:
// enabling a tree of controls, the terrain's plane ("RD") coordinates, the
// rectangle dragged with the mouse and the largest free stretch of low
// address space.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Vcl/VclTypes.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class TWinControl;
struct IZqTerrain;
struct IZqCoordinateSystemOption;
struct IZqModelInstance;
struct IZqProjectForRoad;

// How an object is shown in the 3D view.
struct TOpenGLObjectInfo {
  TDoublePoint CenterPos;
  bool visible = false;
  bool isBlend = false;
  float Alpha = 0;
  float pointSize = 0;
  float lineSize = 0;
  bool resetgllist = false;
  TPoint3S rotate;
  TPoint3S OFFSET;
  float scale = 0;
  friend bool operator==(const TOpenGLObjectInfo&, const TOpenGLObjectInfo&) = default;
};

// The two screen points of a mouse drag on a paint box.
class TZqPaintBoxDisplayerClass : public TObject {
 public:
  void SetPosKeyDown(const TPoint& aPos) { p_PosKeyDown = aPos; }
  void SetPosKeyUP(const TPoint& aPos) { p_PosKeyUP = aPos; }
  const TPoint& GetPosKeyDown() const { return p_PosKeyDown; }
  const TPoint& GetPosKeyUP() const { return p_PosKeyUP; }

  // False when the two points share their x or their y (no area). Otherwise
  // the rectangle spanned by them with Top the larger y and Bottom the
  // smaller one, as the paint box's world rectangles have it.
  bool RectCreatedByMouseDownUP(TRect& aRect) const;

 private:
  TPoint p_PosKeyDown;
  TPoint p_PosKeyUP;
};

// Enables or disables the control and, when aRecursive, every control inside
// it, descending into the containers among them. A template only so that
// this unit includes no control header: it is instantiated where the
// controls are, always with TWinControl.
template <class TContainer = TWinControl>
void SetWinControl(bool aEnabled, std::type_identity_t<TContainer>* aControl, bool aRecursive) {
  aControl->SetEnabled(aEnabled);
  if (!aRecursive) return;
  for (int i = 0; i < aControl->GetControlCount(); ++i) {
    auto* child = aControl->GetControl(i);
    if (auto* container = dynamic_cast<TContainer*>(child))
      SetWinControl<TContainer>(aEnabled, container, true);
    else
      child->SetEnabled(aEnabled);
  }
}

// The terrain's north-south extent; the terrain must be given.
double GetDistanceOFNorthEast(IZqTerrain* aTerrain);

// Scene x and z to the terrain's plane coordinates and back:
// rdX = x - X offset, rdY = north-south extent - (z - Z offset).
void ConvertCornidateWorld2RD(double x, double z, double& rdX, double& rdY, IZqTerrain* aTerrain,
                              IZqCoordinateSystemOption* aOption);
void ConvertCornidateRD2World(double rdX, double rdY, double& x, double& z, IZqTerrain* aTerrain,
                              IZqCoordinateSystemOption* aOption);

// The size in bytes of the largest unmapped stretch of the process's
// address space below 2 GiB; 0 when the process's map cannot be read.
uint64_t GetLargestFreeMemRegion();

// The first model instance of the project, in the project's order, whose
// model is named aName; nullptr when there is none (or no project).
IZqModelInstance* FindModelInstance(IZqProjectForRoad* aProject, const std::string& aName);
