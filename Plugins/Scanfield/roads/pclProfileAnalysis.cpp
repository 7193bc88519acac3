/*
 * Works out the road surface of one cross-section in a single run driven by CalculateRoadShape. It
 * flattens the points onto the plane, turns them into 2D coordinates on the axes from MakeFrame,
 * sorts them into boxes with MakeGrid and lets TraceShape walk from box to box. Each step of the
 * walk goes through GetNextGridBox, which fits a line to a box's points and picks the side it
 * leaves by. The boxes belong to p_GridBoxList; the two side lists only point into it. Plane,
 * points and point count must be set before the run.
 */
#include "roads/pclProfileAnalysis.h"

#include <cmath>

#include "ZqCore/ZqStrings.h"

namespace {

float Single(double aValue) { return static_cast<float>(aValue); }

double Dot(const GLPointType& a, double x, double y, double z) { return a.x * x + a.y * y + a.z * z; }

}  // namespace

pclProfileClass::pclProfileClass(double aLength) : p_length(aLength) {}

void pclProfileClass::SetPoints(std::vector<TPoint3D> aPoints) {
  p_points = std::move(aPoints);
  // The count only shrinks here, so a new profile stays at 0 until SetNumberOfPoints is called
  // after this.
  if (p_nbPoints > static_cast<int>(p_points.size())) p_nbPoints = static_cast<int>(p_points.size());
}

void pclProfileClass::SetNumberOfPoints(int aCount) {
  p_nbPoints = aCount < 0 ? 0 : std::min(aCount, static_cast<int>(p_points.size()));
}

// Expects a normal of length 1: h is then the signed distance from the plane, and taking h times n
// away removes it. Points beyond p_nbPoints are moved too.
void pclProfileClass::ProjectPoints(const PlaneType& aPlane) {
  const GLPointType& p = aPlane.p;
  const GLPointType& n = aPlane.n;
  for (TPoint3D& point : p_points) {
    const double h =
        Dot(n, Single(point.x - p.x), Single(point.y - p.y), Single(point.z - p.z));
    point = {point.x - h * n.x, point.y - h * n.y, point.z - h * n.z};
  }
  p_projected = true;
}

bool pclProfileClass::MakeFrame() {
  const GLPointType& n = p_plane.n;
  // Up made perpendicular to the normal.
  const double ny = n.y;
  const double nn = Dot(n, n.x, n.y, n.z);
  if (!(nn > 0)) return false;
  // Takes the part along the normal away from (0, 1, 0). For n = (0, 0.6, 0.8) this gives (0,
  // 0.64, -0.48), of length 0.8, so the y axis becomes (0, 0.8, -0.6).
  double yx = -ny * n.x / nn, yy = 1 - ny * n.y / nn, yz = -ny * n.z / nn;
  const double yl = std::sqrt(yx * yx + yy * yy + yz * yz);
  if (!(yl > 1e-9)) return false;
  yx /= yl;
  yy /= yl;
  yz /= yl;
  // Across: perpendicular to both, its z positive; level across z it
  // points to +x (then +y).
  double xx = yy * n.z - yz * n.y, xy = yz * n.x - yx * n.z, xz = yx * n.y - yy * n.x;
  const double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  if (!(xl > 0)) return false;
  const bool flip = xz != 0 ? xz < 0 : (xx != 0 ? xx < 0 : xy < 0);
  const double s = (flip ? -1 : 1) / xl;
  p_yAxis = {Single(yx), Single(yy), Single(yz), 0};
  p_xAxis = {Single(xx * s), Single(xy * s), Single(xz * s), 0};
  p_origine = {0, 0};
  return true;
}

