// The chat log and the client log: lines "yyyy/mm/dd_hh:nn:ss.zzz,text"
// buffered in memory and written, whole, as a new ANSI file with CR LF line
// ends, named for the moment of writing, whenever the buffer reaches 65500
// lines, at the hourly rollover and when the chat window closes.
#pragma once

#include <string>
#include <vector>

inline constexpr int CHAT_LOG_MAX_LINES = 65500;

// The folder the logs go to: base + "Log/" when that folder exists, else the
// folder of the host's executable.
std::string ChatLogFolder(const std::string& baseFolder);

class TChatLog {
 public:
  // prefix: "ChatLog_" or "ClientLog_".
  explicit TChatLog(std::string prefix) : p_prefix(std::move(prefix)) {}

  // Only an enabled log buffers anything.
  bool GetEnabled() const { return p_enabled; }
  void SetEnabled(bool enabled) { p_enabled = enabled; }
  // Where Save writes (the log base folder; ChatLogFolder picks the folder).
  void SetBaseFolder(const std::string& folder) { p_baseFolder = folder; }

  // Appends a stamped line; a buffer that then holds CHAT_LOG_MAX_LINES
  // lines is written at once.
  void Add(const std::string& text);
  // Writes the buffer as a new file and empties it; nothing when empty. A
  // name already taken gets "_1", "_2" ... before ".csv", so no file is
  // overwritten. Raises EZqError naming the file when it cannot be written
  // (the lines stay buffered).
  void Save();
  void Clear() { p_lines.clear(); }

  int Count() const { return static_cast<int>(p_lines.size()); }
  const std::vector<std::string>& Lines() const { return p_lines; }
  // The files written so far, in order.
  const std::vector<std::string>& WrittenFiles() const { return p_written; }

 private:
  std::string p_prefix;
  std::string p_baseFolder;
  bool p_enabled = false;
  std::vector<std::string> p_lines;
  std::vector<std::string> p_written;
};

// The hourly rollover: ticks once a second; while the minutes are 00 and the
// seconds 0 to 9 it arms, and the first tick after that window answers true
// (write the chat log now).
class TLogRollover {
 public:
  bool Tick(int minute, int second);

 private:
  bool p_armed = false;
};
