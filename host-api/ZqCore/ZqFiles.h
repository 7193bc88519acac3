// Replacing a file's contents safely.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

class ZQ_API EZqFileWriteError : public EZqError {
 public:
  using EZqError::EZqError;
};

class TZqFileWriter;

// Writes `path` through `write`, given a new file beside the target named
// ".NAME.XXXXXX.part", created exclusively (so a link planted beside the
// target is never followed) and locked while it is written, then flushed to
// disk and renamed over the target. The target keeps its permissions (a new
// one gets 0644) and stays whole until the new content is complete: when
// `write` raises, its error passes on and nothing is changed; other
// failures raise EZqFileWriteError naming the file and the system's reason.
// With a `backup` name a file standing at `path` is kept under that name
// (never over a file already there) and true is answered.
ZQ_API bool ZqWriteFileAtomically(const std::filesystem::path& path, const std::function<void(TZqFileWriter&)>& write,
                                  const std::filesystem::path& backup = {});

// What a replacement is written through: appends, writes at a position (a
// header filled in once the rest is known), or a buffered stream that
// appends. Errors raise EZqFileWriteError naming the target.
class ZQ_API TZqFileWriter {
 public:
  ~TZqFileWriter();
  TZqFileWriter(const TZqFileWriter&) = delete;
  TZqFileWriter& operator=(const TZqFileWriter&) = delete;

  void Append(const void* data, size_t size);
  void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
  // May write past the end; the gap reads as zeros.
  void WriteAt(uint64_t position, const void* data, size_t size);
  // The end of what is written so far.
  uint64_t Size();
  // Appends after whatever Append and WriteAt wrote before it.
  std::ostream& Stream();

 private:
  friend bool ZqWriteFileAtomically(const std::filesystem::path&, const std::function<void(TZqFileWriter&)>&,
                                    const std::filesystem::path&);
  class TBuffer;
  TZqFileWriter(int descriptor, std::string target, std::string temporary);
  void Flush();
  void AppendNow(const void* data, size_t size);
  void WriteNow(uint64_t position, const void* data, size_t size);
  [[noreturn]] void Fail(const std::string& what, int code) const;

  int p_descriptor;
  std::string p_target;
  std::string p_temporary;
  uint64_t p_end = 0;
  std::unique_ptr<TBuffer> p_buffer;
  std::unique_ptr<std::ostream> p_stream;
};

ZQ_API void ZqWriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Removes from `folder` the temporary files that replacing a "*extension"
// file left behind when its process died: those whose writer no longer
// holds their lock. A file another process is still writing stays. Answers
// how many were removed.
ZQ_API int ZqRemoveLeftoverTemporaries(const std::filesystem::path& folder, std::string_view extension);
