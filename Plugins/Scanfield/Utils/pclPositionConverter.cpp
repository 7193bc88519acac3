/*
 * Converts positions between the scene and the project's coordinate systems by handing ground
 * coordinates to the application's horizontal convertor; heights pass by unchanged. The plane
 * systems go through PlaneFromScene and PlaneToScene, where a refusal is an assertion, while
 * geodetic and Tokyo positions answer a refusal with NaN. Without a convertor the results are NaN
 * throughout, so callers have to test for it. The single precision forms widen their input, use
 * the double ones and narrow what comes back. The convertor is held from AfterConstruction to
 * BeforeDestruction, so conversions work only between the two.
 */
#include "Utils/pclPositionConverter.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Stands for "no result". NaN compares unequal even to itself, so it has to be tested with IsNaN,
// not with ==.
constexpr ZqPointType kNaNPoint{kNaN, kNaN};

// The scene's y is the height, so the ground plane is made of x and z, and z becomes the y of the
// plane point. Scene() is the way back.
ZqPointType Ground(const TPoint3D& aPos) { return {aPos.x, aPos.z}; }

TPoint3D Scene(const ZqPointType& aGround, double aHeight) { return {aGround.x, aHeight, aGround.y}; }

bool IsNaN(const ZqPointType& p) { return std::isnan(p.x) || std::isnan(p.y); }

// The convertor's geodetic pairs hold the longitude first.
ZqPointType LonLat(const DDPointType& aValue) { return {aValue.Longitude, aValue.Latitude}; }

DDPointType DecimalDegrees(const DMSPointType& aValue) {
  return {DMSToDegrees(aValue.Latitude), DMSToDegrees(aValue.Longitude)};
}

DMSPointType DegreesMinutesSeconds(const DDPointType& aValue) {
  return {DegreesToDMS(aValue.Longitude), DegreesToDMS(aValue.Latitude)};
}

// The position as single precision holds it (the build keeps GCC's SLP
// vectoriser from folding the narrowing away).
TPoint3D RoundedToSingle(const TPoint3D& aPos) {
  // A float holds 24 significant bits, so near 100000 the values lie 1/128 apart and finer digits
  // are lost here.
  const float x = static_cast<float>(aPos.x), y = static_cast<float>(aPos.y), z = static_cast<float>(aPos.z);
  return {x, y, z};
}

}  // namespace

// A null project is accepted: the option then stays null and the Tokyo conversions give NaN. The
// other conversions do not use it.
pclPositionConverterClass::pclPositionConverterClass(IZqProjectForRoad* aProject)
    : p_CSOption(aProject ? aProject->GetCoordinateSystemOption() : nullptr) {}

void pclPositionConverterClass::AfterConstruction() {
  TObject::AfterConstruction();
  p_wrCSConvertor = theApplicationServices ? theApplicationServices->GetCoordinateConvertor() : nullptr;
  // This reference is given back in BeforeDestruction, so the two calls must stay paired.
  if (p_wrCSConvertor) p_wrCSConvertor->_AddRef();
}

void pclPositionConverterClass::BeforeDestruction() {
  if (p_wrCSConvertor) p_wrCSConvertor->_Release();
  // Cleared after the release, so that a later call finds no convertor instead of using a pointer
  // no longer held.
  p_wrCSConvertor = nullptr;
  TObject::BeforeDestruction();
}

IZqTvHorizontalCoordinateConvertor* pclPositionConverterClass::horiCSConv() const {
  return p_wrCSConvertor ? p_wrCSConvertor->GetHorizontalConvertor() : nullptr;
}

// Tells a missing convertor from a refused conversion, because callers treat the two differently.
// aOut is NaN unless the outcome is Done.
pclPositionConverterClass::TOutcome pclPositionConverterClass::Call(TZqCoordinateCode aFrom,
                                                                    TZqCoordinateCode aTo,
                                                                    const ZqPointType& aIn,
                                                                    ZqPointType& aOut) const {
  aOut = kNaNPoint;
  IZqTvHorizontalCoordinateConvertor* conv = horiCSConv();
  if (!conv) return TOutcome::NoConvertor;
  // The convertor writes to a local, so values left by a refused conversion do not reach aOut.
  ZqPointType result;
  if (!conv->Convert(aFrom, aTo, aIn, result)) return TOutcome::Refused;
  aOut = result;
  return TOutcome::Done;
}

