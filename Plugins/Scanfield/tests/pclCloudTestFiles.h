// Point files and clouds for the tests of point access, search, export and
// writing back: text files written from a table of points, and clouds read
// from them through the cloud's own readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "model/pclPointCloudProxy.h"

struct pclFilePoint {
  TPoint3D Pos;
  TColor3B Color;
};

inline std::string pclReadWholeFile(const std::filesystem::path& aPath) {
  std::ifstream stream(aPath, std::ios::binary);
  return ZqReadRest(stream);
}

inline void pclWriteWholeFile(const std::filesystem::path& aPath, const std::string& aText) {
  std::filesystem::create_directories(aPath.parent_path());
  std::ofstream(aPath, std::ios::binary) << aText;
}

// "x y z r g b" per line, numbers as the shortest exact text.
inline std::string pclPointLines(const std::vector<pclFilePoint>& aPoints) {
  std::string text;
  for (const pclFilePoint& p : aPoints) {
    text += FloatToStr(p.Pos.x) + " " + FloatToStr(p.Pos.y) + " " + FloatToStr(p.Pos.z) + " " +
            std::to_string(p.Color.r) + " " + std::to_string(p.Color.g) + " " + std::to_string(p.Color.b) + "\n";
  }
  return text;
}

// The format of such a file: columns 1 to 6, left-handed, centred on the
// file's middle, colours 0 to 255.
inline pclFileFormatDataType pclPlainTextFormat(pclScaningMethodType aMethod = pclScaningMethodType::_scNORMAL) {
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.ScaningMethod = aMethod;
  format.Separator = pclSeparatorType::_stSPACE;
  format.UnderflowProcessing = true;
  return format;
}

inline Owned<pclPointCloudProxyClass> pclReadCloud(const std::filesystem::path& aFile,
                                                   const pclFileFormatDataType& aFormat) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->SetName(aFile.stem().string());
  cloud->SetFileFormat(aFormat);
  cloud->SetFilename(aFile.string());
  if (!cloud->EnsureRealSubject(nullptr)) throw EZqError("cannot read " + aFile.string());
  return cloud;
}
