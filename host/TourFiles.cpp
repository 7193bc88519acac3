// The tour's commands on files and datagrams: settings files through
// TIniFile, UDP listeners on the loopback address, and the first lines of a
// file the tour's plug-ins wrote. Every name is taken inside the tour's
// output folder: an absolute name, ".." or a link leading out is refused
// before anything is read or written.
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Indy/IdUDPServer.h"
#include "TerravoxHost.h"
#include "Tour.h"
#include "Vcl/Thread.h"
#include "ZqCore/ZqStreams.h"
#include "TourParsing.h"
#include "Vcl/IniFiles.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

namespace fs = std::filesystem;

// The file a tour names, inside the output folder as it is on disk.
fs::path Inside(const std::string& folder, const std::string& name) {
  if (name.empty()) throw EZqError("missing file name");
  const fs::path relative(name);
  const auto refuse = [&] { return EZqError("\"" + name + "\" is outside the output folder"); };
  if (relative.has_root_name() || relative.has_root_directory()) throw refuse();
  for (const fs::path& part : relative)
    if (part == "..") throw refuse();
  const fs::path base = fs::weakly_canonical(folder);
  // Links are followed: where the name really leads must still be inside.
  const fs::path real = fs::weakly_canonical(base / relative);
  if (std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first != base.end()) throw refuse();
  return base / relative;
}

// A name against a pattern of * and ?.
bool Matches(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The cells of a datagram as a CSV reader counts them: every line's items.
int CountCells(const TIdBytes& data) {
  const std::string text(data.begin(), data.end());
  int cells = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) cells += static_cast<int>(ZqSplitDelimitedText(line, ',', '"', true).size());
    start = end + 1;
  }
  return cells;
}

void Ini(const std::string& folder, TArgs& a, std::ostream& out) {
  const std::string name = a.Word("file name");
  const bool set = a.OneOf("ini command", {"show", "set"}) == 1;
  const std::string section = a.Word("section");
  if (set) {
    const std::string key = a.Word("key");
    const std::string value = a.Rest();
    if (value.empty()) throw EZqUsage("missing value");
    TIniFile ini(Inside(folder, name).string(), ieUtf8);
    ini.WriteString(section, key, value);
    out << "ini " << name << " [" << section << "] " << key << "=" << value << "\n";
    return;
  }
  a.Done();
  const fs::path path = Inside(folder, name);
  if (!fs::is_regular_file(path)) throw EZqError("no settings file \"" + name + "\"");
  TMemIniFile ini(path.string(), ieUtf8);
  out << "ini " << name << " " << section << "\n";
  for (const std::string& key : ini.ReadSection(section)) out << key << "=" << ini.ReadString(section, key, "") << "\n";
}

// `file same A B`: whether two files of the output folder hold the same bytes.
void FileSame(const std::string& folder, TArgs& a, std::ostream& out) {
  const std::string first = a.Word("file name"), second = a.Word("file name");
  a.Done();
  auto read = [&](const std::string& name) -> std::optional<std::string> {
    std::ifstream in(Inside(folder, name), std::ios::binary);
    if (!in) return std::nullopt;
    return ZqReadRest(in);
  };
  // A file still on its way gets 2 s, the main thread running meanwhile.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::optional<std::string> a1, b1;
  while ((a1 = read(first), b1 = read(second), !a1 || !b1 || *a1 != *b1) && std::chrono::steady_clock::now() < end)
    CheckSynchronize(10);
  if (!a1 || !b1) throw EZqError("cannot read \"" + (a1 ? second : first) + "\"");
  if (*a1 != *b1) throw EZqError(first + " and " + second + " differ");
  out << first << " and " << second << " hold the same " << a1->size() << " bytes\n";
}

