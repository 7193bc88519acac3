// Enumerations of point-file reading kept by the plug-in, and the text forms
// (member identifiers) in which settings and project data store them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqPointsCloud.h"

// What a LAS point's colour is made from.
enum class lasColorPriorityType : uint8_t {
  _lasColorPriorityRGB,
  _lasColorPriorityIntensity,
};

std::string ColorPriorityToStr(lasColorPriorityType aValue);
// The member whose identifier equals the text, letter case ignored; nothing
// when no member has it.
std::optional<lasColorPriorityType> StrToColorPriority(std::string_view aText);

std::string pclPlaneDrawingShapeToStr(pclPlaneDrawingShapeType aValue);
std::optional<pclPlaneDrawingShapeType> pclStrToPlaneDrawingShape(std::string_view aText);

// Text forms of an enumeration given by its identifiers in declaration order.
template <class E, size_t N>
struct pclEnumNames {
  std::array<const char*, N> Names;

  std::string ToStr(E aValue) const {
    auto i = static_cast<size_t>(aValue);
    return i < N ? Names[i] : std::string();
  }
  std::optional<E> FromStr(std::string_view aText) const {
    for (size_t i = 0; i < N; ++i)
      if (SameText(aText, Names[i])) return static_cast<E>(i);
    return std::nullopt;
  }

};

// The plug-in's data in the host's project and on its roads.
inline constexpr int pclPluginDataID = 38;
