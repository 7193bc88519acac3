#include "io/pclCsvPCLReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "ZqCore/ZqStrings.h"
#include "io/pclTextLines.h"

namespace {

[[maybe_unused]] const bool registered = (pclCustomPCLReaderClass::RegisterReader<pclCsvPCLReaderClass>(), true);

// A coordinate or colour value. Not a number, infinite values included, is
// an error of the line.
double ColumnValue(std::string_view aText, char aMark) {
  double value = 0;
  if (!pclTryTextNumber(aText, aMark, value) || !std::isfinite(value)) {
    // A column can be a whole garbled file long; the message quotes its start.
    constexpr size_t quoted = 80;
    const std::string text =
        aText.size() > quoted ? std::string(aText.substr(0, quoted)) + "..." : std::string(aText);
    throw EZqError("'" + text + "' is not a valid floating point value");
  }
  return value;
}

double ProgressOf(uint64_t aPosition, uint64_t aSize, double aStart) {
  if (aSize == 0) return aStart;
  return static_cast<double>(aPosition * 50 / aSize) + aStart;
}

// "name(line): error" among the reader's messages, unless the file already
// said why it stopped: what was read before the line is all the load holds.
void ReportLineError(pclCsvPCLReaderClass& aReader, const std::string& aFilename, int64_t aLine,
                     const std::exception& aError) {
  if (aReader.IsComplete()) aReader.ReportIncomplete(aFilename + "(" + std::to_string(aLine) + "): " + aError.what());
}

uint8_t ColorByte(double aValue, double aMin, double aMax) {
  double v = std::trunc((aValue - aMin) / (aMax - aMin) * 255 + 0.5);
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

struct DataLinesReadType {
  bool Success = true;  // no line raised
  int64_t Lines = 0;     // data lines, comments and blank lines aside
  int64_t Selected = 0;  // data lines the format selects
  int64_t Points = 0;    // of those, lines with the coordinate columns
  bool Capped = false;   // reading stopped at the reader's point limit
};

// Adds the box of aFrom to aTo, as adding its points one by one would.
void AddBox(ZqBoundingVolumeCalculatorClass& aTo, const ZqBoundingVolumeCalculatorClass& aFrom) {
  if (aFrom.IsEmpty()) return;
  aTo.AddPoint(aFrom.GetLower());
  aTo.AddPoint(aFrom.GetUpper());
}

// What the first pass keeps of the lines: the box of their raw points.
struct RawBoxType {
  ZqBoundingVolumeCalculatorClass Volume;
  void Reset() { Volume.Reset(); }
  void Append(RawBoxType& aLater) { AddBox(Volume, aLater.Volume); }
};

// What the second pass keeps: the records in their order and the box of
// their positions.
struct StagedType {
  pclPointRecordsClass Records;
  ZqBoundingVolumeCalculatorClass Volume;
  void Reset() {
    Records.Clear();
    Volume.Reset();
  }
  void Append(StagedType& aLater) {
    Records.Append(std::move(aLater.Records));
    AddBox(Volume, aLater.Volume);
  }
};

struct PassType {
  const pclCsvPCLReaderClass& Reader;
  const pclFileFormatDataType& Format;
  char Mark;
  int32_t Needed;  // columns a line needs for a point
};

// The current line of the host's reader, seen as the in-place lines are.
class HostLineClass {
 public:
  explicit HostLineClass(ZqFileMappingCsvTextIOClass& aFile) : p_File(aFile) {}
  bool HasColumns(int aCount) const { return p_File.GetNumberOfColTexts() >= aCount; }
  std::string_view Column(int i) const { return p_File.GetColText(i); }

 private:
  ZqFileMappingCsvTextIOClass& p_File;
};

// A line that is not skipped, however it was read: a data line, whose x, y
// and z go to aOnLine when the format selects it and it has their columns,
// up to the reader's point limit. False when the pass stops at the limit.
template <class Line, class Kept, class OnLine>
bool TakeDataLine(const PassType& aPass, int64_t aLimit, Line& aLine, int64_t& aDataLine, DataLinesReadType& aRead,
                  Kept& aKept, OnLine& aOnLine) {
  ++aRead.Lines;
  if (!aPass.Reader.GetLineEnabled(++aDataLine)) return true;
  ++aRead.Selected;
  if (!aLine.HasColumns(aPass.Needed)) return true;
  if (aRead.Points >= aLimit) {
    aRead.Capped = true;
    return false;
  }
  const pclColOrderType& o = aPass.Format.ColOrder;
  aOnLine(aKept,
          TPoint3D{ColumnValue(aLine.Column(o.x), aPass.Mark), ColumnValue(aLine.Column(o.y), aPass.Mark),
                   ColumnValue(aLine.Column(o.z), aPass.Mark)},
          aLine);
  ++aRead.Points;
  return true;
}

// One pass line by line through the host's reader. A line that raises ends
// the pass with its message; Success is then false.
template <class Kept, class OnLine>
DataLinesReadType ReadLineByLine(pclCsvPCLReaderClass& aReader, ZqFileMappingCsvTextIOClass& aFile,
                                 const std::string& aFilename, const PassType& aPass, double aProgressStart,
                                 Kept& aKept, OnLine& aOnLine) {
  DataLinesReadType result;
  HostLineClass host(aFile);
  int64_t line = 0, dataLine = 0;
  try {
    while (!aFile.GetEof()) {
      ++line;
      aFile.ReadLine();
      if (aFile.GetStop()) break;
      aReader.DoProgress(ProgressOf(aFile.GetPosition(), aFile.GetFileSize(), aProgressStart));
      if (aFile.GetSkip()) continue;
      if (!TakeDataLine(aPass, aReader.PointLimit(), host, dataLine, result, aKept, aOnLine)) break;
    }
  } catch (const std::exception& e) {
    ReportLineError(aReader, aFilename, line, e);
    result.Success = false;
  }
  return result;
}

// One part of a file read in place: whole lines, from a line start to the
// next part's.
template <class Keep>
struct TextPartType {
  uint64_t Begin = 0, End = 0;
  int64_t DataLines = 0;        // counted only for thinning
  int64_t DataLinesBefore = 0;  // in the parts before it
  // What reading it found.
  DataLinesReadType Read;
  int64_t Lines = 0;          // lines read, a failing one included
  uint64_t Reached = 0;       // past the last line read
  std::exception_ptr Raised;  // what the last line read raised
  bool Shrank = false;        // the file lost bytes of it while it was read
  Keep Kept;
  std::atomic<uint64_t> Done{0};  // bytes read so far, for the progress
  std::atomic<bool> Finished{false};

  bool Ended() const { return Raised || Read.Capped || Shrank; }
  void Reset() {
    Read = {};
    Lines = 0;
    Reached = Begin;
    Raised = nullptr;
    Shrank = false;
    Kept.Reset();
  }
};

// One pass over a file read in place, its parts on the load's threads, the
// calling one included; what they read is then joined in their order, and
// a part where the point limit falls is read again up to it. The calling
// thread shows the progress of the parts read without a break from the
// start.
template <class Kept, class OnLine>
class InPlacePassClass {
 public:
  using PartType = TextPartType<Kept>;

  InPlacePassClass(pclCsvPCLReaderClass& aReader, const ZqWholeBytes& aBytes, const PassType& aPass,
                   ZqSeparatorSetType aSeparators, double aProgressStart, OnLine& aOnLine)
      : p_Reader(aReader), p_Bytes(aBytes), p_Pass(aPass), p_Separators(aSeparators),
        p_ProgressStart(aProgressStart), p_OnLine(aOnLine), p_Size(aBytes.GetSize()) {}

  DataLinesReadType Read(const std::string& aFilename, Kept& aKept) {
    Plan();
    const size_t n = p_Parts.size();
    if (n == 0) return {};
    std::atomic<size_t> stopAt{n};
    if (p_Pass.Format.ThinningOutEnabled) {
      // The format selects data lines by their number in the whole file.
      ForParts(stopAt, false, [this](PartType& aPart, bool) { CountDataLines(aPart); });
      int64_t before = 0;
      for (size_t k = 0; k < n; ++k) {
        p_Parts[k].Finished = false;
        p_Parts[k].DataLinesBefore = before;
        before += p_Parts[k].DataLines;
        if (p_Parts[k].Shrank) {
          stopAt = k;
          break;
        }
      }
    }
    ForParts(stopAt, true, [this, &stopAt](PartType& aPart, bool aCaller) {
      ReadPart(aPart, p_Reader.PointLimit(), aCaller);
      if (aPart.Ended()) {
        const size_t k = static_cast<size_t>(&aPart - p_Parts.data());
        for (size_t at = stopAt.load(); k < at && !stopAt.compare_exchange_weak(at, k);) {
        }
      }
    });

    DataLinesReadType total;
    int64_t lines = 0;
    uint64_t reached = 0;
    for (PartType& part : p_Parts) {
      // Read with the limit the parts before leave: a part reaches it when
      // it has more lines with points (the one that raised or was capped
      // included) than the limit leaves.
      const int64_t left = p_Reader.PointLimit() - total.Points;
      if (!part.Shrank && part.Read.Points + ((part.Raised || part.Read.Capped) ? 1 : 0) > left) {
        part.Reset();
        ReadPart(part, left, false);
      }
      if (part.Shrank) {
        // As the host's reader reports it; the lines before stay.
        if (p_Reader.IsComplete())
          p_Reader.ReportIncomplete(ZqFileMappingErrorDescription(ZqFileMappingErrorType::_fmeFileShrank));
        reached = part.Begin;
        break;
      }
      total.Lines += part.Read.Lines;
      total.Selected += part.Read.Selected;
      total.Points += part.Read.Points;
      aKept.Append(part.Kept);
      reached = part.Reached;
      if (part.Raised) {
        total.Success = false;
        try {
          std::rethrow_exception(part.Raised);
        } catch (const std::exception& e) {
          ReportLineError(p_Reader, aFilename, lines + part.Lines, e);
        }
        break;
      }
      lines += part.Lines;
      if (part.Read.Capped) {
        total.Capped = true;
        break;
      }
    }
    p_Reader.DoProgress(ProgressOf(reached, p_Size, p_ProgressStart));
    return total;
  }

 private:
  static constexpr uint64_t AutomaticPartSize = uint64_t{8} << 20;
  static constexpr uint64_t ProgressStep = uint64_t{1} << 20;  // bytes between two looks at the progress
  static constexpr uint64_t ReleaseStep = uint64_t{8} << 20;   // bytes read before their pages go

  // Cuts the file into parts at line starts: one for one thread, else a few
  // for each thread, so that a thread that is done early takes another.
  void Plan() {
    const int threads = p_Reader.LoadThreads();
    uint64_t size = p_Reader.PartSize();
    if (size == 0)
      size = threads <= 1 ? p_Size : std::max(AutomaticPartSize, p_Size / (3 * static_cast<uint64_t>(threads)));
    std::vector<uint64_t> starts;
    starts.reserve(static_cast<size_t>(std::min<uint64_t>(p_Size / std::max<uint64_t>(size, 1) + 2, 1u << 20)));
    auto plan = [&](const uint8_t* aBytes, size_t aLength) {
      for (uint64_t at = 0; at < aLength; at = pclTextLineStart(aBytes, aLength, at + std::max<uint64_t>(size, 1)))
        starts.push_back(at);
    };
    // Bytes lost on the way leave the starts found before them; the last
    // part's reading then finds the loss.
    if (!p_Bytes.Use(0, p_Size, plan) && starts.empty()) starts.assign(1, 0);
    p_Parts = std::vector<PartType>(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
      p_Parts[k].Begin = p_Parts[k].Reached = starts[k];
      p_Parts[k].End = k + 1 < starts.size() ? starts[k + 1] : p_Size;
    }
  }

  // aWork(part, on the calling thread) for the parts up to aStopAt, each
  // on whichever thread takes it next; with aShowProgress, the calling
  // thread shows the progress after each part it read.
  template <class Work>
  void ForParts(std::atomic<size_t>& aStopAt, bool aShowProgress, Work aWork) {
    std::atomic<size_t> next{0};
    auto run = [&](bool aCaller) {
      for (size_t k = next++; k < p_Parts.size(); k = next++) {
        if (k <= aStopAt.load()) aWork(p_Parts[k], aCaller);
        p_Parts[k].Finished.store(true, std::memory_order_release);
        if (aCaller && aShowProgress) ShowProgress();
      }
    };
    std::vector<std::jthread> threads;
    const size_t count = std::min(p_Parts.size(), static_cast<size_t>(std::max(1, p_Reader.LoadThreads())));
    try {
      for (size_t t = 1; t < count; ++t) threads.emplace_back(run, false);
    } catch (const std::system_error&) {
      // A machine out of threads reads with those it gave.
    }
    run(true);
  }

  // Counts the data lines of aPart, giving its pages back as it goes.
  void CountDataLines(PartType& aPart) {
    pclTextLinesClass lines(p_Separators);
    auto count = [&](const uint8_t* aBytes, size_t aLength) {
      const char* const start = reinterpret_cast<const char*>(aBytes);
      const char* const end = start + aLength;
      const char* released = start;
      for (const char* p = start; p < end;) {
        p = lines.Take(p, end, aPart.Begin == 0 && p == start);
        if (!lines.Skip()) ++aPart.DataLines;
        if (static_cast<uint64_t>(p - released) >= ReleaseStep || p == end) {
          p_Bytes.Release(aPart.Begin + static_cast<uint64_t>(released - start), static_cast<uint64_t>(p - released));
          released = p;
        }
      }
    };
    if (!p_Bytes.Use(aPart.Begin, aPart.End - aPart.Begin, count)) aPart.Shrank = true;
  }

  // Reads the lines of aPart up to aLimit points. The pages read go back as
  // reading goes on, so that the mapping does not stay in memory beside
  // what the pass keeps. Nothing raised leaves the bytes' use: a file cut
  // short leaves it at once.
  void ReadPart(PartType& aPart, int64_t aLimit, bool aCaller) {
    pclTextLinesClass lines(p_Separators);
    auto read = [&](const uint8_t* aBytes, size_t aLength) {
      const char* const start = reinterpret_cast<const char*>(aBytes);
      const char* const end = start + aLength;
      const char* p = start;
      const char* looked = start;
      const char* released = start;
      int64_t dataLine = aPart.DataLinesBefore;
      try {
        while (p < end) {
          ++aPart.Lines;
          p = lines.Take(p, end, aPart.Begin == 0 && p == start);
          if (static_cast<uint64_t>(p - looked) >= ProgressStep) {
            looked = p;
            aPart.Done.store(static_cast<uint64_t>(p - start), std::memory_order_relaxed);
            if (aCaller) ShowProgress();
            if (static_cast<uint64_t>(p - released) >= ReleaseStep) {
              p_Bytes.Release(aPart.Begin + static_cast<uint64_t>(released - start),
                              static_cast<uint64_t>(p - released));
              released = p;
            }
          }
          if (lines.Skip()) continue;
          if (!TakeDataLine(p_Pass, aLimit, lines, dataLine, aPart.Read, aPart.Kept, p_OnLine)) break;
        }
      } catch (...) {
        aPart.Raised = std::current_exception();
        aPart.Read.Success = false;
      }
      aPart.Reached = aPart.Begin + static_cast<uint64_t>(p - start);
      p_Bytes.Release(aPart.Begin + static_cast<uint64_t>(released - start), static_cast<uint64_t>(p - released));
    };
    if (!p_Bytes.Use(aPart.Begin, aPart.End - aPart.Begin, read)) aPart.Shrank = true;
    aPart.Done.store(aPart.Reached - aPart.Begin, std::memory_order_relaxed);
  }

  // The position of a reading of the lines one after another: the parts
  // read to their end from the start, and the one read after them so far.
  void ShowProgress() {
    while (p_Shown < p_Parts.size() && p_Parts[p_Shown].Finished.load(std::memory_order_acquire) &&
           !p_Parts[p_Shown].Ended())
      ++p_Shown;
    const uint64_t position = p_Shown < p_Parts.size()
                                  ? p_Parts[p_Shown].Begin + p_Parts[p_Shown].Done.load(std::memory_order_relaxed)
                                  : p_Size;
    p_Reader.DoProgress(ProgressOf(position, p_Size, p_ProgressStart));
  }

  pclCsvPCLReaderClass& p_Reader;
  const ZqWholeBytes& p_Bytes;
  const PassType& p_Pass;
  ZqSeparatorSetType p_Separators;
  double p_ProgressStart;
  OnLine& p_OnLine;
  uint64_t p_Size;
  std::vector<PartType> p_Parts;
  size_t p_Shown = 0;  // parts read without a break from the start, as far as the caller has seen
};

// One pass over the file: aOnLine(kept, x y z, line) for every data line
// that the format selects and that has the coordinate columns, up to the
// reader's point limit, in the file's order. A line that raises ends the
// pass with its message; Success is then false.
template <class Kept, class OnLine>
DataLinesReadType ReadDataLines(pclCsvPCLReaderClass& aReader, ZqFileMappingCsvTextIOClass& aFile,
                                const std::string& aFilename, const pclFileFormatDataType& aFormat,
                                double aProgressStart, Kept& aKept, OnLine aOnLine) {
  const pclColOrderType& o = aFormat.ColOrder;
  const PassType pass{aReader, aFormat, pclDecimalMarkOf(aFormat), std::max({o.x, o.y, o.z})};
  const ZqWholeBytes* whole = nullptr;
  try {
    whole = aFile.GetWholeBytes();
  } catch (const std::exception& e) {
    // Without an error event the host's reader raises, before any line.
    ReportLineError(aReader, aFilename, 0, e);
    DataLinesReadType failed;
    failed.Success = false;
    return failed;
  }
  if (!whole) return ReadLineByLine(aReader, aFile, aFilename, pass, aProgressStart, aKept, aOnLine);
  InPlacePassClass<Kept, OnLine> inPlace(aReader, *whole, pass, aFile.GetSeparatorSet(), aProgressStart, aOnLine);
  return inPlace.Read(aFilename, aKept);
}

}  // namespace

char pclDecimalMarkOf(const pclFileFormatDataType& aFormat) {
  return aFormat.DecimalPoint == pclSeparatorType::_stCOMMA ? ',' : '.';
}

ZqSeparatorSetType pclSeparatorSetOf(const pclFileFormatDataType& aFormat) {
  ZqSeparatorSetType set = pclSeparatorSetOf(aFormat.Separator);
  if (pclDecimalMarkOf(aFormat) != ',') return set;
  // A comma that marks decimals cannot also split the columns.
  if (aFormat.Separator == pclSeparatorType::_stCOMMA)
    throw EZqError("The decimal mark and the column separator are both a comma: the columns of a line cannot "
                   "be told apart. Choose another separator or the period as the decimal mark.");
  set.Bits = static_cast<uint8_t>(set.Bits & ~(1u << static_cast<unsigned>(ZqSeparatorType::_zsComma)));
  return set;
}

ZqSeparatorSetType pclSeparatorSetOf(pclSeparatorType aSeparator) {
  switch (aSeparator) {
    case pclSeparatorType::_stSPACE:
      return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma, ZqSeparatorType::_zsTab};
    case pclSeparatorType::_stCOMMA: return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma};
    case pclSeparatorType::_stPERIOD: return {ZqSeparatorType::_zsPeriod};
    case pclSeparatorType::_stTAB: return {ZqSeparatorType::_zsTab};
  }
  return {ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma, ZqSeparatorType::_zsTab};
}

