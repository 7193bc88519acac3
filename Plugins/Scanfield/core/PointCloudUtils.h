// Shared pieces of the point-cloud plug-in: the point record, the enums of
// point-file reading with their stored text forms, text forms of points,
// volumes and column orders, degree-minute-second text, the terrain's frame,
// name shortening, column images, natural-order comparison and the uniforms
// of the host's point shader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ZqCore/ZqLinearTransform.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPointsCloud.h"
#include "core/pclTypes.h"

// ---------------------------------------------------------------- point record

// One stored point; also the element layout handed to the graphics card.
struct pclPointDataType {
  TPoint3S Pos;    // in the cloud's own coordinates
  TColor4B Color;  // only red, green and blue are drawn
};
static_assert(sizeof(pclPointDataType) == 16, "the point record is 16 bytes");
static_assert(offsetof(pclPointDataType, Color) == 12, "colour follows the position");

// ---------------------------------------------------------------- enums

enum class pclScaningMethodType : uint8_t { _scNORMAL, _scMMS };
enum class pclSeparatorType : uint8_t { _stSPACE, _stCOMMA, _stPERIOD, _stTAB };
enum class pclCoordinateSystemType : uint8_t {
  _PCL_csLeftHandedCoordinateSystem,
  _PCL_csRightHandedCoordinateSystem,
};
enum class pclSectionOffsetModeType : uint8_t {
  _pcl_somPlateOrigin,
  _pcl_somRoadInstance,
  _pcl_somCenterLinePoint,
};
enum class pclProjectionType : uint8_t { _prPerspective, _prOrtho };
enum class ColumnKeyType : uint8_t { _cktNormal, _cktImmediateKey, _cktTriggerKey };
enum class GPSValueEnabledType : uint8_t { _GPSAltitude, _GPSLatitude, _GPSLongitude, _GPSDirection };

// A set of GPS values.
struct GPSValueEnabledSetType {
  uint8_t Bits = 0;
  bool Contains(GPSValueEnabledType a) const { return (Bits >> static_cast<unsigned>(a)) & 1u; }
  void Include(GPSValueEnabledType a) { Bits = static_cast<uint8_t>(Bits | Bit(a)); }
  void Exclude(GPSValueEnabledType a) { Bits = static_cast<uint8_t>(Bits & ~Bit(a)); }
  friend bool operator==(const GPSValueEnabledSetType&, const GPSValueEnabledSetType&) = default;

 private:
  static unsigned Bit(GPSValueEnabledType a) { return 1u << static_cast<unsigned>(a); }
};

// ---------------------------------------------------------------- records

// 1-based column numbers of x, y, z, r, g, b in a text line.
struct pclColOrderType {
  int32_t x = 0, y = 0, z = 0, r = 0, g = 0, b = 0;
  friend bool operator==(const pclColOrderType&, const pclColOrderType&) = default;
};

struct pclPolarDataType {
  double R = 0, Pitch = 0, Yaw = 0;
};

struct CharItemType {
  char Character;
  std::string Description;
};

// ---------------------------------------------------------------- constants

// Colour modes of the host's point shader.
constexpr int LIGHTING_MATERIAL = 0;
constexpr int LIGHTING_COLOR = 1;
constexpr int NO_LIGHTING = 2;

// Most vertices sent in one GL draw call; the plug-in object may lower it to
// what the driver recommends.
extern int pcu_OpenGLMaxVertes;
// Depth of the GL selection name stack.
extern int pcu_OpenGLMaxNames;

// Raised by the plug-in's own lists on a bad index.
class pclListIndexError : public EZqError {
 public:
  explicit pclListIndexError(const std::string& aMessage = "List index error")
      : EZqError(aMessage) {}
};

// ---------------------------------------------------------------- text forms