// The first lines of the first file the pattern matches, by name (with
// `last`, of the one written last).
void FileHead(const std::string& folder, TArgs& a, std::ostream& out, bool last) {
  const std::string pattern = a.Word("pattern");
  const int count = a.Int("line count");
  a.Done();
  if (count < 0) throw EZqUsage("the line count cannot be negative");
  const fs::path relative(pattern);
  const std::string mask = relative.filename().string();
  const fs::path parent = relative.parent_path();
  if (mask.empty() || parent.string().find_first_of("*?") != std::string::npos)
    throw EZqUsage("a pattern's wildcards stand in its last name only");
  const fs::path dir = parent.empty() ? Inside(folder, ".") : Inside(folder, parent.string());
  std::vector<std::string> names;
  if (fs::is_directory(dir))
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (Matches(e.path().filename().string(), mask)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  if (last) {
    std::error_code error;
    auto written = [&](const std::string& n) { return fs::last_write_time(dir / n, error); };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& x, const std::string& y) { return written(x) > written(y); });
  }
  for (const std::string& n : names) {
    const std::string shown = (parent / n).string();
    const fs::path path = Inside(folder, shown);
    if (!fs::is_regular_file(path)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EZqError("cannot read \"" + shown + "\"");
    out << shown << "\n";
    std::string line;
    for (int i = 0; i < count && std::getline(in, line); ++i) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << "  | " << line << "\n";
    }
    return;
  }
  throw EZqError("no file matches \"" + pattern + "\"");
}