Owned<ZqFileMappingCsvTextIOClass> pclCsvPCLReaderClass::OpenTextFile(const std::string& aFilename) {
  return Create<ZqFileMappingCsvTextIOClass>(aFilename, MappingSize, true);
}

void pclCsvPCLReaderClass::FileMappingError(ZqFileMappingIOClass*, ZqFileMappingErrorType aError) {
  ReportIncomplete(ZqFileMappingErrorDescription(aError));
}

pclPreLoadResultType pclCsvPCLReaderClass::PreLoadFromFile(const std::string& aFilename,
                                                          const pclFileFormatDataType& aFormat) {
  p_Format = aFormat;
  pclPreLoadResultType result;
  result.Success = true;
  Owned<ZqFileMappingCsvTextIOClass> file = OpenTextFile(aFilename);
  file->SetSeparatorSet(pclSeparatorSetOf(p_Format));
  file->SetOnError([this](ZqFileMappingIOClass* aSender, ZqFileMappingErrorType aError) {
    FileMappingError(aSender, aError);
  });
  RawBoxType box;
  const DataLinesReadType read =
      ReadDataLines(*this, *file, aFilename, p_Format, 0, box,
                    [](RawBoxType& aBox, const TPoint3D& aRaw, auto&) { aBox.Volume.AddPoint(aRaw); });
  result.PointCount = static_cast<int32_t>(read.Points);
  ZqBoundingVolumeCalculatorClass& volume = box.Volume;
  result.Success = read.Success;
  if (read.Success && read.Lines == 0 && IsComplete()) AddMessage("The file holds no points.");
  if (read.Success && read.Selected > 0 && read.Points == 0) {
    const pclColOrderType& o = p_Format.ColOrder;
    ReportIncomplete("No line of the file has the coordinate columns " + std::to_string(o.x) + ", " +
                     std::to_string(o.y) + " and " + std::to_string(o.z) + ".");
  }
  if (read.Capped)
    ReportIncomplete("The file holds more points than a cloud can number; the first " +
                     std::to_string(PointLimit()) + " were read.");
  if (p_Format.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem &&
      !volume.IsEmpty()) {
    TDoubleVolume v = volume.GetVolume();
    v.z1 = -v.z1;
    v.z2 = -v.z2;
    volume.Reset(v);
  }
  result.Volume = volume.GetVolume();
  result.Centroid = volume.GetCentroid();
  return result;
}

