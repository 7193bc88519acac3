/*
 * Writes a file so that its name shows either the old contents or the complete new ones.
 * ZqWriteFileAtomically makes a locked temporary file in the target's folder, lets the callback
 * fill it through a TZqFileWriter, flushes it to disk and renames it over the target. The writer
 * takes both stream output and direct writes; the stream's buffer is drained before a direct
 * write, so bytes keep the order of the calls. ZqRemoveLeftoverTemporaries deletes temporary files
 * that nobody holds locked any more, which ties it to the same name pattern and lock.
 */
#include "ZqCore/ZqFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <streambuf>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartSuffix = ".part";

[[noreturn]] void Fail(const std::string& target, const std::string& what, int code) {
  throw EZqFileWriteError("Cannot write \"" + target + "\": " + what + ": " + std::strerror(code));
}

// ".NAME.XXXXXX.part" for NAME ending in `extension` (case aside); older
// recorders used four hex digits in place of the six characters.
bool IsTemporaryOf(const std::string& name, std::string_view extension) {
  // With the extension ".rec", ".a.rec.Xy12Zq.part" loses its dot and suffix, then splits at the
  // last dot into the unique part "Xy12Zq" and the target "a.rec", which matches.
  if (name.size() < 1 + kPartSuffix.size() || name[0] != '.' || !name.ends_with(kPartSuffix)) return false;
  const std::string stem = name.substr(1, name.size() - 1 - kPartSuffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string unique = stem.substr(dot + 1);
  if (unique.size() < 4 || unique.size() > 6) return false;
  for (char c : unique)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  const std::string target = stem.substr(0, dot);
  // A target made of the extension alone does not count.
  if (target.size() <= extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(target[target.size() - extension.size() + i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  return true;
}

}  // namespace

// Appends through a buffer; an error is kept for the writer to raise, as a
// stream swallows what its buffer throws.
class TZqFileWriter::TBuffer : public std::streambuf {
 public:
  explicit TBuffer(TZqFileWriter& owner) : p_owner(owner), p_bytes(1 << 16) {
    setp(p_bytes.data(), p_bytes.data() + p_bytes.size());
  }
  // Hands what is buffered to the file; raises the first error met.
  void Drain() {
    // An error kept from stream output is raised again at each later call, so no direct write or
    // size query succeeds after stream bytes were lost.
    if (p_error) std::rethrow_exception(p_error);
    const size_t n = static_cast<size_t>(pptr() - pbase());
    // The buffer is emptied before the write, so bytes whose write failed are not sent a second
    // time.
    setp(p_bytes.data(), p_bytes.data() + p_bytes.size());
    if (n > 0) p_owner.AppendNow(p_bytes.data(), n);
  }

 protected:
  // Called when the buffer is full. After a successful drain there is room again, so c can be
  // stored without a further check; eof as c only asks for the drain.
  int_type overflow(int_type c) override {
    if (!Try()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Try() ? 0 : -1; }

 private:
  bool Try() {
    if (p_error) return false;
    try {
      Drain();
      return true;
    } catch (...) {
      p_error = std::current_exception();
      return false;
    }
  }
  TZqFileWriter& p_owner;
  std::vector<char> p_bytes;
  std::exception_ptr p_error;
};

TZqFileWriter::TZqFileWriter(int descriptor, std::string target, std::string temporary)
    : p_descriptor(descriptor), p_target(std::move(target)), p_temporary(std::move(temporary)) {}

// Neither flushes nor closes: bytes still buffered here are lost, and the descriptor stays with
// ZqWriteFileAtomically, which closes it.
TZqFileWriter::~TZqFileWriter() = default;

void TZqFileWriter::Fail(const std::string& what, int code) const { ::Fail(p_target, what, code); }

void TZqFileWriter::Flush() {
  if (p_buffer) p_buffer->Drain();
}

void TZqFileWriter::Append(const void* data, size_t size) {
  Flush();
  AppendNow(data, size);
}

// Must not flush, since Drain itself calls it to write the buffered bytes.
void TZqFileWriter::AppendNow(const void* data, size_t size) { WriteNow(p_end, data, size); }

void TZqFileWriter::WriteAt(uint64_t position, const void* data, size_t size) {
  // Buffered bytes belong at the present end. With 100 bytes written and 20 buffered, a write at
  // 110 has to land on top of those 20, not be overwritten by them later.
  Flush();
  WriteNow(position, data, size);
}

void TZqFileWriter::WriteNow(uint64_t position, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // pwrite may take fewer bytes than asked, so the rest is offered again from where it stopped.
  while (done < size) {
    const ssize_t written = ::pwrite(p_descriptor, bytes + done, size - done, static_cast<off_t>(position + done));
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write " + p_temporary, errno);
    }
    done += static_cast<size_t>(written);
  }
  // Rewriting an earlier part, such as a header, leaves the end alone, so later appends still go
  // behind everything written.
  if (position + size > p_end) p_end = position + size;
}

uint64_t TZqFileWriter::Size() {
  Flush();
  return p_end;
}

std::ostream& TZqFileWriter::Stream() {
  if (!p_stream) {
    Flush();
    p_buffer = std::make_unique<TBuffer>(*this);
    p_stream = std::make_unique<std::ostream>(p_buffer.get());
  }
  return *p_stream;
}

bool ZqWriteFileAtomically(const fs::path& path, const std::function<void(TZqFileWriter&)>& write,
                           const fs::path& backup) {
  const std::string target = path.string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string temp;
  int descriptor = -1;
  // A leftover sweep may take the file in the moment before it is locked;
  // then it is made again.
  for (int attempt = 0; descriptor < 0; ++attempt) {
    // The same folder keeps the rename within one file system, where it replaces the target in one
    // step. The name must keep the form that IsTemporaryOf recognizes.
    temp = (folder / ("." + path.filename().string() + ".XXXXXX" + std::string(kPartSuffix))).string();
    descriptor = ::mkostemps(temp.data(), static_cast<int>(kPartSuffix.size()), O_CLOEXEC);
    if (descriptor < 0) Fail(target, "cannot create a temporary file beside it", errno);
    struct stat own;
    if (::flock(descriptor, LOCK_EX) != 0 || ::fstat(descriptor, &own) != 0) {
      const int code = errno;
      ::close(descriptor);
      ::unlink(temp.c_str());
      Fail(target, "cannot lock " + temp, code);
    }
    // No name is left, so the sweep removed the file before the lock was taken; writing on would
    // fill a file that cannot be renamed. The ninth such loss in a row gives up.
    if (own.st_nlink == 0) {
      ::close(descriptor);
      descriptor = -1;
      if (attempt == 8) Fail(target, "cannot keep a temporary file beside it", ENOENT);
    }
  }
  bool closed = false;
  auto discard = [&] {
    if (!closed) ::close(descriptor);
    ::unlink(temp.c_str());
  };
  // The error code comes in by value, because closing and unlinking may change errno before the
  // message is made.
  auto abandon = [&](const std::string& what, int code) {
    discard();
    Fail(target, what, code);
  };
  struct stat existing;
  // mkostemps creates the file for its owner alone, so the old file's permissions are carried
  // over; a new file gets 0644.
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
  if (::fchmod(descriptor, mode) != 0) abandon("cannot set the permissions of " + temp, errno);
  try {
    TZqFileWriter writer(descriptor, target, temp);
    write(writer);
    // Raises errors the stream swallowed, while the target is still untouched.
    writer.Flush();
  } catch (...) {
    discard();
    throw;
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(descriptor) != 0) abandon("cannot flush " + temp, errno);
  // Closing drops the lock; the file is complete and about to be renamed.
  closed = true;
  // The flag is set first, so that discard does not close the descriptor again even when this
  // close fails.
  if (::close(descriptor) != 0) abandon("cannot close " + temp, errno);

  // The old file is kept by a second name before the new one takes its
  // place, so the target name never stands empty.
  bool kept = false;
  if (!backup.empty()) {
    // Linking fails if the backup name is already taken, and the write is then abandoned. ENOENT
    // is let pass: with no old file there is nothing to keep, and the result is false.
    if (::link(target.c_str(), backup.c_str()) == 0) {
      kept = true;
    } else if (errno != ENOENT) {
      abandon("cannot keep the old file as \"" + backup.string() + "\"", errno);
    }
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = errno;
    // Removes only the second name made by this call; the old file keeps its own.
    if (kept) ::unlink(backup.c_str());
    abandon("cannot replace it", code);
  }
  return kept;
}

void ZqWriteFileAtomically(const fs::path& path, std::string_view content) {
  ZqWriteFileAtomically(path, [&](TZqFileWriter& writer) { writer.Append(content); });
}

int ZqRemoveLeftoverTemporaries(const fs::path& folder, std::string_view extension) {
  int removed = 0;
  std::error_code error;
  // Errors go into the code and end the loop quietly, so a folder that does not exist gives 0.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!IsTemporaryOf(name, extension)) continue;
    const std::string file = it->path().string();
    // No link is followed and no device or pipe opened for waiting.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    // The name may pass to another file between opening and locking. Comparing inode and device
    // ensures that the file deleted by name is the one locked here; a lock held elsewhere makes
    // the sweep skip the file without waiting.
    struct stat opened, named;
    // A writer holds its lock until its file is renamed into place.
    if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(file.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
        ::unlink(file.c_str()) == 0)
      ++removed;
    ::close(descriptor);
  }
  return removed;
}