// The files whose names match a pattern whose every name may hold * and ?,
// as names relative to the output folder, sorted.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& pattern) {
  std::vector<fs::path> found{fs::path()};
  for (const fs::path& part : fs::path(pattern)) {
    std::vector<fs::path> next;
    const std::string mask = part.string();
    for (const fs::path& at : found) {
      if (mask.find_first_of("*?") == std::string::npos) {
        next.push_back(at / part);
        continue;
      }
      const fs::path dir = Inside(folder, at.empty() ? "." : at.string());
      std::error_code error;
      if (!fs::is_directory(dir, error)) continue;
      for (const fs::directory_entry& e : fs::directory_iterator(dir, error))
        if (Matches(e.path().filename().string(), mask)) next.push_back(at / e.path().filename());
    }
    found = std::move(next);
  }
  std::vector<std::string> names;
  for (const fs::path& p : found)
    if (fs::is_regular_file(Inside(folder, p.string()))) names.push_back(p.string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads a recording's bytes front to back; what runs past the end is an
// error naming the file and the part being read.
class TRecordingBytes {
 public:
  TRecordingBytes(const std::string& name, std::string bytes) : p_name(name), p_bytes(std::move(bytes)) {}
  void At(uint64_t offset, const char* what) {
    if (offset > p_bytes.size()) Short(what);
    p_at = offset;
  }
  template <ZqLEField T>
  T Get(const char* what) {
    Skip(sizeof(T), what);
    return ZqGetLE<T>(reinterpret_cast<const uint8_t*>(p_bytes.data()) + p_at - sizeof(T));
  }
  void Skip(uint64_t count, const char* what) {
    if (count > p_bytes.size() - p_at) Short(what);
    p_at += count;
  }
  // A UTF-16 string: its count of code units, then the units.
  void SkipText(const char* what) {
    const int32_t units = Get<int32_t>(what);
    if (units > 0) Skip(2 * static_cast<uint64_t>(units), what);
  }
  TGUID Guid(const char* what) {
    TGUID g;
    g.D1 = Get<uint32_t>(what);
    g.D2 = Get<uint16_t>(what);
    g.D3 = Get<uint16_t>(what);
    for (uint8_t& b : g.D4) b = Get<uint8_t>(what);
    return g;
  }
  const std::string& Bytes() const { return p_bytes; }

 private:
  [[noreturn]] void Short(const char* what) const {
    throw EZqError("recording " + p_name + " is cut short in its " + what);
  }
  std::string p_name, p_bytes;
  size_t p_at = 0;
};

// `file recording PATTERN`: the header of the recording written last that
// the pattern matches: its version, project, car records and length.
void RecordingHeader(const std::string& folder, TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const std::string pattern = a.Word("pattern");
  a.Done();
  const std::vector<std::string> names = MatchingFiles(folder, pattern);
  if (names.empty()) throw EZqError("no file matches \"" + pattern + "\"");
  std::error_code error;
  const std::string shown = *std::max_element(names.begin(), names.end(), [&](const auto& x, const auto& y) {
    return fs::last_write_time(Inside(folder, x), error) < fs::last_write_time(Inside(folder, y), error);
  });
  std::ifstream in(Inside(folder, shown), std::ios::binary);
  if (!in) throw EZqError("cannot read \"" + shown + "\"");
  TRecordingBytes file(shown, ZqReadRest(in));
  static constexpr char kMagic[16] = "Korvan DRecData";
  if (file.Bytes().size() < 128 || file.Bytes().compare(0, 16, std::string(kMagic, 16)) != 0)
    throw EZqError(shown + " is not a recording");
  file.At(16, "header");
  const int32_t version = file.Get<int32_t>("header");
  const double timeOffset = file.Get<double>("header");
  const TGUID project = file.Guid("header");
  out << shown << ": recording version " << version;
  if (version < 10000 || version > 10008) {
    out << ", a version this host does not read\n";
    return;
  }
  // The offset table grew over the versions: the model catalogue is always
  // first; the block list moved back as sections came in before it.
  const uint64_t models = file.Get<uint64_t>("header");
  const int blockEntry = version < 10004 ? 2 : version < 10007 ? 3 : 4;
  file.At(44 + 8 * blockEntry, "header");
  const uint64_t blocks = file.Get<uint64_t>("header");

  file.At(models, "model catalogue");
  const int32_t records = file.Get<int32_t>("model catalogue");
  int cars = 0;
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t kind = file.Get<uint8_t>("model catalogue");
    file.Skip(4, "model catalogue");  // the recording ID
    const char* what = "model catalogue";
    switch (kind) {
      case 0:
      case 5:  // cars: model and trailer indexes, GUIDs and names, then the balance
        ++cars;
        file.Skip(8 + 32, what);
        file.SkipText(what);
        file.SkipText(what);
        if (version >= 10001) file.Skip(24, what);
        break;
      case 1:  // characters
        file.Skip(4 + 16 + 12 + 16 + 4 + 32, what);
        for (int t = 0; t < 3; ++t) file.SkipText(what);
        break;
      case 2:  // other moving objects and trailers
      case 4:
        file.Skip(4 + 16, what);
        file.SkipText(what);
        break;
      case 3:  // signals
        file.Skip(4 + 16 + 1 + 16, what);
        file.SkipText(what);
        break;
      case 6:  // model instances
        file.Skip(16, what);
        file.SkipText(what);
        break;
      default: throw EZqError("recording " + shown + " holds a model record of unknown kind " + std::to_string(kind));
    }
  }

  file.At(blocks, "block list");
  double end = timeOffset;
  while (true) {
    if (file.Get<int64_t>("block list") == -1) break;
    file.Skip(4 + 8, "block list");
    end = file.Get<double>("block list");
  }
  IZqProjectForRoad* open = host.GetProject();
  char length[32];
  std::snprintf(length, sizeof length, "%.2f", std::max(0.0, end - timeOffset));
  out << ", project " << project.ToString()
      << (open && open->GetGUID() == project ? " (the open project's)" : " (not the open project's)") << ", " << cars
      << " car record(s), " << length << " s\n";
}

// The tour's UDP listeners by port, until the tour ends.
class TUdpListeners {
 public:
  void Listen(int port, std::ostream& out) {
    if (p_listeners.count(port)) throw EZqError("udp " + std::to_string(port) + " is listening already");
    auto listener = std::make_unique<TListener>();
    TListener* l = listener.get();
    TIdSocketHandle* binding = l->server.GetBindings().Add();
    binding->SetIP("127.0.0.1");
    binding->SetPort(static_cast<TIdPort>(port));
    l->server.SetThreadedEvent(true);
    l->server.OnUDPRead = [l](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) {
      const int cells = CountCells(data);
      {
        std::lock_guard<std::mutex> lock(l->mutex);
        ++l->datagrams;
        l->lastCells = cells;
      }
      l->arrived.notify_all();
    };
    l->server.SetActive(true);  // a port in use raises here, nothing kept
    p_listeners[port] = std::move(listener);
    out << "udp listening on 127.0.0.1:" << port << "\n";
  }

