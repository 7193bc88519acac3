// Writing the points of a cloud as a text point file (the export), and
// writing a recoloured cloud back to its own file in its own format.
#pragma once

#include <functional>
#include <string>

#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqTypes.h"
#include "io/pclCloudFile.h"
#include "core/PointCloudSettings.h"

class TZqProgressDlg;

// Decimal places that write each number as the shortest text reading back
// to the same value.
inline constexpr int pclExactDecimals = -1;
// The columns an export line has; values for higher columns are left out.
inline constexpr int pclExportColumnCount = 16;

// How the lines of a text point file are laid out.
struct pclTextExportLayoutType {
  // Columns of x, y, z, red, green and blue, from 1; a value whose column
  // is 0 is left out, and of two values with the same column the later one
  // is written.
  pclColOrderType ColOrder{1, 2, 3, 4, 5, 6};
  pclSeparatorType Separator = pclSeparatorType::_stSPACE;
  // What the colour bytes 0 and 255 are written as.
  double ColorStrengthMin = 0;
  double ColorStrengthMax = 255;
  int PointDecimalPlace = 3;  // 0 to 18, or pclExactDecimals
  int ColorDecimalPlace = 0;
  // False: the used columns of 1 to pclExportColumnCount, in ascending
  // order. True: every column up to the highest used one, "0" where no
  // value goes, so that a reader taking the same column numbers finds each
  // value where it was.
  bool KeepColumnNumbers = false;
};

// The layout the export settings give for a cloud read with aImportFormat:
// with UsesImportSettings the cloud's own columns.
pclTextExportLayoutType pclExportLayoutOf(const pclExportFileFormatSettingClass& aFileFormat,
                                          const pclFileFormatDataType& aImportFormat);

// Where a stored point (the cloud's own coordinates) lies in the cloud's
// file: the import format's shift and scale undone, the raw centroid added
// back when the points were read centred, z turned for a right-handed file.
TPoint3D pclFilePositionOf(const TPoint3D& aStored, const pclFileFormatDataType& aImportFormat,
                           const TPoint3D& aLawCentroid);

// The line of one point, without its line end.
std::string pclExportLine(const pclTextExportLayoutType& aLayout, const TPoint3D& aFilePosition,
                          const TColor3B& aColor);

// Writes the cloud's comment lines and then one line per point, in the ANSI
// code page with CR LF line ends, creating missing folders; aProgress may be
// nullptr. A file of that name is replaced only once the new one is
// complete: when writing fails, EZqError passes on and the old file stays.
void pclWritePointsAsText(pclCloudFileClass& aCloud, const std::string& aFilename,
                          const pclTextExportLayoutType& aLayout, TZqProgressDlg* aProgress);

// Writes a file through aWrite (into a new file beside aFilename) and then
// puts it in aFilename's place. With aKeepOld a file standing there is kept
// under the first free name "name(n).ext" (n = 1, 2, ...), which is
// answered; otherwise it is replaced and the answer is empty. When aWrite
// fails nothing is changed and the error passes on.
std::string pclReplaceFile(const std::string& aFilename, bool aKeepOld,
                           const std::function<void(TZqFileWriter& aFile)>& aWrite);
std::string pclFirstFreeBackupName(const std::string& aFilename);

// The points of a loaded cloud as a PCB file, written beside aFilename and
// put in its place when complete (replacing a file standing there). A cloud
// whose points are not in memory raises EZqError before anything is opened,
// so that a ".pcb" cloud never truncates its own source; when writing fails
// the old file stays.
void pclExportPointsAsPCB(pclCloudFileClass& aCloud, const std::string& aFilename, TZqProgressDlg* aProgress);

// The name an export proposes for aFilename: the name itself while no file
// has it, else the first free "folder/base" + n + ".ext" (n = 1, 2, ...),
// the base being the file name up to its last dot.
std::string pclFirstFreeExportName(const std::string& aFilename);

// Writes a recoloured cloud back to its file (see
// the point-cloud object's SaveProcessed).
bool pclSaveProcessedPointCloud(pclCloudFileClass& aCloud, const std::string& aBasePath,
                                TZqProgressDlg* aProgress);
