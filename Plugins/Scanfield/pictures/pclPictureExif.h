// The GPS values of a GPS photo's photograph, read from its EXIF data and
// kept until the photo's file name changes.
#pragma once

#include <cstdint>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "core/PointCloudUtils.h"

class pclDBObjectClass;

class pclPictureExifClass : public TObject {
 public:
  struct pclPictureExifDataType {
    GPSValueEnabledSetType Enabled;
    bool GPSInfo = false;  // the GPS directory has an altitude
    int32_t GPSAltitudeRef = 0;
    double GPSAltitude = 0;
    DMSType GPSLatitude = DMS_ZERO, GPSLongitude = DMS_ZERO;  // as stored, without hemisphere
    double GPSDirection = 0;
  };

  // aParent: the GPS photo proxy whose photograph is read; not owned.
  explicit pclPictureExifClass(pclDBObjectClass* aParent) : p_Parent(aParent) {}

  // Each getter first reads the photograph when its file name is not the
  // one read last. Errors of the file pass on (EZqError when it cannot be
  // opened, EExifError when its EXIF data cannot be read) and the next
  // getter tries again.
  int32_t GPSAltitudeRef();
  double GPSAltitude();
  DMSType GPSLatitude();
  DMSType GPSLongitude();
  double GPSDirection();
  bool GPSInfo();
  bool GetEnabled(GPSValueEnabledType aKind);
  // The scene position of the photograph's latitude and longitude with
  // their hemispheres (south and west negative), through the open
  // project; latitude 0, longitude 0 without GPS data. NaN coordinates
  // without an open project or when the project cannot place it.
  TPoint3S GPSPosition();

 private:
  void CheckExif();

  pclDBObjectClass* p_Parent;  // not owned
  std::string p_LastFilename;
  pclPictureExifDataType p_Data;
  bool p_South = false, p_West = false;  // the hemisphere references
};