ZqPointType pclPositionConverterClass::PlaneFromScene(TZqCoordinateCode aTo, const TPoint3D& aPos) const {
  ZqPointType out;
  TOutcome outcome = Call(TZqCoordinateCode::csScene, aTo, Ground(aPos), out);
  // A missing convertor is let through and gives NaN; a refusal here counts as a programming
  // error.
  ZQ_ASSERT(outcome != TOutcome::Refused);
  return out;
}

TPoint3D pclPositionConverterClass::PlaneToScene(TZqCoordinateCode aFrom, const ZqPointType& aValue,
                                                 double aHeight) const {
  ZqPointType out;
  TOutcome outcome = Call(aFrom, TZqCoordinateCode::csScene, aValue, out);
  ZQ_ASSERT(outcome != TOutcome::Refused);
  return Scene(out, aHeight);
}

// Names the Tokyo system explicitly on the csTokyo side and passes null for the scene side. A
// missing option, system or convertor and a refused conversion all end in NaN, without an
// assertion.
ZqPointType pclPositionConverterClass::TokyoConvert(bool aToTokyo, const ZqPointType& aIn) const {
  IZqTvCoordinateSystem* tokyo = p_CSOption ? p_CSOption->GetTokyoSystem() : nullptr;
  IZqTvHorizontalCoordinateConvertor* conv = horiCSConv();
  if (!tokyo || !conv) return kNaNPoint;
  ZqPointType out;
  bool ok = aToTokyo ? conv->ConvertWithSystems(TZqCoordinateCode::csScene, nullptr,
                                                TZqCoordinateCode::csTokyo, tokyo, aIn, out)
                     : conv->ConvertWithSystems(TZqCoordinateCode::csTokyo, tokyo,
                                                TZqCoordinateCode::csScene, nullptr, aIn, out);
  return ok ? out : kNaNPoint;
}

// ------------------------------------------------------------ scene to project system

ZqPointType pclPositionConverterClass::DPosToLOCAL(const TPoint3D& aPos) const {
  return PlaneFromScene(TZqCoordinateCode::csLocal, aPos);
}

ZqPointType pclPositionConverterClass::DPosToXY(const TPoint3D& aPos) const {
  return PlaneFromScene(TZqCoordinateCode::csPlaneXY, aPos);
}

ZqPointType pclPositionConverterClass::DPosToEN(const TPoint3D& aPos) const {
  return PlaneFromScene(TZqCoordinateCode::csEastNorth, aPos);
}

ZqPointType pclPositionConverterClass::DPosToTKY(const TPoint3D& aPos) const {
  return TokyoConvert(true, Ground(aPos));
}

DDPointType pclPositionConverterClass::DPosToDD(const TPoint3D& aPos) const {
  ZqPointType out;
  // The outcome can be ignored because out is already NaN unless the call succeeded.
  Call(TZqCoordinateCode::csScene, TZqCoordinateCode::csGeodetic, Ground(aPos), out);
  // The convertor gives the longitude first, so the two are swapped to put the latitude in front.
  return {out.y, out.x};
}

DMSPointType pclPositionConverterClass::DPosToDMS(const TPoint3D& aPos) const {
  // Rounding first makes the double form agree with PosToDMS for the same point. PosToDMSEx leaves
  // this step out and keeps the full precision.
  return DegreesMinutesSeconds(DPosToDD(RoundedToSingle(aPos)));
}

// ------------------------------------------------------------ project system to scene

TPoint3D pclPositionConverterClass::LOCALtoDPos(const ZqPointType& aValue, double aHeight) const {
  return PlaneToScene(TZqCoordinateCode::csLocal, aValue, aHeight);
}

TPoint3D pclPositionConverterClass::XYtoDPos(const ZqPointType& aValue, double aHeight) const {
  return PlaneToScene(TZqCoordinateCode::csPlaneXY, aValue, aHeight);
}

TPoint3D pclPositionConverterClass::ENtoDPos(const ZqPointType& aValue, double aHeight) const {
  return PlaneToScene(TZqCoordinateCode::csEastNorth, aValue, aHeight);
}

