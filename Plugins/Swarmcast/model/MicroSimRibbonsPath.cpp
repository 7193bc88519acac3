// Ribbons: an element's forecast path as timed cells, kept up to date step
// after step, the driven car's intent and watch ribbons, and the search for
// the car in front of the driven car.
#include <algorithm>
#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"

namespace {

using RibbonLock = std::lock_guard<std::recursive_mutex>;
constexpr double Turn120 = 2.0943951023931953;
constexpr double HalfPi = 1.5707963267948966;
const GLPointType Up{0, 1, 0, 0};

// Off only when the plug-in says so.
bool AntiCollisionOff() {
  const MicroSimPlayerState& player = MicroSimPlayer();
  return player.plugin && !player.antiCollision;
}

// Cell side W, own length L' and |min z| of a simulated element.
struct RibbonSize {
  double side = 2.2, length = 4, rear = 0;
};

RibbonSize SimulatedSize(IZqModelInstance* aModel) {
  RibbonSize size;
  const ModelSize model = SizeOf(aModel);
  if (model.resource) {
    // A model 1.8 wide and 4.5 long gives side 2.0 and length 5.5.
    size.side = model.width + 0.2;
    size.length = model.length + 1;
    size.rear = std::abs(model.minZ);
  }
  return size;
}

GLPointType Unit(const GLPointType& aFrom, const GLPointType& aTo) { return ZqNormalize(ZqDifference(aTo, aFrom)); }

GLPointType Turned(const GLPointType& aVector, double aRadians) {
  return ZqNormalize(ZqRotateAbout(aVector, GLZERO, Up, aRadians));
}

// The driven car's heading in element axes.
GLPointType DrivenHeading(IZqCarInstance& aCar) {
  GLPointType u = ZqNormalize(GLPointFrom(aCar.GetDirectionVector()));
  // Element z is H - z, so a scene direction needs its z negated before it can be compared with
  // element directions.
  u.z = -u.z;
  u.w = 0;
  return u;
}

// The interval the element's local time lies in.
int RibbonInterval(const MovingElementClass& e) {
  // Searches forward from the interval used last, and again from 0 when the time is not strictly
  // inside the one found, as after a jump back. With states at 0, 10, 20 and 30, local time 12 and
  // a start of 2, the second search finds 1. A time past the end gives n - 2.
  const int n = e.p_States.Count();
  int k = e.CurrentInterval.from;
  if (n < 2) return k;
  auto time = [&](int i) { return e.p_States.GetState(i)->p_Time; };
  auto forward = [&](int from) {
    int i = std::clamp(from, 0, n - 2);
    while (e.p_LocalTime > time(i + 1) && i + 1 < n - 1) ++i;
    return i;
  };
  k = forward(k);
  if (!(time(k) < e.p_LocalTime && e.p_LocalTime < time(k + 1))) k = forward(0);
  return k;
}

}  // namespace

