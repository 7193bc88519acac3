/*
 * Checks the lane counts and width before storing any of them, so a refused call leaves the
 * section unchanged.
 */
#include "Sections.h"

#include <cmath>

void TZqHostSection::SetLanes(int left, int right, double laneWidth, bool sidewalks) {
  if (left < 0 || right < 0) throw EZqError("A section cannot have fewer than no lanes");
  if (!(laneWidth > 0) || !std::isfinite(laneWidth)) throw EZqError("The lane width must be positive");
  p_left = left;
  p_right = right;
  p_laneWidth = laneWidth;
  p_sidewalks = sidewalks;
}
