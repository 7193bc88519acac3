// The text reader over a file held in memory, read in place (as a file
// mapped whole is) or window by window through the host's line reader (as
// a source that cannot be had whole is), and what a load leaves, for the
// tests and the fuzz target that hold the two readings to each other.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "io/pclCsvPCLReader.h"
#include "pclTestReaderTarget.h"

// Bytes in memory that cannot be had whole.
class pclWindowedByteSource : public IZqByteSource {
 public:
  explicit pclWindowedByteSource(std::string_view aText) : p_Bytes(aText) {}
  uint64_t GetSize() override { return p_Bytes.GetSize(); }
  std::span<const uint8_t> View(uint64_t aOffset, size_t aLength) override { return p_Bytes.View(aOffset, aLength); }

 private:
  ZqMemoryByteSource p_Bytes;
};

class pclMemoryTextReaderClass : public pclCsvPCLReaderClass {
 public:
  using pclCsvPCLReaderClass::pclCsvPCLReaderClass;
  std::string Text;
  bool InPlace = true;
  uint32_t WindowSize = MappingSize;

 protected:
  Owned<ZqFileMappingCsvTextIOClass> OpenTextFile(const std::string&) override {
    std::unique_ptr<IZqByteSource> source;
    if (InPlace)
      source = std::make_unique<ZqMemoryByteSource>(Text);
    else
      source = std::make_unique<pclWindowedByteSource>(Text);
    return Create<ZqFileMappingCsvTextIOClass>(std::move(source), WindowSize);
  }
};

// What a load of a text leaves in the cloud stand-in.
struct pclTextLoadType {
  bool Raised = false;  // the load raised (and handed nothing over)
  std::string RaisedText;
  bool Assigned = false, VolumeEmpty = true;
  int CreateCount = 0;
  TDoubleVolume CreatedWith{}, Volume{}, LawVolume{};
  TPoint3D LawCentroid{};
  int32_t NumberOfPoints = 0;
  std::vector<std::string> ErrorMsg;
  std::vector<pclPointDataType> Points;
  int Percent = -1;  // the last progress shown

  // Byte for byte, so that -0 and 0 differ and a NaN equals itself.
  friend bool operator==(const pclTextLoadType& a, const pclTextLoadType& b) {
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    bool points = a.Points.size() == b.Points.size();
    for (size_t i = 0; points && i < a.Points.size(); ++i) points = same(a.Points[i], b.Points[i]);
    return a.Raised == b.Raised && a.RaisedText == b.RaisedText && a.Assigned == b.Assigned &&
           a.VolumeEmpty == b.VolumeEmpty && a.CreateCount == b.CreateCount && same(a.CreatedWith, b.CreatedWith) &&
           same(a.Volume, b.Volume) && same(a.LawVolume, b.LawVolume) && same(a.LawCentroid, b.LawCentroid) &&
           a.NumberOfPoints == b.NumberOfPoints && a.ErrorMsg == b.ErrorMsg && points && a.Percent == b.Percent;
  }
};

struct pclTextLoadOptions {
  bool InPlace = true;
  int Threads = 1;
  uint64_t PartSize = 0;
  int64_t PointLimit = pclCsvPCLReaderClass::MaxPointCount;
  uint32_t WindowSize = pclCsvPCLReaderClass::MappingSize;
  bool Octree = false;
};

// Loads aText with aFormat into aTarget as the cloud would, through a
// reader of its own.
inline pclTextLoadType pclLoadText(const std::string& aText, const pclFileFormatDataType& aFormat,
                                   const pclTextLoadOptions& aOptions, pclTestReaderTargetClass& target) {
  target.UsesOctree = aOptions.Octree;
  Owned<pclMemoryTextReaderClass> reader = Create<pclMemoryTextReaderClass>(&target);
  reader->CsvOption().SetFormat(aFormat);
  reader->Text = aText;
  reader->InPlace = aOptions.InPlace;
  reader->WindowSize = aOptions.WindowSize;
  reader->SetLoadThreads(aOptions.Threads);
  reader->SetPartSize(aOptions.PartSize);
  reader->SetPointLimit(aOptions.PointLimit);
  TZqProgressDlg progress{nullptr};
  reader->SetProgress(&progress);
  pclTextLoadType load;
  try {
    reader->LoadFromFile("points.xyz");
  } catch (const EZqError& e) {
    load.Raised = true;
    load.RaisedText = e.what();
  }
  load.Assigned = target.Assigned;
  load.VolumeEmpty = target.VolumeEmpty;
  load.CreateCount = target.CreateCount;
  load.CreatedWith = target.CreatedWith;
  load.Volume = target.Volume;
  load.LawVolume = target.LawVolume;
  load.LawCentroid = target.LawCentroid;
  load.NumberOfPoints = target.NumberOfPoints;
  load.ErrorMsg = target.ErrorMsg;
  load.Points = target.Points();
  load.Percent = progress.GetPercent();
  return load;
}

inline pclTextLoadType pclLoadText(const std::string& aText, const pclFileFormatDataType& aFormat,
                                   const pclTextLoadOptions& aOptions) {
  pclTestReaderTargetClass target;
  return pclLoadText(aText, aFormat, aOptions, target);
}
