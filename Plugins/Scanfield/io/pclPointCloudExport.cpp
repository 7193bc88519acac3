/*
 * Writes a cloud's points to disk as text lines or PCB records, either as an export or to put
 * changed colours back into the cloud's own file. For text, WriteText takes each stored point back
 * to file coordinates with pclFilePositionOf and lets ExportRow lay out the line; PCB output goes
 * through pclPCBWriterClass. Both hand a writing function to pclReplaceFile, so the target is
 * exchanged only after that function has finished. An exception is therefore the way to call a
 * write off.
 */
#include "io/pclPointCloudExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "io/pclPCBWriter.h"

namespace fs = std::filesystem;

namespace {

// Only exactly -1 selects the shortest exact text; other values are clamped, so 25 gives 18 places
// and -2 gives 0.
std::string FormatNumber(double aValue, int aDecimals) {
  return aDecimals == pclExactDecimals ? FloatToStr(aValue) : FormatFixed(aValue, std::clamp(aDecimals, 0, 18));
}

std::array<int32_t, 6> ColumnsOf(const pclColOrderType& aOrder) {
  return {aOrder.x, aOrder.y, aOrder.z, aOrder.r, aOrder.g, aOrder.b};
}

// The numbered columns of one line; slot 0 stands for "no column".
class ExportRow {
 public:
  explicit ExportRow(const pclTextExportLayoutType& aLayout) : p_Layout(aLayout), p_Columns(ColumnsOf(aLayout.ColOrder)) {
    int width = pclExportColumnCount;
    // The highest assigned column sets the width: x, y, z in 1, 2, 5 without colours give 5. The
    // lower bound of 0 keeps negative column numbers from producing a negative size.
    if (aLayout.KeepColumnNumbers) width = std::max(0, *std::max_element(p_Columns.begin(), p_Columns.end()));
    // Fits compares with the size of p_Cells, so the cells must exist before the loop below marks
    // the used ones.
    p_Cells.resize(static_cast<size_t>(width) + 1);
    for (int32_t c : p_Columns)
      if (Fits(c)) p_Cells[static_cast<size_t>(c)].Used = true;
    p_Separator = SeparatorToCharacter(aLayout.Separator);
    // For a range of 0 to 1 the step is 1/255, and the byte 51 is written as 0.2. A minimum above
    // the maximum gives a negative step and so a falling scale.
    p_ColorStep = (aLayout.ColorStrengthMax - aLayout.ColorStrengthMin) / 255;
  }

  std::string Line(const TPoint3D& aPosition, const TColor3B& aColor) {
    const double values[6] = {aPosition.x,
                              aPosition.y,
                              aPosition.z,
                              p_Layout.ColorStrengthMin + p_ColorStep * aColor.r,
                              p_Layout.ColorStrengthMin + p_ColorStep * aColor.g,
                              p_Layout.ColorStrengthMin + p_ColorStep * aColor.b};
    // The order x, y, z, r, g, b decides a shared column: with x and r both in column 1, r
    // overwrites x and sets IsColor, so the colour's decimal places apply.
    for (size_t k = 0; k < 6; ++k) {
      if (!Fits(p_Columns[k])) continue;
      Cell& cell = p_Cells[static_cast<size_t>(p_Columns[k])];
      cell.Value = values[k];
      cell.IsColor = k >= 3;
    }
    std::string line;
    bool first = true;
    for (size_t c = 1; c < p_Cells.size(); ++c) {
      const Cell& cell = p_Cells[c];
      // With x, y, z in columns 1, 2, 4 the line is "x y 0 z" when column numbers are kept and "x
      // y z" when they are not.
      if (!cell.Used && !p_Layout.KeepColumnNumbers) continue;
      if (!first) line += p_Separator;
      first = false;
      if (!cell.Used)
        line += '0';
      else
        line += FormatNumber(cell.Value, cell.IsColor ? p_Layout.ColorDecimalPlace : p_Layout.PointDecimalPlace);
    }
    return line;
  }

 private:
  struct Cell {
    bool Used = false;
    bool IsColor = false;
    double Value = 0;
  };
  bool Fits(int32_t aColumn) const { return aColumn >= 1 && static_cast<size_t>(aColumn) < p_Cells.size(); }