void pclCsvPCLReaderClass::DoLoadFromFile(const std::string& aFilename) {
  const pclFileFormatDataType format = CsvOption().Format();
  DoProgress(0);
  const pclPreLoadResultType pre = PreLoadFromFile(aFilename, format);
  if (!pre.Success) return;
  p_Format = format;
  const bool rightHanded =
      format.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  const TPoint3D& scale = format.ScaleFactor;
  const TPoint3D& shift = format.ShiftQuantity;
  auto place = [&](TPoint3D p, bool aCentred) {
    if (aCentred) p = {p.x - pre.Centroid.x, p.y - pre.Centroid.y, p.z - pre.Centroid.z};
    return TPoint3D{p.x * scale.x + shift.x, p.y * scale.y + shift.y, p.z * scale.z + shift.z};
  };

  ResetLawVolume();
  AddLawVolume(pre.Volume * scale);
  ResetVolume();
  AddVolume(place({pre.Volume.x1, pre.Volume.y1, pre.Volume.z1}, true));
  AddVolume(place({pre.Volume.x2, pre.Volume.y2, pre.Volume.z2}, true));
  // Uncentred points are shifted too, so the store's box must be.
  pclCustomPointsClass* store =
      CreateInstance(format.UnderflowProcessing ? Volume() : Offset(LawVolume(), shift));
  const bool convertColors = std::abs(format.ColorStrengthMax - format.ColorStrengthMin) > 0.001;
  ResetVolume();
  if (!store) return;  // the scanning method makes no store: nothing to fill

  Owned<ZqFileMappingCsvTextIOClass> file = OpenTextFile(aFilename);
  file->SetSeparatorSet(pclSeparatorSetOf(format));
  const pclColOrderType& order = format.ColOrder;
  const char mark = pclDecimalMarkOf(format);
  auto color = [&](auto& aLine, int32_t aColumn) -> uint8_t {
    if (!convertColors || aColumn == 0 || !aLine.HasColumns(aColumn)) return 0;
    return ColorByte(ColumnValue(aLine.Column(aColumn), mark), format.ColorStrengthMin, format.ColorStrengthMax);
  };
  // The records are parsed first and then loaded together, on all cores;
  // a line that raises ends the parse, and those before it are loaded.
  StagedType staged;
  ReadDataLines(*this, *file, aFilename, format, 50, staged, [&](StagedType& aKept, TPoint3D p, auto& aLine) {
    if (rightHanded) p.z = -p.z;
    p = place(p, format.UnderflowProcessing);
    const TPoint3S stored = ToPoint3S(p);
    if (!std::isfinite(stored.x) || !std::isfinite(stored.y) || !std::isfinite(stored.z))
      throw EZqError("The point (" + Point3DToStr(p) + ") is out of range");
    aKept.Records.Add(
        pclPointDataType{stored, {color(aLine, order.r), color(aLine, order.g), color(aLine, order.b), 255}});
    aKept.Volume.AddPoint(p);
  });
  if (!staged.Volume.IsEmpty()) {
    AddVolume(staged.Volume.GetLower());
    AddVolume(staged.Volume.GetUpper());
  }
  AddPoints(std::move(staged.Records));
}
