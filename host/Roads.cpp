/*
 * Lays out roads as chains of straight pieces and circular arcs, divides them into lanes, and
 * converts both ways between a distance along a road or lane and a point in the scene. Layout
 * turns the pieces into tables of start distances, points and headings; CentreAt, Project and the
 * lanes work from those tables, so a change to the pieces has to go through Layout. The geometry
 * is flat in x and z, and height is added last from the profile and the terrain. Lanes restate
 * road distances in their own direction of travel, and a path through an intersection is itself a
 * one-lane road.
 */
#include "Roads.h"

#include "SceneDrawing.h"
#include "Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Distances to two pieces that differ by no more than this count as equal in Project, which then
// lets the caller's hint decide.
constexpr double kTie = 1e-9;

// Heading 0 runs along +z and grows towards +x, so a quarter turn gives (1, 0, 0).
TPoint3D Forward(double a) { return {std::sin(a), 0, std::cos(a)}; }
// At heading 0 the right-hand side is -x, so a growing heading bends to the left. Positive
// curvature is therefore a left bend, while positive offsets lie to the right of the centre line.
TPoint3D Right(double a) { return {-std::cos(a), 0, std::sin(a)}; }

double Horizontal(const TPoint3D& a, const TPoint3D& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void CheckFinite(double v, const char* what) {
  if (!std::isfinite(v)) throw EZqError(std::string("A road's ") + what + " must be a finite number");
}

}  // namespace

// ------------------------------------------------------------ road

TZqHostRoad::TZqHostRoad(const TGUID& guid, int id, std::string name, const TPoint3D& start, double heading,
                         std::vector<TPiece> pieces, int laneCount, double laneWidth, int directionCount)
    : TZqHostDBObject(guid),
      p_id(id),
      p_name(std::move(name)),
      p_start(start),
      p_heading(heading),
      p_pieces(std::move(pieces)),
      p_laneWidth(laneWidth),
      p_directions(directionCount) {
  CheckFinite(start.x, "start");
  CheckFinite(start.y, "start");
  CheckFinite(start.z, "start");
  CheckFinite(heading, "heading");
  if (!(laneWidth > 0) || !std::isfinite(laneWidth)) throw EZqError("The lane width must be positive");
  if (directionCount != 1 && directionCount != 2) throw EZqError("A road runs in one or two directions");
  // Has to come last: the lanes it creates read the width, direction count and pieces back from
  // this road.
  Layout(laneCount);
}

// Needs no road object, so limits can be tested before anything is built. Layout calls it first
// with length 0, which passes the length test, and again once the total is known.
void TZqHostRoad::CheckSize(double length, size_t pieces, int laneCount, int directionCount) {
  if (pieces > kMaxPieces) throw EZqError("A road has at most " + std::to_string(kMaxPieces) + " pieces");
  // A road of two directions has the larger half of its lanes forward.
  const int64_t perDirection = directionCount == 2 ? (int64_t{laneCount} + 1) / 2 : laneCount;
  // The sum above is made in 64 bits because adding 1 to the largest int would overflow. Three
  // lanes in two directions give (3 + 1) / 2 = 2 forward.
  if (perDirection > kMaxLanesPerDirection)
    throw EZqError("A road has at most " + std::to_string(kMaxLanesPerDirection) + " lanes in each direction");
  if (length > kMaxLength) throw EZqError("A road cannot be longer than " + FloatToStr(kMaxLength / 1000) + " km");
}

