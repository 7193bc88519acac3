// A section of a recording file besides the frames: read from and written
// to one stretch of the file.
#pragma once

#include <cstdint>

#include "DRBinaryIO.h"

// Versions of the recording file: the oldest read and the one written.
constexpr int32_t DRFileVersionOldest = 10000;
constexpr int32_t DRFileVersionCurrent = 10008;

struct DRStreamSection {
  virtual ~DRStreamSection() = default;
  // Raises EDRFormatError (or EZqError) when the section cannot be read.
  virtual void LoadSection(DRReader& aReader, int32_t aVersion) = 0;
  virtual void SaveSection(DRWriter& aWriter) const = 0;
};
