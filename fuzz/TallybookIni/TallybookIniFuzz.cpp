// Any bytes as "Tallybook.ini": loading must end with a consistent record
// and a file that loads again without anything left to repair.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "TallybookOptions.h"

namespace {

// A data folder of this process, removed when it ends.
struct TempDataRoot {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tallybook-ini-fuzz-" + std::to_string(getpid()));
  ~TempDataRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& DataRoot() {
  static const TempDataRoot root;
  return root.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = DataRoot() / "Data";
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / TALLYBOOK_INI_FILE, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LogExportShowMessage = [](const std::string&) {};
  TheLogExportOptions = LogExportOptionsType{};
  TheLogExportOptions.Initialize();
  TheLogExportOptions.ImportDataFrom(DataRoot().string());
  const LogExportOptionsType& o = TheLogExportOptions;
  if (static_cast<int64_t>(o.hostInfoList.size()) != o.numOfHost) std::abort();
  for (const HostInfoType& host : o.hostInfoList)
    for (const LogItemType& item : host.exportLogContents.Contents)
      if (!AllContents.Contains(item.name)) std::abort();

  // What was written loads again with nothing to repair.
  TheLogExportOptions.ImportDataFrom(DataRoot().string());
  if (TheLogExportOptions.beError) std::abort();
  return 0;
}
