// The reader of delimited text point files (".csv", ".xyz", ".txt" and the
// like). It reads the file twice: the first pass finds the extent and the
// centre of the coordinates, the second converts and adds every point.
// Numbers are read with the format's decimal mark (a period unless it says
// comma), whatever the locale. A file that can be mapped whole is read in
// place, in parts cut at line starts and parsed on the load's threads; what
// a pass keeps, the lines it reports and the messages it gives are those of
// reading the file line by line, as a source that cannot be mapped whole is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ZqPluginBase/ZqFileMapping.h"
#include "io/pclCustomPCLReader.h"

class pclCsvPCLReaderOptionClass : public pclCustomPCLReaderOptionClass {
 public:
  static constexpr std::string_view StaticClassName = "pclCsvPCLReaderOptionClass";

  const pclFileFormatDataType& Format() const { return p_Format; }
  void SetFormat(const pclFileFormatDataType& aFormat) { p_Format = aFormat; }

 private:
  pclFileFormatDataType p_Format = DEFAULT_FILE_FORMAT;
};

// What the first pass found.
struct pclPreLoadResultType {
  bool Success = false;
  TDoubleVolume Volume;  // of the raw coordinates, z negated for right-handed files
  TPoint3D Centroid;
  int32_t PointCount = 0;
};

// The separator kinds that split the columns for a format's separator.
ZqSeparatorSetType pclSeparatorSetOf(pclSeparatorType aSeparator);
// Those of a format: with a decimal comma, a comma splits no columns, and a
// comma separator is refused as ambiguous.
ZqSeparatorSetType pclSeparatorSetOf(const pclFileFormatDataType& aFormat);
// The decimal mark of the format's numbers: ',' for a DecimalPoint of
// comma, '.' otherwise.
char pclDecimalMarkOf(const pclFileFormatDataType& aFormat);

class pclCsvPCLReaderClass : public pclCustomPCLReaderClass {
 public:
  static constexpr std::string_view StaticClassName = "pclCsvPCLReaderClass";
  // Lines are read through the host's mapped text reader in windows of this size.
  static constexpr uint32_t MappingSize = 262144;

  using pclCustomPCLReaderClass::pclCustomPCLReaderClass;

  pclPCLReaderOptionClassReference GetOptionClass() const override {
    return pclReaderOptionClassOf<pclCsvPCLReaderOptionClass>();
  }
  pclCsvPCLReaderOptionClass& CsvOption() const { return static_cast<pclCsvPCLReaderOptionClass&>(*Option()); }

  // The cloud numbers its points with 32-bit signed integers: a pass stops
  // after this many points, and the load says so.
  static constexpr int64_t MaxPointCount = 0x7FFFFFFF;
  int64_t PointLimit() const { return p_PointLimit; }
  // A lower limit, for tests and the fuzz target (at most MaxPointCount).
  void SetPointLimit(int64_t aLimit) { p_PointLimit = std::clamp<int64_t>(aLimit, 0, MaxPointCount); }
  // The parts a file read in place is cut into are about this many bytes
  // long; 0 (the default) sizes them by the file and the threads. For tests
  // and the fuzz target.
  uint64_t PartSize() const { return p_PartSize; }
  void SetPartSize(uint64_t aBytes) { p_PartSize = aBytes; }

  // Data line n (from 1) is used under the format of the pass running.
  bool GetLineEnabled(int64_t n) const { return pclThinningSelects(p_Format, n); }
  // The first pass.
  pclPreLoadResultType PreLoadFromFile(const std::string& aFilename, const pclFileFormatDataType& aFormat);

 protected:
  // Both passes.
  void DoLoadFromFile(const std::string& aFilename) override;
  // The text file of one pass; tests and the fuzz target read from memory.
  virtual Owned<ZqFileMappingCsvTextIOClass> OpenTextFile(const std::string& aFilename);
  // What the host's reader reports during the first pass goes to Message.
  void FileMappingError(ZqFileMappingIOClass* aSender, ZqFileMappingErrorType aError);

 private:
  pclFileFormatDataType p_Format = DEFAULT_FILE_FORMAT;
  int64_t p_PointLimit = MaxPointCount;
  uint64_t p_PartSize = 0;
};