// Rebuilds the piece tables and the lanes from p_pieces, p_turns, p_start and p_heading. A throw
// can leave the tables half filled, so a caller that goes on using the road must restore the old
// inputs and lay it out again, as CommitPlan does.
void TZqHostRoad::Layout(int laneCount) {
  if (p_pieces.empty()) throw EZqError("A road needs at least one piece");
  if (laneCount < 1) throw EZqError("The road needs at least one lane");
  CheckSize(0, p_pieces.size(), laneCount, p_directions);
  const double halfWidth = p_laneWidth * laneCount / 2;
  p_pieceStarts.clear();
  p_pieceStartPoints.clear();
  p_pieceStartHeadings.clear();
  p_length = 0;
  TPoint3D p = p_start;
  double a = p_heading;
  for (size_t k = 0; k < p_pieces.size(); ++k) {
    const TPiece& piece = p_pieces[k];
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(piece.Length > 0) || !std::isfinite(piece.Length)) throw EZqError("The road's length must be positive");
    CheckFinite(piece.Curvature, "curvature");
    if (std::abs(piece.Curvature) * piece.Length > 2 * std::numbers::pi)
      throw EZqError("A curved road cannot be longer than its circle");
    // Keeps 1 + curvature * offset above zero for each lane, which the lanes multiply and divide
    // by. Two lanes of width 4 have a half width of 4, so a curvature of 0.25 (radius 4) is
    // refused.
    if (std::abs(piece.Curvature) * halfWidth >= 1) throw EZqError("The road's radius must exceed its width");
    // A turn is a sudden change of heading where piece k begins. Pieces without an entry in
    // p_turns carry on in the heading in which the previous one ended.
    if (k < p_turns.size()) a += p_turns[k];
    p_pieceStarts.push_back(p_length);
    p_pieceStartPoints.push_back(p);
    p_pieceStartHeadings.push_back(a);
    // Moves p and a to the end of this piece, ready for the next. CentreAt reads the tables, so
    // the three entries above must already be in place.
    CentreAt(p_pieceStarts.size() - 1, piece.Length, p, a);
    p_length += piece.Length;
  }
  CheckSize(p_length, p_pieces.size(), laneCount, p_directions);
  // Replaced lanes are kept, not destroyed, so that lane pointers and references handed out
  // earlier still refer to live objects.
  for (auto& lane : p_lanes) p_oldLanes.push_back(std::move(lane));
  p_lanes.clear();
  for (int i = 1; i <= laneCount; ++i) p_lanes.push_back(std::make_unique<TZqHostLane>(*this, i, laneCount));
}

TZqHostRoad::~TZqHostRoad() = default;

bool TZqHostRoad::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqRoad>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

IZqLane* TZqHostRoad::GetLane(int index) { return Lane(index); }

// Lane numbers start at 1, and an index out of range gives null. Lane 1 is the rightmost when
// looking along the road.
TZqHostLane* TZqHostRoad::Lane(int index) const {
  if (index < 1 || index > static_cast<int>(p_lanes.size())) return nullptr;
  return p_lanes[static_cast<size_t>(index - 1)].get();
}

void TZqHostRoad::SetSpeedLimit(double kmh) {
  if (!(kmh >= 0) || !std::isfinite(kmh)) throw EZqError("A speed limit must be a number not below 0");
  p_speedLimit = kmh;
}

void TZqHostRoad::SetProfile(std::vector<TProfilePoint> points) {
  // Checks and sorts before the editable copy is touched, so a value that isn't finite leaves both
  // the profile in use and the copy as they were.
  SetHeights(points);
  auto& edited = p_editedProfile.Points();
  edited.clear();
  for (const TProfilePoint& pt : p_profile) {
    ZqRoadProfilePointType record;
    record.Station() = pt.Distance;
    record.Height() = pt.Height;
    edited.push_back(record);
  }
}

// Replaces the profile in use without changing the editable one, which lets
// TZqHostRoadProfile::Update call it with its own points. ProfileHeight searches by distance and
// relies on the sorting done here.
void TZqHostRoad::SetHeights(std::vector<TProfilePoint> points) {
  for (const TProfilePoint& pt : points) {
    CheckFinite(pt.Distance, "profile distance");
    CheckFinite(pt.Height, "profile height");
  }
  std::sort(points.begin(), points.end(),
            [](const TProfilePoint& a, const TProfilePoint& b) { return a.Distance < b.Distance; });
  p_profile = std::move(points);
}

// Gives the centre line's position and heading at a distance local from the start of a piece. The
// y it returns is just the start's; callers that need the real height use HeightAt.
void TZqHostRoad::CentreAt(size_t piece, double local, TPoint3D& position, double& heading) const {
  const double a0 = p_pieceStartHeadings[piece];
  const TPoint3D& p0 = p_pieceStartPoints[piece];
  const double c = p_pieces[piece].Curvature;
  // A straight piece needs its own formula, since the arc's divides by the curvature.
  if (c == 0) {
    heading = a0;
    position = {p0.x + local * std::sin(a0), p0.y, p0.z + local * std::cos(a0)};
    return;
  }
  heading = a0 + c * local;
  // Integrates the heading along the arc. From the origin at heading 0 with c = 0.01, a local of
  // 157.08 turns it by 1.5708 and ends at x = 1 / 0.01 = 100, z = 100, facing +x.
  position = {p0.x + (std::cos(a0) - std::cos(heading)) / c, p0.y, p0.z + (std::sin(heading) - std::sin(a0)) / c};
}

