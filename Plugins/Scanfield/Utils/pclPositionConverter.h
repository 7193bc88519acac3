// Converts scene positions to and from the coordinate systems of the host
// project: local plane coordinates, plane-rectangular XY, east-north, the
// Tokyo datum and geodetic degrees. Each conversion is one call of the
// host's horizontal convertor; this class picks the system codes, the
// precision and what a refusal gives.
#pragma once

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"

// Scene positions are converted on the ground plane, (x, z); the height
// never takes part. Conversions into the scene put the given height into y.
//
// LOCAL, XY and EN conversions that the host refuses are programming errors
// (EZqAssertionFailed). Tokyo, geodetic and UTM conversions give NaN
// coordinates instead, as does every conversion without a host convertor.
class pclPositionConverterClass : public TObject {
 public:
  // aProject may be nullptr; Tokyo conversions then give NaN.
  explicit pclPositionConverterClass(IZqProjectForRoad* aProject);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The host's horizontal convertor, asked for anew at each conversion.
  IZqTvHorizontalCoordinateConvertor* horiCSConv() const;

  // ---- scene to project system
  ZqPointType DPosToLOCAL(const TPoint3D& aPos) const;
  ZqPointType DPosToXY(const TPoint3D& aPos) const;
  ZqPointType DPosToEN(const TPoint3D& aPos) const;
  ZqPointType DPosToTKY(const TPoint3D& aPos) const;
  DDPointType DPosToDD(const TPoint3D& aPos) const;
  // Rounds the position to single precision first.
  DMSPointType DPosToDMS(const TPoint3D& aPos) const;

  // ---- project system to scene: (first value, aHeight, second value)
  TPoint3D LOCALtoDPos(const ZqPointType& aValue, double aHeight) const;
  TPoint3D XYtoDPos(const ZqPointType& aValue, double aHeight) const;
  TPoint3D ENtoDPos(const ZqPointType& aValue, double aHeight) const;
  TPoint3D TKYtoDPos(const ZqPointType& aValue, double aHeight) const;
  TPoint3D DDtoDPos(const DDPointType& aValue, double aHeight) const;
  TPoint3D DMStoDPos(const DMSPointType& aValue, double aHeight) const;

  // ---- single precision
  ZqPointType PosToLOCAL(const TPoint3S& aPos) const;
  ZqPointType PosToXY(const TPoint3S& aPos) const;
  ZqPointType PosToTKY(const TPoint3S& aPos) const;
  DMSPointType PosToDMS(const TPoint3S& aPos) const;
  DDPointType PosToDD(const TPoint3S& aPos) const;
  TPoint3S LOCALtoPos(const ZqPointType& aValue, float aHeight) const;
  TPoint3S XYtoPos(const ZqPointType& aValue, float aHeight) const;
  TPoint3S TKYtoPos(const ZqPointType& aValue, float aHeight) const;
  TPoint3S DMStoPos(const DMSPointType& aValue, float aHeight) const;
  TPoint3S DDtoPos(const DDPointType& aValue, float aHeight) const;

  // ---- geodetic to plane-rectangular (X, Y)
  ZqPointType DDtoUTM(const DDPointType& aValue) const;
  ZqPointType DMStoUTM(const DMSPointType& aValue) const;

  // ---- precise forms: double precision throughout
  DDPointType PosToDDEx(const TPoint3D& aPos) const;
  DMSPointType PosToDMSEx(const TPoint3D& aPos) const;
  // Through the plane-rectangular system rather than directly.
  TPoint3D DDtoPosEx(const DDPointType& aValue, double aHeight) const;
  TPoint3D DMStoPosEx(const DMSPointType& aValue, double aHeight) const;

 private:
  enum class TOutcome { Done, NoConvertor, Refused };

  TOutcome Call(TZqCoordinateCode aFrom, TZqCoordinateCode aTo, const ZqPointType& aIn,
                ZqPointType& aOut) const;
  // A plane conversion the host must not refuse.
  ZqPointType PlaneFromScene(TZqCoordinateCode aTo, const TPoint3D& aPos) const;
  TPoint3D PlaneToScene(TZqCoordinateCode aFrom, const ZqPointType& aValue, double aHeight) const;
  // Both directions of the Tokyo datum; NaN without a Tokyo system.
  ZqPointType TokyoConvert(bool aToTokyo, const ZqPointType& aIn) const;

  IZqCoordinateSystemOption* p_CSOption = nullptr;
  IZqTvCoordinateConvertor* p_wrCSConvertor = nullptr;
};
