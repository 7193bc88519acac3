// The world's roads: a start, a heading and pieces that are straight or
// arcs of constant curvature; lanes of one width side by side, numbered
// from 1 at the right edge; a height profile and a speed limit. Lanes keep
// their own parameter (metres along their centre line), so on a bend the
// outer lanes are longer. Everything here is level: heights come from the
// profile, directions lie in the ground plane. A road stands on its
// world's terrain: its height at a point is the terrain's there plus its
// profile's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "HostObject.h"
#include "Sections.h"
#include "ZqPluginCore/ZqRoads.h"

class TZqHostRoad;
class TZqHostTerrain;

class TZqHostPlanPoint final : public IZqRoadPlanPoint {
 public:
  TZqHostPlanPoint(double x, double y, bool fixed) : p_x(x), p_y(y), p_fixed(fixed) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetX() override { return p_x; }
  double GetY() override { return p_y; }
  double GetCurveLength() override { return p_curveLength; }
  void SetCurveLength(double value) override { p_curveLength = value; }
  double GetCurveRadius() override { return p_curveRadius; }
  void SetCurveRadius(double value) override { p_curveRadius = value; }
  bool Fixed() const { return p_fixed; }

 private:
  double p_x, p_y;
  bool p_fixed;
  double p_curveLength = 0, p_curveRadius = 0;
};

class TZqHostRoadProfile final : public IZqRoadProfile {
 public:
  explicit TZqHostRoadProfile(TZqHostRoad& road) : p_road(road) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetNumberOfPoints() override { return static_cast<int>(p_points.size()); }
  ZqRoadProfilePointType* GetPoint(int index) override;
  int InsertPoint(const ZqRoadProfilePointType& point) override;
  void DeletePoint(int index) override;
  void Update() override;
  std::vector<ZqRoadProfilePointType>& Points() { return p_points; }

 private:
  TZqHostRoad& p_road;
  std::vector<ZqRoadProfilePointType> p_points;
};

class TZqHostCentreCurve final : public IZqPiecewiseHermiteCurve {
 public:
  explicit TZqHostCentreCurve(TZqHostRoad& road) : p_road(road) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetLength() override;
  TPoint3D GetPointAtDistance(double distance) override;
  TPoint3D GetTangentAtDistance(double distance) override;

 private:
  TZqHostRoad& p_road;
};

// One lane of a road. Lanes of the left half of a road with two directions
// run from the road's end to its start.
class TZqHostLane final : public IZqLane {
 public:
  TZqHostLane(TZqHostRoad& road, int index, int laneCount);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  IZqRoad* GetRoad() override;
  int GetIndex() override { return p_index; }
  double GetLength() override { return p_length; }
  double GetWidth() override;
  bool GetFrame(double t, int parts, TZqLaneFrame& frame) override;
  double GetLaneParameter(double roadDistance) override;
  double ProjectPoint(const TPoint3D& q, double aHint, double& offset) override;

  TZqHostRoad& Road() const { return p_road; }
  bool Backward() const { return p_backward; }
  // The road's right offset of the centre line.
  double RoadOffset() const { return p_offset; }
  // The road distance at a lane parameter (clamped into the lane).
  double RoadDistance(double t) const;

 private:
  TZqHostRoad& p_road;
  int p_index;
  bool p_backward = false;
  double p_offset = 0;
  double p_length = 0;
  std::vector<double> p_starts;  // lane parameter where each road piece begins, in road order
};

class TZqHostRoad final : public TZqHostDBObject, public virtual IZqRoad {
 public:
  // A river is laid out as a road is and drawn as water; the host's
  // renderers tell the two apart by class name.
  std::string GetHostClassName() override { return p_river ? "River3DClass" : "RoadClass"; }
  bool IsRiver() const { return p_river; }
  void SetRiver(bool river) { p_river = river; }
  struct TPiece {
    double Length;
    double Curvature;  // 1/m, positive bending left; 0 straight
  };
  struct TProfilePoint {
    double Distance, Height;
  };

  // The largest road the host lays out: what a script or a project file asks
  // beyond is refused before anything is allocated or drawn.
  static constexpr double kMaxLength = 100000;  // m
  static constexpr int kMaxLanesPerDirection = 16;
  static constexpr size_t kMaxPieces = 10000;
  // Raises EZqError for a road longer, wider or in more pieces than that.
  static void CheckSize(double length, size_t pieces, int laneCount, int directionCount);