double TZqHostRoad::GetHeightAtDistance(double distance) {
  TPoint3D centre;
  double heading = 0;
  distance = std::clamp(distance, 0.0, p_length);
  const size_t piece = PieceAt(distance);
  CentreAt(piece, distance - p_pieceStarts[piece], centre, heading);
  return HeightAt(distance, centre.x, centre.z);
}

// Finds the last piece starting at or before the distance, so a joint belongs to the later piece.
// With starts 0 and 100, distance 99 gives piece 0 and 100 gives piece 1.
size_t TZqHostRoad::PieceAt(double distance) const {
  auto it = std::upper_bound(p_pieceStarts.begin(), p_pieceStarts.end(), distance);
  return it == p_pieceStarts.begin() ? 0 : static_cast<size_t>(it - p_pieceStarts.begin()) - 1;
}

// With terrain present the profile counts as height above the ground at x, z; without it the
// profile is the height itself. The ground is sampled at the given point, so the two edges of a
// road can differ in height.
double TZqHostRoad::HeightAt(double distance, double x, double z) const {
  return ProfileHeight(distance) + (p_ground ? p_ground->GroundAt(x, z) : 0);
}

// Covers the profile alone, without the terrain. An empty profile gives the start's height for
// both ends of the range.
void TZqHostRoad::ProfileRange(double& low, double& high) const {
  low = high = p_profile.empty() ? p_start.y : p_profile.front().Height;
  for (const TProfilePoint& p : p_profile) {
    low = std::min(low, p.Height);
    high = std::max(high, p.Height);
  }
}

// Interpolates linearly between profile points and holds the first and last heights beyond them.
// With points (0, 2) and (10, 4), distance 5 gives f = 0.5 and height 3.
double TZqHostRoad::ProfileHeight(double distance) const {
  if (p_profile.empty()) return p_start.y;
  if (distance <= p_profile.front().Distance) return p_profile.front().Height;
  if (distance >= p_profile.back().Distance) return p_profile.back().Height;
  auto next = std::upper_bound(p_profile.begin(), p_profile.end(), distance,
                               [](double d, const TProfilePoint& pt) { return d < pt.Distance; });
  auto prev = next - 1;
  // The divisor can't be zero: next lies strictly beyond the distance and prev at or before it,
  // even when several points share one distance.
  const double f = (distance - prev->Distance) / (next->Distance - prev->Distance);
  return prev->Height + f * (next->Height - prev->Height);
}

TPoint3D TZqHostRoad::GetPositionAtDistance(double distance, double offset) {
  distance = std::clamp(distance, 0.0, p_length);
  const size_t piece = PieceAt(distance);
  TPoint3D p;
  double a;
  CentreAt(piece, distance - p_pieceStarts[piece], p, a);
  p = p + offset * Right(a);
  // The height is taken after the sideways shift, so that it fits the ground under the offset
  // point and not under the centre line.
  p.y = HeightAt(distance, p.x, p.z);
  return p;
}

double TZqHostRoad::HeadingAtDistance(double distance) const {
  distance = std::clamp(distance, 0.0, p_length);
  const size_t piece = PieceAt(distance);
  TPoint3D p;
  double a;
  CentreAt(piece, distance - p_pieceStarts[piece], p, a);
  return a;
}

// The horizontal part has length 1 and y is the rise per unit of distance, so on a slope the
// vector is longer than 1. Callers that need a unit vector must normalise it.
TPoint3D TZqHostRoad::GetDirectionAtDistance(double distance) {
  distance = std::clamp(distance, 0.0, p_length);
  // The grade over a short step each way, so that it takes in the terrain
  // under the road as well as the profile; one-sided at the ends.
  constexpr double step = 0.05;
  const double low = std::max(0.0, distance - step), high = std::min(p_length, distance + step);
  const double grade = high > low ? (GetHeightAtDistance(high) - GetHeightAtDistance(low)) / (high - low) : 0;
  const double a = HeadingAtDistance(distance);
  return {std::sin(a), grade, std::cos(a)};
}

