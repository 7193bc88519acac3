// What the LAS and PCB readers share: opening the file with the host's
// memory-mapped binary reader, and reading a run of fixed-size point
// records into the cloud's store.
//
// The store is made for the volume the file's header gives. A record that
// falls outside that volume does not end the load: the extent of all records
// is found and the store is made again for it, once, centred on that extent.
// So is a header whose extent dwarfs the records' own (more than
// ExtentRatioLimit times), which would only make the octree needlessly deep;
// the load then says the header's extent was wrong. A file that announces
// more records than it holds loads those it holds and says how many were
// announced and how many were read; records whose position is not a finite
// number are skipped and counted.
//
// Stored positions are single precision, relative to the store's centre: a
// store made again is centred on the middle of the records' extent when
// every record then keeps 1 mm, and otherwise on the bulk of the records (a
// sample's median), so that a record far from the rest does not cost the
// others their precision. Records stored more than 1 mm from their position
// in the file are named, and the load is not complete.
//
// A file read in place whose records all keep as they are goes straight
// into the leaves of a store that takes records so (the octree): each
// record is decoded twice, once to count where it goes and once to put it
// there, and none is staged; any other file is staged first.
#pragma once

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>
#include <string>
#include <vector>

#include "ZqPluginBase/ZqFileMapping.h"
#include "io/pclCustomPCLReader.h"

class pclBinaryPCLReaderClass : public pclCustomPCLReaderClass {
 public:
  // The host's binary reader maps the file this many bytes at a time.
  static constexpr uint32_t MappingSize = 65536;
  // The cloud numbers its points with 32-bit signed integers.
  static constexpr uint64_t MaxPointCount = 0x7FFFFFFF;
  // A header's extent larger than this many times the records' own is
  // taken as wrong.
  static constexpr double ExtentRatioLimit = 1000;
  // Records' extents below this are raised to it before the comparison, so
  // that a flat cloud or a single point does not condemn a sound header.
  static constexpr double ExtentFloor = 1.0;
  // Whether aHeader's extent is more than ExtentRatioLimit times that of
  // aRecords on an axis (aRecords' extents raised to their largest, and to
  // ExtentFloor).
  static bool ExtentIsUnusable(const TDoubleVolume& aHeader, const TDoubleVolume& aRecords);
  // A header's extent beyond this (wider than the octree's largest root) is
  // checked against the records before any store is filled.
  static constexpr double CheckFirstExtent = 1.0e10;
  // Within this distance of the store's centre a single-precision position
  // is within 1 mm of the double it was made from (half a unit in the last
  // place is 2^-10 m below 2^15 m).
  static constexpr double PreciseReach = 32768;
  // Whether the position, stored in single precision, stays within 1 mm of it.
  static bool StoredWithin1mm(const TPoint3D& p) {
    if (std::fabs(p.x) < PreciseReach && std::fabs(p.y) < PreciseReach && std::fabs(p.z) < PreciseReach) return true;
    const TPoint3S s = ToPoint3S(p);
    return !(std::fabs(s.x - p.x) > 0.001 || std::fabs(s.y - p.y) > 0.001 || std::fabs(s.z - p.z) > 0.001);
  }
  // The records named in the message of a load that lost precision.
  static constexpr size_t ImpreciseNamed = 10;

  using pclCustomPCLReaderClass::pclCustomPCLReaderClass;

  // Reads the file through a binary reader; tests and the fuzz targets hand
  // over one reading memory.
  virtual void DoRead(ZqFileMappingBinIOClass& aFile) = 0;

 protected:
  // "Not found file. '<name>'" when the file does not exist; otherwise opens
  // it (name, 65536, false), runs DoRead and closes it, also on failure.
  void DoLoadFromFile(const std::string& aFilename) override;

  // Opens the file and answers its size; a file that cannot be opened
  // raises. Later errors of the host's reader (a file cut short while it is
  // read) become messages, and reading ends early.
  uint64_t OpenFile(ZqFileMappingBinIOClass& aFile);

  // The root cube the octree builds for a volume: centred on it, as wide as
  // its largest extent, with the octree's own tolerance.
  struct RootCubeType {
    explicit RootCubeType(const TDoubleVolume& aVolume);
    bool Holds(const TPoint3D& p) const {
      return std::fabs(p.x - Centre.x) <= Tolerance && std::fabs(p.y - Centre.y) <= Tolerance &&
             std::fabs(p.z - Centre.z) <= Tolerance;
    }
    TPoint3D Centre;
    double Tolerance;
  };