  // Held by reference, so the layout must outlive the row.
  const pclTextExportLayoutType& p_Layout;
  std::array<int32_t, 6> p_Columns;
  std::vector<Cell> p_Cells;
  char p_Separator = ' ';
  double p_ColorStep = 1;
};

void EnsureFolderOf(const std::string& aFilename) {
  const fs::path folder = fs::path(aFilename).parent_path();
  // A bare file name has no folder part, and there is nothing to create.
  if (folder.empty()) return;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw EZqError("Cannot create folder. '" + folder.string() + "'");
}

void RequireLoaded(pclCloudFileClass& aCloud) {
  if (!aCloud.GetInstance())
    throw EZqError("The points of '" + aCloud.GetName() + "' are not loaded; they cannot be written.");
}

// The comment lines, then one line per point; the file appears whole or
// not at all.
std::string WriteText(pclCloudFileClass& aCloud, const std::string& aFilename,
                      const pclTextExportLayoutType& aLayout, TZqProgressDlg* aProgress, bool aKeepOld) {
  const int n = aCloud.GetNumberOfPoints();
  // An empty cloud need not be loaded: no point is fetched, and the file holds the comment lines
  // alone.
  if (n > 0) RequireLoaded(aCloud);
  const pclFileFormatDataType& format = aCloud.GetFileFormat();
  const TPoint3D lawCentroid = aCloud.GetLawCentroid();
  std::string backup = pclReplaceFile(aFilename, aKeepOld, [&](TZqFileWriter& aFile) {
    std::ostream& stream = aFile.Stream();
    for (const std::string& comment : aCloud.GetComment()) stream << Utf8ToAnsi(comment) << "\r\n";
    ExportRow row(aLayout);
    const double step = n > 0 ? 100.0 / n : 0;
    for (int i = 0; i < n; ++i) {
      if (aProgress) aProgress->Progress(step * i);
      const TPoint3D q = pclFilePositionOf(ToPoint3D(aCloud.GetPoint(i)), format, lawCentroid);
      stream << row.Line(q, aCloud.GetPixel(i)) << "\r\n";
    }
    // Flushing inside the writing function brings a late write error out while the old file still
    // stands.
    if (!stream.flush()) throw EZqError("Cannot write file. '" + aFilename + "'");
  });
  // The loop stops short of the end, at 99 for 100 points, so the full mark is set here, after the
  // file has been replaced.
  if (aProgress) aProgress->Progress(100);
  return backup;
}

}  // namespace

pclTextExportLayoutType pclExportLayoutOf(const pclExportFileFormatSettingClass& aFileFormat,
                                          const pclFileFormatDataType& aImportFormat) {
  pclTextExportLayoutType layout;
  layout.ColOrder = aFileFormat.UsesImportSettings() ? aImportFormat.ColOrder : aFileFormat.ColOrder();
  layout.Separator = aFileFormat.Separator();
  layout.ColorStrengthMin = aFileFormat.ColorStrengthMin();
  layout.ColorStrengthMax = aFileFormat.ColorStrengthMax();
  layout.PointDecimalPlace = aFileFormat.PointDecimalPlace();
  layout.ColorDecimalPlace = aFileFormat.ColorDecimalPlace();
  return layout;
}

TPoint3D pclFilePositionOf(const TPoint3D& aStored, const pclFileFormatDataType& aImportFormat,
                           const TPoint3D& aLawCentroid) {
  const TPoint3D& shift = aImportFormat.ShiftQuantity;
  const TPoint3D& scale = aImportFormat.ScaleFactor;
  // Undoes stored = file * scale + shift: with shift 10 and scale 2, a stored 16 came from 3. The
  // scale factors must not be zero.
  TPoint3D q{(aStored.x - shift.x) / scale.x, (aStored.y - shift.y) / scale.y, (aStored.z - shift.z) / scale.z};
  // With scale 2 and a raw centroid of 100, aLawCentroid is 200, and dividing gives back the 100
  // to add. The shift plays no part in it.
  if (aImportFormat.UnderflowProcessing) {
    // The text reader keeps the raw centroid scaled; the points were
    // centred on it before scaling.
    q = q + TPoint3D{aLawCentroid.x / scale.x, aLawCentroid.y / scale.y, aLawCentroid.z / scale.z};
  }
  // Turned last, so that the centroid's share of z changes sign along with the rest.
  if (aImportFormat.CoordinateSystem == pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem) q.z = -q.z;
  return q;
}

std::string pclExportLine(const pclTextExportLayoutType& aLayout, const TPoint3D& aFilePosition,
                          const TColor3B& aColor) {
  return ExportRow(aLayout).Line(aFilePosition, aColor);
}

void pclWritePointsAsText(pclCloudFileClass& aCloud, const std::string& aFilename,
                          const pclTextExportLayoutType& aLayout, TZqProgressDlg* aProgress) {
  // WriteText checks this as well, but only after EnsureFolderOf could have created folders;
  // checking first leaves the disk as it was.
  if (aCloud.GetNumberOfPoints() > 0) RequireLoaded(aCloud);
  EnsureFolderOf(aFilename);
  WriteText(aCloud, aFilename, aLayout, aProgress, false);
}

std::string pclFirstFreeBackupName(const std::string& aFilename) {
  const fs::path path(aFilename);
  const fs::path folder = path.parent_path();
  const std::string stem = path.stem().string();
  const std::string ext = path.extension().string();
  // The number goes before the last extension only: for "site.v2.xyz", with "site.v2(1).xyz"
  // taken, the answer is "site.v2(2).xyz".
  for (int n = 1;; ++n) {
    const fs::path candidate = folder / (stem + "(" + std::to_string(n) + ")" + ext);
    std::error_code error;
    if (!fs::exists(candidate, error) && !error) return candidate.string();
  }
}