// Finds the closest place on the centre line by trying each piece in turn. aHint is a road
// distance that settles ties, as at a joint or where a road crosses itself.
TZqHostRoad::TProjection TZqHostRoad::Project(const TPoint3D& q, double aHint) const {
  TProjection best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < p_pieces.size(); ++k) {
    const TPiece& piece = p_pieces[k];
    const TPoint3D& p0 = p_pieceStartPoints[k];
    const double a0 = p_pieceStartHeadings[k];
    double local, offset;
    if (piece.Curvature == 0) {
      const TPoint3D d = {q.x - p0.x, 0, q.z - p0.z};
      local = DotProduct(d, Forward(a0));
      offset = DotProduct(d, Right(a0));
    } else {
      const double c = piece.Curvature;
      // The circle's centre lies to the left for a left bend, to the right
      // for a right one.
      const TPoint3D centre = {p0.x + std::cos(a0) / c, 0, p0.z - std::sin(a0) / c};
      const double vx = q.x - centre.x, vz = q.z - centre.z;
      const double r = std::hypot(vx, vz);
      // Measured from the circle, with the sign set so that right is positive: outside the circle
      // on a left bend, inside it on a right one.
      offset = (c > 0 ? 1 : -1) * (r - 1 / std::abs(c));
      // At the circle's centre each point of the arc is equally near and the angle is undefined,
      // so the start is taken.
      if (r == 0) {
        local = 0;
      } else {
        // The centre line at heading a lies at centre - left(a) / c.
        const double s = c > 0 ? -1 : 1;
        const double a = std::atan2(-s * vz / r, s * vx / r);
        double turn = std::remainder(a - a0, 2 * std::numbers::pi) * (c > 0 ? 1 : -1);
        // Brings the angle travelled along the bend into one full turn from the arc's start, so
        // that local starts out as a distance forwards.
        if (turn < 0) turn += 2 * std::numbers::pi;
        local = turn / std::abs(c);
        // Past the arc's end: nearer its end or its start.
        if (local > piece.Length && local - piece.Length > 2 * std::numbers::pi / std::abs(c) - local)
          local -= 2 * std::numbers::pi / std::abs(c);
      }
    }
    const bool before = local < 0, after = local > piece.Length;
    double distance;
    if (before || after) {
      local = before ? 0 : piece.Length;
      TPoint3D end;
      double a;
      CentreAt(k, local, end, a);
      distance = Horizontal(q, end);
      // Beyond a piece's end the offset is just the sideways part of the gap, while distance is
      // the whole gap. The two differ when the point also lies ahead or behind.
      offset = DotProduct({q.x - end.x, 0, q.z - end.z}, Right(a));
    } else {
      distance = std::abs(offset);
    }
    const double along = p_pieceStarts[k] + local;
    if (distance < bestDistance - kTie ||
        (distance <= bestDistance + kTie && std::abs(along - aHint) < std::abs(best.Distance - aHint))) {
      // On a tie the smaller distance is kept, so that a row of near ties can't let the limit
      // creep upwards.
      bestDistance = std::min(distance, bestDistance);
      best.Distance = along;
      best.Offset = offset;
      // Overrunning an inner joint doesn't count as beyond the road, since the outside of a corner
      // lies past the ends of both pieces that meet there.
      best.Beyond = (before && k == 0) || (after && k + 1 == p_pieces.size());
    }
  }
  return best;
}

// ------------------------------------------------------------ things, plan, profile

void TZqHostRoad::SetHome(TZqGUIDSource* guids, std::function<void(double& x, double& z)> planToScene) {
  p_guids = guids;
  p_planToScene = std::move(planToScene);
}

IZqRoadThing* TZqHostRoad::GetThing(int index) {
  if (index < 1 || index > static_cast<int>(p_things.size())) return nullptr;
  return p_things[static_cast<size_t>(index - 1)];
}

TZqHostRoadThing* TZqHostRoad::AddThing(const TGUID& guid, double distance, IZqSection* section) {
  CheckFinite(distance, "thing distance");
  p_allThings.push_back(std::make_unique<TZqHostRoadThing>(guid, *this, distance, section));
  p_things.push_back(p_allThings.back().get());
  return p_things.back();
}