void pclProfileClass::MakeGrid() {
  const double w = (p_maxX - p_minX) / p_nbGridBoxX;
  const double h = (p_maxY - p_minY) / p_nbGridBoxY;
  // Lines outer, columns inner: GetGridBox relies on this order to find a box at column + line *
  // 30.
  for (int r = 0; r < p_nbGridBoxY; ++r)
    for (int c = 0; c < p_nbGridBoxX; ++c) {
      auto box = Create<pclGridBoxClass>();
      box->p_minX = p_minX + c * w;
      box->p_maxX = p_minX + (c + 1) * w;
      box->p_minY = p_minY + r * h;
      box->p_maxY = p_minY + (r + 1) * h;
      box->line = r;
      box->column = c;
      p_GridBoxList.push_back(std::move(box));
    }
  densityArray.assign(static_cast<size_t>(p_nbGridBoxY), 0.0);
  // Scaled by 29 and 14, so the largest u and v fall into the last column
  // and line although the boxes divide the range by 30 and 15.
  for (int i = 0; i < p_nbPoints; ++i) {
    const GLPoint2D& q = p_pointsIn2D[static_cast<size_t>(i)];
    // With u from 0 to 60, u = 31 gives 31 / 60 * 29 = 14.98 and goes to column 14, whose limits
    // are 28 and 30. A box can thus hold points outside its own limits.
    const int c = static_cast<int>(std::trunc((q.x - p_minX) / (p_maxX - p_minX) * (p_nbGridBoxX - 1)));
    const int r = static_cast<int>(std::trunc((q.y - p_minY) / (p_maxY - p_minY) * (p_nbGridBoxY - 1)));
    pclGridBoxClass* box = GetGridBox(c, r);
    if (!box) continue;  // a coordinate that is no number
    box->p_points.push_back(q);
    ++box->p_nbPoints;
  }
}

void pclProfileClass::CalculateRoadShape() {
  ProjectPoints(p_plane);
  if (p_analysed) {
    // Analysed once: a second run leaves nothing traced.
    p_GridBoxList.clear();
    // Bare pointers to boxes the grid owned, so these lists must be emptied with it.
    p_shapeGridBoxRightSide.clear();
    p_shapeGridBoxLeftSide.clear();
    return;
  }
  p_analysed = true;
  if (!MakeFrame()) return;

  p_pointsIn2D.assign(p_points.size(), GLPoint2D{});
  const GLPointType& p = p_plane.p;
  for (int i = 0; i < p_nbPoints; ++i) {
    const TPoint3D& point = p_points[static_cast<size_t>(i)];
    const float dx = Single(p.x - point.x), dy = Single(p.y - point.y), dz = Single(p.z - point.z);
    p_pointsIn2D[static_cast<size_t>(i)] = {Dot(p_xAxis, dx, dy, dz), Dot(p_yAxis, dx, dy, dz)};
  }
  for (int i = 0; i < p_nbPoints; ++i) {
    const GLPoint2D& q = p_pointsIn2D[static_cast<size_t>(i)];
    // The limits start at 0, so the extent takes in the plane's own point: u values from 2 to 5
    // give 0 to 5.
    if (q.x > p_maxX) p_maxX = q.x;
    else if (q.x < p_minX) p_minX = q.x;
    if (q.y > p_maxY) p_maxY = q.y;
    else if (q.y < p_minY) p_minY = q.y;
  }
  if (!(p_maxX > p_minX) || !(p_maxY > p_minY)) return;
  MakeGrid();
  TraceShape();
}

