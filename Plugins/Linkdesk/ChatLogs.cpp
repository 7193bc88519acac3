/*
 * Buffers stamped log lines and writes them out as whole files. Add fills p_lines while the log is
 * enabled and calls Save itself at CHAT_LOG_MAX_LINES; Save picks the folder and a free name, and
 * empties the buffer only once the file is written. TLogRollover tells its caller when the hourly
 * save is due.
 */
#include "ChatLogs.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "LinkdeskClock.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqPluginCore/ZqBase.h"

namespace fs = std::filesystem;

namespace {

std::string ExecutableFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path().string() : exe.parent_path().string();
}

}  // namespace

std::string ChatLogFolder(const std::string& baseFolder) {
  std::error_code error;
  if (!baseFolder.empty()) {
    fs::path folder = fs::path(baseFolder) / "Log";
    if (fs::is_directory(folder, error)) return folder.string();
  }
  return ExecutableFolder();
}

void TChatLog::Add(const std::string& text) {
  if (!p_enabled) return;
  p_lines.push_back(LogLineStamp(ToLocal(LinkdeskNow())) + "," + text);
  if (static_cast<int>(p_lines.size()) >= CHAT_LOG_MAX_LINES) Save();
}

void TChatLog::Save() {
  if (p_lines.empty()) return;
  fs::path folder = ChatLogFolder(p_baseFolder);
  std::string stem = p_prefix + LogFileStamp(ToLocal(LinkdeskNow()));
  fs::path file = folder / (stem + ".csv");
  std::error_code error;
  // An error makes exists answer false too, which ends the loop.
  for (int n = 1; fs::exists(file, error); ++n) file = folder / (stem + "_" + std::to_string(n) + ".csv");
  std::string bytes;
  for (const std::string& line : p_lines) bytes += Utf8ToAnsi(line) + "\r\n";
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  // Closed before the test, so a failed flush counts as well.
  out.close();
  if (!out) throw EZqError("Cannot write the log file \"" + file.string() + "\"");
  p_written.push_back(file.string());
  p_lines.clear();
}

// Ticks at 00:08, 00:09, 00:10 and 00:11 answer false, false, true and false.
bool TLogRollover::Tick(int minute, int second) {
  if (minute == 0 && second >= 0 && second <= 9) {
    p_armed = true;
    return false;
  }
  if (!p_armed) return false;
  p_armed = false;
  return true;
}
