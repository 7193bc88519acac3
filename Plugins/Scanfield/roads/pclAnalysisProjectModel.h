// Analysis projects: a point cloud of the model followed along a host road.
// A project holds road stretches (start and end in metres along the road);
// analysing a stretch puts cross-section planes along it, collects the
// cloud's points between each pair of neighbouring planes into a profile,
// traces the road shape of each profile and writes two text dumps.
#pragma once

#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "roads/pclProfileAnalysis.h"
#include "roads/pclTrajectoryWrapper.h"

class PointCloudModelClass;
class pclPointCloudProxyClass;
struct IZqSection;

// The dumps an analysis writes into the folder it is given.
inline constexpr const char* pclUnprojectedPointsFileName = "unprojectedPoints.txt";
// "projectedPoints" start "-" end ".txt".
std::string pclProjectedPointsFileName(int aStart, int aEnd);

class pclRoadStretchAnalysisClass : public TObject {
 public:
  // aIntervals profiles between aIntervals + 1 planes; the last profile
  // only carries the last plane. aIntervals must be above 0.
  pclRoadStretchAnalysisClass(int aStart, int aEnd, int aIntervals, PointCloudModelClass* aModel);

  int GetStart() const { return p_distanceAlongRoadStart; }
  int GetEnd() const { return p_distanceAlongRoadEnd; }
  double GetLength() const { return p_length; }
  int GetNumberOfProfiles() const { return p_nbProfiles; }
  // k from 0; nullptr out of range.
  pclProfileClass* GetProfile(int k) const;
  // k within 0 .. GetNumberOfProfiles() - 1.
  pclProfileClass& Profile(int k) const;
  // Fresh profiles, before the stretch is analysed again.
  void ResetProfiles();

  // The points of aCloud, in scene coordinates, that lie between plane k
  // and plane k + 1 (a point on plane k + 1 belongs to the next profile)
  // become profile k's points, in cloud order.
  void GetPointsInVolume(int k, pclPointCloudProxyClass& aCloud);
  // The cloud index of each point of profile k.
  const std::vector<int>& GetProfilePointIndexes(int k) const;
  // The points collected into all profiles.
  int GetNumberOfCollectedPoints() const;

 private:
  int p_distanceAlongRoadStart;
  int p_distanceAlongRoadEnd;
  double p_chunkDistance = 0;
  std::vector<TPoint3D> p_points;
  PointCloudModelClass* p_Model;
  double p_length;
  int p_nbProfiles;
  std::vector<Owned<pclProfileClass>> p_profiles;
  std::vector<std::vector<int>> p_profilePointIndexes;
};

class pclAnalysisProjectClass : public TObject {
 public:
  // The project owns its trajectory. aPCLFileName names the model's cloud
  // the project analyses.
  pclAnalysisProjectClass(int aID, PointCloudModelClass* aModel, Owned<TTrajectoryWrapperClass> aTrajectory,
                          std::string aPCLFileName = "");

  int GetID() const { return p_ID; }
  PointCloudModelClass* GetModel() const { return p_model; }
  TTrajectoryWrapperClass* GetTrajectory() const { return p_trajectory.get(); }
  const std::string& GetPCLFileName() const { return p_PCLFileName; }
  // The first cloud of the model with the project's file name; nullptr when
  // there is none.
  pclPointCloudProxyClass* GetPointCloud() const;
  // Its number of points; 0 without it.
  int GetNumberOfPoints() const;

  void AddStretch(Owned<pclRoadStretchAnalysisClass> aStretch);
  // i from 0; nullptr out of range.
  pclRoadStretchAnalysisClass* GetStretch(int i) const;
  int GetStretchListLength() const { return static_cast<int>(p_stretchList.size()); }
  // Frees stretch i; nothing out of range.
  void DeleteStretch(int i);

  int GetCurrentProfile() const { return p_currentProfile; }
  void SetCurrentProfile(int aValue) { p_currentProfile = aValue; }
  int GetCurrentStretch() const { return p_currentStretch; }
  void SetCurrentStretch(int aValue) { p_currentStretch = aValue; }
  bool VerifyTrajectory() const { return false; }
  void GetInformationAboutDeformation() {}

  // Places the planes of stretch s along the trajectory, fills and traces
  // its profiles from the project's cloud and writes both dumps into
  // aFolder. Raises EZqError when the cloud is not in the model or a dump
  // cannot be written; true otherwise.
  bool AnalyseStretch(int s, const std::string& aFolder);
  void WritepointsInFile(int s, const std::string& aFolder) const;

 private:
  Owned<TTrajectoryWrapperClass> p_trajectory;
  PointCloudModelClass* p_model;
  std::vector<Owned<pclRoadStretchAnalysisClass>> p_stretchList;
  int p_ID;
  int p_currentProfile = 0;
  int p_currentStretch = 0;
  std::string p_PCLFileName;

  pclPointCloudProxyClass& AnalysedCloud() const;
};

class pclObjectInRoadSides : public TObject {
 public:
  std::vector<TPoint3D> ObjectPoints;
};

// Declared for a later road model; nothing creates one yet.
class pcl3DModelClass : public TObject {
 public:
  void DefineBermPoints() {}
  void DetectBumpsinRoadStretch() {}
  void MakeSection() {}

  int p_roadId = 0;
  IZqSection* section = nullptr;
  pclObjectInRoadSides* p_objectList = nullptr;
  std::vector<pclProfileClass*> p_sectionProfile;
};
