/*
 * Cuts a point cloud into slices between cross-section planes set along a trajectory, then dumps
 * the points as text. AnalyseStretch drives the work: it finds the cloud by file name, renews the
 * stretch's profiles, gives each a plane, has GetPointsInVolume fill the slices and calls
 * WritepointsInFile last. Profiles and their lists of cloud indexes run in parallel. The second
 * dump uses those indexes to fetch colours from the cloud, so the cloud must keep its point order
 * between selection and writing.
 */
#include "roads/pclAnalysisProjectModel.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"

namespace {

TPoint3D PointOf(const GLPointType& p) { return {p.x, p.y, p.z}; }

// Whether X lies on the line through A and B: its line parameters from the
// coordinates in which A and B differ agree within 0.0001.
bool OnLine(const TPoint3D& X, const TPoint3D& A, const TPoint3D& B) {
  const double a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, x[3] = {X.x, X.y, X.z};
  bool first = true;
  double t0 = 0;
  for (int i = 0; i < 3; ++i) {
    // Skipping equal coordinates avoids a division by zero, and X's own value on that axis is then
    // not compared. With A = (0,0,0), B = (10,5,0) and X = (4,2,7), both parameters are 0.4 and
    // the answer is true.
    if (a[i] == b[i]) continue;
    const double t = (x[i] - a[i]) / (b[i] - a[i]);
    if (first) {
      t0 = t;
      first = false;
    } else if (!(std::fabs(t - t0) <= 0.0001)) {
      return false;
    }
  }
  // Still true when A and B coincide: they define no line, so the answer is false.
  return !first;
}

bool StrictlyBetween(double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); }

// The general form of 15 significant digits, with "." whatever the locale.
std::string GeneralText(double aValue) { return FloatToStrF(aValue, TFloatFormat::ffGeneral, 15, 0); }

// "x y z 2 -1 3 r g b".
void WritePointLine(std::ofstream& aFile, const TPoint3D& p, const TColor3B& c) {
  aFile << GeneralText(p.x) << ' ' << GeneralText(p.y) << ' ' << GeneralText(p.z) << " 2 -1 3 " << IntToStr(c.r) << ' '
        << IntToStr(c.g) << ' ' << IntToStr(c.b) << "\r\n";
}

std::ofstream OpenDump(const std::filesystem::path& aPath) {
  // Binary mode keeps the "\r\n" written by WritePointLine unchanged on Windows, where text mode
  // would expand the "\n" again.
  std::ofstream file(aPath, std::ios::binary | std::ios::trunc);
  if (!file) throw EZqError("Cannot create \"" + aPath.string() + "\".");
  return file;
}

void CloseDump(std::ofstream& aFile, const std::filesystem::path& aPath) {
  // Closing flushes what is still buffered, so the test comes afterwards; it also catches a
  // failure of any earlier write, since the stream keeps its error state.
  aFile.close();
  if (!aFile) throw EZqError("Cannot write \"" + aPath.string() + "\".");
}

}  // namespace

std::string pclProjectedPointsFileName(int aStart, int aEnd) {
  return "projectedPoints" + IntToStr(aStart) + "-" + IntToStr(aEnd) + ".txt";
}

// ---------------------------------------------------------------- stretches

pclRoadStretchAnalysisClass::pclRoadStretchAnalysisClass(int aStart, int aEnd, int aIntervals,
                                                         PointCloudModelClass* aModel)
    : p_distanceAlongRoadStart(aStart),
      p_distanceAlongRoadEnd(aEnd),
      p_points(100),
      p_Model(aModel),
      p_length(aEnd - aStart),
      p_nbProfiles(aIntervals + 1) {
  // ResetProfiles divides the length by the number of intervals, so zero must be stopped here.
  ZQ_ASSERT(aIntervals > 0);
  ResetProfiles();
}

// Replaces all profiles and index lists together, keeping both at p_nbProfiles entries. From 100
// to 250 with 10 intervals there are 11 profiles, spaced 15 apart. Pointers obtained earlier from
// GetProfile must not be used afterwards.
void pclRoadStretchAnalysisClass::ResetProfiles() {
  p_profiles.clear();
  const double spacing = p_length / (p_nbProfiles - 1);
  for (int k = 0; k < p_nbProfiles; ++k) p_profiles.push_back(Create<pclProfileClass>(spacing));
  p_profilePointIndexes.assign(static_cast<size_t>(p_nbProfiles), {});
}

