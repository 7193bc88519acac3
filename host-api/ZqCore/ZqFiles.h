// Replacing a file's contents safely.
#pragma once

#include <filesystem>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

class ZQ_API EZqFileWriteError : public EZqError {
 public:
  using EZqError::EZqError;
};

// Writes `content` to `path` through a new file beside it with a unique
// name, created exclusively (so a link planted beside the target is never
// followed), flushed to disk, then renamed over the target. The target keeps
// its permissions (a new one gets 0644). On failure the target is untouched
// and EZqFileWriteError names the file and the system's reason.
ZQ_API void ZqWriteFileAtomically(const std::filesystem::path& path, std::string_view content);
