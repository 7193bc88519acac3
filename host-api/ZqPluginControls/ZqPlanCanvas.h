// What model code draws a plan or a section on: a canvas and the mapping
// of world units onto it. The paint box implements it, so the model needs
// no control to draw.
#pragma once

#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/ZqCanvas.h"

class IZqPlanCanvas {
 public:
  virtual TZqCanvas* GetCanvas() = 0;
  // World (y grows upwards) to the canvas' pixels.
  virtual TPoint WorldToCanvas(double x, double y) const = 0;
  // Pen moves in world units.
  virtual void DMoveTo(double x, double y) = 0;
  virtual void DLineTo(double x, double y) = 0;
  // What drawings blend into when they are drawn see-through.
  virtual TColor GetBackgroundColor() const = 0;

 protected:
  ~IZqPlanCanvas() = default;
};
