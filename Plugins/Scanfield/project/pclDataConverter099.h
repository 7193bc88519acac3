// Reader of the point-cloud data of older projects: a comma text of
// name=value entries kept as the project's plug-in data under "Settings".
// It is read once into a new model; the project is saved as XML from then
// on.
//
// The entries it knows:
//   CPPFileNames=(a.txt,"b c.txt")            point files, relative to the project folder
//   XYZRGBAtLine=(1,2,3,4,5,6)                 text columns of x, y, z, r, g, b
//   MultiObjNameOffsetXYZRotateXYZScale=("(a.txt,x,y,z,rx,ry,rz,s)",...)
//                                              placement of each cloud by name, degrees
// Each list is enclosed in one character at each end and is itself a comma
// text; the whole entry is quoted as comma text quotes.
#pragma once

#include <string>

#include "model/PointCloudModel.h"

class TStringList;

// Where the project lies: the old placements are in world coordinates.
struct pclModelVersion099PlacementType {
  double WorldOffsetX = 0;         // of the project's coordinate-system option
  double WorldOffsetZ = 0;
  double DistanceOfNorthEast = 0;  // of the project's terrain
};

class pclModelVersion099ReaderClass : public TObject {
 public:
  explicit pclModelVersion099ReaderClass(std::string aStream);
  void BeforeDestruction() override;

  // The folder the file names are taken in; a path delimiter is added at
  // its end when missing. Empty leaves the names as they stand.
  void SetPath(const std::string& aPath);
  const std::string& GetPath() const { return p_Path; }
  void SetPlacement(const pclModelVersion099PlacementType& aPlacement) { p_Placement = aPlacement; }
  const pclModelVersion099PlacementType& GetPlacement() const { return p_Placement; }

  // A new model with the clouds of the text, their column order and
  // placement. EZqError for a column list or placement that cannot be
  // read.
  Owned<PointCloudModelClass> Parse();
  // The same into a model that exists; on EZqError the clouds added by
  // then stay in it.
  void Parse(PointCloudModelClass& aModel);

  // The value of the entry of that name (letter case ignored); false when
  // there is none. Only while Parse runs.
  bool FindValue(const std::string& aName, std::string& aValue) const;

 private:
  void PopulatePointClouds();
  void PopulateFileFormats();
  void AdjustOffset();

  std::string p_Stream;
  TStringList* p_Strings = nullptr;
  PointCloudModelClass* p_Model = nullptr;
  std::string p_Path;
  pclModelVersion099PlacementType p_Placement;
};

// The model of an older project's "Settings" text; file names are taken in
// the folder of the host's project file and placements in its project.
Owned<PointCloudModelClass> LoadModelVersion099(const std::string& aStream);

// The placement of the project open in the host; zeros without one.
pclModelVersion099PlacementType pclModelVersion099HostPlacement();
// The folder of the host project's file with a trailing delimiter; empty
// without one.
std::string pclModelVersion099HostPath();
