/*
 * Converts a position by way of one common form, easting and northing or longitude and latitude.
 * ConvertWithSystems resolves each side to an EPSG code, turns the input into the common form with
 * ToNatural, lets PROJ change the CRS when the codes differ, and writes the target's form with
 * FromNatural. The option supplies the offsets, the terrain distance and the project's system, and
 * is asked for anew at each conversion. Transformations are made on first use and live as long as
 * the convertor.
 */
#include "CoordinateConvertor.h"

#include <proj.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace {

// CheckZone's message spells out 19 itself, so the two must change together.
constexpr int kZoneCount = 19;

bool ValidZone(int aZone) { return aZone >= 1 && aZone <= kZoneCount; }

void CheckZone(int aZone) {
  if (!ValidZone(aZone))
    throw EZqError("Plane-rectangular zone " + std::to_string(aZone) + " is out of range 1 to 19");
}

// An enum argument can carry any integer, so the range is tested before a code reaches the
// switches. This relies on csScene being the lowest code and csTokyo the highest; a code added
// beyond them is refused until the bounds move.
bool ValidCode(TZqCoordinateCode aCode) {
  auto c = static_cast<int32_t>(aCode);
  return c >= static_cast<int32_t>(TZqCoordinateCode::csScene) &&
         c <= static_cast<int32_t>(TZqCoordinateCode::csTokyo);
}

// Where one side of a conversion stands: the CRS its values belong to (0 for
// the plane of a project that is not tied to the earth), or not at all.
struct TSide {
  bool valid = false;
  int epsg = 0;
};

// A null system and a system without a known code both give 0. ResolveSide tells them apart by
// looking at the pointer as well.
int PlaneEpsgOf(IZqTvCoordinateSystem* aSystem) {
  return aSystem ? ZqPlaneRectangularEpsg(aSystem->GetDatum(), aSystem->GetPlaneZone()) : 0;
}

// Picks the system a side is measured in. Scene and local positions belong to the project, so a
// system passed for them is ignored; the other codes prefer the caller's system.
TSide ResolveSide(TZqCoordinateCode aCode, IZqTvCoordinateSystem* aSystem,
                  TZqHostCoordinateSystemOption& aOption) {
  IZqTvCoordinateSystem* project = aOption.GetGeographicSystem();
  switch (aCode) {
    case TZqCoordinateCode::csScene:
    case TZqCoordinateCode::csLocal: {
      int epsg = PlaneEpsgOf(project);
      // No project system is valid with code 0, the untied plane. A system that is there but has
      // no EPSG code is refused, so it cannot pass for an untied one.
      return {!project || epsg != 0, epsg};
    }
    case TZqCoordinateCode::csEastNorth:
    case TZqCoordinateCode::csPlaneXY: {
      IZqTvCoordinateSystem* system = aSystem ? aSystem : project;
      int epsg = PlaneEpsgOf(system);
      return {!system || epsg != 0, epsg};
    }
    case TZqCoordinateCode::csGeodetic: {
      IZqTvCoordinateSystem* system = aSystem ? aSystem : project;
      // Longitude and latitude mean nothing without a datum, so unlike a plane there is no untied
      // case here.
      if (!system) return {};
      int epsg = ZqGeographicEpsg(system->GetDatum());
      return {epsg != 0, epsg};
    }
    case TZqCoordinateCode::csTokyo: {
      // There is no fallback to the project's system here: without a system from the caller the
      // side is invalid, so Convert, which passes none, refuses this code.
      int epsg = PlaneEpsgOf(aSystem);
      return {epsg != 0, epsg};
    }
  }
  return {};
}

// The values of a side in the order PROJ takes them once normalised:
// (easting, northing) on a plane, (longitude, latitude) on the ellipsoid.
ZqPointType ToNatural(TZqCoordinateCode aCode, TZqHostCoordinateSystemOption& aOption,
                      const ZqPointType& p) {
  const double ox = aOption.GetWorldOffsetX(), oz = aOption.GetWorldOffsetZ();
  switch (aCode) {
    case TZqCoordinateCode::csScene:
      // With offsets (1000, 2000) and a terrain distance of 500, scene (10, 20) becomes easting
      // 1010 and northing 500 + 2000 - 20 = 2480.
      return {p.x + ox, aOption.GetTerrainNorthSouthDistance() + oz - p.y};
    case TZqCoordinateCode::csLocal:
      return {p.x + ox, p.y + oz};
    case TZqCoordinateCode::csPlaneXY:
    case TZqCoordinateCode::csTokyo:
      // These codes carry the northing in x and the easting in y, so the two are swapped.
      return {p.y, p.x};
    case TZqCoordinateCode::csEastNorth:
    case TZqCoordinateCode::csGeodetic:
      break;
  }
  return p;
}

