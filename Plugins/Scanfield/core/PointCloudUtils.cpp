/*
 * Turns the plug-in's enums, points, volumes, column orders and angles into text and back, and
 * supplies helpers for the terrain frame, file names and the host's shader. The readers of lists
 * share one pattern: parse, check the exact count, and return nothing on bad text, whereas the
 * angle reader raises EZqError. Project, view and shader helpers look up the host's current state
 * on each call and cache nothing, so a missing project, view or GL program ends in a zero, a
 * default or no action. The file-name and comparison helpers work on their arguments alone.
 */
#include "core/PointCloudUtils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/CPPPluginResIDs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTerrain.h"

int pcu_OpenGLMaxVertes = 300000;
int pcu_OpenGLMaxNames = 64;

namespace {

// The entries of these name tables stand in the order of the enumerators. The texts are the stored
// forms, so renaming one would make values saved under the old text unreadable.
constexpr pclEnumNames<pclSectionOffsetModeType, 3> kSectionOffsetMode{
    {"_pcl_somPlateOrigin", "_pcl_somRoadInstance", "_pcl_somCenterLinePoint"}};
constexpr pclEnumNames<pclScaningMethodType, 2> kScaningMethod{{"_scNORMAL", "_scMMS"}};
constexpr pclEnumNames<pclSeparatorType, 4> kSeparator{
    {"_stSPACE", "_stCOMMA", "_stPERIOD", "_stTAB"}};
constexpr pclEnumNames<pclCoordinateSystemType, 2> kCoordinateSystem{
    {"_PCL_csLeftHandedCoordinateSystem", "_PCL_csRightHandedCoordinateSystem"}};
constexpr pclEnumNames<pclFrustumShowingMethodType, 2> kFrustumShowingMethod{
    {"_fsmCurrentLocationOnly", "_fsmAllLocations"}};

// Indexed directly by the numeric value of pclSeparatorType, so the rows must keep the order
// space, comma, period, tab.
const std::array<CharItemType, 4> kSeparatorTable = {{
    {' ', "Space ( )"},
    {',', "Comma (,)"},
    {'.', "Period (.)"},
    {'\t', "Tab (\\t)"},
}};

// The degree sign as its two UTF-8 bytes. StrToDMS searches for exactly this sequence, so angle
// text has to be UTF-8.
constexpr const char* kDegreeSign = "\xC2\xB0";

// The numbers of a list text when there are exactly aCount of them.
std::optional<std::vector<double>> Numbers(std::string_view aText, size_t aCount) {
  // StrToDoubles reports bad text by raising EZqError. It is caught here so that malformed text
  // and a wrong count look the same to callers; other exceptions pass through.
  try {
    std::vector<double> v = StrToDoubles(aText);
    if (v.size() == aCount) return v;
  } catch (const EZqError&) {
  }
  return std::nullopt;
}

std::string DMSToStr(const DMSType& aDMS, char aPositive, char aNegative) {
  // One negative part makes the whole angle negative. The letter then carries the sign and the
  // parts are written as magnitudes: -35 degrees 10 minutes as a latitude ends in S and shows 35
  // and 10.
  bool negative = aDMS.Degrees < 0 || aDMS.Minutes < 0 || aDMS.Seconds < 0;
  std::string letter(1, negative ? aNegative : aPositive);
  // Widened to 64 bits before abs, because the magnitude of the lowest 32-bit integer does not fit
  // in 32 bits.
  std::string text = std::to_string(std::abs(static_cast<int64_t>(aDMS.Degrees))) + kDegreeSign +
                     " " + std::to_string(std::abs(static_cast<int64_t>(aDMS.Minutes))) + "' ";
  // Seconds of exactly 0 are left out, which is why StrToDMS accepts a letter as the third word.
  if (aDMS.Seconds != 0) text += FormatFixed(std::fabs(aDMS.Seconds), 3) + "\" ";
  return text + letter;
}

// Text of a number ending at aMark in aWord; raises when there is none.
std::string_view Before(std::string_view aWord, std::string_view aMark, std::string_view aText) {
  // aText, the full input, is used only for the error message. The result is a view into aWord and
  // is valid only as long as that text.
  size_t at = aWord.find(aMark);
  if (at == std::string_view::npos)
    throw EZqError("'" + std::string(aText) + "' is not a valid degree, minute and second value");
  return aWord.substr(0, at);
}

// Gives -1 without a context, without a program in use, or when the program lacks the name, for
// which glGetUniformLocation itself returns -1. The setters at the end of the file need just one
// test, at >= 0. The context is checked first because GL calls need one.
GLint CurrentProgramUniform(const char* aName) {
  if (!ZqGLHasContext()) return -1;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  if (program == 0) return -1;
  return glGetUniformLocation(static_cast<GLuint>(program), aName);
}

}  // namespace