// Takes the new thing's identifier from the source given to SetHome, which must have been called
// with one first. On failure the caller's pointer is left as it was.
void TZqHostRoad::AddSectionThing(IZqRoadThing*& thing, double distance, IZqSection* section) {
  if (!p_guids) throw EZqError("The road belongs to no world");
  thing = AddThing(p_guids->Next(), distance, section);
}

// Takes the thing off the list, which moves later indices down by one, but p_allThings still owns
// it, so pointers to it remain usable. An index out of range is ignored.
void TZqHostRoad::DeleteThing(int index) {
  if (index < 1 || index > static_cast<int>(p_things.size())) return;
  auto at = p_things.begin() + (index - 1);
  (*at)->MarkDeleted();
  p_things.erase(at);
}

// A null newSection can clear the base section, but things that use the old section then keep it.
void TZqHostRoad::ExchangeSection(IZqSection* oldSection, IZqSection* newSection) {
  if (p_baseSection == oldSection) p_baseSection = newSection;
  if (newSection)
    for (TZqHostRoadThing* thing : p_things)
      if (thing->GetSection() == oldSection) thing->SetSection(newSection);
}

void TZqHostRoad::Update() {
  ++p_updates;
  p_editedProfile.Update();
}

IZqRoadPlanPoint* TZqHostRoad::AddPlanPoint(double x, double y, bool fixed) {
  CheckFinite(x, "plan point");
  CheckFinite(y, "plan point");
  p_plan.push_back(std::make_unique<TZqHostPlanPoint>(x, y, fixed));
  return p_plan.back().get();
}

IZqRoadPlanPoint* TZqHostRoad::GetPlanPoint(int index) {
  if (index < 1 || index > static_cast<int>(p_plan.size())) return nullptr;
  return p_plan[static_cast<size_t>(index - 1)].get();
}

// Turns the plan points into straight pieces joined by sudden turns and lays the road out anew.
// Fewer than two distinct points return false with the road unchanged. If the layout is refused,
// the old shape comes back and the exception is passed on.
bool TZqHostRoad::CommitPlan(bool aKeepProfile) {
  std::vector<TPoint3D> points;
  for (const auto& plan : p_plan) {
    double x = plan->GetX(), z = plan->GetY();
    if (p_planToScene) p_planToScene(x, z);
    // A point on the one before adds no piece.
    if (points.empty() || Horizontal(points.back(), {x, 0, z}) > 1e-9) points.push_back({x, 0, z});
  }
  if (points.size() < 2) return false;
  std::vector<TPiece> pieces;
  std::vector<double> turns;
  double previous = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const double heading = std::atan2(points[i].x - points[i - 1].x, points[i].z - points[i - 1].z);
    pieces.push_back({Horizontal(points[i - 1], points[i]), 0});
    // Reduces the turn to at most half a circle either way. Going from heading 3.0 to -3.0 differs
    // by -6.0, which becomes a left turn of 0.283.
    turns.push_back(i == 1 ? 0 : std::remainder(heading - previous, 2 * std::numbers::pi));
    previous = heading;
  }
  const double startHeading = std::atan2(points[1].x - points[0].x, points[1].z - points[0].z);
  // Read before Layout, which empties the lane list that it then fills again.
  const int laneCount = GetLaneCount();
  std::swap(p_pieces, pieces);
  std::swap(p_turns, turns);
  const TPoint3D oldStart = p_start;
  const double oldHeading = p_heading;
  // Plan points carry no height, so the start keeps its y.
  p_start = {points[0].x, p_start.y, points[0].z};
  p_heading = startHeading;
  try {
    Layout(laneCount);
  } catch (const EZqError&) {
    std::swap(p_pieces, pieces);
    std::swap(p_turns, turns);
    p_start = oldStart;
    p_heading = oldHeading;
    // Rebuilds the tables that the failed attempt cleared. This creates fresh lanes too, so even
    // after a refused plan earlier lane pointers are no longer the road's current lanes.
    Layout(laneCount);
    throw;
  }
  p_planCommitted = true;
  auto& edited = p_editedProfile.Points();
  // Kept profile points retain their stations even if the length has changed. Otherwise, or with
  // fewer than two points to keep, the road gets a flat profile at the height it had at its start.
  if (!aKeepProfile || edited.size() < 2) {
    const double height = ProfileHeight(0);
    edited.assign(2, ZqRoadProfilePointType{});
    edited[0].Height() = height;
    edited[1].Station() = p_length;
    edited[1].Height() = height;
    p_editedProfile.Update();
  }
  return true;
}