TPoint3D pclPositionConverterClass::TKYtoDPos(const ZqPointType& aValue, double aHeight) const {
  // On failure x and z are NaN but the height is still the one given, so a check of the height
  // alone would miss it.
  return Scene(TokyoConvert(false, aValue), aHeight);
}

// Goes from geodetic to scene in one conversion; DDtoPosEx takes the way over the plane system
// instead.
TPoint3D pclPositionConverterClass::DDtoDPos(const DDPointType& aValue, double aHeight) const {
  ZqPointType out;
  Call(TZqCoordinateCode::csGeodetic, TZqCoordinateCode::csScene, LonLat(aValue), out);
  return Scene(out, aHeight);
}

TPoint3D pclPositionConverterClass::DMStoDPos(const DMSPointType& aValue, double aHeight) const {
  return DDtoDPos(DecimalDegrees(aValue), aHeight);
}

// ------------------------------------------------------------ single precision

ZqPointType pclPositionConverterClass::PosToLOCAL(const TPoint3S& aPos) const {
  return DPosToLOCAL(ToPoint3D(aPos));
}

ZqPointType pclPositionConverterClass::PosToXY(const TPoint3S& aPos) const { return DPosToXY(ToPoint3D(aPos)); }

ZqPointType pclPositionConverterClass::PosToTKY(const TPoint3S& aPos) const {
  return DPosToTKY(ToPoint3D(aPos));
}

DMSPointType pclPositionConverterClass::PosToDMS(const TPoint3S& aPos) const {
  return DPosToDMS(ToPoint3D(aPos));
}

DDPointType pclPositionConverterClass::PosToDD(const TPoint3S& aPos) const { return DPosToDD(ToPoint3D(aPos)); }

TPoint3S pclPositionConverterClass::LOCALtoPos(const ZqPointType& aValue, float aHeight) const {
  // The work is done in double and narrowed once at the end, so single precision does not enter
  // the conversion itself.
  return ToPoint3S(LOCALtoDPos(aValue, aHeight));
}

TPoint3S pclPositionConverterClass::XYtoPos(const ZqPointType& aValue, float aHeight) const {
  return ToPoint3S(XYtoDPos(aValue, aHeight));
}

TPoint3S pclPositionConverterClass::TKYtoPos(const ZqPointType& aValue, float aHeight) const {
  return ToPoint3S(TKYtoDPos(aValue, aHeight));
}

TPoint3S pclPositionConverterClass::DMStoPos(const DMSPointType& aValue, float aHeight) const {
  return ToPoint3S(DMStoDPos(aValue, aHeight));
}

TPoint3S pclPositionConverterClass::DDtoPos(const DDPointType& aValue, float aHeight) const {
  return ToPoint3S(DDtoDPos(aValue, aHeight));
}

// ------------------------------------------------------------ geodetic to plane

ZqPointType pclPositionConverterClass::DDtoUTM(const DDPointType& aValue) const {
  ZqPointType out;
  Call(TZqCoordinateCode::csGeodetic, TZqCoordinateCode::csPlaneXY, LonLat(aValue), out);
  return out;
}

ZqPointType pclPositionConverterClass::DMStoUTM(const DMSPointType& aValue) const {
  return DDtoUTM(DecimalDegrees(aValue));
}

// ------------------------------------------------------------ precise forms

DDPointType pclPositionConverterClass::PosToDDEx(const TPoint3D& aPos) const { return DPosToDD(aPos); }

// Works on the position as given, so it can differ in the last digits from DPosToDMS.
DMSPointType pclPositionConverterClass::PosToDMSEx(const TPoint3D& aPos) const {
  return DegreesMinutesSeconds(PosToDDEx(aPos));
}

TPoint3D pclPositionConverterClass::DDtoPosEx(const DDPointType& aValue, double aHeight) const {
  // A refused geodetic position stays NaN rather than reaching XYtoDPos,
  // where a refusal is taken for a programming error.
  ZqPointType xy = DDtoUTM(aValue);
  // Without a convertor xy is NaN as well, so that case also ends here, with the height kept.
  if (IsNaN(xy)) return Scene(kNaNPoint, aHeight);
  return XYtoDPos(xy, aHeight);
}

TPoint3D pclPositionConverterClass::DMStoPosEx(const DMSPointType& aValue, double aHeight) const {
  return DDtoPosEx(DecimalDegrees(aValue), aHeight);
}