std::string pclReplaceFile(const std::string& aFilename, bool aKeepOld,
                           const std::function<void(TZqFileWriter& aFile)>& aWrite) {
  const std::string backup = aKeepOld ? pclFirstFreeBackupName(aFilename) : std::string();
  // A name chosen above is answered only when ZqWriteFileAtomically returns true, so callers can
  // take an empty string to mean that there is no backup.
  return ZqWriteFileAtomically(aFilename, aWrite, backup) ? backup : std::string();
}

void pclExportPointsAsPCB(pclCloudFileClass& aCloud, const std::string& aFilename, TZqProgressDlg* aProgress) {
  RequireLoaded(aCloud);
  EnsureFolderOf(aFilename);
  pclReplaceFile(aFilename, false, [&](TZqFileWriter& aFile) {
    // The writer uses this name only in its error text; WriteTo does not open it, and the bytes go
    // to aFile.
    auto writer = Create<pclPCBWriterClass>(&aCloud, aFilename);
    writer->SetProgress(aProgress);
    writer->WriteTo(aFile.Stream());
  });
}

std::string pclFirstFreeExportName(const std::string& aFilename) {
  std::error_code error;
  if (!fs::exists(aFilename, error)) return aFilename;
  const fs::path path(aFilename);
  const fs::path folder = path.parent_path();
  const std::string stem = path.stem().string();
  const std::string ext = path.extension().string();
  // The number is appended to the whole base, so a taken "scan1.txt" leads to "scan11.txt", not to
  // "scan2.txt".
  for (int n = 1;; ++n) {
    const fs::path candidate = folder / (stem + std::to_string(n) + ext);
    if (!fs::exists(candidate, error) && !error) return candidate.string();
  }
}

bool pclSaveProcessedPointCloud(pclCloudFileClass& aCloud, const std::string& aBasePath,
                                TZqProgressDlg* aProgress) {
  RequireLoaded(aCloud);
  const fs::path stored(aCloud.GetFilename());
  fs::path target = stored;
  // A relative name is resolved against aBasePath when there is one: "../a.xyz" under "/p/q"
  // becomes "/p/a.xyz". Otherwise the cloud supplies its own full path.
  if (aCloud.UseRelativePath()) {
    target = aBasePath.empty() ? fs::path(aCloud.GetFullPathFilename()) : (fs::path(aBasePath) / stored).lexically_normal();
  }
  pclFileFormatDataType format = aCloud.GetFileFormat();
  // The new file holds exactly the points kept: read it whole.
  format.ThinningOutEnabled = false;
  // Tells the caller whether the filename, colour columns, colour range or separator was altered;
  // switching off thinning does not count.
  bool changed = false;

  const std::string ext = LowerExtension(target.string());
  if (ext == ".pcb" || ext == ".las") {
    // A LAS file is the scanner's own record: the colours go to a PCB file
    // beside it, which the cloud reads from now on.
    if (ext == ".las") {
      target.replace_extension(".pcb");
      // Built from the stored name and not from target, so a relative filename stays relative.
      aCloud.SetFilename(fs::path(stored).replace_extension(".pcb").string());
      changed = true;
    }
    pclReplaceFile(target.string(), true, [&](TZqFileWriter& aFile) {
      auto writer = Create<pclPCBWriterClass>(&aCloud, target.string());
      writer->SetProgress(aProgress);
      writer->WriteTo(aFile.Stream());
    });
  } else {
    // The file's own layout, so that its reader reads the new colours back.
    pclColOrderType& order = format.ColOrder;
    // One missing colour moves all three behind the last used column: with x, y, z in 1, 2, 3 and
    // only r in 4, the colours go to 5, 6, 7 and column 4 is filled with "0".
    if (order.r == 0 || order.g == 0 || order.b == 0) {
      const int32_t last = std::max({order.x, order.y, order.z, order.r, order.g, order.b});
      order.r = last + 1;
      order.g = last + 2;
      order.b = last + 3;
      changed = true;
    }
    // With equal ends the colour step would be 0 and all bytes would come out as the same number.
    // A range this narrow gives way to 0 to 255, which writes each byte as itself.
    if (std::abs(format.ColorStrengthMax - format.ColorStrengthMin) <= 0.001) {
      format.ColorStrengthMin = 0;
      format.ColorStrengthMax = 255;
      changed = true;
    }
    if (format.Separator == pclSeparatorType::_stPERIOD) {
      // Exact numbers have decimal points of their own.
      format.Separator = pclSeparatorType::_stSPACE;
      changed = true;
    }
    pclTextExportLayoutType layout;
    layout.ColOrder = format.ColOrder;
    layout.Separator = format.Separator;
    layout.ColorStrengthMin = format.ColorStrengthMin;
    layout.ColorStrengthMax = format.ColorStrengthMax;
    // Rounded coordinates would move the points when the file is read again, so the decimal places
    // of the export settings are not used here.
    layout.PointDecimalPlace = pclExactDecimals;
    layout.ColorDecimalPlace = pclExactDecimals;
    layout.KeepColumnNumbers = true;
    WriteText(aCloud, target.string(), layout, aProgress, true);
  }
  // The edited copy reaches the cloud only after the write has gone through; an exception above
  // leaves the former format in force.
  aCloud.SetFileFormat(format);
  aCloud.SetColorMapProcessed(false);
  return changed;
}