// aParameter returns the distance after clamping to the road, in the form ResolvePoint takes, so
// the caller can pass it on with an offset of its own.
void TZqHostRoad::GetPointAtDistance(ZqRoadPointRecord& aPoint, float aDistance, double& aParameter,
                                     double& aHeading) {
  aParameter = std::clamp(static_cast<double>(aDistance), 0.0, p_length);
  aHeading = HeadingAtDistance(aParameter);
  ResolvePoint(aPoint, aParameter, 0);
}

void TZqHostRoad::ResolvePoint(ZqRoadPointRecord& aPoint, double aParameter, double aOffset) {
  const TPoint3D p = GetPositionAtDistance(aParameter, aOffset);
  aPoint = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f};
}

int32_t TZqHostPlanPoint::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqRoadPlanPoint>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

int32_t TZqHostRoadProfile::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqRoadProfile>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// Hands out the stored point itself, so the caller can edit it in place; the road's heights follow
// at the next Update. InsertPoint and DeletePoint can move the points in memory and so invalidate
// the pointer.
ZqRoadProfilePointType* TZqHostRoadProfile::GetPoint(int index) {
  if (index < 1 || index > static_cast<int>(p_points.size())) return nullptr;
  return &p_points[static_cast<size_t>(index - 1)];
}

// Inserts in station order, after points with the same station, and returns the new point's index
// counted from 1. The order holds as long as edits through GetPoint haven't disturbed it.
int TZqHostRoadProfile::InsertPoint(const ZqRoadProfilePointType& point) {
  CheckFinite(point.Values[0], "profile station");
  CheckFinite(point.Values[1], "profile height");
  auto at = std::upper_bound(p_points.begin(), p_points.end(), point.Values[0],
                             [](double station, const ZqRoadProfilePointType& p) { return station < p.Values[0]; });
  at = p_points.insert(at, point);
  return static_cast<int>(at - p_points.begin()) + 1;
}

void TZqHostRoadProfile::DeletePoint(int index) {
  if (index < 1 || index > static_cast<int>(p_points.size())) return;
  p_points.erase(p_points.begin() + (index - 1));
}

// Puts the edited points into effect. SetHeights sorts its own copy, so the order of the points
// here doesn't change. With no points the road falls back to its start height.
void TZqHostRoadProfile::Update() {
  std::vector<TZqHostRoad::TProfilePoint> heights;
  for (const ZqRoadProfilePointType& p : p_points) heights.push_back({p.Values[0], p.Values[1]});
  p_road.SetHeights(std::move(heights));
}

int32_t TZqHostCentreCurve::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqPiecewiseHermiteCurve>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

double TZqHostCentreCurve::GetLength() { return p_road.GetLength(); }

TPoint3D TZqHostCentreCurve::GetPointAtDistance(double distance) { return p_road.GetPositionAtDistance(distance, 0); }

// A horizontal unit vector without the grade, unlike the road's GetDirectionAtDistance.
TPoint3D TZqHostCentreCurve::GetTangentAtDistance(double distance) {
  return Forward(p_road.HeadingAtDistance(distance));
}

// ------------------------------------------------------------ lane

TZqHostLane::TZqHostLane(TZqHostRoad& road, int index, int laneCount) : p_road(road), p_index(index) {
  const auto& pieces = road.Pieces();
  // For three lanes of width 4 this gives 4, 0 and -4 for lanes 1 to 3, from right to left.
  p_offset = road.GetLaneWidth() * (laneCount / 2.0 - (index - 0.5));
  // The higher-numbered lanes, on the left, run backwards, and an odd lane goes to the forward
  // side: of three lanes, lane 3 is backward.
  p_backward = road.GetDirectionCount() == 2 && index > laneCount - laneCount / 2;
  p_starts.assign(pieces.size(), 0);
  for (size_t n = 0; n < pieces.size(); ++n) {
    // A backward lane meets the road's last piece first. With pieces of 100 and 50, piece 1 starts
    // at lane parameter 0 and piece 0 at 50.
    const size_t k = p_backward ? pieces.size() - 1 - n : n;
    p_starts[k] = p_length;
    // An arc's length grows with its radius. On a left bend of radius 100, a lane 5 to the right
    // is 1 + 0.01 * 5 = 1.05 times as long as the centre line.
    p_length += pieces[k].Length * (1 + pieces[k].Curvature * p_offset);
  }
}

