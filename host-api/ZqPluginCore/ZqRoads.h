// The project's roads, their lanes and the intersections between them, and
// the ground the host finds under a point.
//
// A road runs from its start along pieces that are straight or arcs; its
// lanes are numbered from 1 at the right edge. A lane's parameter t is
// metres along the lane's own centre line from its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"

struct IZqRoad;
struct IZqIntersection;

// Where a lane is at a parameter; unit vectors.
struct ZQ_API TZqLaneFrame {
  TPoint3D Position;
  TPoint3D Direction;  // forward along the lane
  TPoint3D Right;      // across, to the right, level
  TPoint3D Up;
  double Curvature = 0;  // 1/m, positive bending left
};

// What GetFrame fills: bit 1 the position, bit 2 direction and right.
constexpr int ZQ_FRAME_POSITION = 1;
constexpr int ZQ_FRAME_DIRECTION = 2;

struct ZQ_API IZqLane : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A5D1E7C3-0B92-4F48-8E6D-C4F1A9B3D027}");
  virtual IZqRoad* GetRoad() = 0;
  virtual int GetIndex() = 0;  // from 1 at the right edge
  virtual double GetLength() = 0;
  virtual double GetWidth() = 0;
  // False, the frame untouched, for t outside 0 to GetLength.
  virtual bool GetFrame(double t, int parts, TZqLaneFrame& frame) = 0;
  // The lane parameter at a distance along the road's centre line; NaN
  // beyond its ends.
  virtual double GetLaneParameter(double roadDistance) = 0;
  // The parameter of the nearest point of the centre line to q, and q's
  // offset from it (metres, right positive); NaN when that point is not
  // within the lane (beyond its ends or more than half its width across).
  // Of two points equally near, the one nearer aHint.
  virtual double ProjectPoint(const TPoint3D& q, double aHint, double& offset) = 0;
};

struct ZQ_API IZqRoad : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{0E7B4C92-D3A1-4F56-B8E0-2C9F5A1D7B63}");
  virtual std::string GetName() = 0;
  virtual int GetID() = 0;
  virtual double GetLength() = 0;  // along its centre line
  virtual int GetLaneCount() = 0;
  virtual IZqLane* GetLane(int index) = 0;  // from 1; nullptr out of range
  // 1: every lane runs from start to end; 2: the left half runs back.
  virtual int GetDirectionCount() = 0;
  virtual double GetLaneWidth() = 0;
  virtual double GetSpeedLimit() = 0;  // km/h
  // A point at a distance along the centre line and an offset to its right;
  // y from the road's height profile.
  virtual TPoint3D GetPositionAtDistance(double distance, double offset) = 0;
  // The heading there (radians, 0 facing +z, positive left).
  virtual double GetDirectionAtDistance(double distance) = 0;
  virtual double GetHeightAtDistance(double distance) = 0;
};

struct ZQ_API IZqIntersectionPath : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{D9F2A6B0-47C3-4E81-A5D9-0B6E3C8F1274}");
  // The lane that leads through the intersection.
  virtual IZqLane* GetLane() = 0;
  virtual IZqLane* GetFromLane() = 0;
  virtual IZqLane* GetToLane() = 0;
};

struct ZQ_API IZqIntersection : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{6B3C0F58-E2D4-4A97-9C1B-7F0A5E2D8C46}");
  virtual std::string GetName() = 0;
  virtual int GetID() = 0;
  virtual int GetPathCount() = 0;
  virtual IZqIntersectionPath* GetPath(int index) = 0;  // from 1
  // The path from the end of one lane to the start of another; nullptr for none.
  virtual IZqIntersectionPath* FindPath(IZqLane* from, IZqLane* to) = 0;
};

// Kinds of ground, and sets of them as bits (1 << kind).
namespace ZqGround {
constexpr int Terrain = 1;
constexpr int Road = 2;
constexpr int Intersection = 3;
constexpr int Other = 4;
constexpr int AllKinds = 30;      // 1 to 4
constexpr int SurfaceKinds = 14;  // 1 to 3
}  // namespace ZqGround

struct ZQ_API HeightResultType {
  double Height = 0;
  int Kind = 0;  // ZqGround
  IZqRoad* Road = nullptr;
  double RoadParameter = 0;  // metres along the road
  IZqIntersection* Intersection = nullptr;
};
using HeightResultArrayType = std::vector<HeightResultType>;
