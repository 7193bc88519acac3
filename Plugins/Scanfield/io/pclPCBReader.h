// The reader of PCB files. The file holds the points as the store held
// them (centred, in scene axes, 8-bit colours), so they are added as they
// stand; the cloud's own thinning applies.
#pragma once

#include "io/pclBinaryPCLReader.h"
#include "io/pclPCBTypes.h"

class pclPCBReaderClass : public pclBinaryPCLReaderClass {
 public:
  static constexpr std::string_view StaticClassName = "pclPCBReaderClass";

  using pclBinaryPCLReaderClass::pclBinaryPCLReaderClass;

  void DoRead(ZqFileMappingBinIOClass& aFile) override;
  // Vertex n (from 1) is read under the cloud's own file format: every
  // vertex without thinning, else the first and one in every count + 1.
  bool GetLineEnabled(int64_t n) const;

  const pclPCB_HeaderType& Header() const { return p_Header; }
  const pclPCB_PropertyType& Property() const { return p_Property; }

 private:
  pclPCB_HeaderType p_Header;
  pclPCB_PropertyType p_Property;
  pclFileFormatDataType p_Format = DEFAULT_FILE_FORMAT;  // the cloud's, while DoRead runs
};
