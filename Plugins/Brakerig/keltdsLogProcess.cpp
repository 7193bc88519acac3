/*
 * Joins the collected lines into one text in memory and writes it under a name that no file has
 * yet. StopLog passes straight on to ExportCurrentLog, which makes the folder, builds the text and
 * clears the list only after WriteNewFile has returned.
 */
#include "keltdsLogProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Number 1 is the plain name; with 2, "a.csv" becomes "a_2.csv" in the same folder.
std::string WithSuffix(const std::filesystem::path& aFile, int aNumber) {
  if (aNumber == 1) return aFile.string();
  std::filesystem::path name = aFile;
  name.replace_filename(aFile.stem().string() + "_" + std::to_string(aNumber) + aFile.extension().string());
  return name.string();
}

[[noreturn]] void CannotCreate(const std::string& aFile, int aError) {
  throw EFCreateError("Cannot create file \"" + aFile + "\". " + std::strerror(aError));
}

// Creates a file that did not exist and writes the text; answers its name.
std::string WriteNewFile(const std::string& aFileName, const std::string& aText) {
  const std::filesystem::path file(aFileName);
  for (int number = 1;; ++number) {
    const std::string name = WithSuffix(file, number);
    // O_EXCL makes the check and the creation one step, so a file that another process creates
    // meanwhile is not overwritten.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name moves on to the next number; once the 1000th is taken too, that error is
      // raised.
      if (errno == EEXIST && number < 1000) continue;
      CannotCreate(name, errno);
    }
    size_t written = 0;
    while (written < aText.size()) {
      // A write may take only part of the text, so the loop goes on from the bytes already
      // written.
      ssize_t n = ::write(fd, aText.data() + written, aText.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Saved before close and unlink, which may change errno; a write of 0 bytes sets no errno,
        // hence EIO.
        int error = n < 0 ? errno : EIO;
        ::close(fd);
        ::unlink(name.c_str());
        CannotCreate(name, error);
      }
      written += static_cast<size_t>(n);
    }
    // Close can report a write error that was delayed until now, so the file is removed here as
    // well.
    if (::close(fd) != 0) {
      int error = errno;
      ::unlink(name.c_str());
      CannotCreate(name, error);
    }
    return name;
  }
}

}  // namespace

void keltdsLogProcessClass::PushLog(const std::string& aText, TStrings& aLog, const std::string&) {
  aLog.Add(aText);
}

std::string keltdsLogProcessClass::StopLog(const std::string& aFileName, const std::string& aHeader,
                                           TStrings& aLog) {
  return ExportCurrentLog(aFileName, aHeader, aLog);
}

std::string keltdsLogProcessClass::ExportCurrentLog(const std::string& aFileName, const std::string& aHeader,
                                                    TStrings& aLog) {
  if (aLog.GetCount() == 0) return {};
  const std::filesystem::path folder = std::filesystem::path(aFileName).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) CannotCreate(aFileName, error.value());

  size_t size = 3 + aHeader.size() + 2;
  for (int i = 0; i < aLog.GetCount(); ++i) size += aLog[i].size() + 2;
  std::string text;
  text.reserve(size);
  text += "\xEF\xBB\xBF";
  if (!aHeader.empty()) text += aHeader + "\r\n";
  for (int i = 0; i < aLog.GetCount(); ++i) {
    text += aLog[i];
    text += "\r\n";
  }
  std::string written = WriteNewFile(aFileName, text);
  aLog.Clear();
  return written;
}