// Times and actions of the cells in order, d running in steps of s/2.
static void TimeCells(MovingElementClass& e, Element::TAction aAct, TRibon& aRibbon, double aHalf, double aLength) {
  const double v = e.TrueSpeed(), D = e.DescMax();
  Element::TAction phase = aAct;
  double tb = e.p_LocalTime, d0 = 0;
  for (size_t i = 0; i < aRibbon.size(); ++i) {
    TRibonElem& cell = aRibbon[i];
    const TRibonElem* previous = i > 0 ? &aRibbon[i - 1] : nullptr;
    const double d = static_cast<double>(i) * aHalf;
    auto repeat = [&] {
      cell.time = previous ? previous->time : e.p_LocalTime;
      cell.action = previous ? previous->action : aAct;
    };
    cell.col = false;
    // Cells up to the element's own length are occupied now, so they carry the present time.
    if (d <= aLength) {
      cell.time = e.p_LocalTime;
      cell.action = aAct;
      continue;
    }
    if (phase == _Slow) {
      // Solves d = v * tau + D * tau^2 / 2 for tau: v = 20, D = -4 and d = 32 give (12 - 20) / -4
      // = 2.
      const double tau = (std::sqrt(v * v + 2 * D * d) - v) / D;
      if (v + D * tau <= 0) {
        phase = _Acc;
        tb = previous ? previous->time : e.p_LocalTime;
        d0 = d;
        repeat();
      } else {
        cell.time = e.p_LocalTime + tau;
        cell.action = _Slow;
      }
    } else if (phase == _Acc) {
      // Moving off after a stop starts from the rest point; catching up
      // from the element's place.
      const bool movingOff = aAct == _Slow;
      const double base = movingOff ? tb : e.p_LocalTime;
      // The same with a fixed acceleration of 2, so d = v * tau + tau^2: v = 10 and d = 24 give
      // (14 - 10) / 2 = 2, at a speed of 14.
      const double tau = (std::sqrt(v * v + 4 * (d - (movingOff ? d0 : 0))) - v) / 2;
      if ((v + 2 * tau) / e.SimSpeed(base + tau) >= 1) {
        phase = _Nothing;
        repeat();
      } else {
        cell.time = base + tau;
        cell.action = _Acc;
      }
    } else {
      const double t = previous ? previous->time : e.p_LocalTime;
      cell.time = t + aHalf / e.SimSpeed(t);
      cell.action = _Nothing;
    }
  }
}

// Cells of side W along the placed path from centre c, dist from state k,
// until the ribbon holds aCells or the last interval is reached. Within the
// first |min z| the distance is measured from the element's place.
static void ExtendRibbon(MovingElementClass& e, TRibon& aRibbon, int k, GLPointType c, double dist,
                         const RibbonSize& aSize, double aHalf, size_t aCells) {
  const int n = e.p_States.Count();
  auto P = [&](int i) { return e.GetTranslatedStatePosition(e.p_States.GetState(i)); };
  GLPointType pk = P(k), pk1 = P(k + 1);
  // The last interval gets no cells, so a ribbon near the end of the path can hold fewer than
  // aCells.
  while (k + 1 < n - 1 && aRibbon.size() < aCells) {
    const double seg = ZqDistance(pk1, pk);
    const GLPointType u = Unit(pk, pk1);
    while (seg > dist && aRibbon.size() < aCells) {
      TRibonElem cell = RibbonCell(c, aSize.side);
      cell.State = e.p_States.GetState(k);
      aRibbon.push_back(cell);
      // Half a diagonal is less than the side, so neighbouring cells overlap and leave no gap
      // whatever the heading.
      c = ZqAdd(c, ZqScale(u, static_cast<float>(aHalf)));
      const double d = static_cast<double>(aRibbon.size() - 1) * aHalf;
      // A distance has no sign, so a centre still behind pk would seem ahead of it. With the
      // element 1 past pk and c 2 behind the element, the first form gives 1 - 2 = -1.
      dist = d < aSize.rear ? ZqDistance(pk, e.p_Position3D) - ZqDistance(e.p_Position3D, c) : ZqDistance(pk, c);
    }
    if (seg <= dist) {
      ++k;
      pk = pk1;
      if (k + 1 < n) pk1 = P(k + 1);
      // Starting again on the state itself keeps the cells on the path after a bend; what is left
      // of the step is dropped.
      c = pk;
      dist = 0;
    }
  }
}

// N: twice the stopping distance and two and a half own lengths, in cells.
static size_t CellCount(MovingElementClass& e, const RibbonSize& aSize, double s) {
  // Cells lie s / 2 apart, hence the factor 2 / s. Stopping distance 15, length 4 and side 2 give
  // (30 + 10) * 2 / 2.83 = 28.3, so 29 cells.
  return static_cast<size_t>(std::floor((e.StopDistance() * 2 + std::max(aSize.length, aSize.side) * 2.5) * 2 / s) + 1);
}