pclProfileClass* pclRoadStretchAnalysisClass::GetProfile(int k) const {
  return k >= 0 && k < p_nbProfiles ? p_profiles[static_cast<size_t>(k)].get() : nullptr;
}

pclProfileClass& pclRoadStretchAnalysisClass::Profile(int k) const {
  ZQ_ASSERT(k >= 0 && k < p_nbProfiles);
  return *p_profiles[static_cast<size_t>(k)];
}

const std::vector<int>& pclRoadStretchAnalysisClass::GetProfilePointIndexes(int k) const {
  ZQ_ASSERT(k >= 0 && k < p_nbProfiles);
  return p_profilePointIndexes[static_cast<size_t>(k)];
}

int pclRoadStretchAnalysisClass::GetNumberOfCollectedPoints() const {
  int count = 0;
  for (const auto& profile : p_profiles) count += profile->GetNumberOfPoints();
  return count;
}

// Both planes must be set beforehand. The last profile is refused because it has no following
// plane.
void pclRoadStretchAnalysisClass::GetPointsInVolume(int k, pclPointCloudProxyClass& aCloud) {
  ZQ_ASSERT(k >= 0 && k + 1 < p_nbProfiles);
  pclProfileClass& profile = *p_profiles[static_cast<size_t>(k)];
  const PlaneType& planeA = profile.GetPlane();
  const PlaneType& planeB = p_profiles[static_cast<size_t>(k) + 1]->GetPlane();
  const TPoint3D A = PointOf(planeA.p), nA = PointOf(planeA.n);
  const TPoint3D B = PointOf(planeB.p), nB = PointOf(planeB.n);
  const TPoint3D q = (B - A) / VectorLength(B - A);

  std::vector<TPoint3D> points;
  std::vector<int>& indexes = p_profilePointIndexes[static_cast<size_t>(k)];
  indexes.clear();
  const int count = aCloud.GetNumberOfPoints();
  for (int i = 0; i < count; ++i) {
    const TPoint3D P = aCloud.Trunsform(ToPoint3D(aCloud.GetPoint(i)));
    const TPoint3D E = A + q * (DotProduct(P - A, nA) * DotProduct(nA, q));
    // F is B moved along the axis by P's distance from plane B. With A = (0,0,0), B = (10,0,0),
    // both normals (1,0,0) and P = (4,3,1), the distance is -6 and F = (4,0,0), so P is accepted.
    // The normal enters twice, so its sign does not matter, but its length must be 1 or the shift
    // is scaled by the length squared.
    const TPoint3D F = B + q * (DotProduct(P - B, nB) * DotProduct(nB, q));
    // Drops every point when A and B coincide, because OnLine then answers false.
    if (!OnLine(E, A, B) || !OnLine(F, A, B)) continue;
    // One axis is enough: F lies on the line AB, and an axis on which A and B agree can never pass
    // the strict test.
    if (StrictlyBetween(F.x, A.x, B.x) || StrictlyBetween(F.y, A.y, B.y) || StrictlyBetween(F.z, A.z, B.z)) {
      points.push_back(P);
      indexes.push_back(i);
    }
  }
  // Taken before the move, which leaves the size of points unspecified.
  const int accepted = static_cast<int>(points.size());
  profile.SetPoints(std::move(points));
  profile.SetNumberOfPoints(accepted);
}

// ---------------------------------------------------------------- projects

pclAnalysisProjectClass::pclAnalysisProjectClass(int aID, PointCloudModelClass* aModel,
                                                 Owned<TTrajectoryWrapperClass> aTrajectory,
                                                 std::string aPCLFileName)
    : p_trajectory(std::move(aTrajectory)), p_model(aModel), p_ID(aID), p_PCLFileName(std::move(aPCLFileName)) {}

pclPointCloudProxyClass* pclAnalysisProjectClass::GetPointCloud() const {
  if (!p_model) return nullptr;
  // Clouds are numbered from 1. The search runs on each call, so no pointer to a cloud is kept
  // here.
  for (int i = 1; i <= p_model->GetNumberOfPointClouds(); ++i)
    if (p_model->GetPointCloud(i)->GetFilename() == p_PCLFileName) return p_model->GetPointCloud(i);
  return nullptr;
}

