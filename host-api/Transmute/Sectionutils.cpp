/*
 * Adds one section to a road project and sets its lanes at the default width, checking the lane
 * counts before the project is changed.
 */
#include "Sectionutils.h"

#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqServices.h"

IZqSection* TSU_DefaultSectionClass::ExportSection(IZqProjectForRoad* aProject, int aLeftLanes, int aRightLanes,
                                                   bool aSidewalks) {
  // Tested first, so a null project gives nullptr even with a negative lane count.
  if (!aProject) return nullptr;
  if (aLeftLanes < 0 || aRightLanes < 0) throw EZqError("A section cannot have fewer than no lanes");
  IZqSection* section = aProject->AddNewSection();
  if (section) section->SetLanes(aLeftLanes, aRightLanes, DefaultLaneWidth, aSidewalks);
  return section;
}