// The exact inverse of ToNatural, case by case; a change to one must be mirrored in the other or a
// round trip no longer returns to its start.
ZqPointType FromNatural(TZqCoordinateCode aCode, TZqHostCoordinateSystemOption& aOption,
                        const ZqPointType& p) {
  const double ox = aOption.GetWorldOffsetX(), oz = aOption.GetWorldOffsetZ();
  switch (aCode) {
    case TZqCoordinateCode::csScene:
      // With the same offsets and distance as in ToNatural, easting 1010 and northing 2480 give
      // back scene (10, 20).
      return {p.x - ox, aOption.GetTerrainNorthSouthDistance() + oz - p.y};
    case TZqCoordinateCode::csLocal:
      return {p.x - ox, p.y - oz};
    case TZqCoordinateCode::csPlaneXY:
    case TZqCoordinateCode::csTokyo:
      return {p.y, p.x};
    case TZqCoordinateCode::csEastNorth:
    case TZqCoordinateCode::csGeodetic:
      break;
  }
  return p;
}

bool Finite(const ZqPointType& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

int ZqPlaneRectangularEpsg(TZqGeodeticDatum aDatum, int aZone) {
  // The check must come before the sums: zone 0 of JGD2011 would give 6668, which is the
  // geographic CRS and not a plane. Zone 9 gives 6677, 2451 or 30169, depending on the datum.
  if (!ValidZone(aZone)) return 0;
  switch (aDatum) {
    case TZqGeodeticDatum::gdJGD2011: return 6668 + aZone;   // 6669 .. 6687
    case TZqGeodeticDatum::gdJGD2000: return 2442 + aZone;   // 2443 .. 2461
    case TZqGeodeticDatum::gdTokyo: return 30160 + aZone;    // 30161 .. 30179
  }
  return 0;
}

int ZqGeographicEpsg(TZqGeodeticDatum aDatum) {
  switch (aDatum) {
    case TZqGeodeticDatum::gdJGD2011: return 6668;
    case TZqGeodeticDatum::gdJGD2000: return 4612;
    case TZqGeodeticDatum::gdTokyo: return 4301;
  }
  return 0;
}

// ------------------------------------------------------------ systems and option

TZqHostCoordinateSystem::TZqHostCoordinateSystem(TZqGeodeticDatum aDatum, int aZone)
    : p_datum(aDatum), p_zone(aZone) {
  // Throwing here means no system with a bad zone or datum ever exists, so one made by this class
  // always has both EPSG codes.
  CheckZone(aZone);
  if (ZqGeographicEpsg(aDatum) == 0) throw EZqError("Unknown geodetic datum");
}

int32_t TZqHostCoordinateSystem::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqTvCoordinateSystem>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

TZqHostCoordinateSystemOption::TZqHostCoordinateSystemOption()
    : p_geographicSystem(std::make_unique<TZqHostCoordinateSystem>(TZqGeodeticDatum::gdJGD2011, 9)) {}

int32_t TZqHostCoordinateSystemOption::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqCoordinateSystemOption>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostCoordinateSystemOption::SetWorldOffset(double aX, double aZ) {
  // Both values are tested before either is stored, so a refused call changes neither.
  if (!std::isfinite(aX) || !std::isfinite(aZ)) throw EZqError("World offsets must be finite numbers");
  p_worldOffsetX = aX;
  p_worldOffsetZ = aZ;
}

void TZqHostCoordinateSystemOption::SetTerrainNorthSouthDistance(double aDistance) {
  if (!std::isfinite(aDistance) || aDistance < 0)
    throw EZqError("The terrain's north-south distance must be a finite number of metres, not negative");
  p_terrainNorthSouth = aDistance;
}

void TZqHostCoordinateSystemOption::SetGeographicSystem(TZqGeodeticDatum aDatum, int aZone) {
  // The new system is complete before the old one is released, so a throw leaves the old in place.
  // Pointers handed out by GetGeographicSystem do not own it and end with the replaced system.
  p_geographicSystem = std::make_unique<TZqHostCoordinateSystem>(aDatum, aZone);
}

void TZqHostCoordinateSystemOption::ClearGeographicSystem() { p_geographicSystem.reset(); }

void TZqHostCoordinateSystemOption::SetTokyoSystem(int aZone) {
  p_tokyoSystem = std::make_unique<TZqHostCoordinateSystem>(TZqGeodeticDatum::gdTokyo, aZone);
}

void TZqHostCoordinateSystemOption::ClearTokyoSystem() { p_tokyoSystem.reset(); }

// ------------------------------------------------------------ convertor

// PROJ's context and the transformations made so far, by (from, to) EPSG
// code; a pair PROJ cannot join is kept as nullptr so it is not retried.
struct TZqHostCoordinateConvertor::TProj {
  PJ_CONTEXT* context = nullptr;
  std::map<std::pair<int, int>, PJ*> transformations;

  TProj() {
    context = proj_context_create();
    if (!context) throw EZqError("PROJ context could not be created");
    // PROJ would otherwise print its errors; here a failure shows only as a refused conversion.
    proj_log_level(context, PJ_LOG_NONE);
  }

  ~TProj() {
    // The transformations belong to the context, so they go before it.
    for (auto& [key, pj] : transformations)
      if (pj) proj_destroy(pj);
    proj_context_destroy(context);
  }

  PJ* Transformation(int aFrom, int aTo) {
    // The key is ordered: going from 6677 to 4301 and coming back are two entries, each made once.
    // The returned pointer stays owned by the map.
    auto [it, added] = transformations.try_emplace({aFrom, aTo}, nullptr);
    if (added) it->second = Make(aFrom, aTo);
    return it->second;
  }

  PJ* Make(int aFrom, int aTo) {
    PJ* from = proj_create(context, ("EPSG:" + std::to_string(aFrom)).c_str());
    PJ* to = proj_create(context, ("EPSG:" + std::to_string(aTo)).c_str());
    PJ* result = nullptr;
    if (from && to) {
      // A ballpark datum shift is hundreds of metres off between Tokyo and
      // JGD; better to refuse than to answer that.
      const char* const options[] = {"ALLOW_BALLPARK=NO", nullptr};
      PJ* raw = proj_create_crs_to_crs_from_pj(context, from, to, nullptr, options);
      if (raw) {
        // Longitude before latitude and easting before northing on both
        // sides, whatever axis order the EPSG definitions give.
        result = proj_normalize_for_visualization(context, raw);
        proj_destroy(raw);
      }
    }
    // The finished transformation does not need the two CRS objects, and either may be null when
    // its code was not found.
    if (from) proj_destroy(from);
    if (to) proj_destroy(to);
    return result;
  }

  bool Transform(int aFrom, int aTo, const ZqPointType& aIn, ZqPointType& aOut) {
    PJ* pj = Transformation(aFrom, aTo);
    if (!pj) return false;
    // PROJ's error state stays set on the object, so without the reset one failed point would make
    // later good points fail too.
    proj_errno_reset(pj);
    PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(aIn.x, aIn.y, 0, 0));
    if (proj_errno(pj) != 0) return false;
    // Written only after aIn was read, so the caller may pass the same point for both.
    aOut = {c.xy.x, c.xy.y};
    return Finite(aOut);
  }
};

