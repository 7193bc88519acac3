// The conversion package's default road section: a plain section the road
// editor starts from, exported into a project.
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct IZqProjectForRoad;
struct IZqSection;

class ZQ_API TSU_DefaultSectionClass : public TObject {
 public:
  // Lanes of this width on each side.
  static constexpr double DefaultLaneWidth = 3.5;

  // A new section of aProject with aLeftLanes and aRightLanes lanes (the
  // project's default name), sidewalks outside them when asked; nullptr
  // without a project. Raises EZqError for a lane count below 0.
  IZqSection* ExportSection(IZqProjectForRoad* aProject, int aLeftLanes, int aRightLanes, bool aSidewalks);
};