// ---------------------------------------------------------------- enums

std::string SectionOffsetModeToStr(pclSectionOffsetModeType aValue) {
  return kSectionOffsetMode.ToStr(aValue);
}
std::string ScaningMethodToStr(pclScaningMethodType aValue) { return kScaningMethod.ToStr(aValue); }
std::string SeparatorToStr(pclSeparatorType aValue) { return kSeparator.ToStr(aValue); }
std::string CoordinateSystemToStr(pclCoordinateSystemType aValue) {
  return kCoordinateSystem.ToStr(aValue);
}
std::string FrustumShowingMethodToStr(pclFrustumShowingMethodType aValue) {
  return kFrustumShowingMethod.ToStr(aValue);
}
std::optional<pclSectionOffsetModeType> StrToSectionOffsetMode(std::string_view aText) {
  return kSectionOffsetMode.FromStr(aText);
}
std::optional<pclScaningMethodType> StrToScaningMethod(std::string_view aText) {
  return kScaningMethod.FromStr(aText);
}
std::optional<pclSeparatorType> StrToSeparator(std::string_view aText) {
  return kSeparator.FromStr(aText);
}
std::optional<pclCoordinateSystemType> StrToCoordinateSystem(std::string_view aText) {
  return kCoordinateSystem.FromStr(aText);
}
std::optional<pclFrustumShowingMethodType> StrToFrustumShowingMethod(std::string_view aText) {
  return kFrustumShowingMethod.FromStr(aText);
}

// ---------------------------------------------------------------- points and volumes

std::string Point3DToStr(const TPoint3D& aValue) {
  return DoublesToStr({aValue.x, aValue.y, aValue.z});
}

std::optional<TPoint3D> StrToPoint3D(std::string_view aText) {
  auto v = Numbers(aText, 3);
  if (!v) return std::nullopt;
  return TPoint3D{(*v)[0], (*v)[1], (*v)[2]};
}

std::string Point3SToStr(const TPoint3S& aValue) { return Point3DToStr(ToPoint3D(aValue)); }

std::optional<TPoint3S> StrToPoint3S(std::string_view aText) {
  auto p = StrToPoint3D(aText);
  if (!p) return std::nullopt;
  // Narrows to single precision, so digits can be lost: 123456.789 becomes 123456.7890625.
  return ToPoint3S(*p);
}

std::string DoubleVolumeToStr(const TDoubleVolume& aValue) {
  // For both corners y is written before x. StrToDoubleVolume fills the struct by position, so
  // this sequence and the declared field order have to agree.
  return DoublesToStr({aValue.y1, aValue.x1, aValue.z1, aValue.y2, aValue.x2, aValue.z2});
}

std::optional<TDoubleVolume> StrToDoubleVolume(std::string_view aText) {
  auto v = Numbers(aText, 6);
  if (!v) return std::nullopt;
  const std::vector<double>& n = *v;
  return TDoubleVolume{n[0], n[1], n[2], n[3], n[4], n[5]};
}

std::string ColOrderToStr(const pclColOrderType& aValue) {
  return IntegersToStr({aValue.x, aValue.y, aValue.z, aValue.r, aValue.g, aValue.b});
}

