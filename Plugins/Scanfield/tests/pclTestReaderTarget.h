// A plain point store and a cloud stand-in for the reader tests and the
// fuzz target: the store keeps its records in order, the stand-in keeps
// what a reader hands it.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/pclCustomPCLReader.h"
#include "stores/pclListPoints.h"
#include "stores/pclOctree.h"
#include "windows/pclWindowUtils.h"

class pclTestPointsClass : public pclCustomPointsClass {
 public:
  using pclCustomPointsClass::pclCustomPointsClass;

  std::vector<pclPointDataType> Points;
  // Refuses records outside the store's volume, as the octree does.
  bool RejectOutside = false;

  TPoint3D GetCentroid() override { return ::GetCentroid(GetVolume()); }
  int GetNumberOfPoints() override { return static_cast<int>(Points.size()); }
  GLPointType3 GetPoint(int i) override { return Points.at(static_cast<size_t>(i - 1)).Pos; }
  TColor4B GetColor(int i) override { return Points.at(static_cast<size_t>(i - 1)).Color; }
  void SetColor(int i, const TColor4B& aValue) override { Points.at(static_cast<size_t>(i - 1)).Color = aValue; }

 protected:
  void DoAddData(pclPointDataType& aValue) override {
    if (RejectOutside && !Inside(aValue.Pos)) throw EZqError("Point is outside the volume");
    Points.push_back(aValue);
  }
  void DoDraw(TZqOpenGL*, PointCloudViewSettingClass&) override {}

 private:
  bool Inside(const TPoint3S& p) const {
    const TDoubleVolume& v = GetVolume();
    auto within = [](double a, double b1, double b2) {
      double slack = 1e-4 * (1 + std::abs(b1) + std::abs(b2));
      return a >= std::min(b1, b2) - slack && a <= std::max(b1, b2) + slack;
    };
    return within(p.x, v.x1, v.x2) && within(p.y, v.y1, v.y2) && within(p.z, v.z1, v.z2);
  }
};

class pclTestReaderTargetClass final : public pclPCLReaderTargetClass {
 public:
  bool MakesStore = true;
  bool RejectOutside = false;
  // The plug-in's octree store in place of the plain one.
  bool UsesOctree = false;
  // The plug-in's flat list store of mobile-mapping scans in its place.
  bool UsesList = false;
  // Loads whose records the store took straight from the reader's source.
  int FromSource = 0;
  Owned<pclCustomPointsClass> Store;
  int CreateCount = 0;
  TDoubleVolume CreatedWith{};

  // What the reader handed over.
  bool Assigned = false;
  bool VolumeEmpty = true;
  TDoubleVolume Volume{}, LawVolume{};
  TPoint3D LawCentroid{};
  int32_t NumberOfPoints = 0;
  std::vector<std::string> Comment, ErrorMsg;
  // An import format of its own, as a cloud has; none by default. What a
  // reader set on it and the GPS time range it reported.
  std::optional<pclFileFormatDataType> Format;
  bool GPSTimeSet = false;
  double GPSTimeMin = 0, GPSTimeMax = 0;

  pclCustomPointsClass* CreateInstance(const TDoubleVolume& aVolume) override {
    Store.reset();
    ++CreateCount;
    CreatedWith = aVolume;
    if (!MakesStore) return nullptr;
    if (UsesOctree) {
      Store = Create<pclPointCloudClass>(aVolume);
    } else if (UsesList) {
      Store = Create<pclListPointsClass>(aVolume);
    } else {
      Owned<pclTestPointsClass> plain = Create<pclTestPointsClass>(aVolume);
      plain->RejectOutside = RejectOutside;
      Store.reset(plain.release());
    }
    return Store.get();
  }
  void AddPoint(const pclPointDataType& aPoint) override {
    if (!Store) return;
    pclPointDataType record = aPoint;
    Store->AddData(record);
  }
  // Records handed over together go to the store's bulk load unless
  // OneByOne asks for AddPoint for each.
  bool OneByOne = false;
  void AddPoints(pclPointRecordsClass aRecords, int aThreads) override {
    if (OneByOne)
      pclPCLReaderTargetClass::AddPoints(std::move(aRecords), aThreads);
    else if (Store)
      Store->AddRecords(std::move(aRecords), aThreads);
  }
  bool AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) override {
    const bool taken = !OneByOne && Store && Store->AddRecordsFrom(aCount, aSource, aThreads);
    FromSource += taken;
    return taken;
  }
  void AssignReaderResults(const pclCustomPCLReaderClass& aReader) override {
    Assigned = true;
    VolumeEmpty = aReader.VolumeCalculator().IsEmpty();
    Volume = aReader.Volume();
    LawVolume = aReader.LawVolume();
    LawCentroid = aReader.LawCentroid();
    NumberOfPoints = aReader.PointCount();
    Comment = aReader.Comment();
    ErrorMsg = aReader.Message();
  }
  const pclFileFormatDataType* FileFormat() const override { return Format ? &*Format : nullptr; }
  void SetFileFormat(const pclFileFormatDataType& aFormat) override { Format = aFormat; }
  void SetGPSTimeRange(double aMin, double aMax) override {
    GPSTimeSet = true;
    GPSTimeMin = aMin;
    GPSTimeMax = aMax;
  }
  // The records of the store, by its 1-based index.
  std::vector<pclPointDataType> Points() const {
    std::vector<pclPointDataType> points;
    if (Store)
      for (int i = 1; i <= Store->GetNumberOfPoints(); ++i) points.push_back({Store->GetPoint(i), Store->GetColor(i)});
    return points;
  }
};

// Collects the message boxes shown while it lives.
class pclMessageBoxCapture {
 public:
  pclMessageBoxCapture() {
    pclSetMessageBoxHandler([this](pclMsgDlgType aType, const std::string& aText) {
      Boxes.emplace_back(aType, aText);
    });
  }
  ~pclMessageBoxCapture() { pclSetMessageBoxHandler(nullptr); }
  pclMessageBoxCapture(const pclMessageBoxCapture&) = delete;
  pclMessageBoxCapture& operator=(const pclMessageBoxCapture&) = delete;

  std::vector<std::pair<pclMsgDlgType, std::string>> Boxes;
};