  void Show(int port, int wanted, std::ostream& out) {
    auto it = p_listeners.find(port);
    if (it == p_listeners.end()) throw EZqError("udp " + std::to_string(port) + " is not listening");
    TListener& l = *it->second;
    std::unique_lock<std::mutex> lock(l.mutex);
    l.arrived.wait_for(lock, std::chrono::seconds(5), [&] { return l.datagrams >= wanted; });
    out << "udp " << port << ": " << l.datagrams << " datagram(s), last with " << l.lastCells << " cell(s)\n";
  }

 private:
  struct TListener {
    std::mutex mutex;
    std::condition_variable arrived;
    int datagrams = 0;
    int lastCells = 0;
    TIdUDPServer server;  // goes first, so its listener never finds the rest gone
    ~TListener() { server.SetActive(false); }
  };
  std::map<int, std::unique_ptr<TListener>> p_listeners;
};

// A file beside the script, copied into the output folder; neither name
// may leave its folder.
void CopyExample(const std::string& scriptFolder, const std::string& outFolder, TArgs& a, std::ostream& out) {
  const std::string name = a.Word("example file"), target = a.Word("target file");
  a.Done();
  for (const std::string& n : {name, target}) {
    const std::filesystem::path p(n);
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      throw EZqError("file example: " + n + " leaves its folder");
  }
  const std::filesystem::path from = std::filesystem::path(scriptFolder) / name;
  const std::filesystem::path to = std::filesystem::path(outFolder) / target;
  std::error_code error;
  std::filesystem::create_directories(to.parent_path(), error);
  if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error))
    throw EZqError("file example: " + name + " was not copied to " + target + ": " + error.message());
  out << "example " << name << " copied to " << target << "\n";
}

int Port(TArgs& a) {
  const int port = a.Int("port");
  if (port < 1 || port > 65535) throw EZqUsage("bad port " + std::to_string(port));
  return port;
}

}  // namespace

void TZqTour::AddFileCommands() {
  Add("ini", "ini FILE set SECTION KEY VALUE | FILE show SECTION",
      [this](TArgs& a, std::ostream& out) { Ini(p_outFolder, a, out); });
  Add("file", "file head|last PATTERN N | lines FILE | same FILE FILE | example NAME TARGET | recording PATTERN",
      [this](TArgs& a, std::ostream& out) {
        const int verb = a.OneOf("file command", {"head", "last", "lines", "same", "example", "recording"});
        if (verb < 2) {
          FileHead(p_outFolder, a, out, verb == 1);
        } else if (verb == 2) {
          const std::string shown = a.Word("file");
          a.Done();
          std::ifstream in(Inside(p_outFolder, shown), std::ios::binary);
          if (!in) throw EZqError("cannot read \"" + shown + "\"");
          size_t lines = 0;
          for (std::string line; std::getline(in, line);) ++lines;
          out << shown << ": " << lines << " lines\n";
        } else if (verb == 3) {
          FileSame(p_outFolder, a, out);
        } else if (verb == 5) {
          RecordingHeader(p_outFolder, p_host, a, out);
        } else {
          CopyExample(p_scriptFolder, p_outFolder, a, out);
        }
      });
  auto udp = std::make_shared<TUdpListeners>();
  Add("udp", "udp listen PORT | show PORT N", [udp](TArgs& a, std::ostream& out) {
    const bool show = a.OneOf("udp command", {"listen", "show"}) == 1;
    const int port = Port(a);
    if (!show) {
      a.Done();
      udp->Listen(port, out);
      return;
    }
    const int wanted = a.Int("datagram count");
    a.Done();
    udp->Show(port, wanted, out);
  });
}
