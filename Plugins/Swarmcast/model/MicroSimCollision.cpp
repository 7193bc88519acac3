// Collision avoidance with the driven car: a moving element near it leaves
// its recorded timing (never its path) to slow, stop and catch up again.
// The speed and time arithmetic relies on IEEE infinities and NaNs.
#include <algorithm>
#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"

namespace {

// Metres per second, named by the km/h they equal: 10 / 3.6 = 2.7778.
constexpr double KmH3 = 0.8333333333333333, KmH7 = 1.9444444444444444, KmH10 = 2.7777777777777777;
constexpr double KmH5 = 1.3888888888888888, KmH1 = 0.2777777777777778;
constexpr double NearStop = 0.2770083102493075;

}  // namespace

// Callers tell the cases apart by the flags: a null model returns the default ModelSize, a model
// without a resource lends its height to all three dimensions, and only a resource gives measured
// bounds.
ModelSize SizeOf(IZqModelInstance* aModel) {
  ModelSize size;
  if (!aModel) return size;
  size.model = true;
  if (IZqModelResource* resource = aModel->GetModelResource()) {
    const TPoint3D max = resource->GetBoundsMax(), min = resource->GetBoundsMin();
    size.resource = true;
    size.width = max.x - min.x;
    size.height = max.y - min.y;
    size.length = max.z - min.z;
    size.minZ = min.z;
  } else {
    size.width = size.height = size.length = aModel->GetHeight();
  }
  return size;
}

