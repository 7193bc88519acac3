#include "io/pclPCBReader.h"

#include <array>

namespace {

[[maybe_unused]] const bool registered = (pclCustomPCLReaderClass::RegisterReader<pclPCBReaderClass>(), true);

}  // namespace

bool pclPCBReaderClass::GetLineEnabled(int64_t n) const { return pclThinningSelects(p_Format, n); }

void pclPCBReaderClass::DoRead(ZqFileMappingBinIOClass& aFile) {
  // A target with its own format thins its PCB file by it; others read all.
  p_Format = DEFAULT_FILE_FORMAT;
  p_Format.ThinningOutEnabled = false;
  if (const pclFileFormatDataType* own = PCLProxy()->FileFormat()) p_Format = *own;

  const uint64_t fileSize = OpenFile(aFile);
  std::array<uint8_t, pclPCB_VertexOffset> bytes{};
  aFile.Seek(0);
  const size_t got = aFile.Read(bytes.data(), bytes.size());
  if (got < bytes.size())
    throw EZqError("Invalid PCB header.\r\nthe file of " + std::to_string(got) + " bytes is shorter than the " +
                   std::to_string(bytes.size()) + " bytes of a header.");
  // Prefix and version are not checked: every PCB file is read alike.
  p_Header = pclPCB_HeaderType::Decode(bytes.data());
  p_Property = pclPCB_PropertyType::Decode(bytes.data() + pclPCB_HeaderType::Size);

  ResetLawVolume();
  AddLawVolume(p_Property.LawVolume);
  const uint64_t announced = p_Property.PointCount;
  const uint64_t readable =
      fileSize > pclPCB_VertexOffset ? (fileSize - pclPCB_VertexOffset) / pclPCB_Vertex3fType::Size : 0;
  const RecordRunType run{pclPCB_VertexOffset, pclPCB_Vertex3fType::Size,
                          std::min({announced, readable, MaxPointCount})};
  // Unthinned files, the usual kind, skip the test per record.
  const bool thinned = p_Format.ThinningOutEnabled;
  const RecordsReadType read =
      ReadRecords(aFile, run, p_Property.BoundingVolume,
                  [this, thinned](const uint8_t* aBytes, uint64_t aNumber, TPoint3D& aPos, TColor4B& aColor) {
                    if (thinned && !GetLineEnabled(static_cast<int64_t>(aNumber))) return false;
                    const pclPCB_Vertex3fType v = pclPCB_Vertex3fType::Decode(aBytes);
                    aPos = ToPoint3D(v.Pos);
                    aColor = v.Color;
                    return true;
                  },
                  // The file's positions are floats already: nothing to re-centre.
                  [](const TDoubleVolume& aBounds, const TPoint3D&) { return aBounds; });
  ReportShortRead(announced, read);
}
