// Enumerations shared by the recorder's units. A recording stores each as
// one unsigned byte holding the member's ordinal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

// Kind of a per-frame object record.
enum class ModelType : uint8_t {
  _mtCarV130304, _mtCharacter, _mtOtherMoving, _mtSignal, _mtCar, _mtModelInstance
};
enum class ObjectType : uint8_t { _otSound, _otBlob };
enum class DRCreatingMethodType : uint8_t { _exsStatic, _exsDynamic };
enum class DRCameraViewType : uint8_t { _cvFix, _cvCockpit, _cvRearView, _cvSatelliteView };
// The nine section offsets of a recording file's header, in file order.
enum class FileStreamPosition : uint8_t {
  _fpModelInfo, _fpModelResource, _fpContext, _fpVisualOptions, _fpBlockData,
  _fpBinaryData, _fpChapter, _fpWeather, _fpAppendix
};
constexpr int DRFileStreamPositionCount = 9;
enum class DRColumnActionType : uint8_t { _caSort, _caFilter };
// The section objects a recording carries besides its frames.
enum class DRContentType : uint8_t {
  _drcModelManager, _drcModelResource, _drcContextList, _drcVisualOptions,
  _drcChapterList, _drcWeatherList, _drcAppendix
};
constexpr int DRContentTypeCount = 7;
// Kind of a model-info record.
enum class DRModelType : uint8_t {
  _mcCarV130104, _mcCharacter, _mcOtherMoving, _mcSignal, _mcTrailer, _mcCar, _mcModelInstace
};
constexpr int DRModelTypeCount = 7;

// A set of enumeration members, one bit per ordinal.
template <class E>
class DRSet {
 public:
  constexpr DRSet() = default;
  constexpr DRSet(std::initializer_list<E> aMembers) {
    for (E m : aMembers) Include(m);
  }
  constexpr void Include(E aMember) { p_Bits |= Bit(aMember); }
  constexpr void Exclude(E aMember) { p_Bits &= ~Bit(aMember); }
  constexpr bool Contains(E aMember) const { return (p_Bits & Bit(aMember)) != 0; }
  constexpr bool Empty() const { return p_Bits == 0; }
  friend constexpr bool operator==(DRSet, DRSet) = default;

 private:
  static constexpr uint32_t Bit(E aMember) { return uint32_t{1} << static_cast<unsigned>(aMember); }
  uint32_t p_Bits = 0;
};
using ModelSetType = DRSet<ModelType>;
using ObjectSetType = DRSet<ObjectType>;
using DRColumnActionSetType = DRSet<DRColumnActionType>;
using DRModelSetType = DRSet<DRModelType>;

// The member's name, "_cvCockpit" for example.
std::string DRCameraViewToStr(DRCameraViewType aView);
// The member of that name (exact case), or none.
std::optional<DRCameraViewType> StrToDRCameraView(std::string_view aText);

// Times of frames, blocks and spans compare within this many seconds.
constexpr double DREpsilon = 1e-5;

// A recording file or block that cannot be read as it stands.
class EDRFormatError : public EZqError {
 public:
  using EZqError::EZqError;
};