void pclProfileClass::TraceShape() {
  // The densest box, columns outer; the first of equals wins.
  int c0 = 0, r0 = 0, most = 0;
  for (int c = 0; c < p_nbGridBoxX; ++c)
    for (int r = 0; r < p_nbGridBoxY; ++r)
      if (BoxAt(c, r).p_nbPoints > most) {
        most = BoxAt(c, r).p_nbPoints;
        c0 = c;
        r0 = r;
      }
  if (c0 == 0 || c0 == p_nbGridBoxX - 1) return;

  std::vector<pclGridBoxClass*>& right = p_shapeGridBoxRightSide;
  pclGridBoxClass* start = &BoxAt(c0, r0);
  start->chosen = true;
  right.push_back(start);
  // Called for what it writes, not its answer: the start box's line and pointEnd, and the right
  // neighbour's pointStart. That neighbour comes second even when the line leaves through the top
  // or bottom.
  GetNextGridBox(c0, r0, 1, right);
  pclGridBoxClass* second = &BoxAt(c0 + 1, r0);
  right.push_back(second);
  start->pointStart = {start->p_minX, start->pointEnd.y};
  second->chosen = true;
  GetNextGridBox(c0 + 1, r0, 1, right);
  int c = c0 + 1, r = r0;
  // Stops at the last column or at a box with two points or fewer. The column never falls and a
  // step never turns back within it, so the walk ends.
  while (c <= p_nbGridBoxX - 2 && BoxAt(c, r).p_nbPoints > 2) {
    pclGridBoxClass* next = BoxOf(GetNextGridBox(c, r, 1, right), c, r);
    if (!next) break;
    next->chosen = true;
    right.push_back(next);
  }
  // The loop does not step from the box it stops at, so that box's piece runs level from its start
  // to the far edge.
  right.back()->pointEnd = {right.back()->p_maxX, right.back()->pointStart.y};

  std::vector<pclGridBoxClass*>& left = p_shapeGridBoxLeftSide;
  pclGridBoxClass* first = &BoxAt(c0 - 1, r0);
  left.push_back(first);
  first->chosen = true;
  // Both sides meet at the start box's left edge. Stepping left from the start box would overwrite
  // its pointEnd.
  first->pointStart = start->pointStart;
  c = c0 - 1;
  r = r0;
  while (c > 0 && r < p_nbGridBoxY && BoxAt(c, r).p_nbPoints > 2) {
    pclGridBoxClass* next = BoxOf(GetNextGridBox(c, r, -1, left), c, r);
    if (!next) break;
    next->chosen = true;
    left.push_back(next);
  }
  left.back()->pointEnd = {left.back()->p_minX, left.back()->pointStart.y};
}

pclGridBoxClass* pclProfileClass::BoxOf(const std::string& aAnswer, int& aColumn, int& aLine) const {
  const size_t comma = aAnswer.find(',');
  const int c = StrToInt(aAnswer.substr(0, comma));
  const int r = StrToInt(aAnswer.substr(comma + 1));
  pclGridBoxClass* box = GetGridBox(c, r);
  // The caller's position moves only when the box exists, so the loops keep valid coordinates for
  // BoxAt.
  if (box) {
    aColumn = c;
    aLine = r;
  }
  return box;
}

pclGridBoxClass& pclProfileClass::BoxAt(int aColumn, int aLine) const {
  pclGridBoxClass* box = GetGridBox(aColumn, aLine);
  ZQ_ASSERT(box != nullptr);
  return *box;
}

pclGridBoxClass* pclProfileClass::GetGridBox(int aColumn, int aLine) const {
  if (aColumn < 0 || aColumn >= p_nbGridBoxX || aLine < 0 || aLine >= p_nbGridBoxY) return nullptr;
  const size_t i = static_cast<size_t>(aColumn + aLine * p_nbGridBoxX);
  return i < p_GridBoxList.size() ? p_GridBoxList[i].get() : nullptr;
}

double pclProfileClass::GetProfileLimit(int i) const {
  switch (i) {
    case 0: return p_minX;
    case 1: return p_maxX;
    case 2: return p_minY;
    case 3: return p_maxY;
    default: return 0;
  }
}

void pclProfileClass::LinearLeastSquares(const std::vector<GLPoint2D>& aPoints, double& M, double& B, double& R) {
  const double n = static_cast<double>(aPoints.size());
  double su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
  for (const GLPoint2D& q : aPoints) {
    su += q.x;
    sv += q.y;
    suu += q.x * q.x;
    svv += q.y * q.y;
    suv += q.x * q.y;
  }
  // The divisors below are zero when all u or all v are equal, which also covers an empty list and
  // a single point.
  if (n * suu != su * su && n * svv != sv * sv) {
    M = (n * suv - su * sv) / (n * suu - su * su);
    B = (sv - M * su) / n;
    R = (suv - su * sv / n) / (std::sqrt(suu - su * su / n) * std::sqrt(svv - sv * sv / n));
  } else {
    M = 0;
    B = 0;
  }
}