int pclAnalysisProjectClass::GetNumberOfPoints() const {
  pclPointCloudProxyClass* cloud = GetPointCloud();
  return cloud ? cloud->GetNumberOfPoints() : 0;
}

pclPointCloudProxyClass& pclAnalysisProjectClass::AnalysedCloud() const {
  pclPointCloudProxyClass* cloud = GetPointCloud();
  if (!cloud) throw EZqError("The point cloud \"" + p_PCLFileName + "\" is not in the model.");
  return *cloud;
}

void pclAnalysisProjectClass::AddStretch(Owned<pclRoadStretchAnalysisClass> aStretch) {
  p_stretchList.push_back(std::move(aStretch));
}

pclRoadStretchAnalysisClass* pclAnalysisProjectClass::GetStretch(int i) const {
  return i >= 0 && i < GetStretchListLength() ? p_stretchList[static_cast<size_t>(i)].get() : nullptr;
}

// Later stretches move down by one: after deleting stretch 1, the former stretch 2 is found at 1.
void pclAnalysisProjectClass::DeleteStretch(int i) {
  if (i >= 0 && i < GetStretchListLength()) p_stretchList.erase(p_stretchList.begin() + i);
}

bool pclAnalysisProjectClass::AnalyseStretch(int s, const std::string& aFolder) {
  ZQ_ASSERT(GetStretch(s) != nullptr && p_trajectory != nullptr);
  pclRoadStretchAnalysisClass* stretch = GetStretch(s);
  // Fetched before the reset, so a missing cloud raises while the previous results are still
  // intact.
  pclPointCloudProxyClass& cloud = AnalysedCloud();
  stretch->ResetProfiles();
  const int N = stretch->GetNumberOfProfiles() - 1;
  // All planes are placed before any slice is filled, since slice k also reads plane k + 1.
  // Starting at 100 with length 150 and N = 10, plane 3 stands at 145.
  for (int k = 0; k <= N; ++k)
    stretch->Profile(k).SetPlane(
        p_trajectory->DefineProjectionPlaneAtDistance(stretch->GetStart() + k * stretch->GetLength() / N));
  for (int k = 0; k < N; ++k) {
    stretch->GetPointsInVolume(k, cloud);
    stretch->Profile(k).CalculateRoadShape();
  }
  // Runs last, so a dump that cannot be written raises with the profiles already filled.
  WritepointsInFile(s, aFolder);
  return true;
}

void pclAnalysisProjectClass::WritepointsInFile(int s, const std::string& aFolder) const {
  pclRoadStretchAnalysisClass* stretch = GetStretch(s);
  ZQ_ASSERT(stretch != nullptr);
  pclPointCloudProxyClass& cloud = AnalysedCloud();
  const std::filesystem::path folder(aFolder);

  const std::filesystem::path unprojected = folder / pclUnprojectedPointsFileName;
  std::ofstream file = OpenDump(unprojected);
  const int count = cloud.GetNumberOfPoints();
  // Writes the whole cloud, not just the points within the stretch.
  for (int i = 0; i < count; ++i)
    WritePointLine(file, cloud.Trunsform(ToPoint3D(cloud.GetPoint(i))), cloud.GetPixel(i));
  CloseDump(file, unprojected);

  const std::filesystem::path projected =
      folder / pclProjectedPointsFileName(stretch->GetStart(), stretch->GetEnd());
  file = OpenDump(projected);
  // Stops before the last profile, which AnalyseStretch gives a plane but no points.
  for (int k = 0; k + 1 < stretch->GetNumberOfProfiles(); ++k) {
    const pclProfileClass& profile = stretch->Profile(k);
    const std::vector<int>& indexes = stretch->GetProfilePointIndexes(k);
    // Each point in the colour of the cloud point it came from.
    for (int i = 0; i < profile.GetNumberOfPoints() && i < static_cast<int>(indexes.size()); ++i)
      WritePointLine(file, profile.GetPoints()[static_cast<size_t>(i)], cloud.GetPixel(indexes[static_cast<size_t>(i)]));
  }
  CloseDump(file, projected);
}
