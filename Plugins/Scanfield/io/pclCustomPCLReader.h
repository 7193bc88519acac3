// Base of the point-file readers: one reader is made for one file, creates
// the cloud's point store, counts the records it adds, gathers two bounding
// volumes and the messages for the user, and hands its results to the
// cloud once the file has been read. Also the registry of reader classes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "stores/pclCustomPoints.h"
#include "stores/pclPointRecords.h"
#include "core/pclMessage.h"

class TZqProgressDlg;
class pclCustomPCLReaderClass;
class pclCustomPCLReaderOptionClass;

// What a reader loads into: the point cloud. The point-cloud object
// implements it; it is not owned by the reader.
class pclPCLReaderTargetClass {
 public:
  // Frees any store and makes a new one for aVolume; nullptr when the
  // cloud's scanning method makes none.
  virtual pclCustomPointsClass* CreateInstance(const TDoubleVolume& aVolume) = 0;
  // One record into the store made last.
  virtual void AddPoint(const pclPointDataType& aPoint) = 0;
  // Records in their order into the store made last, as AddPoint one by
  // one would; the store may use aThreads threads. The base adds them one
  // by one.
  virtual void AddPoints(pclPointRecordsClass aRecords, int aThreads);
  // aCount records from aSource into that store without staging them, when
  // it can take them so (pclCustomPointsClass::AddRecordsFrom); false
  // otherwise, nothing added. The base takes none.
  virtual bool AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) {
    (void)aCount, (void)aSource, (void)aThreads;
    return false;
  }
  // Takes over the reader's results once the file has been read: its
  // Volume (as the cloud's bounding-volume calculator), LawVolume,
  // LawCentroid, PointCount, Comment and Message.
  virtual void AssignReaderResults(const pclCustomPCLReaderClass& aReader) = 0;
  // The import format the target reads its files by; nullptr when it has
  // none of its own, and then a file is read whole with the reader's own
  // options. A reader may change the format with SetFileFormat.
  virtual const pclFileFormatDataType* FileFormat() const = 0;
  virtual void SetFileFormat(const pclFileFormatDataType& aFormat) = 0;
  // The range of the GPS times of the records read (a LAS file's).
  virtual void SetGPSTimeRange(double aMin, double aMax) = 0;

 protected:
  ~pclPCLReaderTargetClass() = default;
};

// Class references: what the registry and a reader need to make an object
// of a class chosen at run time.
struct pclPCLReaderClassInfo {
  std::string Name;
  Owned<pclCustomPCLReaderClass> (*Create)(pclPCLReaderTargetClass* aPCLProxy);
};
using pclPCLReaderClassReference = const pclPCLReaderClassInfo*;

struct pclPCLReaderOptionClassInfo {
  std::string Name;
  Owned<pclCustomPCLReaderOptionClass> (*Create)();
};
using pclPCLReaderOptionClassReference = const pclPCLReaderOptionClassInfo*;

// The class references of T; T names itself in StaticClassName.
template <class T>
pclPCLReaderClassReference pclReaderClassOf() {
  static const pclPCLReaderClassInfo info{
      std::string(T::StaticClassName),
      [](pclPCLReaderTargetClass* aPCLProxy) -> Owned<pclCustomPCLReaderClass> { return Create<T>(aPCLProxy); }};
  return &info;
}
template <class T>
pclPCLReaderOptionClassReference pclReaderOptionClassOf() {
  static const pclPCLReaderOptionClassInfo info{
      std::string(T::StaticClassName), []() -> Owned<pclCustomPCLReaderOptionClass> { return Create<T>(); }};
  return &info;
}

// Base of the options objects of the reader classes.
class pclCustomPCLReaderOptionClass : public TObject {
 public:
  static constexpr std::string_view StaticClassName = "pclCustomPCLReaderOptionClass";
};

class pclCustomPCLReaderClass : public TObject {
 public:
  explicit pclCustomPCLReaderClass(pclPCLReaderTargetClass* aPCLProxy);
  // Creates the options object when GetOptionClass names a class.
  void AfterConstruction() override;

  // The class of the options object; none in the base.
  virtual pclPCLReaderOptionClassReference GetOptionClass() const { return nullptr; }

  // Reads the file and hands the results to the cloud. Exceptions of the
  // reading pass on, and then nothing is handed over.
  void LoadFromFile(const std::string& aFilename);

  pclPCLReaderTargetClass* PCLProxy() const { return p_PCLProxy; }
  pclCustomPCLReaderOptionClass* Option() const { return p_Option.get(); }
  TZqProgressDlg* Progress() const { return p_Progress; }
  void SetProgress(TZqProgressDlg* aProgress);

