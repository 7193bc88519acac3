// The stand-in host's coordinate systems: a project's coordinate-system
// option and the convertor between scene, local, plane-rectangular, geodetic
// and Tokyo-datum positions, the datum and map work done by PROJ.
//
// The scene's ground plane relates to the project's plane coordinates
// (easting e, northing n) through the world offsets (ox, oz) and the
// terrain's north-south distance d: scene x = e - ox, scene z = d + oz - n,
// so the scene's z = 0 runs along the terrain's north edge.
#pragma once

#include <functional>
#include <memory>

#include "ZqPluginCore/ZqCoordinates.h"

// EPSG codes of the Japanese systems: the plane-rectangular CRS of a datum
// and zone (1 to 19), and the geographic CRS of a datum. An unknown datum or
// a zone outside 1 to 19 gives 0.
int ZqPlaneRectangularEpsg(TZqGeodeticDatum aDatum, int aZone);
int ZqGeographicEpsg(TZqGeodeticDatum aDatum);

class TZqHostCoordinateSystem final : public IZqTvCoordinateSystem {
 public:
  // Throws EZqError for a zone outside 1 to 19.
  TZqHostCoordinateSystem(TZqGeodeticDatum aDatum, int aZone);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  TZqGeodeticDatum GetDatum() override { return p_datum; }
  int32_t GetPlaneZone() override { return p_zone; }

 private:
  TZqGeodeticDatum p_datum;
  int p_zone;
};

// A new project lies at world offset (0, 0) with no terrain extent, its
// plane coordinates in JGD2011 zone IX, and has no Tokyo system.
class TZqHostCoordinateSystemOption final : public IZqCoordinateSystemOption {
 public:
  TZqHostCoordinateSystemOption();

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  double GetWorldOffsetX() override { return p_worldOffsetX; }
  double GetWorldOffsetZ() override { return p_worldOffsetZ; }
  IZqTvCoordinateSystem* GetTokyoSystem() override { return p_tokyoSystem.get(); }
  IZqTvCoordinateSystem* GetGeographicSystem() override { return p_geographicSystem.get(); }

  void SetWorldOffset(double aX, double aZ);
  double GetTerrainNorthSouthDistance() const { return p_terrainNorthSouth; }
  void SetTerrainNorthSouthDistance(double aDistance);
  // Throw EZqError for a zone outside 1 to 19, keeping the old system.
  void SetGeographicSystem(TZqGeodeticDatum aDatum, int aZone);
  void ClearGeographicSystem();
  void SetTokyoSystem(int aZone);
  void ClearTokyoSystem();

 private:
  double p_worldOffsetX = 0;
  double p_worldOffsetZ = 0;
  double p_terrainNorthSouth = 0;
  std::unique_ptr<TZqHostCoordinateSystem> p_geographicSystem;
  std::unique_ptr<TZqHostCoordinateSystem> p_tokyoSystem;
};

// One convertor per host; it works on whatever option the source answers at
// each call (the open project's, or none). Main thread only.
class TZqHostCoordinateConvertor final : public IZqTvCoordinateConvertor,
                                         public IZqTvHorizontalCoordinateConvertor {
 public:
  using TOptionSource = std::function<TZqHostCoordinateSystemOption*()>;

  explicit TZqHostCoordinateConvertor(TOptionSource aCurrentOption);
  ~TZqHostCoordinateConvertor() override;
  TZqHostCoordinateConvertor(const TZqHostCoordinateConvertor&) = delete;
  TZqHostCoordinateConvertor& operator=(const TZqHostCoordinateConvertor&) = delete;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  IZqTvHorizontalCoordinateConvertor* GetHorizontalConvertor() override { return this; }

  // On refusal aOut is set to NaN, NaN.
  bool Convert(TZqCoordinateCode aFrom, TZqCoordinateCode aTo, const ZqPointType& aIn,
               ZqPointType& aOut) override;
  bool ConvertWithSystems(TZqCoordinateCode aFrom, IZqTvCoordinateSystem* aFromSystem,
                          TZqCoordinateCode aTo, IZqTvCoordinateSystem* aToSystem,
                          const ZqPointType& aIn, ZqPointType& aOut) override;

 private:
  struct TProj;
  TOptionSource p_currentOption;
  std::unique_ptr<TProj> p_proj;
};