  // Raises EZqError for what cannot be laid out: no pieces, a piece not
  // longer than 0, an arc turning more than once round, a road narrower
  // than nothing or so wide that a lane would turn inside out on a bend,
  // and what CheckSize refuses.
  TZqHostRoad(const TGUID& guid, int id, std::string name, const TPoint3D& start, double heading,
              std::vector<TPiece> pieces, int laneCount, double laneWidth, int directionCount = 1);
  ~TZqHostRoad() override;

  std::string GetName() override { return p_name; }
  int GetID() override { return p_id; }
  double GetLength() override { return p_length; }
  int GetLaneCount() override { return static_cast<int>(p_lanes.size()); }
  IZqLane* GetLane(int index) override;
  int GetDirectionCount() override { return p_directions; }
  double GetLaneWidth() override { return p_laneWidth; }
  double GetSpeedLimit() override { return p_speedLimit; }
  TPoint3D GetPositionAtDistance(double distance, double offset) override;
  TPoint3D GetDirectionAtDistance(double distance) override;
  // The plan heading there (radians, 0 facing +z, positive left).
  double HeadingAtDistance(double distance) const;
  // Of the centre line: the terrain under it plus the profile.
  double GetHeightAtDistance(double distance) override;

  int GetNumberOfThings() override { return static_cast<int>(p_things.size()); }
  IZqRoadThing* GetThing(int index) override;
  void SetBaseSection(IZqSection* section) override { p_baseSection = section; }
  IZqSection* GetBaseSection() override { return p_baseSection; }
  void AddSectionThing(IZqRoadThing*& thing, double distance, IZqSection* section) override;
  void DeleteThing(int index) override;
  void Update() override;
  IZqRoadPlanPoint* AddPlanPoint(double x, double y, bool fixed) override;
  int GetNumberOfPlanPoints() override { return static_cast<int>(p_plan.size()); }
  IZqRoadPlanPoint* GetPlanPoint(int index) override;
  bool CommitPlan(bool aKeepProfile) override;
  IZqRoadProfile* GetProfile() override { return &p_editedProfile; }
  void GetPointAtDistance(ZqRoadPointRecord& aPoint, float aDistance, double& aParameter, double& aHeading) override;
  void ResolvePoint(ZqRoadPointRecord& aPoint, double aParameter, double aOffset) override;
  IZqPiecewiseHermiteCurve* GetCentreCurve() override { return &p_curve; }

  // ---- the host's side
  // Where the road gets the GUIDs of its things and how plan points reach
  // the scene (x and z in place); the world sets both.
  void SetHome(TZqGUIDSource* guids, std::function<void(double& x, double& z)> planToScene);
  // The terrain the road stands on; none: level ground at 0.
  void SetGround(const TZqHostTerrain* terrain) { p_ground = terrain; }
  void DrawInPlan(IZqPlanCanvas& canvas, int flags) override;
  // The profile's height at a distance (the start's height without one).
  double ProfileHeight(double distance) const;
  // The lowest and highest height of the profile.
  void ProfileRange(double& low, double& high) const;
  // The road's surface at a distance along it and a point (x, z) beside it.
  double HeightAt(double distance, double x, double z) const;
  // A thing read back from the project file keeps its GUID.
  TZqHostRoadThing* AddThing(const TGUID& guid, double distance, IZqSection* section);
  const std::vector<TZqHostRoadThing*>& Things() const { return p_things; }
  const std::vector<std::unique_ptr<TZqHostPlanPoint>>& PlanPoints() const { return p_plan; }
  // Whether the layout comes from the plan (CommitPlan succeeded).
  bool PlanCommitted() const { return p_planCommitted; }
  // How often Update ran.
  int UpdateCount() const { return p_updates; }
  // Things and base section on the old section go to the new one (none:
  // base cleared, things keep it).
  void ExchangeSection(IZqSection* oldSection, IZqSection* newSection);
  TZqHostRoadProfile& EditedProfile() { return p_editedProfile; }
  const std::vector<TPiece>& Pieces() const { return p_pieces; }
  double PieceStart(size_t piece) const { return p_pieceStarts[piece]; }
  // The piece holding a distance along the road (0 to the length).
  size_t PieceAt(double distance) const;
  TZqHostLane* Lane(int index) const;  // from 1, nullptr out of range
  double Width() const { return p_laneWidth * static_cast<double>(p_lanes.size()); }
  TPoint3D Start() const { return p_start; }
  double StartHeading() const { return p_heading; }
  void SetSpeedLimit(double kmh);
  // Points of distance and height, in any order; heights between them are
  // linear, beyond them level. No points: height 0.
  // The edited profile (GetProfile) becomes these points.
  void SetProfile(std::vector<TProfilePoint> points);
  // Heights only, from the edited profile at its Update.
  void SetHeights(std::vector<TProfilePoint> points);