std::optional<pclColOrderType> StrToColOrder(std::string_view aText) {
  try {
    std::vector<int32_t> n = StrToIntegers(aText);
    // Filled by position in the order ColOrderToStr writes: "1 2 3 4 5 6" gives x = 1 up to b = 6.
    if (n.size() == 6) return pclColOrderType{n[0], n[1], n[2], n[3], n[4], n[5]};
  } catch (const EZqError&) {
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- captions

std::string ScaningMethodToCaption(pclScaningMethodType aValue) {
  return aValue == pclScaningMethodType::_scMMS ? "MMS" : "Normal";
}

char SeparatorToCharacter(pclSeparatorType aValue) {
  // at() raises std::out_of_range for a value beyond the table, such as a bad number cast to the
  // enum.
  return kSeparatorTable.at(static_cast<size_t>(aValue)).Character;
}

std::string SeparatorToDescription(pclSeparatorType aValue) {
  auto i = static_cast<size_t>(aValue);
  // The text number is 1400 plus the enumerator's value, so _stTAB, value 3, asks for text 1403.
  // The order of the enum is thereby tied to the text table as well.
  return pclTextOr(1400 + static_cast<int>(i), kSeparatorTable.at(i).Description.c_str());
}

// ---------------------------------------------------------------- degrees

std::string LatitudeToStr(const DMSType& aDMS) { return DMSToStr(aDMS, 'N', 'S'); }
std::string LongitudeToStr(const DMSType& aDMS) { return DMSToStr(aDMS, 'E', 'W'); }

// Splits the text at blanks and reads degrees, minutes, optional seconds and the letter from the
// words in turn. The sign is settled last, for the angle as a whole. For example 35 degrees, 10
// minutes, 20.5 seconds and S gives -35, 10, 20.5.
DMSType StrToDMS(std::string_view aText) {
  std::vector<std::string_view> words;
  for (size_t i = 0; i < aText.size();) {
    size_t end = aText.find(' ', i);
    if (end == std::string_view::npos) end = aText.size();
    // Skips empty pieces, so leading, trailing or repeated blanks add no words.
    if (end > i) words.push_back(aText.substr(i, end - i));
    i = end + 1;
  }
  if (words.size() < 3)
    throw EZqError("'" + std::string(aText) + "' is not a valid degree, minute and second value");
  auto isLetter = [](std::string_view aWord) {
    return aWord.size() == 1 && std::string_view("NSEW").find(aWord[0]) != std::string_view::npos;
  };
  DMSType result;
  result.Degrees = StrToInt(Before(words[0], kDegreeSign, aText));
  result.Minutes = StrToInt(Before(words[1], "'", aText));
  size_t letter = 2;
  // The third word is either the letter or the seconds. With seconds present, the letter is looked
  // for one word further on.
  if (!isLetter(words[2])) {
    result.Seconds = StrToFloat(Before(words[2], "\"", aText));
    letter = 3;
  }
  // The size check covers text that ends after the seconds; the sign then comes from the numbers
  // alone.
  const bool southOrWest = letter < words.size() && (words[letter] == "S" || words[letter] == "W");
  // A minus sign and S or W together make the angle negative once; they do not cancel out.
  const bool negative = southOrWest || result.Degrees < 0 || result.Minutes < 0 || result.Seconds < 0;
  // All signs are stripped first, so that at most one part carries the sign afterwards.
  result.Degrees = std::abs(result.Degrees);
  result.Minutes = std::abs(result.Minutes);
  result.Seconds = std::fabs(result.Seconds);
  // The sign goes on the first part that is not zero: 0 degrees 10 minutes W becomes 0 and -10,
  // since an integer 0 cannot hold a sign. If all parts are zero, the seconds become -0.0, which
  // still compares equal to 0.
  if (negative) {
    if (result.Degrees != 0)
      result.Degrees = -result.Degrees;
    else if (result.Minutes != 0)
      result.Minutes = -result.Minutes;
    else
      result.Seconds = -result.Seconds;
  }
  return result;
}

DMSPointType DMSPoint(const DMSType& aLatitude, const DMSType& aLongitude) {
  DMSPointType p;
  p.Latitude = aLatitude;
  p.Longitude = aLongitude;
  return p;
}

DMSPointType WGS84toTokyo(const DMSPointType& aPoint) {
  double b = DMSToDegrees(aPoint.Latitude);
  double l = DMSToDegrees(aPoint.Longitude);
  double b2 = b + 0.00010696 * b - 0.000017467 * l - 0.004602;
  // Uses the unshifted b and l, as the line above does; feeding b2 in here would change the
  // result.
  double l2 = l + 0.000046047 * b + 0.000083049 * l - 0.010041;
  return DMSPoint(DegreesToDMS(b2), DegreesToDMS(l2));
}

// ---------------------------------------------------------------- terrain

double GetTerrainNSDistance() {
  if (!theApplicationServices) return 0;
  IZqProjectForRoad* project = ZqOpenProject();
  IZqTerrain* terrain = project ? project->GetTerrain() : nullptr;
  if (!terrain) return 0;
  int32_t columns = 0, rows = 0;
  terrain->GetGridSize(columns, rows);
  // A grid of 200 rows at a spacing of 5 gives 1000.
  return terrain->GetGridSpacing() * rows;
}

// The values stay 0 where the project, option or terrain is missing, so the caller gets a usable
// frame in any of these cases.
Owned<ZqLinearTransformClass> GetTerrainCoordinateSystem() {
  double offsetX = 0, offsetZ = 0, northEast = 0;
  if (IZqProjectForRoad* project = ZqOpenProject()) {
    if (IZqCoordinateSystemOption* option = project->GetCoordinateSystemOption()) {
      offsetX = option->GetWorldOffsetX();
      offsetZ = option->GetWorldOffsetZ();
    }
    if (IZqTerrain* terrain = project->GetTerrain()) northEast = terrain->GetDistanceOfNorthEast();
  }
  auto system = Create<ZqLinearTransformClass>();
  // The second axis is (0, 0, -1) because scene z grows southwards while plane y grows northwards.
  // With offsets X 100 and Z 20 and a distance of 1000, the origin is (-100, 0, 1020), and scene
  // point (50, 3, 220) lies at plane position (150, 800) with height 3.
  system->SetTransformationWith({-offsetX, 0, northEast + offsetZ}, {1, 0, 0}, {0, 0, -1});
  return system;
}

// ---------------------------------------------------------------- display

std::string pclMinimizeName(const std::string& aFileName, const pclTextWidthFunc& aTextWidth,
                            int aMaxWidth) {
  // A single backslash anywhere selects the backslash as separator; otherwise the slash is used.
  const char d = aFileName.find('\\') != std::string::npos ? '\\' : '/';
  const std::string ellipsis = std::string("...") + d;
  std::string result = aFileName;
  size_t split = aFileName.rfind(d);
  // The folder keeps its closing separator, so drive, folder and name can be joined again without
  // adding one.
  std::string folder = split == std::string::npos ? std::string() : aFileName.substr(0, split + 1);
  std::string name = split == std::string::npos ? aFileName : aFileName.substr(split + 1);
  std::string drive;
  // The drive is split off so that it survives while directories are cut from the front.
  if (folder.size() >= 2 && folder[1] == ':') {
    drive = folder.substr(0, 2);
    folder.erase(0, 2);
  }
  auto cutFirstDirectory = [&] {
    // Only the root separator is left, so there is no directory to replace by an ellipsis.
    if (folder.size() == 1 && folder[0] == d) {
      folder.clear();
      return;
    }
    std::string lead;
    if (!folder.empty() && folder[0] == d) {
      lead = folder.substr(0, 1);
      folder.erase(0, 1);
    }
    // Removes the four characters of the ellipsis left by an earlier pass, so the next real
    // directory is cut and ellipses do not pile up. The min keeps the count within a shorter
    // folder text.
    if (!folder.empty() && folder[0] == '.') folder.erase(0, std::min<size_t>(4, folder.size()));
    size_t next = folder.find(d);
    folder = next == std::string::npos ? std::string() : ellipsis + folder.substr(next + 1);
    folder = lead + folder;
  };
  // Each pass drops one more piece and measures again: C:\Data\North\cloud.las becomes
  // C:\...\North\cloud.las, C:\...\cloud.las, ...\cloud.las and finally cloud.las. The loop ends
  // once drive and folder are both empty, so the name itself is never cut, even if it is too wide.
  while ((!drive.empty() || !folder.empty()) && aTextWidth(result) > aMaxWidth) {
    // No named directory is left, so the drive goes next, together with the separator in front of
    // the ellipsis.
    if (folder == d + ellipsis) {
      drive.clear();
      folder = ellipsis;
    } else if (folder.empty()) {
      drive.clear();
    } else {
      cutFirstDirectory();
    }
    result = drive + folder + name;
  }
  return result;
}

void RefreshOpenGL() {
  // Services, main form and view may each be absent, so each is tested before it is used.
  if (!theApplicationServices) return;
  IZqMainForm* form = theApplicationServices->GetMainForm();
  TZqOpenGL* view = form ? form->GetOpenGL() : nullptr;
  if (view) view->Repaint();
}

// Walks both texts in step, comparing digit runs as numbers and other characters one by one. In
// "scan2" and "scan10" the runs have one and two digits, so "scan2" comes first.
int LogicalCompareStr(std::string_view aLeft, std::string_view aRight) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  size_t i = 0, j = 0;
  while (i < aLeft.size() && j < aRight.size()) {
    if (isDigit(aLeft[i]) && isDigit(aRight[j])) {
      // Leading zeros are skipped so that the length of the rest shows the size of the number.
      // Nothing is converted to an integer, so runs of any length compare without overflow.
      size_t si = i, sj = j;
      while (si < aLeft.size() && aLeft[si] == '0') ++si;
      while (sj < aRight.size() && aRight[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < aLeft.size() && isDigit(aLeft[ei])) ++ei;
      while (ej < aRight.size() && isDigit(aRight[ej])) ++ej;
      // More significant digits is the larger number; same length compares
      // digit by digit.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      // With equal lengths, character order is the same as numeric order.
      int c = aLeft.substr(si, ei - si).compare(aRight.substr(sj, ej - sj));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    // Only the letters A to Z are folded; the bytes of other characters are compared as they are.
    char a = lower(aLeft[i]), b = lower(aRight[j]);
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII whether or not plain char
    // is signed.
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    ++i;
    ++j;
  }
  // One text is used up and the other is not: the longer one comes later.
  if (i < aLeft.size()) return 1;
  if (j < aRight.size()) return -1;
  // Equal in the logical sense: fall back to the plain order so that the
  // order is total ("a01" and "a1", "A" and "a").
  int c = aLeft.compare(aRight);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- shader uniforms

void SetColorMode(int aMode) {
  // The location is looked up on every call because it belongs to the program in use at that
  // moment and may differ after a switch. The other setters do the same.
  GLint at = CurrentProgramUniform("colorMode");
  if (at >= 0) glUniform1i(at, aMode);
}

void SetIsPoint(int aFlag) {
  GLint at = CurrentProgramUniform("isPoint");
  if (at >= 0) glUniform1i(at, aFlag);
}

void SetPointSize(float aSize) {
  GLint at = CurrentProgramUniform("pointSize");
  if (at >= 0) glUniform1f(at, aSize);
}

void SetPointSizeLimit(float aMin, float aMax) {
  GLint at = CurrentProgramUniform("pointSizeLimit");
  // Both limits go into one two-component uniform, so they are always set together.
  if (at >= 0) glUniform2f(at, aMin, aMax);
}

void SetPointAttenuation(float a, float b, float c) {
  GLint at = CurrentProgramUniform("pointAtt");
  if (at >= 0) glUniform3f(at, a, b, c);
}
