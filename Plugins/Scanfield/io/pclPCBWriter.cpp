/*
 * Writes a point source as a PCB file: header and property block in one piece, then the vertices
 * through a reused buffer. Execute opens a file of its own and passes it to WriteTo, which can
 * equally take a stream from elsewhere and leads on to DoWrite. WriteTo makes the stream throw on
 * failure, so DoWrite checks no write itself and a failed one comes out as EZqError.
 */
#include "io/pclPCBWriter.h"

#include <fstream>
#include <vector>

#include "Korvan/ZqProgressDlg.h"
#include "io/pclPCBTypes.h"

pclPCBWriterClass::pclPCBWriterClass(pclPointSourceClass* aProxy, std::string aFilename)
    : p_Proxy(aProxy), p_Filename(std::move(aFilename)) {
  ZQ_ASSERT(aProxy != nullptr);
}

void pclPCBWriterClass::Execute() {
  std::ofstream stream(p_Filename, std::ios::binary | std::ios::trunc);
  if (!stream) throw EZqError("Cannot create file. '" + p_Filename + "'");
  WriteTo(stream);
  // WriteTo has left the stream's exceptions switched on, so a failing close throws too.
  try {
    stream.close();
  } catch (const std::ios_base::failure&) {
    throw EZqError("Cannot write file. '" + p_Filename + "'");
  }
}

void pclPCBWriterClass::WriteTo(std::ostream& aStream) {
  aStream.exceptions(std::ios::badbit | std::ios::failbit);
  try {
    DoWrite(aStream);
    aStream.flush();
  } catch (const std::ios_base::failure&) {
    throw EZqError("Cannot write file. '" + p_Filename + "'");
  }
}

void pclPCBWriterClass::DoProgress(double aPercent) {
  if (p_Progress) p_Progress->Progress(aPercent);
}

void pclPCBWriterClass::DoWrite(std::ostream& aStream) {
  const int count = p_Proxy->GetNumberOfPoints();
  std::vector<uint8_t> block(pclPCB_VertexOffset);
  pclPCB_HeaderType().Encode(block.data());
  pclPCB_PropertyType property;
  property.PointCount = static_cast<uint64_t>(count > 0 ? count : 0);
  property.BoundingVolume = p_Proxy->GetVolume();
  property.LawVolume = p_Proxy->GetLawVolume();
  property.Encode(block.data() + pclPCB_HeaderType::Size);
  aStream.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));

  // Vertices go out a block at a time.
  constexpr size_t perBlock = 4096;
  block.assign(perBlock * pclPCB_Vertex3fType::Size, 0);
  size_t inBlock = 0;
  int percent = -1;
  for (int i = 0; i < count; ++i) {
    const TColor3B pixel = p_Proxy->GetPixel(i);
    const pclPCB_Vertex3fType vertex{p_Proxy->GetPoint(i), {pixel.r, pixel.g, pixel.b, 255}, 0xFFFF};
    vertex.Encode(block.data() + inBlock * pclPCB_Vertex3fType::Size);
    // The last block may be short: of 5000 points the first write takes 4096 and the second, at i
    // = 4999, the other 904.
    if (++inBlock == perBlock || i == count - 1) {
      aStream.write(reinterpret_cast<const char*>(block.data()),
                    static_cast<std::streamsize>(inBlock * pclPCB_Vertex3fType::Size));
      inBlock = 0;
    }
    // In 64 bits because i * 100 leaves the int range beyond some 21 million points. Starting from
    // -1 lets 0 be reported, and 100 is not reached, as i stays below count.
    const int now = static_cast<int>(static_cast<int64_t>(i) * 100 / count);
    if (now != percent) DoProgress(percent = now);
  }
}