void MovingElementClass::ClearRibon() {
  const MicroSimPlayerState& player = MicroSimPlayer();
  SimulationClass* simulation = GetParentSimulation();
  // With avoidance off, the front-car watch still needs its ribbon cleared. The three ribbons go
  // together, so clearing for one purpose ends the others.
  if (player.plugin && !player.antiCollision && !(simulation && simulation->GetWatchFrontCar())) return;
  RibbonLock lock(critSecRibon);
  p_TestRibon.clear();
  p_IntentRibon.clear();
  p_WatchRibon.clear();
}

void MovingElementClass::MakeRibbon(Element::TAction aAct, TRibon& aRibbon) {
  if (AntiCollisionOff()) return;
  aRibbon.clear();
  if (!p_Model || !p_Model->IsVisible()) {
    ClearRibon();
    return;
  }
  RibbonLock lock(critSecRibon);
  if (!aRibbon.empty()) return;
  const RibbonSize size = SimulatedSize(p_Model);
  const double s = size.side * std::sqrt(2.0), half = s / 2;
  const size_t N = CellCount(*this, size, s);
  const int n = p_States.Count();
  const int k = RibbonInterval(*this);
  // In the last interval, and so with fewer than three states, the ribbon stays empty.
  if (!(k + 1 < n - 1)) return;
  const GLPointType pk = GetTranslatedStatePosition(p_States.GetState(k));
  const GLPointType u = Unit(pk, GetTranslatedStatePosition(p_States.GetState(k + 1)));
  // The first cell lies |min z| behind the element's place, so that the ribbon covers the rear of
  // the body too.
  GLPointType c = p_Position3D;
  c.x -= static_cast<float>(size.rear * u.x);
  c.z -= static_cast<float>(size.rear * u.z);
  ExtendRibbon(*this, aRibbon, k, c, ZqDistance(pk, p_Position3D) - size.rear, size, half, N);
  TimeCells(*this, aAct, aRibbon, half, size.length);
}

// Keeps the cells still ahead: drops those the rear has left, adds new ones at the far end and
// times the whole ribbon anew. From 29 cells with the rear in index 3, 26 stay and up to 3 are
// added if 29 are still wanted. A rear outside the cells means a rebuild.
void MovingElementClass::UpdateRibbon(Element::TAction aAct, TRibon& aRibbon) {
  if (AntiCollisionOff()) return;
  if (aRibbon.empty()) {
    MakeRibbon(aAct, aRibbon);
    return;
  }
  if (!p_Model || !p_Model->IsVisible()) {
    ClearRibon();
    return;
  }
  std::unique_lock<std::recursive_mutex> lock(critSecRibon);
  const RibbonSize size = SimulatedSize(p_Model);
  const double s = size.side * std::sqrt(2.0), half = s / 2;
  const int n = p_States.Count();
  int k = RibbonInterval(*this);
  auto rebuild = [&] {
    lock.unlock();
    aRibbon.clear();
    MakeRibbon(aAct, aRibbon);
  };
  if (!(k + 1 < n - 1)) return rebuild();
  auto P = [&](int i) { return GetTranslatedStatePosition(p_States.GetState(i)); };
  const GLPointType u0 = Unit(P(k), P(k + 1));
  GLPointType r = p_Position3D;
  r.x -= static_cast<float>(size.rear * u0.x);
  r.z -= static_cast<float>(size.rear * u0.z);
  const size_t N = CellCount(*this, size, s);
  // Neighbouring cells overlap, so the first hit is the earliest cell the rear has not left.
  const auto at = std::find_if(aRibbon.begin(), aRibbon.end(), [&](const TRibonElem& cell) { return cell.HoldsStrictly(r); });
  if (at == aRibbon.end()) return rebuild();
  const size_t j = static_cast<size_t>(at - aRibbon.begin()), old = aRibbon.size();
  aRibbon.erase(aRibbon.begin(), at);
  aRibbon.resize(std::min(old - j, N));
  if (aRibbon.size() < N && !aRibbon.empty() && aRibbon.back().State) {
    k = aRibbon.back().State->Index();
    if (k + 1 < n) {
      const GLPointType pk = P(k);
      const GLPointType c = ZqAdd(aRibbon.back().Centre(), ZqScale(Unit(pk, P(k + 1)), static_cast<float>(half)));
      // The rear is given as 0 because the new cells lie ahead, where the plain distance from pk
      // is right.
      ExtendRibbon(*this, aRibbon, k, c, ZqDistance(pk, c), RibbonSize{size.side, size.length, 0}, half, N);
    }
  }
  TimeCells(*this, aAct, aRibbon, half, size.length);
}

