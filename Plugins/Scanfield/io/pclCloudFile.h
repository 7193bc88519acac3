// The point cloud as the writers, the export and the file converter see it:
// its points, the file it was read from and the format that file was read
// with. The point-cloud object implements it; io/ reaches the cloud through
// nothing else.
#pragma once

#include <string>
#include <vector>

#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqTypes.h"
#include "core/PointCloudSettings.h"
#include "stores/pclCustomPoints.h"

class TZqProgressDlg;

// The points a PCB file is written from; i from 0.
class pclPointSourceClass {
 public:
  virtual int GetNumberOfPoints() = 0;
  virtual GLPointType3 GetPoint(int i) = 0;
  virtual TColor3B GetPixel(int i) = 0;
  virtual TDoubleVolume GetVolume() const = 0;
  virtual const TDoubleVolume& GetLawVolume() const = 0;

 protected:
  ~pclPointSourceClass() = default;
};

class pclCloudFileClass : public pclPointSourceClass {
 public:
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& aName) = 0;
  virtual const std::string& GetFilename() const = 0;
  virtual void SetFilename(const std::string& aFilename) = 0;
  virtual bool UseRelativePath() const = 0;
  virtual std::string GetFullPathFilename() const = 0;
  virtual const pclFileFormatDataType& GetFileFormat() const = 0;
  virtual void SetFileFormat(const pclFileFormatDataType& aFormat) = 0;
  virtual const std::vector<std::string>& GetComment() const = 0;
  virtual const TPoint3D& GetLawCentroid() const = 0;
  virtual void SetColorMapProcessed(bool aValue) = 0;
  // The store of the loaded points; nullptr while they are not loaded.
  virtual pclCustomPointsClass* GetInstance() const = 0;
  // Reads the points when they are not in memory; false when the file is
  // missing (said in the messages).
  virtual bool EnsureRealSubject(TZqProgressDlg* aProgress) = 0;
  virtual bool IsLoadComplete() const = 0;
  // What the last load has to say: why it stopped, what it left out.
  virtual const std::vector<std::string>& GetErrorMsgs() const = 0;

 protected:
  ~pclCloudFileClass() = default;
};