// Member identifiers; reading compares without regard to letter case and
// gives nothing for a text that names no member.
std::string SectionOffsetModeToStr(pclSectionOffsetModeType aValue);
std::string ScaningMethodToStr(pclScaningMethodType aValue);
std::string SeparatorToStr(pclSeparatorType aValue);
std::string CoordinateSystemToStr(pclCoordinateSystemType aValue);
std::string FrustumShowingMethodToStr(pclFrustumShowingMethodType aValue);
std::optional<pclSectionOffsetModeType> StrToSectionOffsetMode(std::string_view aText);
std::optional<pclScaningMethodType> StrToScaningMethod(std::string_view aText);
std::optional<pclSeparatorType> StrToSeparator(std::string_view aText);
std::optional<pclCoordinateSystemType> StrToCoordinateSystem(std::string_view aText);
std::optional<pclFrustumShowingMethodType> StrToFrustumShowingMethod(std::string_view aText);

// Points and volumes as their numbers in field order, one blank between,
// '.' as decimal mark; reading gives nothing unless the text holds exactly
// that many numbers.
std::string Point3DToStr(const TPoint3D& aValue);
std::optional<TPoint3D> StrToPoint3D(std::string_view aText);
std::string Point3SToStr(const TPoint3S& aValue);
std::optional<TPoint3S> StrToPoint3S(std::string_view aText);
std::string DoubleVolumeToStr(const TDoubleVolume& aValue);
std::optional<TDoubleVolume> StrToDoubleVolume(std::string_view aText);
std::string ColOrderToStr(const pclColOrderType& aValue);
std::optional<pclColOrderType> StrToColOrder(std::string_view aText);

// "Normal" or "MMS".
std::string ScaningMethodToCaption(pclScaningMethodType aValue);
char SeparatorToCharacter(pclSeparatorType aValue);
// Texts 1400 to 1403 of the text table; the built-in English ones while the
// table has none.
std::string SeparatorToDescription(pclSeparatorType aValue);

// ---------------------------------------------------------------- degrees

// "35° 10' N", or with seconds "35° 10' 20.500\" S"; '.' as decimal mark.
std::string LatitudeToStr(const DMSType& aDMS);
std::string LongitudeToStr(const DMSType& aDMS);
// Reads that form back; "S" and "W" make the value negative, the sign going
// on its first non-zero part as in DegreesToDMS. Raises EZqError for a text
// not of that form.
DMSType StrToDMS(std::string_view aText);
DMSPointType DMSPoint(const DMSType& aLatitude, const DMSType& aLongitude);
// WGS84 latitude and longitude to the Tokyo datum.
DMSPointType WGS84toTokyo(const DMSPointType& aPoint);

// ---------------------------------------------------------------- terrain

// The current project's terrain from north to south in metres: its grid
// spacing times its number of rows; 0 without a project or terrain.
double GetTerrainNSDistance();
// The terrain's plane frame in the scene, for the caller to own: x eastwards
// and y northwards, its origin at the south-west corner less the world
// offsets of the project's coordinate-system option, so that a scene point
// (x, h, z) has plane position (x + X offset, north-south distance + Z offset
// - z) and height h. A missing terrain or option counts as 0 distance or 0
// offsets.
Owned<ZqLinearTransformClass> GetTerrainCoordinateSystem();

// ---------------------------------------------------------------- display

// Measures the width of a text in pixels, as a canvas does.
using pclTextWidthFunc = std::function<int(const std::string&)>;

// The file name shortened, folder by folder from the front, until it fits
// aMaxWidth: "C:\...\North\cloud.las", "...\cloud.las", "cloud.las" (the last
// when nothing fits). '\' or '/' separates folders, whichever the name uses.
std::string pclMinimizeName(const std::string& aFileName, const pclTextWidthFunc& aTextWidth,
                            int aMaxWidth);

// Repaints the host's 3D view; nothing without the host's services.
void RefreshOpenGL();

// Orders texts as a file browser orders file names: letter case ignored and
// runs of digits compared by value ("scan2" before "scan10"). <0, 0 or >0.
int LogicalCompareStr(std::string_view aLeft, std::string_view aRight);

// ---------------------------------------------------------------- shader uniforms

// Set uniforms of the GL program that is current; nothing happens without a
// context, without a program in use or when the program lacks the uniform.
void SetColorMode(int aMode);                         // "colorMode"
void SetIsPoint(int aFlag);                           // "isPoint"
void SetPointSize(float aSize);                       // "pointSize"
void SetPointSizeLimit(float aMin, float aMax);       // "pointSizeLimit"
void SetPointAttenuation(float a, float b, float c);  // "pointAtt"