void MovingElementClass::UpdateTestRibbon(Element::TAction aAct) {
  try {
    UpdateRibbon(aAct, p_TestRibon);
  } catch (...) {
    // A failed forecast leaves what was done; the next step tries again.
  }
}

// Builds either the intent ribbon, a single straight row of timed cells, or the watch ribbon, a
// grid bent by the car's turning that SearchFrontCar reads. An existing ribbon is kept, so callers
// clear first; without a driven car or a first state nothing is built.
void MovingElementClass::MakeUserRibon(bool aIsWatchRibon) {
  SimulationClass* simulation = GetParentSimulation();
  if (AntiCollisionOff() && !(simulation && simulation->GetWatchFrontCar())) return;
  RibbonLock lock(critSecRibon);
  double a1 = 0, a2 = 0;
  if ((aIsWatchRibon && !p_WatchRibon.empty()) || !p_IntentRibon.empty()) return;
  const ModelSize model = SizeOf(p_Model);
  const double W = model.resource ? std::max(model.width, 1.5) + 0.2 : 2.2;
  const double L = model.resource ? model.length : 3;
  const double s = W * std::sqrt(2.0), half = s / 2;
  p_RibonCellDist = static_cast<float>(half);
  IZqCarInstance* car = HostDrivenCar();
  if (!car || p_States.Count() == 0) return;
  GLPointType u = DrivenHeading(*car);
  GLPointType across = Turned(u, HalfPi);
  Element::TAction phase = aIsWatchRibon ? _Nothing : p_UserAcc < 0 ? _Slow : p_UserAcc > 0 ? _Acc : _Nothing;
  const Element::TAction start = phase;
  DeterminedStateClass* first = p_States.GetState(0);
  const double t0 = first->p_Time;
  double t1 = t0, d = 0, d1 = 0;
  GLPointType c = ZqDifference(first->GetPointPos(), ZqScale(u, static_cast<float>(L / 2)));
  c.w = 1;
  // The intent ribbon covers what the present speed travels in 5 s: 100 at 20 m/s.
  const double limit = aIsWatchRibon ? 150 : TrueSpeed() * 5;
  double turn = 0;
  p_RibonWidthCellCount = -1;
  double A = 20;
  // Widens the grid so that a middle column exists: half = 1.5 gives 13 steps, A becomes 21.5 and
  // the row has 15 cells with column 8 in the middle.
  if (static_cast<long long>(std::floor(20 / half)) % 2 == 1) A += half;
  int line = 1;
  TRibon cells;
  while (d < limit + L && std::abs(turn) < Turn120) {
    if (aIsWatchRibon) {
      GLPointType q = ZqDifference(c, ZqScale(across, static_cast<float>(A / 2)));
      q.w = 1;
      int collumn = 1, made = 0;
      for (double gone = 0; gone < A; gone += half) {
        TRibonElem cell = RibbonCell(q, W);
        cell.line = line;
        cell.collumn = collumn++;
        cells.push_back(cell);
        q = ZqAdd(q, ZqScale(across, static_cast<float>(half)));
        ++made;
      }
      if (line == 1) p_RibonWidthCellCount = made;
    } else {
      TRibonElem cell = RibbonCell(c, W);
      cell.State = first;
      const TRibonElem* previous = cells.empty() ? nullptr : &cells.back();
      const double v = TrueSpeed(), a = p_UserAcc;
      if (d <= L) {
        cell.time = p_LocalTime;
        cell.action = start;
      } else if (a < 0) {
        cell.time = t0 + (std::sqrt(v * v + 2 * a * d) - v) / a;
        cell.action = _Slow;
      } else if (a > 0 && phase == _Acc) {
        const double tau = (std::sqrt(v * v + 2 * a * d) - v) / a;
        // Speeding up ends at 200; t1 and d1 then mark where steady travel starts, and later cells
        // count from there.
        if (v + a * tau >= 200) {
          phase = _Nothing;
          t1 = previous ? previous->time : t0;
          d1 = d;
          cell.time = previous ? previous->time : t0;
          cell.action = previous ? previous->action : start;
        } else {
          cell.time = t0 + tau;
          cell.action = _Acc;
        }
      } else {
        cell.time = t1 + (d - d1) / SimSpeed(previous ? previous->time : t0);
        cell.action = _Nothing;
      }
      cells.push_back(cell);
    }
    c = ZqAdd(c, ZqScale(u, static_cast<float>(half)));
    if (aIsWatchRibon) {
      d += s / 4;
      const double speed = car->GetSpeedMPS();
      if (std::abs(speed) > 0.001) {
        // The angle turned while covering s / 2: a rate of 0.1 at 15 m/s with s = 3 gives 0.01.
        const double theta = car->GetAngularVelocity().x * s / (2 * speed);
        const double sigma = (theta + p_OldUserRibonAngle + p_OldOldUserRibonAngle) / 3;
        p_OldOldUserRibonAngle = p_OldUserRibonAngle;
        p_OldUserRibonAngle = static_cast<float>(theta);
        // Averaged twice, over the last angles and over the last averages, so the bend sets in
        // gradually: after zeros, an angle of 0.09 gives sigma 0.03 and a first step of 0.01. The
        // two old angles are members and carry over to the next ribbon.
        const double step = (sigma + a1 + a2) / 3;
        u = Turned(u, -step);
        turn += step;
        a2 = a1;
        a1 = sigma;
      }
      across = Turned(u, HalfPi);
    } else {
      d += half;
    }
    ++line;
  }
  (aIsWatchRibon ? p_WatchRibon : p_IntentRibon) = std::move(cells);
}