  // The centre line's point and heading at a distance within a piece.
  void CentreAt(size_t piece, double local, TPoint3D& position, double& heading) const;
  // The nearest point of the centre line in the ground plane: its distance,
  // q's right offset from it, and whether q lies beyond either end. Of two
  // distances equally near, the one nearer aHint.
  struct TProjection {
    double Distance = 0;
    double Offset = 0;
    bool Beyond = false;
  };
  TProjection Project(const TPoint3D& q, double aHint) const;

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  // Chains the pieces from the start (each turned by its corner first) and
  // makes the lanes; raises EZqError as the constructor says.
  void Layout(int laneCount);

  int p_id;
  std::string p_name;
  bool p_river = false;
  TPoint3D p_start;
  double p_heading;
  std::vector<TPiece> p_pieces;
  std::vector<double> p_turns;  // heading change at each piece's start; empty: none
  std::vector<double> p_pieceStarts;
  std::vector<TPoint3D> p_pieceStartPoints;
  std::vector<double> p_pieceStartHeadings;
  double p_length = 0;
  double p_laneWidth;
  int p_directions;
  double p_speedLimit = 50;
  std::vector<TProfilePoint> p_profile;
  const TZqHostTerrain* p_ground = nullptr;
  std::vector<std::unique_ptr<TZqHostLane>> p_lanes;
  std::vector<std::unique_ptr<TZqHostLane>> p_oldLanes;  // a re-laid road's, for whoever holds one
  TZqGUIDSource* p_guids = nullptr;
  std::function<void(double&, double&)> p_planToScene;
  std::vector<std::unique_ptr<TZqHostRoadThing>> p_allThings;  // deleted ones too
  std::vector<TZqHostRoadThing*> p_things;
  IZqSection* p_baseSection = nullptr;
  std::vector<std::unique_ptr<TZqHostPlanPoint>> p_plan;
  bool p_planCommitted = false;
  int p_updates = 0;
  TZqHostRoadProfile p_editedProfile{*this};
  TZqHostCentreCurve p_curve{*this};
};

class TZqHostIntersection;

// A way through an intersection: a lane of its own, straight from the end
// of one lane to the start of another.
class TZqHostIntersectionPath final : public IZqIntersectionPath {
 public:
  TZqHostIntersectionPath(const TGUID& guid, int id, TZqHostLane& from, TZqHostLane& to);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IZqLane* GetLane() override { return p_connector->Lane(1); }
  IZqLane* GetFromLane() override { return &p_from; }
  IZqLane* GetToLane() override { return &p_to; }

 private:
  TZqHostLane& p_from;
  TZqHostLane& p_to;
  std::unique_ptr<TZqHostRoad> p_connector;
};

// An intersection: a level disc of ground and the paths through it.
class TZqHostIntersection final : public TZqHostDBObject, public virtual IZqIntersection {
 public:
  TZqHostIntersection(const TGUID& guid, int id, std::string name, const TPoint3D& centre, double radius);
  std::string GetHostClassName() override { return "IntersectionClass"; }

  std::string GetName() override { return p_name; }
  int GetID() override { return p_id; }
  int GetPathCount() override { return static_cast<int>(p_paths.size()); }
  IZqIntersectionPath* GetPath(int index) override;
  IZqIntersectionPath* FindPath(IZqLane* from, IZqLane* to) override;
  IZqIntersectionPath* FindPath(const TPoint3D& q, double& t) override;

  // Raises EZqError when the lanes meet in one point.
  TZqHostIntersectionPath* AddPath(const TGUID& guid, TZqHostLane& from, TZqHostLane& to);
  TPoint3D Centre() const { return p_centre; }
  double Radius() const { return p_radius; }
  bool Covers(double x, double z) const;
  // The terrain whose extent places it in plan.
  void SetGround(const TZqHostTerrain* terrain) { p_ground = terrain; }
  void DrawInPlan(IZqPlanCanvas& canvas, int flags) override;

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  int p_id;
  std::string p_name;
  TPoint3D p_centre;
  double p_radius;
  std::vector<std::unique_ptr<TZqHostIntersectionPath>> p_paths;
  const TZqHostTerrain* p_ground = nullptr;
};