  const ZqBoundingVolumeCalculatorClass& VolumeCalculator() const { return *p_Volume; }
  TDoubleVolume Volume() const { return p_Volume->GetVolume(); }
  TDoubleVolume LawVolume() const { return p_LawVolume->GetVolume(); }
  TPoint3D Centroid() const { return p_Volume->GetCentroid(); }
  TPoint3D LawCentroid() const { return p_LawVolume->GetCentroid(); }
  int32_t PointCount() const { return p_PointCount; }
  const std::vector<std::string>& Comment() const { return p_Comment; }
  const std::vector<std::string>& Message() const { return p_Message; }

  // A new store for aVolume in the cloud; the count starts again at 0.
  pclCustomPointsClass* CreateInstance(const TDoubleVolume& aVolume);
  void AddPoint(const pclPointDataType& aRecord);
  void AddPoints(pclPointRecordsClass aRecords);
  bool AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource);
  // Threads a load may use: all the machine's cores unless set (0 sets that again).
  int LoadThreads() const;
  void SetLoadThreads(int aThreads) { p_LoadThreads = std::max(0, aThreads); }
  // The progress dialog's percentage, when there is a dialog.
  void DoProgress(double aPercent);
  void ResetVolume() { p_Volume->Reset(); }
  void ResetLawVolume() { p_LawVolume->Reset(); }
  void AddVolume(const TPoint3D& aPoint) { p_Volume->AddPoint(aPoint); }
  void AddVolume(const TDoubleVolume& aVolume) { p_Volume->AddPoint(aVolume); }
  void AddLawVolume(const TPoint3D& aPoint) { p_LawVolume->AddPoint(aPoint); }
  void AddLawVolume(const TDoubleVolume& aVolume) { p_LawVolume->AddPoint(aVolume); }
  void AddComment(const std::string& aText) { p_Comment.push_back(aText); }
  void AddMessage(const std::string& aText) { p_Message.push_back(aText); }
  // Whether the last load read every point its file holds; a reader that
  // stops early says why with ReportIncomplete.
  bool IsComplete() const { return p_Complete; }
  void ReportIncomplete(const std::string& aText) {
    AddMessage(aText);
    p_Complete = false;
  }

  // Registers the reader class T with the registry.
  template <class T>
  static void RegisterReader();

 protected:
  virtual void DoLoadFromFile(const std::string& aFilename) = 0;

 private:
  pclPCLReaderTargetClass* p_PCLProxy;
  Owned<pclCustomPCLReaderOptionClass> p_Option;
  Owned<ZqBoundingVolumeCalculatorClass> p_Volume;
  Owned<ZqBoundingVolumeCalculatorClass> p_LawVolume;
  int32_t p_PointCount = 0;
  int p_LoadThreads = 0;
  bool p_Complete = true;
  std::vector<std::string> p_Comment;
  std::vector<std::string> p_Message;
  TZqProgressDlg* p_Progress = nullptr;
};

// Whether data record n (counted from 1) is read under the format's
// thinning: every record when thinning is off, else the first and then one
// in every ThinningOutCount + 1. A count of 0 or below selects none.
bool pclThinningSelects(const pclFileFormatDataType& aFormat, int64_t n);

// ---------------------------------------------------------------- registry

// The reader classes in registration order. The text and PCB reader units
// register theirs when they start.
class pclPCLReaderRegistryClass : public TObject {
 public:
  struct ClassInfoType {
    uint32_t ID;  // position in the list when registered, from 1
    std::string Name;
    pclPCLReaderClassReference Ref;
  };

  // Raises "Invalid operation. It is singleton design.": the registry is
  // only reached through GetSingleInstance.
  pclPCLReaderRegistryClass();

  static pclPCLReaderRegistryClass& GetSingleInstance();
  static void FreeSingleInstance();

  // Raises "Already register <name>." when a class of that name is there.
  void RegisterClass(pclPCLReaderClassReference aClass);
  void DerigisterClass(pclPCLReaderClassReference aClass);
  // The class of exactly that name (case included), or none.
  pclPCLReaderClassReference Find(std::string_view aClassName) const;
  // 1-based; pclListIndexError outside 1..GetNumberOfClasses.
  pclPCLReaderClassReference GetItem(int i) const;
  int GetNumberOfClasses() const { return static_cast<int>(p_Classes.size()); }
  int NumberOfItems() const { return GetNumberOfClasses(); }

 private:
  struct SingletonTag {};
  explicit pclPCLReaderRegistryClass(SingletonTag) {}

  std::vector<ClassInfoType> p_Classes;
};

template <class T>
void pclCustomPCLReaderClass::RegisterReader() {
  pclPCLReaderRegistryClass::GetSingleInstance().RegisterClass(pclReaderClassOf<T>());
}