namespace {

// Length for the braking rules: 3 without a model resource.
double BrakingLength(IZqModelInstance* aModel) {
  const ModelSize size = SizeOf(aModel);
  return size.resource ? size.length : 3;
}

double PlanDistance3(const GLPointType& a, const GLPointType& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace


// A flat square of side w centred on c. ribPt1 has the lowest x and highest z, ribPt4 the reverse,
// and the overlap test in collideCar relies on that: c at x 10, z 5 with w 2 gives (9, 6) and (11,
// 4).
TRibonElem RibbonCell(const GLPointType& c, double w) {
  TRibonElem cell;
  const float h = static_cast<float>(w / 2);
  cell.ribPt1 = GLPointType{c.x - h, c.y, c.z + h, 1};
  cell.ribPt2 = GLPointType{c.x + h, c.y, c.z + h, 1};
  cell.ribPt3 = GLPointType{c.x - h, c.y, c.z - h, 1};
  cell.ribPt4 = GLPointType{c.x + h, c.y, c.z - h, 1};
  return cell;
}

// ~ElementClass runs after this body and deletes a moving object it still finds in p_Model, so the
// driver's pointer must be cleared by then.
MovingElementClass::~MovingElementClass() {
  if (p_ModelCopy) p_ModelCopy->RemoveDestroyCallback(this);
  p_ModelCopy = nullptr;
  // The driven car is the host's: the user car only borrows it.
  if (p_IsDriver) p_Model = nullptr;
}

// Where the element stands for the rules: the driven car at its first state.
static GLPointType StandPosition(const MovingElementClass& aCar) {
  if (aCar.p_IsDriver && aCar.p_States.Count() > 0) return aCar.p_States.GetState(0)->GetPointPos();
  return aCar.p_Position3D;
}

// Length of one recorded segment over its duration. The walk stops at the first state at or after
// aTime, or at the last pair; a NaN time fails each comparison and so also ends at the last pair.
double MovingElementClass::SimSpeed(double aTime) const {
  const int n = p_States.Count();
  if (n < 2) return 0;
  int i = 0;
  while (i < n - 2 && !(aTime <= p_States.GetState(i)->p_Time)) ++i;
  const StateClass& a = *p_States.GetState(i);
  const StateClass& b = *p_States.GetState(i + 1);
  if (b.p_Time == a.p_Time) return 0;
  double k = 1;
  if (SimulationClass* simulation = GetParentSimulation(); simulation && !p_IsDriver && Parent == simulation->GetElements())
    k = simulation->GetTimeScale();
  return PlanDistance3(b.GetPointPos(), a.GetPointPos()) / (b.p_Time - a.p_Time) * k;
}

// While the element is slowing, the distance found when braking began is kept, so it does not
// shrink with the falling speed. Otherwise it is looked up by km/h: 10 m/s is 36 km/h, giving 16 *
// 0.1975 + 2.7 = 5.86. A result of 0 becomes 1 because DescMax divides by it.
double MovingElementClass::StopDistance() {
  if (p_Action == _Slow && p_StopDist >= 0) return p_StopDist;
  const double s = TrueSpeed(), v = s * 3.6;
  double d;
  if (v < 20) d = s * 0.48600000000000004;
  else if (v < 40) d = (v - 20) * 0.1975 + 2.7;
  else if (v < 60) d = (v - 40) * 0.21833333333333332 + 10.6;
  else if (v < 80) d = (v - 60) * 0.22875 + 23.7;
  else if (v < 100) d = (v - 80) * 0.23700000000000002 + 42;
  else d = 150;
  if (d == 0) d = 1;
  p_StopDist = d;
  return d;
}

// Shares the p_StopDist cache with the other overload but has its own bands and a floor of 1. At
// 10 m/s, 36 km/h falls in the band below 55: (36 - 40) * 0.3275 + 10.6 = 9.29.
double MovingElementClass::StopDistance(double s) {
  if (p_Action == _Slow && p_StopDist >= 0) return p_StopDist;
  const double a = s * 3.6;
  double d;
  if (a < 20) d = s * 0.48600000000000004;
  else if (a < 35) d = (a - 20) * 0.395 + 2.7;
  else if (a < 55) d = (a - 40) * 0.3275 + 10.6;
  else if (a < 75) d = (a - 60) * 0.305 + 23.7;
  else if (a < 95) d = (a - 80) * 0.29625 + 42;
  else d = 150;
  if (d < 1) d = 1;
  p_StopDist = d;
  return d;
}

double MovingElementClass::DescMax() { return -TrueSpeed() / (2 * StopDistance()); }

GLPointType MovingElementClass::GetDirVector() const {
  const int n = p_States.Count();
  if (n < 2) return GLZERO;
  int i = 0;
  while (i < n - 2 && !(p_LocalTime <= p_States.GetState(i)->p_Time)) ++i;
  GLPointType d = ZqDifference(p_States.GetState(i + 1)->GetPointPos(), p_States.GetState(i)->GetPointPos());
  d.w = 0;
  return d;
}

// The ground search is done once per state and its height kept in the state; later calls only redo
// the plan transformation. Anything that moves the ground or the transformation must go through
// UpdateStateGroundHeight, or the old height stays.
GLPointType MovingElementClass::GetTranslatedStatePosition(StateClass* aState) {
  if (!aState) return GLZERO;
  if (!aState->canUseGroundHeight) {
    GLPointType p = GetTranslatedPosition(aState->GetPointPos());
    aState->GroundHeight = p.y;
    aState->canUseGroundHeight = true;
    return p;
  }
  SimulationClass* simulation = GetParentSimulation();
  if (!simulation) return aState->GetPointPos();
  const SpatialTransformationClass& basic = *simulation->GetBasicTransform();
  GLPointType p = basic.GetTranslatedPlanPosition(aState->GetPointPos());
  if (p_Model && !p_IsDriver)
    p.y = simulation->GetAtGroundLevel() ? aState->GroundHeight
                                         : aState->GetPointPos().y + basic.translation.z;
  return p;
}

void MovingElementClass::UpdateStateGroundHeight() {
  for (int i = 0; i < p_States.Count(); ++i) p_States.GetState(i)->canUseGroundHeight = false;
  p_StateUpdateNeeded = false;
}

// A true value is served at once: UpdateStateGroundHeight drops the cached heights and resets the
// flag, so it reads false afterwards.
void MovingElementClass::SetStateUpdateNeeded(bool aValue) {
  p_StateUpdateNeeded = aValue;
  if (aValue) UpdateStateGroundHeight();
}

// Translates the segment's first state and adds a share of the recorded offset to the next one:
// between states at 2 s and 4 s, time 3 adds half. Times past the end hold the last state.
GLPointType MovingElementClass::getPosition(double aTime) {
  const int n = p_States.Count();
  if (n == 0) return GLZERO;
  if (aTime > p_States.GetState(n - 1)->p_Time) return GetTranslatedStatePosition(p_States.GetState(n - 1));
  int i = 0;
  if (n >= 2)
    while (aTime > p_States.GetState(i + 1)->p_Time && i + 1 < n - 1) ++i;
  GLPointType p = GetTranslatedStatePosition(p_States.GetState(i));
  if (n < 2) return p;
  const StateClass& a = *p_States.GetState(i);
  const StateClass& b = *p_States.GetState(i + 1);
  if (b.p_Time == a.p_Time) return p;
  const float f = static_cast<float>((aTime - a.p_Time) / (b.p_Time - a.p_Time));
  return ZqAdd(p, ZqScale(ZqDifference(b.GetPointPos(), a.GetPointPos()), f));
}

void MovingElementClass::ClearCollision() {
  // The last real opponent is remembered for the follow rule in collide; clearing an already empty
  // collision must not overwrite it.
  if (p_collision.car) p_previousColl = p_collision;
  p_collision.car = nullptr;
  p_collision.tself = -1;
  p_collision.tother = -1;
  p_collTreated.clear();
}

bool MovingElementClass::isCollTreated(const MovingElementClass* aCar) const {
  return std::find(p_collTreated.begin(), p_collTreated.end(), aCar) != p_collTreated.end();
}

void MovingElementClass::collide(const TMovingElemList& aCars) {
  const double len = BrakingLength(p_Model);
  auto testAll = [&] {
    for (MovingElementClass* car : aCars)
      if (!isSync(*car)) collideCar(*car);
  };
  // Below normal pace the element looks for room to accelerate. With no conflict it either follows
  // the car it last yielded to or regains speed, passing through one round of _Nothing after _Slow
  // before it may accelerate.
  if (p_TimeSpeed < 1) {
    UpdateTestRibbon(_Acc);
    testAll();
    if (p_collision.car) {
      p_Action = _Slow;
      return;
    }
    MovingElementClass* p = p_previousColl.car;
    bool follow = false;
    if (p) {
      const double vp = p->TrueSpeed(), v = TrueSpeed();
      const double b = std::max(vp / 3.6 * 0.56, len);
      follow = vp > KmH3 && v > KmH7 && p->isFollowingMe(*this) && std::abs(vp - v) < KmH10 &&
               ZqDistance(StandPosition(*p), p_Position3D) < b * 1.5 + len;
    }
    if (follow) {
      // The order of the arguments matters: std::max returns its first argument when the second is
      // NaN, so 0 / 0 ends as 0.
      p_TimeSpeed = std::max(0.0, p->TrueSpeed() / SimSpeed());
      p_Action = _Nothing;
    } else {
      p_Action = p_Action == _Slow ? _Nothing : _Acc;
    }
  } else {
    UpdateTestRibbon(_Nothing);
    testAll();
    p_Action = p_collision.car ? _Slow : _Nothing;
  }
}

// Compares each cell A is testing with each cell B intends to cover. A pair counts when the
// squares overlap, the arrival times agree and the heights differ by less than 1.2 times the
// taller model; then one of the two is made to yield.
void MovingElementClass::collideCar(MovingElementClass& B) {
  MovingElementClass& A = *this;
  if (&B == &A || !A.p_Model || !B.p_Model) return;
  const ModelSize sA = SizeOf(A.p_Model), sB = SizeOf(B.p_Model);
  const double H = std::max(sA.height, sB.height) * 1.2;
  const int nA = static_cast<int>(std::floor(std::sqrt(2.0) * sA.length / sA.width + 1));
  const int nB = static_cast<int>(std::floor(std::sqrt(2.0) * sB.length / sB.width + 1));
  for (size_t i = 0; i < A.p_TestRibon.size(); ++i) {
    const TRibonElem& a = A.p_TestRibon[i];
    for (size_t j = 0; j < B.p_IntentRibon.size(); ++j) {
      const TRibonElem& b = B.p_IntentRibon[j];
      if (!(a.ribPt1.x <= b.ribPt4.x && b.ribPt1.x <= a.ribPt4.x && a.ribPt4.z <= b.ribPt1.z && b.ribPt4.z <= a.ribPt1.z))
        continue;
      if (!trueCollide(a.time, B, b.time)) continue;
      const GLPointType pA = A.getPosition(a.time), pB = B.getPosition(b.time);
      if (!(std::abs(pA.y - pB.y) < H)) continue;
      const double di = static_cast<double>(i), dj = static_cast<double>(j);
      bool aYields;
      // The first rule that applies decides: the one behind yields to the one ahead, then others
      // yield to the driven car, then the one with farther to go yields, with cell index times
      // width as the distance. Cell 6 at width 1.8 is 10.8, so A yields to B at cell 2 of width 2,
      // or 4. Priority settles the rest.
      if (A.isFollowingMe(B)) aYields = false;
      else if (B.p_IsDriver && !B.isFollowingMe(A)) aYields = true;
      else if (static_cast<int>(j) < nB && di * sA.width > dj * sB.width) aYields = true;
      else if (static_cast<int>(i) < nA && dj * sB.width > di * sA.width) aYields = false;
      else if (B.isFollowingMe(A)) aYields = true;
      else aYields = !A.IHavePriority(B);
      if (aYields) {
        // Only an earlier conflict replaces a recorded one, so the element brakes for the nearest
        // in time.
        if ((!A.p_collision.car || A.p_collision.tself > a.time) && !A.isCollTreated(&B)) {
          A.addTreatedColl(&B);
          B.addTreatedColl(&A);
          A.p_collision.car = &B;
          A.p_collision.tself = a.time;
          A.p_collision.tother = b.time;
          // The test ribbon can be longer than the intended one, hence the bound check.
          if (i < A.p_IntentRibon.size()) A.p_IntentRibon[i].col = true;
          return;
        }
      } else if ((!B.p_collision.car || B.p_collision.tself > b.time) && !B.isCollTreated(&A)) {
        A.addTreatedColl(&B);
        B.addTreatedColl(&A);
        B.p_collision.car = &A;
        B.p_collision.tself = b.time;
        B.p_collision.tother = a.time;
        B.p_IntentRibon[j].col = true;
      }
    }
  }
}

bool MovingElementClass::trueCollide(double aCollTime1, MovingElementClass& B, double aCollTime2) {
  const ModelSize size = SizeOf(p_Model);
  // Time needed to cover three own lengths: 4.5 m at 9 m/s gives 1.5 s. At standstill it is
  // infinite, so any finite time gap counts as a collision.
  const double window = size.length / TrueSpeed() * 3;
  if (B.TrueSpeed() < NearStop && ZqDistance(StandPosition(B), p_Position3D) <= p_StopDist * 1.2) return true;
  // Turns A's element time into global time and then into B's element time. With A at local 10,
  // global 12 and pace 0.5, a cell at 11 is reached at global 14. A pace of 0 makes this infinite
  // or NaN, and the final comparison is then false.
  const double g = (aCollTime1 - p_LocalTime) / p_TimeSpeed + p_GlobalTime;
  const double tB = (g - B.p_GlobalTime) * B.p_TimeSpeed + B.p_LocalTime;
  return window > std::abs(tB - aCollTime2);
}

// True when B is behind this element: this one lies within 60 degrees of B's heading and the two
// headings are less than 90 degrees apart. A zero vector makes the quotient NaN, which compares
// false.
bool MovingElementClass::isFollowingMe(const MovingElementClass& B) const {
  GLPointType d = ZqDifference(StandPosition(*this), StandPosition(B));
  d.y = 0;
  GLPointType uA = GetDirVector(), uB = B.GetDirVector();
  uA.y = uB.y = 0;
  auto dot = [](const GLPointType& a, const GLPointType& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.z) * b.z;
  };
  auto norm = [&](const GLPointType& a) { return std::sqrt(dot(a, a)); };
  return dot(uB, d) / (norm(d) * norm(uB)) > std::cos(1.0471975511965976) &&
         dot(uA, uB) / (norm(uB) * norm(uA)) > 0;
}

bool MovingElementClass::IHavePriority(const MovingElementClass& B) const {
  const GLPointType dA = p_Current3DState.GetPointDir(), dB = B.p_Current3DState.GetPointDir();
  const double c = static_cast<double>(dA.x) * dB.z - static_cast<double>(dA.z) * dB.x;
  const double e = static_cast<double>(dA.x) * (B.p_Position3D.z - p_Position3D.z) -
                   static_cast<double>(dA.z) * (B.p_Position3D.x - p_Position3D.x);
  const bool right = MicroSimPlayer().drivingSideRight;
  if (c > 0 && e < 0 && !right) return false;
  if (c < 0 && e > 0 && right) return false;
  return true;
}

// The stopping distance is refreshed after the action, so Slow works with the value of the
// previous step.
void MovingElementClass::DoAction(double aDt) {
  if (p_Action == _Acc) Accelerate(aDt);
  else if (p_Action == _Slow) Slow(aDt);
  updateStopingDist();
}

void MovingElementClass::Accelerate(double aDt) {
  // A pace of 0 could not grow by multiplication, so it gets a small seed.
  if (p_TimeSpeed <= 0) p_TimeSpeed = 0.0001;
  // Adds 2 m/s per second in relative form: at 4 m/s and 0.1 s the factor is 1.05. At zero speed
  // it is infinite, and the cap at 1 below catches that.
  p_TimeSpeed *= aDt * 2 / TrueSpeed() + 1;
  if (p_LocalTime >= p_GlobalTime) BackOnSim();
  else if (p_TimeSpeed > 1) p_TimeSpeed = 1;
  if (p_TimeSpeed < 0) p_TimeSpeed = 0;
}

void MovingElementClass::Slow(double aDt) {
  const double len = BrakingLength(p_Model);
  const double f = 1 - TrueSpeed() * aDt / p_stopingDist;
  p_TimeSpeed *= f;
  if (MovingElementClass* c = p_collision.car) {
    const double vc = c->TrueSpeed();
    if (vc == 0) {
      // Multiplying alone only approaches zero, so behind a stopped car the last 5 km/h are cut
      // faster and below 1 km/h the pace snaps to 0.
      if (TrueSpeed() < KmH5) p_TimeSpeed = p_TimeSpeed * f / 2;
      if (TrueSpeed() < KmH1 || p_TimeSpeed < 0) p_TimeSpeed = 0;
    }
    const float g = static_cast<float>(std::max(vc / 3.6 * 0.56, 5.0));
    const double v = TrueSpeed();
    // Close behind a car that is not pulling away, its speed is adopted instead of braking on.
    // With len 4 and g 5 that is between 6 and 11.5 for simulated cars, and under 6 for the driven
    // one.
    if (vc - v < KmH5 && v > KmH7) {
      const double dist = ZqDistance(StandPosition(*c), p_Position3D);
      const bool near = c->p_IsDriver ? dist < g * 1.5 + len && dist < len * 1.5
                                      : len * 1.5 < dist && dist < g * 1.5 + len;
      if (near) p_TimeSpeed = vc / SimSpeed();
    }
  }
  if (p_TimeSpeed < 0) p_TimeSpeed = 0;
}

void MovingElementClass::updateStopingDist() {
  if (MovingElementClass* c = p_collision.car)
    p_stopingDist = std::min(p_StopDist, ZqDistance(StandPosition(*c), p_Position3D));
  else
    p_stopingDist = p_StopDist;
  const ModelSize size = SizeOf(p_Model);
  const double len = size.resource ? size.length : size.model ? size.height : 2;
  // Slow divides by this distance, so it never drops below 2 or the model's own length, even when
  // the gap is smaller.
  p_stopingDist = std::max(p_stopingDist, std::max(2.0, len));
}
