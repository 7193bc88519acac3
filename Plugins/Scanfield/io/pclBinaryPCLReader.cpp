/*
 * Does the work of loading fixed-size point records that needs no template: opening the mapped
 * file, reading records in blocks, testing them against the store's root cube and wording the
 * messages. DoLoadFromFile hands the file to the derived DoRead, from which ReadRecords in the
 * header can be run. There, records decoded in place by DecodeRun pass through KeepBlock, while
 * others come singly from RecordCursor and go to AddStored. A record outside the cube stops either
 * path, and the store is then made again with that check off.
 */
#include "io/pclBinaryPCLReader.h"

#include <algorithm>
#include <filesystem>
#include <limits>

void pclBinaryPCLReaderClass::DoLoadFromFile(const std::string& aFilename) {
  std::error_code error;
  // With an error code passed, a path that cannot be queried answers false as well and ends in the
  // same message instead of a filesystem exception.
  if (!std::filesystem::exists(aFilename, error)) throw EZqError("Not found file. '" + aFilename + "'");
  Owned<ZqFileMappingBinIOClass> file = Create<ZqFileMappingBinIOClass>(aFilename, MappingSize, false);
  DoRead(*file);
  file->Close();
}

uint64_t pclBinaryPCLReaderClass::OpenFile(ZqFileMappingBinIOClass& aFile) {
  // Opening raises its own clear error (EZqFileMappingError with the name
  // and the system's reason) while no handler is set.
  aFile.SetOnError(nullptr);
  const uint64_t size = aFile.GetFileSize();
  aFile.SetOnError([this](ZqFileMappingIOClass*, ZqFileMappingErrorType aError) {
    ReportIncomplete(ZqFileMappingErrorDescription(aError));
  });
  return size;
}

void pclBinaryPCLReaderClass::ReportShortRead(uint64_t aAnnounced, const RecordsReadType& aRead) {
  // Without a store nothing was read, and a count of 0 would wrongly look like truncation.
  if (!aRead.Filled || aRead.Read >= aAnnounced) return;
  ReportIncomplete("Point data is truncated. expected " + std::to_string(aAnnounced) + " points, read " +
                   std::to_string(aRead.Read) + " points.");
}

void pclBinaryPCLReaderClass::ReportSkipped(uint64_t aSkipped) {
  if (aSkipped == 0) return;
  ReportIncomplete(std::to_string(aSkipped) + " points without a finite position were skipped.");
}

void pclBinaryPCLReaderClass::ReportImprecise(uint64_t aCount, const std::vector<uint64_t>& aRecords) {
  if (aCount == 0) return;
  std::string named;
  for (uint64_t record : aRecords) named += (named.empty() ? "" : ", ") + std::to_string(record);
  // The list stops at ImpreciseNamed entries while the count goes on: 12 such records give ten
  // numbers, then the dots.
  if (aCount > aRecords.size()) named += ", ...";
  ReportIncomplete(std::to_string(aCount) +
                   " points lie too far from the others to be stored within 1 mm of their position in the file "
                   "(records " + named + ").");
}

void pclBinaryPCLReaderClass::Progress(uint64_t aDone, uint64_t aCount, int& aLast) {
  // Callers start aLast at -1, so 0 percent is reported too; 1 of 3 records gives 33.
  const int percent = aCount == 0 ? 100 : static_cast<int>(aDone * 100 / aCount);
  if (percent == aLast) return;
  aLast = percent;
  DoProgress(percent);
}

// ---------------------------------------------------------------- records

bool pclBinaryPCLReaderClass::AddStored(const pclPointDataType& aRecord, const RootCubeType& aCube, bool aCheck) {
  // The test and the volume use the position rounded to single precision, since rounding can carry
  // a point across a face of the cube.
  const TPoint3D stored = ToPoint3D(aRecord.Pos);
  if (aCheck && !aCube.Holds(stored)) return false;
  AddPoint(aRecord);
  AddVolume(stored);
  return true;
}

bool pclBinaryPCLReaderClass::KeepBlock(pclPointDataType* aBlock, size_t aCount, const RootCubeType& aCube,
                                        bool aCheck, DecodedRunType& aOut) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  TPoint3D lower = aOut.Any ? aOut.Lower : TPoint3D{inf, inf, inf};
  TPoint3D upper = aOut.Any ? aOut.Upper : TPoint3D{-inf, -inf, -inf};
  // Most blocks lie wholly inside the cube, every position finite: such a
  // block is kept whole.
  if (BlockInside(aBlock, aCount, aCube, aCheck, lower, upper)) {
    aOut.Records.AddRange(aBlock, aCount);
    // An empty first block leaves the limits infinite, so they must not reach aOut.
    if (aCount > 0 || aOut.Any) {
      aOut.Lower = lower;
      aOut.Upper = upper;
      aOut.Any = true;
    }
    return true;
  }
  size_t kept = 0;
  bool inside = true;
  for (size_t i = 0; i < aCount; ++i) {
    const pclPointDataType record = aBlock[i];
    if (!IsFinite(record.Pos)) {
      ++aOut.Skipped;
      continue;
    }
    const TPoint3D stored = ToPoint3D(record.Pos);
    if (aCheck && !aCube.Holds(stored)) {
      inside = false;
      break;
    }
    // kept never exceeds i, so records move down the block without overwriting one still to be
    // examined.
    aBlock[kept++] = record;
    lower = Min(lower, stored);
    upper = Max(upper, stored);
  }
  aOut.Records.AddRange(aBlock, kept);
  if (kept > 0 || aOut.Any) {
    aOut.Lower = lower;
    aOut.Upper = upper;
    aOut.Any = true;
  }
  aOut.Outside = !inside;
  return inside;
}