int32_t TZqHostLane::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqLane>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

IZqRoad* TZqHostLane::GetRoad() { return &p_road; }

double TZqHostLane::GetWidth() { return p_road.GetLaneWidth(); }

// Turns a distance along the lane into one along the road, undoing the scale of the bend. In a
// backward lane over straight pieces of 100 and 50, t = 20 falls in piece 1 and gives 100 + 50 -
// 20 = 130.
double TZqHostLane::RoadDistance(double t) const {
  t = std::clamp(t, 0.0, p_length);
  const auto& pieces = p_road.Pieces();
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double scale = 1 + pieces[k].Curvature * p_offset;
    const double laneLength = pieces[k].Length * scale;
    if (t >= p_starts[k] && t <= p_starts[k] + laneLength) {
      const double local = (t - p_starts[k]) / scale;
      return p_road.PieceStart(k) + (p_backward ? pieces[k].Length - local : local);
    }
  }
  return p_backward ? 0 : p_road.GetLength();
}

// The inverse of RoadDistance. A distance off the road, or NaN, gives NaN; the last piece takes
// what is left over, so rounding in the sums can't lose the road's end.
double TZqHostLane::GetLaneParameter(double roadDistance) {
  if (!(roadDistance >= 0 && roadDistance <= p_road.GetLength())) return kNaN;
  const auto& pieces = p_road.Pieces();
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double from = p_road.PieceStart(k);
    if (roadDistance <= from + pieces[k].Length || k + 1 == pieces.size()) {
      double local = roadDistance - from;
      if (p_backward) local = pieces[k].Length - local;
      return p_starts[k] + local * (1 + pieces[k].Curvature * p_offset);
    }
  }
  return kNaN;
}

// Fills just the parts asked for and leaves the frame's other fields alone. A t off the lane or
// NaN returns false with the frame untouched, where RoadDistance would clamp.
bool TZqHostLane::GetFrame(double t, int parts, TZqLaneFrame& frame) {
  if (!(t >= 0 && t <= p_length)) return false;
  const double s = RoadDistance(t);
  const auto& pieces = p_road.Pieces();
  size_t piece = 0;
  while (piece + 1 < pieces.size() && s >= p_road.PieceStart(piece + 1)) ++piece;
  TPoint3D centre;
  double a;
  p_road.CentreAt(piece, s - p_road.PieceStart(piece), centre, a);
  const double c = pieces[piece].Curvature;
  if (parts & ZQ_FRAME_POSITION) {
    frame.Position = centre + p_offset * Right(a);
    frame.Position.y = p_road.HeightAt(s, frame.Position.x, frame.Position.z);
  }
  if (parts & ZQ_FRAME_DIRECTION) {
    const double heading = p_backward ? a + std::numbers::pi : a;
    frame.Direction = Forward(heading);
    frame.Right = Right(heading);
    frame.Up = {0, 1, 0};
    // The curvature of the lane itself, with its sign turned for a backward lane. A centre line of
    // 0.01 at offset 5 gives 0.01 / 1.05 = 0.00952, a radius of 105.
    frame.Curvature = (p_backward ? -c : c) / (1 + c * p_offset);
  }
  return true;
}

// Returns the lane parameter nearest to q, or NaN when q is past the road's ends or more than half
// a lane width from the lane's centre. The offset is set either way, positive to the right of the
// direction of travel.
double TZqHostLane::ProjectPoint(const TPoint3D& q, double aHint, double& offset) {
  const double hintDistance = std::isfinite(aHint) ? RoadDistance(aHint) : 0;
  const TZqHostRoad::TProjection p = p_road.Project(q, hintDistance);
  const double across = p.Offset - p_offset;
  offset = p_backward ? -across : across;
  if (p.Beyond || std::abs(across) > p_road.GetLaneWidth() / 2) return kNaN;
  return GetLaneParameter(p.Distance);
}

