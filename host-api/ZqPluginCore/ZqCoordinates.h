// The host's coordinate systems as plug-ins see them: a project's
// coordinate-system option and the host's convertor between the scene and the
// project's plane-rectangular and geodetic coordinates.
#pragma once

#include <cstdint>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

// What the two values of a position passed to the horizontal convertor are.
enum class TZqCoordinateCode : int32_t {
  csScene = 0,      // scene ground plane (x, z); the height takes no part
  csLocal = 1,      // project local plane coordinates (easting, northing less the world offsets)
  csEastNorth = 2,  // plane-rectangular (easting, northing)
  csPlaneXY = 3,    // plane-rectangular (X northward, Y eastward)
  csGeodetic = 4,   // degrees (longitude, latitude)
  csTokyo = 5,      // plane-rectangular (X, Y) of a Tokyo-datum system, which must be given
};

enum class TZqGeodeticDatum : int32_t {
  gdJGD2011 = 0,
  gdJGD2000 = 1,
  gdTokyo = 2,
};

// A geodetic datum and a zone of the Japanese plane-rectangular coordinate
// systems (1 to 19, zones I to XIX); geodetic positions are on its datum.
struct ZQ_API IZqTvCoordinateSystem : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{8E4E2EB1-9DEC-4CC5-98C7-3C0FF474B840}");
  virtual TZqGeodeticDatum GetDatum() = 0;
  virtual int32_t GetPlaneZone() = 0;
};

// How a project lies in the world. The world offsets are the plane
// coordinates (easting, northing) of the project's local origin, the
// south-west corner of its terrain.
struct ZQ_API IZqCoordinateSystemOption : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{ED25A588-7F94-4513-9BEE-47DB3BE5D803}");
  virtual double GetWorldOffsetX() = 0;
  virtual double GetWorldOffsetZ() = 0;
  // The Tokyo-datum system the project is also shown in; nullptr when none.
  virtual IZqTvCoordinateSystem* GetTokyoSystem() = 0;
  // The system of the project's plane coordinates; nullptr when the project
  // is not tied to the earth (geodetic conversions are then refused).
  virtual IZqTvCoordinateSystem* GetGeographicSystem() = 0;
};

// Conversions of two-value positions between the systems the codes name,
// for the project open in the host.
struct ZQ_API IZqTvHorizontalCoordinateConvertor : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{8DB14093-AD66-4B63-9638-8BFBAE9EE0B5}");
  // True when aOut holds the converted position; false when the conversion
  // is refused (no project, no geographic system, a position out of range).
  virtual bool Convert(TZqCoordinateCode aFrom, TZqCoordinateCode aTo, const ZqPointType& aIn,
                       ZqPointType& aOut) = 0;
  // As Convert, each side in the system given for it; nullptr stands for the
  // project's geographic system. Scene and local positions always belong to
  // the project; csTokyo needs its system.
  virtual bool ConvertWithSystems(TZqCoordinateCode aFrom, IZqTvCoordinateSystem* aFromSystem,
                                  TZqCoordinateCode aTo, IZqTvCoordinateSystem* aToSystem,
                                  const ZqPointType& aIn, ZqPointType& aOut) = 0;
};

struct ZQ_API IZqTvCoordinateConvertor : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{BA864DBB-85DF-417D-B219-B4A7812DD2C8}");
  virtual IZqTvHorizontalCoordinateConvertor* GetHorizontalConvertor() = 0;
};
