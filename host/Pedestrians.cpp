/*
 * Measures pedestrian traffic on the ground plane, using x and z and ignoring height. Constructors
 * refuse unusable corners with EZqError, so the later geometry can rely on them. An area only
 * tests whether a point lies inside it, while a flux line depends on Track being fed successive
 * positions of each character. Track counts crossings, and GetAverageFlux divides that count by
 * the time since the last SetAverageStart.
 */
#include "Pedestrians.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqStrings.h"

namespace {

void CheckFinite(double v, const char* what) {
  if (!std::isfinite(v)) throw EZqError(std::string(what) + " must be a finite number");
}

}  // namespace

TZqHostPedestrianCounter::TZqHostPedestrianCounter(const TGUID& guid, int id, std::string name, double x0, double z0,
                                                   double x1, double z1)
    : TZqHostDBObject(guid), p_id(id), p_name(std::move(name)), p_x0(x0), p_z0(z0), p_x1(x1), p_z1(z1) {
  for (double v : {x0, z0, x1, z1}) CheckFinite(v, "A corner of a pedestrian counter");
}

bool TZqHostPedestrianCounter::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqPositionedObject, IZqSceneObject>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

TZqHostDensityArea::TZqHostDensityArea(const TGUID& guid, int id, std::string name, double x0, double z0, double x1,
                                       double z1)
    : TZqHostPedestrianCounter(guid, id, std::move(name), x0, z0, x1, z1) {
  // The base constructor has already refused NaN, which would slip through these comparisons.
  if (x0 == x1 || z0 == z1) throw EZqError("A pedestrian area needs a width and a depth");
}

bool TZqHostDensityArea::Contains(const TPoint3D& p) const {
  // The corners may come in either order, hence min and max; points on the border count as inside.
  return p.x >= std::min(p_x0, p_x1) && p.x <= std::max(p_x0, p_x1) && p.z >= std::min(p_z0, p_z1) &&
         p.z <= std::max(p_z0, p_z1);
}

bool TZqHostDensityArea::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqDensityArea>(this, iid, out) || TZqHostPedestrianCounter::Answer(iid, out);
}

TZqHostFluxLine::TZqHostFluxLine(const TGUID& guid, int id, std::string name, double x0, double z0, double x1,
                                 double z1)
    : TZqHostPedestrianCounter(guid, id, std::move(name), x0, z0, x1, z1) {
  // A zero length would make Crosses divide by zero.
  if (x0 == x1 && z0 == z1) throw EZqError("A flux line needs two different ends");
}

double TZqHostFluxLine::GetAverageFlux(double t) {
  if (!std::isfinite(t) || t <= p_start) return 0;
  // Crossings in both directions add up; they do not cancel.
  return p_crossings / (t - p_start);
}

void TZqHostFluxLine::SetAverageStart(double t) {
  CheckFinite(t, "The start of a flux average");
  p_start = t;
  // The last positions stay, so a step already under way can still count in the new period.
  p_crossings = 0;
}

bool TZqHostFluxLine::Crosses(const TPoint3D& from, const TPoint3D& to) const {
  const double dx = p_x1 - p_x0, dz = p_z1 - p_z0;
  // Which side of the line each point is on; a point on it counts with the
  // positive side, so stopping on the line and going on counts once.
  const double s0 = dx * (from.z - p_z0) - dz * (from.x - p_x0);
  const double s1 = dx * (to.z - p_z0) - dz * (to.x - p_x0);
  // Past this test s0 and s1 differ, so the division below has a nonzero divisor.
  if ((s0 < 0) == (s1 < 0)) return false;
  // Where the step meets the line, along the segment.
  const double f = s0 / (s0 - s1);
  const double x = from.x + f * (to.x - from.x), z = from.z + f * (to.z - from.z);
  // Position along the segment, 0 to 1. For a line (0,0)-(10,0) and a step (4,-1) to (4,3), s0 =
  // -10, s1 = 30, f = 0.25 and u = 0.4: crossed.
  const double u = ((x - p_x0) * dx + (z - p_z0) * dz) / (dx * dx + dz * dz);
  return u >= 0 && u <= 1;
}

void TZqHostFluxLine::Track(const TZqHostCharacter* character, const TPoint3D& position) {
  // A first sighting only stores the position, as there is no step to test yet.
  auto [it, fresh] = p_last.try_emplace(character, position);
  if (fresh) return;
  if (Crosses(it->second, position)) ++p_crossings;
  it->second = position;
}

bool TZqHostFluxLine::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqFluxLine>(this, iid, out) || TZqHostPedestrianCounter::Answer(iid, out);
}
