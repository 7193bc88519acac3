// Small records shared by the road-stretch analysis units.
#pragma once

#include "ZqCore/ZqTypes.h"

// A plane through a point with a normal; the fourth value of each is unused.
struct PlaneType {
  GLPointType p;
  GLPointType n;
};