// ------------------------------------------------------------ intersections

TZqHostIntersectionPath::TZqHostIntersectionPath(const TGUID& guid, int id, TZqHostLane& from, TZqHostLane& to)
    : p_from(from), p_to(to) {
  TZqLaneFrame a, b;
  // The path runs from the end of the incoming lane to the start of the outgoing one, both in
  // their own direction of travel.
  from.GetFrame(from.GetLength(), ZQ_FRAME_POSITION, a);
  to.GetFrame(0, ZQ_FRAME_POSITION, b);
  const double length = Horizontal(a.Position, b.Position);
  if (!(length > 1e-6)) throw EZqError("The lanes of a path through an intersection must not meet in one point");
  const double heading = std::atan2(b.Position.x - a.Position.x, b.Position.z - a.Position.z);
  // A single lane lies on the centre line and runs forwards, so the connector's lane is exactly
  // the line between the two points.
  p_connector = std::make_unique<TZqHostRoad>(guid, id, "", a.Position, heading,
                                              std::vector<TZqHostRoad::TPiece>{{length, 0}}, 1, from.GetWidth());
  // Both heights come from GetFrame and already include any terrain, so the path climbs evenly
  // from one lane to the other.
  p_connector->SetProfile({{0, a.Position.y}, {length, b.Position.y}});
}

int32_t TZqHostIntersectionPath::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqIntersectionPath>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

TZqHostIntersection::TZqHostIntersection(const TGUID& guid, int id, std::string name, const TPoint3D& centre,
                                         double radius)
    : TZqHostDBObject(guid), p_id(id), p_name(std::move(name)), p_centre(centre), p_radius(radius) {
  if (!(radius > 0) || !std::isfinite(radius)) throw EZqError("An intersection's radius must be positive");
}

bool TZqHostIntersection::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqIntersection>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

IZqIntersectionPath* TZqHostIntersection::GetPath(int index) {
  if (index < 1 || index > static_cast<int>(p_paths.size())) return nullptr;
  return p_paths[static_cast<size_t>(index - 1)].get();
}

// Lanes are matched by address, so they must be the very objects the path refers to.
IZqIntersectionPath* TZqHostIntersection::FindPath(IZqLane* from, IZqLane* to) {
  for (const auto& path : p_paths)
    if (path->GetFromLane() == from && path->GetToLane() == to) return path.get();
  return nullptr;
}

// Paths can overlap, so among those whose lane contains the point the one with the nearest centre
// wins: offsets of 1.2 and -0.4 choose the second. Equal offsets keep the earlier path. When none
// fits, the result is null and t isn't set.
IZqIntersectionPath* TZqHostIntersection::FindPath(const TPoint3D& q, double& t) {
  if (!Covers(q.x, q.z)) return nullptr;
  IZqIntersectionPath* best = nullptr;
  double nearest = 0;
  for (const auto& path : p_paths) {
    double offset = 0;
    const double at = path->GetLane()->ProjectPoint(q, 0, offset);
    if (std::isnan(at) || (best && std::abs(offset) >= nearest)) continue;
    best = path.get();
    nearest = std::abs(offset);
    t = at;
  }
  return best;
}

TZqHostIntersectionPath* TZqHostIntersection::AddPath(const TGUID& guid, TZqHostLane& from, TZqHostLane& to) {
  p_paths.push_back(std::make_unique<TZqHostIntersectionPath>(guid, 0, from, to));
  return p_paths.back().get();
}

// Tests the distance in plan alone, whatever the height, and the rim counts as inside.
bool TZqHostIntersection::Covers(double x, double z) const {
  return std::hypot(x - p_centre.x, z - p_centre.z) <= p_radius;
}

// Without terrain the drawing gets a north-south extent of 0.
void TZqHostRoad::DrawInPlan(IZqPlanCanvas& canvas, int) {
  ZqDrawRoadInPlan(*this, canvas, p_ground ? p_ground->NorthSouthExtent() : 0);
}

void TZqHostIntersection::DrawInPlan(IZqPlanCanvas& canvas, int) {
  ZqDrawIntersectionInPlan(*this, canvas, p_ground ? p_ground->NorthSouthExtent() : 0);
}