// The sideways neighbour is the default. A fitted line that crosses the top edge within the box
// leads to aLine + 1 instead, and the bottom test, made last, overrides both.
std::string pclProfileClass::GetNextGridBox(int aColumn, int aLine, int aDirection,
                                            const std::vector<pclGridBoxClass*>& aShape) {
  pclGridBoxClass* current = &BoxAt(aColumn, aLine);
  double R = 0;
  LinearLeastSquares(current->p_points, current->M, current->B, R);
  const double M = current->M, B = current->B;
  // The box visited before the current one.
  const int k = static_cast<int>(aShape.size()) - 2;
  const pclGridBoxClass* previous = k >= 0 ? aShape[static_cast<size_t>(k)] : nullptr;
  auto cameFrom = [&](int line) { return previous && previous->column == aColumn && previous->line == line; };

  int nc = aDirection == 1 ? aColumn + 1 : aColumn - 1, nl = aLine;
  pclGridBoxClass* next = GetGridBox(nc, nl);
  if (aDirection == 1) {
    if (next) next->pointStart = {next->p_minX, M * next->p_minX + B};
    current->pointEnd = {current->p_maxX, M * current->p_maxX + B};
  } else {
    if (next) next->pointStart = {next->p_maxX, M * next->p_maxX + B};
    current->pointEnd = {current->p_minX, M * current->p_minX + B};
  }

  auto uAt = [&](double v) { return M == 0 ? B : (v - B) / M; };
  // In a box with u 2 to 4 and v 1 to 2, M = 0.5 and B = 0.25 reach the top at u = 3.5, inside,
  // and the bottom at 1.5, outside, so the step goes to aLine + 1.
  double t = M == 0 ? B : (current->p_maxY - B) / M;
  if (current->p_minX <= t && t <= current->p_maxX && aLine + 1 < p_nbGridBoxY && !cameFrom(aLine + 1)) {
    nc = aColumn;
    nl = aLine + 1;
    next = &BoxAt(nc, nl);
    next->pointStart = {uAt(next->p_minY), next->p_minY};
    current->pointEnd = {uAt(current->p_maxY), current->p_maxY};
  }
  if (M != 0) t = (current->p_minY - B) / M;
  if (current->p_minX <= t && t <= current->p_maxX && aLine - 1 >= 0 && !cameFrom(aLine - 1)) {
    nc = aColumn;
    nl = aLine - 1;
    next = &BoxAt(nc, nl);
    next->pointStart = {uAt(next->p_maxY), next->p_maxY};
    current->pointEnd = {uAt(current->p_minY), current->p_minY};
  }
  return IntToStr(nc) + "," + IntToStr(nl);
}

// Cross product over base length. Equal p1 and p2 give 0 / 0, no number, which the comparison in
// RANSACAlgorithm counts as not near.
double pclProfileClass::PointLineDistance(const GLPoint2D& p0, const GLPoint2D& p1, const GLPoint2D& p2) {
  return std::fabs((p2.x - p1.x) * (p1.y - p0.y) - (p1.x - p0.x) * (p2.y - p1.y)) /
         std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
}

// Tries every pair instead of random samples, so the cost grows with the cube of the number of
// points.
std::vector<GLPoint2D> pclProfileClass::RANSACAlgorithm(const std::vector<GLPoint2D>& aPoints) {
  std::vector<GLPoint2D> line{GLPoint2D{}, GLPoint2D{}};
  int best = 0;
  for (size_t i = 0; i < aPoints.size(); ++i)
    for (size_t j = i + 1; j < aPoints.size(); ++j) {
      int count = 0;
      for (size_t m = 0; m < aPoints.size(); ++m)
        if (m != i && m != j && PointLineDistance(aPoints[m], aPoints[i], aPoints[j]) < 0.0001) ++count;
      if (count > best) {
        best = count;
        line = {aPoints[i], aPoints[j]};
      }
    }
  return line;
}
