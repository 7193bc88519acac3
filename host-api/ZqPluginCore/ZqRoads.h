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
#include "ZqPluginCore/ZqEvents.h"

struct IZqRoad;
struct IZqIntersection;
struct IZqSection;

// A road section of the project: the cross-section a road takes from a
// distance on (a road thing carries it there). Lanes are counted on each side
// of the centre; sidewalks lie outside the outermost lanes.
struct ZQ_API IZqSection : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{5C8E2A17-93B4-4D6F-A0E1-7B2D9C4F3E58}");
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual int GetID() = 0;
  virtual int GetLeftLaneCount() = 0;
  virtual int GetRightLaneCount() = 0;
  virtual double GetLaneWidth() = 0;
  virtual bool GetHasSidewalks() = 0;
  // Raises EZqError for a count below 0 or a width not above 0.
  virtual void SetLanes(int left, int right, double laneWidth, bool sidewalks) = 0;
};

// Something a road carries from a distance along it on; the section
// changes of a road are the ones this host knows.
struct ZQ_API IZqRoadThing : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{B2E47D09-6A1C-4F83-9E5B-0C7A3D1F8E24}");
  virtual IZqRoad* GetRoad() = 0;
  virtual double GetDistance() = 0;
  virtual IZqSection* GetSection() = 0;  // nullptr for none
};

// A point of a road's plan (its alignment in plan coordinates, see
// IZqRoad::AddPlanPoint) with the transition curve laid into its corner.
struct ZQ_API IZqRoadPlanPoint : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{E91A3C56-2D7F-4B08-85C4-F6B0D2A9E713}");
  virtual double GetX() = 0;
  virtual double GetY() = 0;
  virtual double GetCurveLength() = 0;
  virtual void SetCurveLength(double value) = 0;
  virtual double GetCurveRadius() = 0;
  virtual void SetCurveRadius(double value) = 0;
};

// A point of a road's vertical profile: ten doubles, station first, height
// second; the others are the vertical curve's values, which this host keeps
// but does not apply (heights run straight between points).
struct ZQ_API ZqRoadProfilePointType {
  double Values[10] = {};
  double& Station() { return Values[0]; }
  double& Height() { return Values[1]; }
};

// A road's vertical profile, points counted from 1 in station order. Edits
// reach the road's heights at Update.
struct ZQ_API IZqRoadProfile : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{47D0B8E3-1C95-4A26-B7F8-3E6A0C9D5B12}");
  virtual int GetNumberOfPoints() = 0;
  // nullptr out of range; the record stays the profile's, written in place.
  virtual ZqRoadProfilePointType* GetPoint(int index) = 0;
  // Inserts at its station's place; answers the new point's index.
  virtual int InsertPoint(const ZqRoadProfilePointType& point) = 0;
  virtual void DeletePoint(int index) = 0;
  virtual void Update() = 0;
};

// A smooth curve through points, parametrised by distance along it.
struct ZQ_API IZqPiecewiseHermiteCurve : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{8F3B6E21-C4A7-4D59-9B0E-5A2C7D1E6F84}");
  virtual double GetLength() = 0;
  // Clamped into 0 to GetLength.
  virtual TPoint3D GetPointAtDistance(double distance) = 0;
  virtual TPoint3D GetTangentAtDistance(double distance) = 0;  // unit
};

// A point of a road as GetPointAtDistance hands it to ResolvePoint.
struct ZQ_API ZqRoadPointRecord {
  float x = 0, y = 0, z = 0, w = 1;
};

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

class IZqPlanCanvas;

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
  // The road's direction there, its grade included: (sin a, g, cos a) for
  // the heading a (0 facing +z, positive left) and the height's change g
  // per metre along the road; not of unit length on a graded road.
  virtual TPoint3D GetDirectionAtDistance(double distance) = 0;
  virtual double GetHeightAtDistance(double distance) = 0;

  // ---- things: section changes, counted from 1 in the order added
  virtual int GetNumberOfThings() = 0;
  virtual IZqRoadThing* GetThing(int index) = 0;  // nullptr out of range
  // The section the road takes where no section change has come yet.
  virtual void SetBaseSection(IZqSection* section) = 0;
  virtual IZqSection* GetBaseSection() = 0;
  // A section change at a distance along the road.
  virtual void AddSectionThing(IZqRoadThing*& thing, double distance, IZqSection* section) = 0;
  // Nothing out of range.
  virtual void DeleteThing(int index) = 0;
  // The road takes over its edited things, plan and profile.
  virtual void Update() = 0;

  // ---- plan and profile
  // A point of the plan: x is the scene x plus the world offset X, y the
  // scene z less the world offset Z. The flag marks a point the road must
  // pass through exactly (this host passes through all of them).
  virtual IZqRoadPlanPoint* AddPlanPoint(double x, double y, bool fixed) = 0;
  virtual int GetNumberOfPlanPoints() = 0;
  virtual IZqRoadPlanPoint* GetPlanPoint(int index) = 0;  // from 1
  // With two plan points or more, lays the road out along them (straight
  // between them); false, changing nothing, with fewer. With aKeepProfile
  // false, or a profile of fewer than two points, the profile becomes the
  // two ends at the start's height.
  virtual bool CommitPlan(bool aKeepProfile) = 0;
  virtual IZqRoadProfile* GetProfile() = 0;

  // ---- the centre line as a curve
  // The centre line at a distance (clamped into the road): aPoint gets the
  // point, aParameter the distance itself, aHeading the heading there.
  virtual void GetPointAtDistance(ZqRoadPointRecord& aPoint, float aDistance, double& aParameter,
                                  double& aHeading) = 0;
  // The point at parameter aParameter and aOffset to the right, into aPoint.
  virtual void ResolvePoint(ZqRoadPointRecord& aPoint, double aParameter, double aOffset) = 0;
  // nullptr for a road without a curve.
  virtual IZqPiecewiseHermiteCurve* GetCentreCurve() = 0;
  // Its outline in plan (x, plan y = H - z), in the canvas' pen colour;
  // no flags are known (0).
  virtual void DrawInPlan(IZqPlanCanvas& canvas, int flags) { (void)canvas, (void)flags; }
};

// Host event 23: kind 1, the road goes (other nullptr); kind 2, the other
// road was merged into the road and goes.
namespace ZqRoadNotify {
constexpr int Deleted = 1;
constexpr int Merged = 2;
}  // namespace ZqRoadNotify
ZQ_EVENT_SIGNATURE(ProjectRoadNotify, int kind, IZqRoad* road, IZqRoad* other, int index);
// Host event 25: the old section was replaced by the new one, or deleted
// (new nullptr).
ZQ_EVENT_SIGNATURE(ProjectSectionExchange, IZqSection* oldSection, IZqSection* newSection);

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
  // The path whose lane passes nearest the scene point q inside the
  // intersection, with that lane's parameter at q in t; nullptr when q lies
  // outside or no path's lane holds it.
  virtual IZqIntersectionPath* FindPath(const TPoint3D& q, double& t) = 0;
  // Its outline in plan, as a road's.
  virtual void DrawInPlan(IZqPlanCanvas& canvas, int flags) { (void)canvas, (void)flags; }
};

// The parts a road is drawn in.
enum TRoadPart : int8_t { rpUndefined = -1, rpRoad, rpTunnel, rpBridge, rpCuttingBanking, rpGuardrail };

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
