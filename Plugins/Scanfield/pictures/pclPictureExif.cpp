/*
 * Reads the GPS values of one photograph and serves them from memory while the photo's file name
 * stays the same. The getters call CheckExif first, which compares the name with the one last read
 * and refills p_Data and the two hemisphere flags when it differs. GPSPosition builds on the
 * latitude and longitude getters, applies the flags as signs and lets the open project turn the
 * result into scene coordinates.
 */
#include "pictures/pclPictureExif.h"

#include <cmath>
#include <limits>

#include "ZqPluginCore/ZqServices.h"
#include "pictures/ExifInfo.h"
#include "pictures/pclGpsPhoto.h"

namespace {

// EXIF numbers its tags per directory, so these hold only together with eiGPS.
constexpr uint16_t kGPSLatitudeRef = 1, kGPSLongitudeRef = 3, kGPSAltitude = 6, kGPSImgDirection = 17;

// Degrees, minutes and seconds of a three-part rational; false when a part
// is not a number (0/0), infinite or beyond what the parts hold.
template <class Getter>
bool ReadDMS(Getter aPart, DMSType& aValue) {
  double parts[3];
  for (int32_t i = 0; i < 3; ++i) {
    parts[i] = aPart(i).GetValue();
    // The limit is 2 to the power 31, which keeps the casts to int32_t below in range. NaN and
    // infinity are caught by isfinite before it.
    if (!std::isfinite(parts[i]) || std::fabs(parts[i]) >= 2147483648.0) return false;
  }
  // Parts of 35, 41 and 2250/100 give 35 degrees, 41 minutes and 22.5 seconds; only the seconds
  // keep a fraction.
  aValue = DMSType{static_cast<int32_t>(std::trunc(parts[0])), static_cast<int32_t>(std::trunc(parts[1])), parts[2]};
  return true;
}

}  // namespace

void pclPictureExifClass::CheckExif() {
  if (!p_Parent) throw EZqError("The EXIF cache has no GPS photo");
  // A parent of another class makes the reference cast throw std::bad_cast.
  const std::string name = dynamic_cast<pclGpsPhotoProxyClass&>(*p_Parent).Filename();
  // An empty name does not count as read, so it is examined again on each call.
  if (!p_LastFilename.empty() && p_LastFilename == name) return;
  Owned<TExifInfo> exif = Create<TExifInfo>(nullptr);
  p_Data = pclPictureExifDataType();
  p_South = p_West = false;
  if (exif->IsExif(name)) {
    exif->SetImageFileName(name);
    // The altitude tag decides for the whole group: without it latitude, longitude and direction
    // keep their defaults and none is marked as enabled.
    if (exif->TagExists(kGPSAltitude, eiGPS)) {
      p_Data.GPSInfo = true;
      p_Data.GPSAltitudeRef = exif->GetGPSAltitudeRef();
      p_Data.Enabled.Include(GPSValueEnabledType::_GPSAltitude);
      // Kept as stored, without a sign. In EXIF a reference of 0 means above sea level and 1
      // below, so a caller needs GPSAltitudeRef as well.
      p_Data.GPSAltitude = exif->GetGPSAltitude().GetValue();
      if (ReadDMS([&](int32_t i) -> TExifRational& { return exif->GetGPSLatitude(i); }, p_Data.GPSLatitude))
        p_Data.Enabled.Include(GPSValueEnabledType::_GPSLatitude);
      else
        p_Data.GPSLatitude = DMS_ZERO;
      if (ReadDMS([&](int32_t i) -> TExifRational& { return exif->GetGPSLongitude(i); }, p_Data.GPSLongitude))
        p_Data.Enabled.Include(GPSValueEnabledType::_GPSLongitude);
      else
        p_Data.GPSLongitude = DMS_ZERO;
      if (exif->TagExists(kGPSImgDirection, eiGPS)) {
        p_Data.Enabled.Include(GPSValueEnabledType::_GPSDirection);
        p_Data.GPSDirection = exif->GetGPSImgDirection().GetValue();
      }
      // A missing reference tag leaves the flag false, which counts as north or east.
      p_South = exif->TagExists(kGPSLatitudeRef, eiGPS) && exif->GetGPSLatitudeRef() == 'S';
      p_West = exif->TagExists(kGPSLongitudeRef, eiGPS) && exif->GetGPSLongitudeRef() == 'W';
    }
  }
  // Also reached for a file without EXIF data, so the empty result is kept and the file is not
  // examined again.
  p_LastFilename = name;
}

int32_t pclPictureExifClass::GPSAltitudeRef() {
  CheckExif();
  return p_Data.GPSAltitudeRef;
}

double pclPictureExifClass::GPSAltitude() {
  CheckExif();
  return p_Data.GPSAltitude;
}

DMSType pclPictureExifClass::GPSLatitude() {
  CheckExif();
  return p_Data.GPSLatitude;
}

DMSType pclPictureExifClass::GPSLongitude() {
  CheckExif();
  return p_Data.GPSLongitude;
}

double pclPictureExifClass::GPSDirection() {
  CheckExif();
  return p_Data.GPSDirection;
}

bool pclPictureExifClass::GPSInfo() {
  CheckExif();
  return p_Data.GPSInfo;
}

bool pclPictureExifClass::GetEnabled(GPSValueEnabledType aKind) {
  CheckExif();
  // The cast turns a negative value into a large one, so the one comparison rejects values on both
  // sides before they reach the set.
  return static_cast<unsigned>(aKind) <= static_cast<unsigned>(GPSValueEnabledType::_GPSDirection) &&
         p_Data.Enabled.Contains(aKind);
}

TPoint3S pclPictureExifClass::GPSPosition() {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  TPoint3S position{kNaN, kNaN, kNaN};
  const double latitude = DMSToDegrees(GPSLatitude()) * (p_South ? -1 : 1);
  // A stored longitude of 139 degrees 30 minutes with reference W becomes -139.5.
  const double longitude = DMSToDegrees(GPSLongitude()) * (p_West ? -1 : 1);
  IZqProjectForRoad* project = ZqOpenProject();
  if (project) project->LatLongToScenePosition(latitude, longitude, position);
  return position;
}