void MovingElementClass::SearchFrontCar(const TMovingElemList& aCars) {
  SimulationClass* simulation = GetParentSimulation();
  IZqCarInstance* car = HostDrivenCar();
  if (!simulation || !car) return;
  const int half = p_RibonWidthCellCount / 2 + 1;
  const GLPointType u = DrivenHeading(*car);
  auto alignment = [&](MovingElementClass& e) {
    const GLPointType d = e.GetDirection();
    return static_cast<double>(d.x) * u.x + static_cast<double>(d.y) * u.y + static_cast<double>(d.z) * u.z;
  };
  MovingElementClass* F = nullptr;
  const TRibonElem* fCell = nullptr;
  for (MovingElementClass* e : aCars) {
    const auto at = std::find_if(p_WatchRibon.begin(), p_WatchRibon.end(),
                                 [&](const TRibonElem& cell) { return cell.Holds(e->p_Position3D); });
    if (at == p_WatchRibon.end()) continue;
    const TRibonElem& k = *at;
    bool take = false;
    if (!F) {
      take = true;
    } else if (k.line < 3 || std::abs(k.collumn - half) > std::abs(fCell->collumn - half) + 1) {
      continue;
    } else if (k.line < fCell->line) {
      take = true;
    } else {
      const double aF = alignment(*F);
      // For unit directions, a car no nearer wins only if the chosen one points over 60 degrees
      // away and this one is better aligned.
      take = aF < 0.5 && alignment(*e) > aF;
    }
    if (!take) continue;
    // A car heading crosswise or against the driven one replaces another only within one column of
    // the middle.
    if (F && alignment(*e) <= 0 && std::abs(k.collumn - half) > 1) continue;
    F = e;
    fCell = &k;
  }
  simulation->SetFrontCar(F);
}
