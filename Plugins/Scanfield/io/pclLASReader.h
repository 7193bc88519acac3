// The reader of LAS files, versions 1.0 to 1.4, point data record formats 0
// to 10. It centres the coordinates on the middle of the file's extent,
// turns the file's axes into the scene's (file Y becomes x, file X becomes
// y, file Z negated becomes z) and colours each point from its RGB or its
// intensity.
#pragma once

#include <cstdint>
#include <string>

#include "io/pclBinaryPCLReader.h"
#include "io/pclLASTypes.h"

class pclLASReaderOptionClass : public pclCustomPCLReaderOptionClass {
 public:
  static constexpr std::string_view StaticClassName = "pclLASReaderOptionClass";

  lasColorPriorityType LasColorPriority() const { return p_LasColorPriority; }
  void SetLasColorPriority(lasColorPriorityType aValue) {
    if (p_LasColorPriority != aValue) p_LasColorPriority = aValue;
  }
  // Source values that map to 0 and to 255; larger values are cut to the maximum.
  double ColorStrengthMin() const { return p_ColorStrengthMin; }
  void SetColorStrengthMin(double aValue);
  double ColorStrengthMax() const { return p_ColorStrengthMax; }
  void SetColorStrengthMax(double aValue);

  // The colour byte of a source value: trunc(f x (min(v, max) - s) + 0.5),
  // 0 below 0 and 255 above 255.
  uint8_t ColorByte(double aValue);
  double ColorStrengthShift();
  double ColorStrengthFactor();

 private:
  void CheckColorStrength();

  lasColorPriorityType p_LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
  double p_ColorStrengthMin = 0;
  double p_ColorStrengthMax = 0;
  bool p_ColorStrengthValid = false;
  double p_ColorStrengthShift = 0;
  double p_ColorStrengthFactor = 0;
};

class pclLASReaderClass : public pclBinaryPCLReaderClass {
 public:
  static constexpr std::string_view StaticClassName = "pclLASReaderClass";

  // One decoded point: file axes after scale, offset and centring.
  struct lasPointDataType {
    double X = 0, Y = 0, Z = 0;
    uint16_t R = 0, G = 0, B = 0, Intensity = 0;
    double GPSTime = 0;
  };
  enum class lasDataNameType : uint8_t {
    _lasDataX, _lasDataY, _lasDataZ, _lasDataRed, _lasDataGreen, _lasDataBlue, _lasDataIntensity, _lasDataGPSTime,
  };
  // Decodes the record at aBytes (of the header's format) with the header's
  // scale and offset, less the centre.
  using lasReadPointProcType = void (*)(const uint8_t* aBytes, const lasPublicHeaderBlockType& aHeader,
                                        const TPoint3D& aCentroid, lasPointDataType& aPoint);
  // Turns a decoded point into the colour of a stored record.
  using lasSetDataProcType = TColor4B (pclLASReaderClass::*)(const lasPointDataType& aPoint);

  using pclBinaryPCLReaderClass::pclBinaryPCLReaderClass;

  pclPCLReaderOptionClassReference GetOptionClass() const override {
    return pclReaderOptionClassOf<pclLASReaderOptionClass>();
  }
  pclLASReaderOptionClass& LASOption() const { return static_cast<pclLASReaderOptionClass&>(*Option()); }

  void DoRead(ZqFileMappingBinIOClass& aFile) override;

  const lasPublicHeaderBlockType& Header() const { return p_Header; }
  bool MaxMinValid() const { return p_MaxMinValid; }
  bool RecalcMaxMin() const { return p_RecalcMaxMin; }
  // The centre subtracted from every point, in file axes.
  const TPoint3D& FileCentroid() const { return p_Centroid; }
  // The GPS time range of the records read (0 and 0 without records).
  double GPSTimeMin() const { return p_GPSTimeMin; }
  double GPSTimeMax() const { return p_GPSTimeMax; }

  // The stored position of a decoded point: (Y, X, -Z).
  static TPoint3D StoredPosition(const lasPointDataType& aPoint) { return {aPoint.Y, aPoint.X, -aPoint.Z}; }

 private:
  static lasReadPointProcType ReadPointProcOf(int aFormat);
  lasSetDataProcType SetDataProcOf(int aFormat) const;
  TColor4B SetDataByRGB(const lasPointDataType& aPoint);
  TColor4B SetDataByIntensity(const lasPointDataType& aPoint);

  ZqFileMappingBinIOClass* p_LASFile = nullptr;  // while DoRead runs
  lasPublicHeaderBlockType p_Header;
  bool p_MaxMinValid = false;
  bool p_RecalcMaxMin = true;
  TPoint3D p_Centroid;
  double p_GPSTimeMin = 0, p_GPSTimeMax = 0;
};
