/*
 * Converts camera views to and from their names through one table, whose order must match
 * DRCameraViewType because the index is the ordinal.
 */
#include "DRTypes.h"

#include <array>

namespace {
constexpr std::array<std::string_view, 4> kCameraViewNames = {"_cvFix", "_cvCockpit", "_cvRearView",
                                                               "_cvSatelliteView"};
}

std::string DRCameraViewToStr(DRCameraViewType aView) {
  // at() raises std::out_of_range for an ordinal above 3.
  return std::string(kCameraViewNames.at(static_cast<size_t>(aView)));
}

std::optional<DRCameraViewType> StrToDRCameraView(std::string_view aText) {
  for (size_t i = 0; i < kCameraViewNames.size(); ++i)
    if (kCameraViewNames[i] == aText) return static_cast<DRCameraViewType>(i);
  return std::nullopt;
}