  struct RecordRunType {
    uint64_t Offset = 0;  // of the first record
    uint32_t Length = 0;  // bytes per record, at least one
    uint64_t Count = 0;   // records to read; all of them lie in the file
  };
  struct RecordsReadType {
    bool Filled = false;       // a store was made and filled
    uint64_t Read = 0;         // records read from the file
    bool Refitted = false;     // the store was made again for the records' extent
    bool HeaderUnusable = false;  // because the header's extent dwarfed it
    TDoubleVolume Bounds;      // that extent, when Refitted, in the first store's coordinates
  };

  // Reads the records of aRun into a store made for aVolume. aDecode
  // (record bytes, record number from 1, out position, out colour) answers
  // whether the record is to be added; the position is in the store's
  // coordinates. Every position added, as stored, goes into Volume. Progress is
  // (records done x 100) div the number of records. Before the store is made
  // again, aRecentre gets the records' extent and the centre chosen for the
  // new store (both in the first store's coordinates), may move the centre
  // aDecode subtracts, and answers the volume of the new store in the new
  // coordinates.
  template <class Decode, class Recentre>
  RecordsReadType ReadRecords(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun,
                              const TDoubleVolume& aVolume, Decode&& aDecode, Recentre&& aRecentre);
  // The extent of the positions aDecode gives (an empty calculator's volume
  // when there are none; aAny then says so).
  template <class Decode>
  TDoubleVolume ScanBounds(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun, Decode&& aDecode,
                           bool* aAny = nullptr);
  // Where to centre a store for records of extent aBounds: aPreferred when
  // every record then lies within PreciseReach of it, else the middle of the
  // extent when that serves, else the median of a sample of the records.
  template <class Decode>
  TPoint3D StoreCentre(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun, Decode&& aDecode,
                       const TDoubleVolume& aBounds, const TPoint3D& aPreferred);

  // What one pass over a run in place gives: the records to add, and the
  // extent of their stored positions.
  struct DecodedRunType {
    pclPointRecordsClass Records;
    bool Any = false;  // a record was kept; then its stored positions lie in
    TPoint3D Lower, Upper;
    uint64_t Read = 0;      // records read from the file
    uint64_t Skipped = 0;   // without a finite position
    bool Outside = false;   // a record lay outside the root cube checked
    bool Shrank = false;    // the file was cut short while it was read
    uint64_t Imprecise = 0;  // kept records not stored within 1 mm
    std::vector<uint64_t> ImpreciseRecords;  // the first ImpreciseNamed of them
    void NoteImprecise(uint64_t aNumber) {
      if (ImpreciseRecords.size() < ImpreciseNamed) ImpreciseRecords.push_back(aNumber);
      ++Imprecise;
    }
  };
  // Decodes the run by ranges on all the load's threads, reading the file in
  // place; aDecode is copied for each range, and each copy is merged back
  // in order (by its Merge, when it has one).
  template <class Decode>
  DecodedRunType DecodeRun(const ZqWholeBytes& aBytes, const RecordRunType& aRun, Decode& aDecode,
                           const RootCubeType& aCube, bool aCheck);

  // How far ahead of its decoding a load in place reads the file.
  static constexpr uint64_t PrefetchAhead = 2048;
  // The mapped pages of a load in place go back this many bytes at a time.
  static constexpr uint64_t ReleaseWindow = 1u << 20;
  // Loads the run straight into a store that takes records from a source
  // (pclCustomPointsClass::AddRecordsFrom), decoding every record twice in
  // place and staging none; false, with nothing added, when a record would
  // not be kept as it is (rejected, without a finite position, outside the
  // cube checked), when the records' extent calls for a new store, or when
  // the store does not load so: DecodeRun then settles the run. aResult is
  // filled on success.
  template <class Decode>
  bool LoadInPlace(const ZqWholeBytes& aBytes, const RecordRunType& aRun, Decode& aDecode, const RootCubeType& aCube,
                   bool aCheck, const TDoubleVolume& aVolume, RecordsReadType& aResult);

