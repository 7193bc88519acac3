#include "ZqCore/ZqFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

void ZqWriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  const std::string target = path.string();
  auto fail = [&](const std::string& what, int code) {
    throw EZqFileWriteError("Cannot write \"" + target + "\": " + what + ": " + std::strerror(code));
  };
  std::string temp = target + ".XXXXXX";
  int descriptor = ::mkostemp(temp.data(), O_CLOEXEC);
  if (descriptor < 0) fail("cannot create a temporary file beside it", errno);
  auto abandon = [&](const std::string& what) {
    int code = errno;
    ::close(descriptor);
    ::unlink(temp.c_str());
    fail(what, code);
  };
  struct stat existing;
  mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
  if (::fchmod(descriptor, mode) != 0) abandon("cannot set the permissions of " + temp);
  size_t done = 0;
  while (done < content.size()) {
    ssize_t written = ::write(descriptor, content.data() + done, content.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write " + temp);
    }
    done += static_cast<size_t>(written);
  }
  if (::fsync(descriptor) != 0) abandon("cannot flush " + temp);
  if (::close(descriptor) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    fail("cannot close " + temp, code);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    fail("cannot replace it", code);
  }
}