bool pclBinaryPCLReaderClass::BlockInside(const pclPointDataType* aBlock, size_t aCount, const RootCubeType& aCube,
                                          bool aCheck, TPoint3D& aLower, TPoint3D& aUpper) {
  if (aCount == 0) return true;
  // The cube holds an interval on each axis (the distance to its centre
  // rises with the position on either side), so it holds the block when
  // it holds the block's corners; it holds no infinite position.
  const pclRecordBoundsType bounds = pclRecordBounds(aBlock, aCount);
  const TPoint3D lower = ToPoint3D(bounds.Lower), upper = ToPoint3D(bounds.Upper);
  if (!bounds.Numbers || !std::isfinite(lower.x) || !std::isfinite(lower.y) || !std::isfinite(lower.z) ||
      !std::isfinite(upper.x) || !std::isfinite(upper.y) || !std::isfinite(upper.z))
    return false;
  if (aCheck && !(aCube.Holds(lower) && aCube.Holds(upper))) return false;
  // Widened only after every test has passed, because KeepBlock goes on from the same limits when
  // it falls back to single records.
  aLower = Min(aLower, lower);
  aUpper = Max(aUpper, upper);
  return true;
}

pclBinaryPCLReaderClass::RecordCursor::RecordCursor(ZqFileMappingBinIOClass& aFile, const RecordRunType& aRun)
    : p_File(aFile), p_Length(std::max<uint32_t>(aRun.Length, 1)), p_Left(aRun.Count) {
  p_File.Seek(aRun.Offset);
  // Records of 34 bytes give 1927 per block; one longer than MappingSize still gets a block of its
  // own.
  const uint32_t perBlock = std::max<uint32_t>(MappingSize / p_Length, 1);
  p_Block.resize(static_cast<size_t>(std::min<uint64_t>(perBlock, std::max<uint64_t>(p_Left, 1))) * p_Length);
}

bool pclBinaryPCLReaderClass::RecordCursor::Fill() {
  if (p_Left == 0) return false;
  const uint64_t wanted = std::min<uint64_t>(p_Left, p_Block.size() / p_Length);
  const size_t got = p_File.Read(p_Block.data(), static_cast<size_t>(wanted) * p_Length);
  // Only whole records count; a file cut short while it is read ends here.
  p_InBlock = static_cast<uint32_t>(got / p_Length);
  p_At = 0;
  p_Read += p_InBlock;
  // A short read ends the run: if 400 of 1000 wanted records arrive, those 400 are handed out and
  // the next call answers false.
  p_Left = p_InBlock < wanted ? 0 : p_Left - p_InBlock;
  return p_InBlock > 0;
}

bool pclBinaryPCLReaderClass::ExtentIsUnusable(const TDoubleVolume& aHeader, const TDoubleVolume& aRecords) {
  const double header[] = {std::fabs(aHeader.x2 - aHeader.x1), std::fabs(aHeader.y2 - aHeader.y1),
                           std::fabs(aHeader.z2 - aHeader.z1)};
  const double records[] = {std::fabs(aRecords.x2 - aRecords.x1), std::fabs(aRecords.y2 - aRecords.y1),
                            std::fabs(aRecords.z2 - aRecords.z1)};
  // Records spanning 50 x 20 x 0 give a floor of 50, so a header may reach 50000 on each axis,
  // even the flat one. The negated comparison also rejects NaN.
  const double floor = std::max({records[0], records[1], records[2], ExtentFloor});
  for (int axis = 0; axis < 3; ++axis)
    if (!(header[axis] <= ExtentRatioLimit * std::max(records[axis], floor))) return true;
  return false;
}

pclBinaryPCLReaderClass::RootCubeType::RootCubeType(const TDoubleVolume& v) {
  Centre = {(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, (v.z1 + v.z2) / 2};
  const double edge = std::max({std::fabs(v.y1 - v.y2), std::fabs(v.x2 - v.x1), std::fabs(v.z1 - v.z2)});
  // Half the edge plus 0.5 percent of it: an edge of 100 reaches 50.5 from the centre.
  Tolerance = edge * 0.5 + edge * 0.005;
}