TZqHostCoordinateConvertor::TZqHostCoordinateConvertor(TOptionSource aCurrentOption)
    : p_currentOption(std::move(aCurrentOption)), p_proj(std::make_unique<TProj>()) {}

// Defined here because TProj is complete only in this file, and unique_ptr needs the full type to
// delete it.
TZqHostCoordinateConvertor::~TZqHostCoordinateConvertor() = default;

int32_t TZqHostCoordinateConvertor::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqTvCoordinateConvertor, IZqTvHorizontalCoordinateConvertor>(
          this, iid, out))
    return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

bool TZqHostCoordinateConvertor::Convert(TZqCoordinateCode aFrom, TZqCoordinateCode aTo,
                                         const ZqPointType& aIn, ZqPointType& aOut) {
  return ConvertWithSystems(aFrom, nullptr, aTo, nullptr, aIn, aOut);
}

bool TZqHostCoordinateConvertor::ConvertWithSystems(TZqCoordinateCode aFrom,
                                                    IZqTvCoordinateSystem* aFromSystem,
                                                    TZqCoordinateCode aTo,
                                                    IZqTvCoordinateSystem* aToSystem,
                                                    const ZqPointType& aIn, ZqPointType& aOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  aOut = {nan, nan};
  // Asked once, so both sides of a conversion use the same option. An empty source counts as no
  // open project.
  TZqHostCoordinateSystemOption* option = p_currentOption ? p_currentOption() : nullptr;
  if (!option || !ValidCode(aFrom) || !ValidCode(aTo) || !Finite(aIn)) return false;

  const TSide from = ResolveSide(aFrom, aFromSystem, *option);
  const TSide to = ResolveSide(aTo, aToSystem, *option);
  if (!from.valid || !to.valid) return false;

  ZqPointType natural = ToNatural(aFrom, *option, aIn);
  // Equal codes need no PROJ: scene to local is plain arithmetic, and it also works in an untied
  // project, where both codes are 0.
  if (from.epsg != to.epsg) {
    // A plane not tied to the earth cannot meet one that is.
    if (from.epsg == 0 || to.epsg == 0) return false;
    if (!p_proj->Transform(from.epsg, to.epsg, natural, natural)) return false;
  }
  ZqPointType result = FromNatural(aTo, *option, natural);
  // Finite inputs can still overflow when offsets are added, so the result is tested before it
  // replaces the NaN in aOut.
  if (!Finite(result)) return false;
  aOut = result;
  return true;
}