  // The message for a file that announced more records than were read;
  // nothing when no store was filled.
  void ReportShortRead(uint64_t aAnnounced, const RecordsReadType& aRead);

 private:
  // Hands out the records of a run, reading them a block at a time.
  class RecordCursor {
   public:
    RecordCursor(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun);
    // The next whole record, or nullptr at the end of the run or the file.
    const uint8_t* Next() {
      if (p_At == p_InBlock && !Fill()) return nullptr;
      return p_Block.data() + static_cast<size_t>(p_At++) * p_Length;
    }
    uint64_t Read() const { return p_Read; }

   private:
    bool Fill();

    ZqFileMappingBinIOClass& p_File;
    uint32_t p_Length;
    uint64_t p_Left;
    uint64_t p_Read = 0;
    std::vector<uint8_t> p_Block;
    uint32_t p_InBlock = 0, p_At = 0;
  };

  // Adds the record and its position as stored (in single precision) to
  // Volume; when aCheck is set, only if the store's root cube holds it.
  // Out of line on purpose: GCC 12 at -O2 folds a double narrowed to float
  // and widened again back into the double when it sees both steps.
  bool AddStored(const pclPointDataType& aRecord, const RootCubeType& aCube, bool aCheck);
  // The same for a block of decoded records, into aOut; false at the first
  // record outside the cube. Out of line for the same reason.
  static TPoint3D Min(const TPoint3D& a, const TPoint3D& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  }
  static TPoint3D Max(const TPoint3D& a, const TPoint3D& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  }
  static bool KeepBlock(pclPointDataType* aBlock, size_t aCount, const RootCubeType& aCube, bool aCheck,
                        DecodedRunType& aOut);
  // Whether every record of the block is finite and (with aCheck) inside
  // the cube, widening aLower and aUpper by their stored positions; they
  // are left alone when not. Out of line for the same reason.
  static bool BlockInside(const pclPointDataType* aBlock, size_t aCount, const RootCubeType& aCube, bool aCheck,
                          TPoint3D& aLower, TPoint3D& aUpper);
  static bool IsFinite(const TPoint3S& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
  void Progress(uint64_t aDone, uint64_t aCount, int& aLast);
  void ReportSkipped(uint64_t aSkipped);
  void ReportImprecise(uint64_t aCount, const std::vector<uint64_t>& aRecords);
};

template <class Decode, class Recentre>
pclBinaryPCLReaderClass::RecordsReadType pclBinaryPCLReaderClass::ReadRecords(
    ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun, const TDoubleVolume& aVolume, Decode&& aDecode,
    Recentre&& aRecentre) {
  RecordsReadType result;
  TDoubleVolume volume = aVolume;
  const double largest = std::max({std::fabs(volume.x2 - volume.x1), std::fabs(volume.y2 - volume.y1),
                                   std::fabs(volume.z2 - volume.z1)});
  if (!(largest <= CheckFirstExtent)) {
    // Filling a store this large first would only be thrown away.
    bool any = false;
    const TDoubleVolume bounds = ScanBounds(aFile, aRun, aDecode, &any);
    if (any && ExtentIsUnusable(volume, bounds)) {
      result.HeaderUnusable = result.Refitted = true;
      result.Bounds = bounds;
      volume = aRecentre(bounds, StoreCentre(aFile, aRun, aDecode, bounds, GetCentroid(bounds)));
    }
  }
  // The whole file in place, when it can be had; reading window by window
  // otherwise.
  const ZqWholeBytes* whole = aFile.GetWholeBytes();
  bool shrank = false;
  for (;;) {
    ResetVolume();
    if (!CreateInstance(volume)) return result;  // the scanning method makes no store: nothing to fill
    const RootCubeType cube(volume);
    if (whole) {
      if (LoadInPlace(*whole, aRun, aDecode, cube, !result.Refitted, volume, result)) return result;
      DecodedRunType decoded = DecodeRun(*whole, aRun, aDecode, cube, !result.Refitted);
      if (decoded.Shrank && !shrank) {
        shrank = true;
        ReportIncomplete(ZqFileMappingErrorDescription(ZqFileMappingErrorType::_fmeFileShrank));
      }
      ZqBoundingVolumeCalculatorClass bounds;
      if (decoded.Any) {
        bounds.AddPoint(decoded.Lower);
        bounds.AddPoint(decoded.Upper);
      }
      if (!decoded.Outside && (result.Refitted || !decoded.Any || !ExtentIsUnusable(volume, bounds.GetVolume()))) {
        if (decoded.Any) AddVolume(bounds.GetVolume());
        AddPoints(std::move(decoded.Records));
        result.Filled = true;
        result.Read = decoded.Read;
        ReportSkipped(decoded.Skipped);
        ReportImprecise(decoded.Imprecise, decoded.ImpreciseRecords);
        if (result.HeaderUnusable)
          AddMessage("The extent in the file's header is far larger than that of its points; the points' own extent is used.");
        return result;
      }
      result.HeaderUnusable = !decoded.Outside;
      result.Bounds = ScanBounds(aFile, aRun, aDecode);
      volume = aRecentre(result.Bounds, StoreCentre(aFile, aRun, aDecode, result.Bounds, GetCentroid(result.Bounds)));
      result.Refitted = true;
      continue;
    }
    RecordCursor cursor(aFile, aRun);
    uint64_t number = 0, skipped = 0;
    int percent = -1;
    bool outside = false;
    DecodedRunType imprecise;
    while (const uint8_t* bytes = cursor.Next()) {
      ++number;
      TPoint3D pos;
      TColor4B color;
      if (!aDecode(bytes, number, pos, color)) continue;
      pclPointDataType record{ToPoint3S(pos), color};
      if (!IsFinite(record.Pos)) {
        ++skipped;
        continue;
      }
      if (!AddStored(record, cube, !result.Refitted)) {
        outside = true;
        break;
      }
      if (!StoredWithin1mm(pos)) imprecise.NoteImprecise(number);
      Progress(number, aRun.Count, percent);
    }
    if (!outside && (result.Refitted || VolumeCalculator().IsEmpty() || !ExtentIsUnusable(volume, Volume()))) {
      result.Filled = true;
      result.Read = cursor.Read();
      ReportSkipped(skipped);
      ReportImprecise(imprecise.Imprecise, imprecise.ImpreciseRecords);
      if (result.HeaderUnusable)
        AddMessage("The extent in the file's header is far larger than that of its points; the points' own extent is used.");
      return result;
    }
    result.HeaderUnusable = !outside;
    result.Bounds = ScanBounds(aFile, aRun, aDecode);
    volume = aRecentre(result.Bounds, StoreCentre(aFile, aRun, aDecode, result.Bounds, GetCentroid(result.Bounds)));
    result.Refitted = true;
  }
}

template <class Decode>
TDoubleVolume pclBinaryPCLReaderClass::ScanBounds(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun,
                                                  Decode&& aDecode, bool* aAny) {
  ZqBoundingVolumeCalculatorClass bounds;
  RecordCursor cursor(aFile, aRun);
  uint64_t number = 0;
  while (const uint8_t* bytes = cursor.Next()) {
    TPoint3D pos;
    TColor4B color;
    if (aDecode(bytes, ++number, pos, color) && IsFinite(ToPoint3S(pos))) bounds.AddPoint(pos);
  }
  if (aAny) *aAny = !bounds.IsEmpty();
  return bounds.GetVolume();
}

template <class Decode>
TPoint3D pclBinaryPCLReaderClass::StoreCentre(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun,
                                              Decode&& aDecode, const TDoubleVolume& aBounds,
                                              const TPoint3D& aPreferred) {
  const auto serves = [&](const TPoint3D& c) {
    const double reach = PreciseReach * (1 - 1e-9);
    return std::max(std::fabs(aBounds.x1 - c.x), std::fabs(aBounds.x2 - c.x)) < reach &&
           std::max(std::fabs(aBounds.y1 - c.y), std::fabs(aBounds.y2 - c.y)) < reach &&
           std::max(std::fabs(aBounds.z1 - c.z), std::fabs(aBounds.z2 - c.z)) < reach;
  };
  if (serves(aPreferred)) return aPreferred;
  const TPoint3D middle = GetCentroid(aBounds);
  if (serves(middle)) return middle;
  // A few thousand records spread over the run.
  constexpr uint64_t Samples = 4096;
  const uint64_t every = std::max<uint64_t>(1, aRun.Count / Samples);
  std::vector<double> axis[3];
  RecordCursor cursor(aFile, aRun);
  uint64_t number = 0;
  while (const uint8_t* bytes = cursor.Next()) {
    TPoint3D pos;
    TColor4B color;
    if (number++ % every != 0) continue;
    if (!aDecode(bytes, number, pos, color) || !IsFinite(ToPoint3S(pos))) continue;
    axis[0].push_back(pos.x);
    axis[1].push_back(pos.y);
    axis[2].push_back(pos.z);
  }
  if (axis[0].empty()) return middle;
  double median[3];
  for (int a = 0; a < 3; ++a) {
    auto at = axis[a].begin() + static_cast<std::ptrdiff_t>(axis[a].size() / 2);
    std::nth_element(axis[a].begin(), at, axis[a].end());
    median[a] = *at;
  }
  return {median[0], median[1], median[2]};
}

template <class Decode>
bool pclBinaryPCLReaderClass::LoadInPlace(const ZqWholeBytes& aBytes, const RecordRunType& aRun, Decode& aDecode,
                                          const RootCubeType& aCube, bool aCheck, const TDoubleVolume& aVolume,
                                          RecordsReadType& aResult) {
  using DecoderType = std::decay_t<Decode>;
  class SourceType final : public pclRecordSourceClass {
   public:
    SourceType(pclBinaryPCLReaderClass& aReader, const ZqWholeBytes& aBytes, const RecordRunType& aRun,
               const DecoderType& aDecode, const RootCubeType& aCube, bool aCheck)
        : Reader(aReader), Bytes(aBytes), Run(aRun), Length(std::max<uint32_t>(aRun.Length, 1)), Prototype(aDecode),
          Merged(aDecode), Cube(aCube), Check(aCheck) {}

    bool Scan(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
      DecoderType decoder = Prototype;
      DecodedRunType notes;
      // Read again, the records have been noted already.
      if (Rescan) return Read(decoder, aFirst, aEnd, aOut, nullptr, true);
      if (!Read(decoder, aFirst, aEnd, aOut, &notes, true)) return false;
      constexpr double inf = std::numeric_limits<double>::infinity();
      TPoint3D lower{inf, inf, inf}, upper{-inf, -inf, -inf};
      if (!BlockInside(aOut, aEnd - aFirst, Cube, Check, lower, upper)) return false;
      std::lock_guard<std::mutex> lock(Mutex);
      if constexpr (requires(DecoderType & a, const DecoderType& b) { a.Merge(b); }) Merged.Merge(decoder);
      if (aEnd > aFirst) {
        Lower = Any ? Min(Lower, lower) : lower;
        Upper = Any ? Max(Upper, upper) : upper;
        Any = true;
      }
      Imprecise += notes.Imprecise;
      ImpreciseRecords.insert(ImpreciseRecords.end(), notes.ImpreciseRecords.begin(), notes.ImpreciseRecords.end());
      std::sort(ImpreciseRecords.begin(), ImpreciseRecords.end());
      if (ImpreciseRecords.size() > ImpreciseNamed) ImpreciseRecords.resize(ImpreciseNamed);
      return true;
    }
    bool Scanned() override {
      Rescan = true;
      return Scanner(*this);
    }
    bool Fill(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
      DecoderType decoder = Prototype;
      return Read(decoder, aFirst, aEnd, aOut, nullptr, false);
    }

    pclBinaryPCLReaderClass& Reader;
    const ZqWholeBytes& Bytes;
    const RecordRunType& Run;
    const uint64_t Length;
    const DecoderType& Prototype;
    DecoderType Merged;
    const RootCubeType& Cube;
    const bool Check;
    std::function<bool(SourceType&)> Scanner;
    bool Rescan = false;  // the first reading is over
    std::mutex Mutex;
    bool Any = false;
    TPoint3D Lower, Upper;
    uint64_t Imprecise = 0;
    std::vector<uint64_t> ImpreciseRecords;
    std::atomic<uint64_t> Done{0};
    const std::thread::id Caller = std::this_thread::get_id();
    int Percent = -1;

   private:
    // Records [aFirst, aEnd) as stored (with aPositions, positions alone
    // when the decoder can give them so; with aNotes, the first reading);
    // false when one is not kept as it is, or the bytes are gone. The
    // first and the second reading count towards the progress.
    bool Read(DecoderType& aDecoder, uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut,
              DecodedRunType* aNotes, bool aPositions) {
      const uint64_t n = aEnd - aFirst;
      bool kept = true;
      auto decode = [&](const uint8_t* aRecords, size_t) {
        // The block is decoded by a copy of the decoder that nothing else
        // can reach: the colour bytes written below might otherwise be the
        // decoder's own, for all the compiler knows, and its running state
        // would go through memory at every record. (A bus error leaves
        // this function at once: the copy has nothing to destroy.)
        static_assert(std::is_trivially_destructible_v<DecoderType>);
        DecoderType decoder = aDecoder;
        const uint64_t length = Length;
        for (uint64_t k = 0; k < n; ++k) {
          // The bytes a little ahead are asked for now: the file's pages
          // are not in the cache, and the processor's own fetching stops
          // at each page's end.
          __builtin_prefetch(aRecords + k * length + PrefetchAhead);
          TPoint3D pos;
          TColor4B color{};
          bool decoded;
          if constexpr (requires { decoder.Position(aRecords, aFirst, pos); })
            decoded = aPositions ? decoder.Position(aRecords + k * length, aFirst + k + 1, pos)
                                 : decoder(aRecords + k * length, aFirst + k + 1, pos, color);
          else
            decoded = decoder(aRecords + k * length, aFirst + k + 1, pos, color);
          if (!decoded) {
            kept = false;
            break;
          }
          aOut[k] = {ToPoint3S(pos), color};
          if (aNotes && !StoredWithin1mm(pos) && IsFinite(ToPoint3S(pos))) aNotes->NoteImprecise(aFirst + k + 1);
        }
        if constexpr (requires(DecoderType & a, const DecoderType& b) { a.Merge(b); }) aDecoder.Merge(decoder);
      };
      const uint64_t offset = Run.Offset + aFirst * Length;
      if (!Bytes.Use(offset, n * Length, decode) || !kept) return false;
      // The pages read go back a window at a time, whichever reading ends
      // it: the second reading brings them in again, so that the mapping
      // never stays in memory beside the leaves.
      const uint64_t window = ReleaseWindow, done = (offset + n * Length) / window * window;
      if (done > offset) Bytes.Release(done - window, window);
      if (aPositions && !aNotes) return true;
      const uint64_t total = Done += n;
      if (std::this_thread::get_id() == Caller) Reader.Progress(total, 2 * Run.Count, Percent);
      return true;
    }
  };

  SourceType source(*this, aBytes, aRun, aDecode, aCube, aCheck);
  bool refitted = !aCheck;
  // Between the readings: a header's extent that dwarfs the records' own
  // needs a store of its own, which the staged reading makes.
  source.Scanner = [&](SourceType& s) {
    if (refitted || !s.Any) return true;
    ZqBoundingVolumeCalculatorClass bounds;
    bounds.AddPoint(s.Lower);
    bounds.AddPoint(s.Upper);
    return !ExtentIsUnusable(aVolume, bounds.GetVolume());
  };
  const bool loaded = AddPointsFrom(aRun.Count, source);
  aBytes.Release(aRun.Offset, aRun.Count * source.Length);
  if (!loaded) return false;
  if constexpr (requires(DecoderType & a, const DecoderType& b) { a.Merge(b); }) aDecode.Merge(source.Merged);
  if (source.Any) {
    ZqBoundingVolumeCalculatorClass bounds;
    bounds.AddPoint(source.Lower);
    bounds.AddPoint(source.Upper);
    AddVolume(bounds.GetVolume());
  }
  aResult.Filled = true;
  aResult.Read = aRun.Count;
  ReportImprecise(source.Imprecise, source.ImpreciseRecords);
  if (aResult.HeaderUnusable)
    AddMessage("The extent in the file's header is far larger than that of its points; the points' own extent is used.");
  int percent = -1;
  Progress(aRun.Count, aRun.Count, percent);
  return true;
}

template <class Decode>
pclBinaryPCLReaderClass::DecodedRunType pclBinaryPCLReaderClass::DecodeRun(const ZqWholeBytes& aBytes,
                                                                           const RecordRunType& aRun,
                                                                           Decode& aDecode, const RootCubeType& aCube,
                                                                           bool aCheck) {
  using DecoderType = std::decay_t<Decode>;
  constexpr uint64_t MinRecordsPerThread = 65536;
  const uint64_t count = aRun.Count;
  const uint64_t length = std::max<uint32_t>(aRun.Length, 1);
  // A few ranges per thread, taken by whichever thread is free next.
  const uint64_t threads = static_cast<uint64_t>(LoadThreads());
  const size_t parts = static_cast<size_t>(
      std::clamp<uint64_t>(count / MinRecordsPerThread, 1, threads == 1 ? 1 : 4 * threads));
  const uint64_t perBlock = std::max<uint64_t>(1, MappingSize / length);
  struct PartType {
    DecodedRunType Out;
    DecoderType Decoder;
  };
  std::vector<PartType> part;
  part.reserve(parts);
  for (size_t t = 0; t < parts; ++t) part.push_back(PartType{{}, aDecode});
  std::atomic<uint64_t> done{0};
  std::atomic<size_t> next{0};
  const std::thread::id caller = std::this_thread::get_id();
  int percent = -1;
  auto run = [&](size_t t) {
    PartType& mine = part[t];
    const uint64_t first = count * t / parts, end = count * (t + 1) / parts;
    std::vector<pclPointDataType> block(std::min(perBlock, std::max<uint64_t>(end - first, 1)));
    uint64_t released = aRun.Offset + first * length;
    for (uint64_t at = first; at < end; at += perBlock) {
      const uint64_t n = std::min(perBlock, end - at);
      size_t kept = 0;
      // Only decoding touches the mapped bytes: a file cut short leaves it
      // there, with nothing to undo.
      auto decode = [&](const uint8_t* aRecords, size_t) {
        for (uint64_t k = 0; k < n; ++k) {
          TPoint3D pos;
          TColor4B color;
          if (!mine.Decoder(aRecords + k * length, at + k + 1, pos, color)) continue;
          block[kept++] = {ToPoint3S(pos), color};
          if (!StoredWithin1mm(pos) && IsFinite(ToPoint3S(pos))) mine.Out.NoteImprecise(at + k + 1);
        }
      };
      const uint64_t offset = aRun.Offset + at * length;
      if (!aBytes.Use(offset, n * length, decode)) {
        mine.Out.Shrank = true;
        break;
      }
      mine.Out.Read += n;
      if (!KeepBlock(block.data(), kept, aCube, aCheck, mine.Out)) break;
      // The pages read are given back as reading goes on, so that the
      // mapping does not stay in memory beside the records.
      if (offset + n * length - released >= (8u << 20)) {
        aBytes.Release(released, offset + n * length - released);
        released = offset + n * length;
      }
      const uint64_t total = done += n;
      if (std::this_thread::get_id() == caller) Progress(total, count, percent);
    }
    aBytes.Release(released, aRun.Offset + end * length - released);
  };
  {
    auto work = [&] {
      for (size_t t = next++; t < parts; t = next++) run(t);
    };
    std::vector<std::jthread> workers;
    for (uint64_t w = 1; w < std::min<uint64_t>(threads, parts); ++w) workers.emplace_back(work);
    work();
  }
  // A range cut short by the file ends what was read.
  DecodedRunType result;
  for (PartType& p : part) {
    if constexpr (requires(DecoderType & a, const DecoderType& b) { a.Merge(b); }) aDecode.Merge(p.Decoder);
    result.Read += p.Out.Read;
    result.Skipped += p.Out.Skipped;
    for (uint64_t record : p.Out.ImpreciseRecords)
      if (result.ImpreciseRecords.size() < ImpreciseNamed) result.ImpreciseRecords.push_back(record);
    result.Imprecise += p.Out.Imprecise;
    result.Outside = result.Outside || p.Out.Outside;
    if (p.Out.Any) {
      result.Lower = result.Any ? Min(result.Lower, p.Out.Lower) : p.Out.Lower;
      result.Upper = result.Any ? Max(result.Upper, p.Out.Upper) : p.Out.Upper;
      result.Any = true;
    }
    result.Records.Append(std::move(p.Out.Records));
    if (p.Out.Shrank) {
      result.Shrank = true;
      break;
    }
  }
  Progress(count, count, percent);
  return result;
}
