// The registry of the process: every key in memory, each saved to its own
// file in the settings folder's "Registry" folder.
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "SettingsFile.h"
#include "ZqPluginControls/Environment.h"

namespace fs = std::filesystem;
using namespace zq_settings;

// Keeps one process-wide tree of typed values in memory and mirrors it to disk, one text file per
// key. TZqRegistryKey holds just a path; its reads and writes go through WithStore, which locks
// the single RegistryStore, loads the files when needed and runs the work on the shared map.
// Lookups use a canonical path, while the spelling first written is kept for listings and for the
// file. A changed value marks its key dirty, and a flush is tried before the lock is released.
// TZqRegistryIniFile and TRepository hold no values; they turn sections and names into key paths
// and pass the calls on.
const std::string REGISTRY_ROOT = "Software\\Terravox\\14";

namespace {

// Each line must begin with '#': LoadFile skips such lines, and the first other line it meets has
// to be the key line.
const char* const kKeyHeader =
    "# Terravox registry key, UTF-8.\n"
    "# A line \"key TAB path\", then one value a line: sz TAB name TAB text,\n"
    "# dword TAB name TAB decimal or binary TAB name TAB hex; '%', tabs, line\n"
    "# breaks and other control bytes are written as %XX.\n";

// The names of a key path; only '\' separates, empty names are dropped.
std::vector<std::string> PathNames(std::string_view path) {
  // "\a\\b\" gives "a" and "b". When no separator is left, end becomes path.size() and start moves
  // one past it, which ends the loop; a path ending in '\' costs one last pass that adds nothing.
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Keeps the case of the names. Applied to the result of PathNames it tidies a path without
// changing its spelling: "\Software\\Demo\" becomes "Software\Demo".
std::string JoinPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& n : names) {
    if (!path.empty()) path += '\\';
    path += n;
  }
  return path;
}

// The names joined by '\' in lower case, without a list of names between:
// every value read or written asks for it.
std::string CanonicalPath(std::string_view path) {
  // "\Software\\Demo\" and "software\demo" both become "software\demo", the form used as index of
  // keys_ and as input of KeyFileName. It has to split exactly as PathNames does, since
  // GetSubKeyNames matches the names of both forms by position.
  std::string joined;
  joined.reserve(path.size());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!joined.empty()) joined += '\\';
      joined += path.substr(start, end - start);
    }
    start = end + 1;
  }
  return AsciiLower(joined);
}

// Each name becomes letters, digits, '_' and '-' with everything else as %XX
// (dots, slashes and non-ASCII bytes included); names are joined by '.'.  So
// no key can name a file outside the folder, and distinct keys get distinct
// files.  Very long paths are cut and completed by a hash.
std::string KeyFileName(const std::string& canonicalPath) {
  // Expects a canonical path: an upper-case letter would be written as %XX and give another file.
  // "software\a.b" becomes "software.a%2Eb.reg", while "software\a\b" becomes "software.a.b.reg",
  // so a dot inside a name is not mistaken for a separator. LoadFile ignores a file whose name
  // differs from this result, so a change to the scheme or the hash leaves files already saved
  // unread.
  static const char* const hex = "0123456789ABCDEF";
  std::string name;
  for (const std::string& part : PathNames(canonicalPath)) {
    if (!name.empty()) name += '.';
    for (char c : part) {
      auto b = static_cast<unsigned char>(c);
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
        name += c;
      } else {
        name += '%';
        name += hex[b >> 4];
        name += hex[b & 15];
      }
    }
  }
  constexpr size_t kMaxName = 200;
  // The hash covers the whole uncut name, so long paths that differ only near the end still get
  // different tails. The tail is '~' and 16 hex digits, 17 characters; 183 characters of the name
  // are kept before it, which makes 200 before ".reg". An uncut name cannot look like a cut one,
  // because '~' in a key name is written as %7E.
  if (name.size() > kMaxName) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::string tail = "~";
    for (int shift = 60; shift >= 0; shift -= 4) tail += hex[(hash >> shift) & 15];
    name = name.substr(0, kMaxName - tail.size()) + tail;
  }
  return name + ".reg";
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Reads both letter cases: "0aFF" gives the bytes 10 and 255. Empty text is valid and gives no
// bytes; an odd length or another character fails. After a failure bytes may hold the part already
// converted, so the caller has to discard it.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (char c : text.substr(i, 2)) {
      int d = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : -1;
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// The map index of a value is its name in lower case; this name keeps the spelling to be listed
// and saved.
struct StoredValue {
  std::string name;
  TZqRegistryValue value;
};

// dirty means that memory holds something the file does not have yet. Changes to the values set
// it, and only a successful write in Flush clears it.
struct KeyData {
  std::string path;                           // as first written
  std::map<std::string, StoredValue> values;  // by lower-case name
  bool dirty = false;
};

// Apart from Instance and Problems, the public methods take no lock themselves: the caller holds
// mutex, normally through WithStore. Problems locks on its own, so it must not be called from
// inside WithStore.
class RegistryStore {
 public:
  static RegistryStore& Instance() {
    static RegistryStore store;
    return store;
  }

  std::mutex mutex;

  // With the lock held.
  void EnsureLoaded() {
    // Asked at every access: the settings folder is compared as text.
    std::string root = ZqGetSettingsFolder();
    // Loading happens once per settings folder; a changed folder text makes the next access drop
    // the keys in memory and read the new folder.
    if (loaded_ && root == root_) return;
    fs::path folder = fs::path(root) / "Registry";
    root_ = std::move(root);
    // Changes still unsaved belong to the old folder. Flush builds its path from folder_, so this
    // has to come before folder_ is replaced and before keys_ and damagedFiles_ are cleared.
    if (loaded_) FlushDirty();
    keys_.clear();
    damagedFiles_.clear();
    loaded_ = true;
    folder_ = folder;
    std::error_code ec;
    // A missing folder is an empty registry, not a problem. loaded_ is already set, so the folder
    // is not looked for again at each access.
    if (!fs::is_directory(folder, ec)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().extension() == ".reg") LoadFile(entry.path());
    }
    if (ec) NoteProblem(problems_, "cannot list " + folder.string() + ": " + ec.message());
  }

  // Saves nothing first: a value whose write had failed is forgotten here. With loaded_ false, the
  // next EnsureLoaded reads the folder even if its name is unchanged.
  void Reload() {
    loaded_ = false;
    keys_.clear();
    damagedFiles_.clear();
    problems_.clear();
  }

  // Takes a path already in canonical form and adds no entry. The pointer leads into keys_, so use
  // it only while the lock is held and the key has not been erased.
  KeyData* Find(const std::string& canonical) {
    auto it = keys_.find(canonical);
    return it == keys_.end() ? nullptr : &it->second;
  }

  // Finds or creates the entry for a write. The check for an empty path comes before keys_ is
  // touched, so a refused path leaves no entry behind. Later writes with another spelling keep the
  // path first stored.
  KeyData& Open(const std::string& path) {
    std::string canonical = CanonicalPath(path);
    if (canonical.empty()) throw EZqError("A registry key needs a name.");
    KeyData& key = keys_[canonical];
    if (key.path.empty()) key.path = JoinPath(PathNames(path));
    return key;
  }

  // Keys below a canonical path (all keys for the root), by canonical path.
  template <class F>
  void ForEachBelow(const std::string& canonical, F f) {
    // The closing '\' keeps siblings out: below "software\plug" it takes "software\plug\view" but
    // not "software\plug-in". Keys sharing a prefix stand together in the sorted map, so the walk
    // starts at lower_bound and stops at the first one that differs. f must not add or erase keys,
    // as the loop still holds an iterator.
    std::string prefix = canonical.empty() ? std::string() : canonical + '\\';
    for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
      if (it->first.compare(0, prefix.size(), prefix) != 0) break;
      if (it->first.size() > prefix.size()) f(it->first, it->second);
    }
  }

  // Goes through all keys, not just the one last changed, so an earlier write that failed gets
  // another try.
  void FlushDirty() {
    for (auto& [canonical, key] : keys_)
      if (key.dirty) Flush(canonical, key);
  }

  // Paths are collected first and erased afterwards, because erasing during ForEachBelow would
  // invalidate its iterator. An empty canonical path selects every key. A key whose file was never
  // written is no problem: fs::remove reports no error for a missing file.
  void Remove(const std::string& canonical) {
    std::vector<std::string> doomed;
    if (keys_.count(canonical)) doomed.push_back(canonical);
    ForEachBelow(canonical, [&](const std::string& c, KeyData&) { doomed.push_back(c); });
    for (const std::string& c : doomed) {
      std::error_code ec;
      fs::path file = folder_ / KeyFileName(c);
      fs::remove(file, ec);
      if (ec) NoteProblem(problems_, "cannot delete " + file.string() + ": " + ec.message());
      keys_.erase(c);
    }
  }

  // Returns a copy made under the lock. It does not load the registry, so before the first access
  // the list is empty.
  std::vector<std::string> Problems() {
    std::lock_guard lock(mutex);
    return problems_;
  }

 private:
  // Reads one key file into keys_, keeping what can be read. A bad value line is noted and skipped
  // while the rest still counts; without a valid key line nothing is taken, since the values would
  // have no place. Files with such faults go into damagedFiles_, so that Flush copies them before
  // replacing them.
  void LoadFile(const fs::path& file) {
    std::string content, error;
    bool exists = false;
    if (!ReadFileIfExists(file, content, exists, error)) {
      NoteProblem(problems_, error);
      damagedFiles_.insert(file.filename().string());
      return;
    }
    std::vector<std::string_view> lines = SplitLines(content);
    KeyData key;
    bool damaged = false;
    // Notes the problem under a line number counted from 1 and marks the file as damaged; the
    // caller decides whether reading goes on.
    auto problem = [&](size_t line, const std::string& what) {
      NoteProblem(problems_, file.string() + ", line " + std::to_string(line + 1) + ": " + what);
      damaged = true;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
      if (Trim(lines[i]).empty() || lines[i][0] == '#') continue;
      std::vector<std::string_view> fields = SplitTabs(lines[i]);
      // Until a path is known, the line must be the key line; once it is set, each further line is
      // read as a value.
      if (key.path.empty()) {
        std::string path;
        if (fields.size() != 2 || fields[0] != "key" || !UnescapeField(fields[1], path) ||
            CanonicalPath(path).empty()) {
          problem(i, "the key line is missing");
          break;
        }
        key.path = JoinPath(PathNames(path));
        continue;
      }
      StoredValue v;
      // The && chain protects the indexing: with fewer than three fields ok is false, and neither
      // fields[2] nor a type comparison is reached.
      bool ok = fields.size() == 3 && UnescapeField(fields[1], v.name);
      std::string data;
      ok = ok && UnescapeField(fields[2], data);
      if (ok && fields[0] == "sz") {
        v.value.type = TZqRegistryDataType::rdString;
        v.value.text = std::move(data);
      } else if (ok && fields[0] == "dword") {
        v.value.type = TZqRegistryDataType::rdInteger;
        ok = ParseInt32(data, v.value.integer);
      } else if (ok && fields[0] == "binary") {
        v.value.type = TZqRegistryDataType::rdBinary;
        ok = ParseHexBytes(data, v.value.bytes);
      } else {
        ok = false;
      }
      if (!ok) {
        problem(i, "not a value line (sz, dword or binary, name, data)");
        continue;
      }
      // If a name occurs twice, also in different case, the later line replaces the earlier one
      // together with its spelling.
      std::string index = AsciiLower(v.name);
      key.values[index] = std::move(v);
    }
    if (key.path.empty()) {
      // Reached without a noted problem when the file holds nothing but blank lines and comments;
      // the test avoids reporting the same fault twice.
      if (!damaged) problem(0, "the key line is missing");
      damagedFiles_.insert(file.filename().string());
      return;
    }
    std::string canonical = CanonicalPath(key.path);
    // A copy of a key file under another name is left out. Otherwise two files could claim one
    // key, and the order in which the folder is listed would decide which values win.
    if (KeyFileName(canonical) != file.filename().string()) {
      NoteProblem(problems_, file.string() + ": holds key " + key.path +
                                 ", which belongs in " + KeyFileName(canonical) + "; ignored");
      return;
    }
    if (damaged) damagedFiles_.insert(file.filename().string());
    keys_[canonical] = std::move(key);
  }

  // Writes the whole key, not just the changed value, in the format LoadFile reads; a new value
  // type needs a branch in both. Values come out sorted by lower-case name.
  void Flush(const std::string& canonical, KeyData& key) {
    std::string content = kKeyHeader;
    content += "key\t" + EscapeField(key.path) + '\n';
    for (const auto& [index, v] : key.values) {
      switch (v.value.type) {
        case TZqRegistryDataType::rdString:
          content += "sz\t" + EscapeField(v.name) + '\t' + EscapeField(v.value.text) + '\n';
          break;
        case TZqRegistryDataType::rdInteger:
          content += "dword\t" + EscapeField(v.name) + '\t' + std::to_string(v.value.integer) + '\n';
          break;
        case TZqRegistryDataType::rdBinary:
          content += "binary\t" + EscapeField(v.name) + '\t' + HexBytes(v.value.bytes) + '\n';
          break;
      }
    }
    std::string name = KeyFileName(canonical);
    fs::path file = folder_ / name;
    // erase answers 1 only while the name is listed, so the copy is made once, before the first
    // replacement, and not again when later writes follow.
    if (damagedFiles_.erase(name)) KeepDamagedCopy(file);
    std::string error = WriteFileAtomically(file, content);
    if (error.empty())
      key.dirty = false;
    else
      NoteProblem(problems_, error);
  }

  bool loaded_ = false;
  std::string root_;  // the settings folder folder_ is in
  fs::path folder_;
  // ForEachBelow relies on the sorted order, so an unordered map would not do.
  std::map<std::string, KeyData> keys_;  // by canonical path
  std::set<std::string> damagedFiles_;   // file names read with problems
  // Kept when the settings folder changes; only Reload empties it.
  std::vector<std::string> problems_;
};

// Runs f with the store locked and loaded.
template <class F>
auto WithStore(F f) {
  // The mutex is not recursive, so f must not call another TZqRegistryKey operation that enters
  // the store. Results should be copies: a pointer or reference into the store is unprotected once
  // the lock is released. If f throws, as Open does for an empty path, lock_guard still unlocks.
  RegistryStore& store = RegistryStore::Instance();
  std::lock_guard lock(store.mutex);
  store.EnsureLoaded();
  return f(store);
}

}  // namespace

namespace zq_settings {

// Locks by hand rather than through WithStore, which would first load files only to forget them.
void ReloadRegistry() {
  RegistryStore& store = RegistryStore::Instance();
  std::lock_guard lock(store.mutex);
  store.Reload();
}

}  // namespace zq_settings

std::vector<std::string> ZqRegistryProblems() { return RegistryStore::Instance().Problems(); }

// ------------------------------------------------------------ TZqRegistryKey

TZqRegistryKey::TZqRegistryKey(std::string path) : path_(std::move(path)) {}

// A key without an entry of its own also exists when a deeper one does: after a write to "A\B\C",
// "A\B" exists too.
bool TZqRegistryKey::Exists() const {
  std::string canonical = CanonicalPath(path_);
  return WithStore([&](RegistryStore& store) {
    if (store.Find(canonical)) return true;
    bool below = false;
    store.ForEachBelow(canonical, [&](const std::string&, KeyData&) { below = true; });
    return below;
  });
}

bool TZqRegistryKey::ValueExists(const std::string& name) const {
  return ReadValue(name).has_value();
}

// Names come in the order of their lower-case form, each in its stored spelling.
std::vector<std::string> TZqRegistryKey::GetValueNames() const {
  std::string canonical = CanonicalPath(path_);
  return WithStore([&](RegistryStore& store) {
    std::vector<std::string> names;
    if (KeyData* key = store.Find(canonical))
      for (const auto& [index, v] : key->values) names.push_back(v.name);
    return names;
  });
}

std::vector<std::string> TZqRegistryKey::GetSubKeyNames() const {
  std::string canonical = CanonicalPath(path_);
  // depth is the position of the child's name in a longer path. Below "Software\Demo" it is 2, so
  // "Software\Demo\View\Colors" yields "View", even if "View" has no entry itself.
  size_t depth = PathNames(canonical).size();
  return WithStore([&](RegistryStore& store) {
    std::map<std::string, std::string> names;  // lower-case name -> name
    store.ForEachBelow(canonical, [&](const std::string& c, KeyData& key) {
      std::vector<std::string> parts = PathNames(key.path);
      // Several keys may share one child; emplace keeps the first spelling met and ignores the
      // rest, so each child is listed once.
      if (parts.size() > depth) names.emplace(PathNames(c)[depth], parts[depth]);
    });
    std::vector<std::string> result;
    for (auto& [lower, name] : names) result.push_back(name);
    return result;
  });
}

// Hands out a copy, so the typed reads can convert it after the lock is released.
std::optional<TZqRegistryValue> TZqRegistryKey::ReadValue(const std::string& name) const {
  std::string canonical = CanonicalPath(path_);
  return WithStore([&](RegistryStore& store) -> std::optional<TZqRegistryValue> {
    KeyData* key = store.Find(canonical);
    if (!key) return std::nullopt;
    auto it = key->values.find(AsciiLower(name));
    if (it == key->values.end()) return std::nullopt;
    return it->second.value;
  });
}

void TZqRegistryKey::WriteValue(const std::string& name, const TZqRegistryValue& value) {
  WithStore([&](RegistryStore& store) {
    KeyData& key = store.Open(path_);
    StoredValue& stored = key.values[AsciiLower(name)];
    // A value written again as it stands leaves the key's file alone:
    // settings saved whole on every close cost no disk writes then.
    const bool same = !stored.name.empty() && stored.value.type == value.type && stored.value.text == value.text &&
                      stored.value.integer == value.integer && stored.value.bytes == value.bytes;
    // A new entry has an empty name, which is why the comparison above also tests the name: the
    // first write of an empty string equals a default TZqRegistryValue and would otherwise count
    // as unchanged and not be saved. An existing name keeps its first spelling.
    if (stored.name.empty()) stored.name = name;
    if (same) return;
    stored.value = value;
    key.dirty = true;
    store.FlushDirty();
  });
}

// Deleting the last value keeps the key: its file is then written with the header and key line
// only. An absent name changes nothing, but keys still dirty are tried again.
void TZqRegistryKey::DeleteValue(const std::string& name) {
  std::string canonical = CanonicalPath(path_);
  WithStore([&](RegistryStore& store) {
    KeyData* key = store.Find(canonical);
    if (key && key->values.erase(AsciiLower(name))) key->dirty = true;
    store.FlushDirty();
  });
}

// With a path that has no names, this deletes all keys of the registry.
void TZqRegistryKey::DeleteKey() {
  std::string canonical = CanonicalPath(path_);
  WithStore([&](RegistryStore& store) { store.Remove(canonical); });
}

// Binary values have no text form here and give the default, which includes floats stored by
// TZqRegistryIniFile::WriteFloat.
std::string TZqRegistryKey::ReadString(const std::string& name,
                                       const std::string& defaultValue) const {
  std::optional<TZqRegistryValue> v = ReadValue(name);
  if (!v) return defaultValue;
  switch (v->type) {
    case TZqRegistryDataType::rdString: return v->text;
    case TZqRegistryDataType::rdInteger: return std::to_string(v->integer);
    case TZqRegistryDataType::rdBinary: break;
  }
  return defaultValue;
}

int32_t TZqRegistryKey::ReadInteger(const std::string& name, int32_t defaultValue) const {
  std::optional<TZqRegistryValue> v = ReadValue(name);
  if (!v) return defaultValue;
  int32_t value = defaultValue;
  if (v->type == TZqRegistryDataType::rdInteger) return v->integer;
  // The parsed number counts only when parsing succeeds; text that does not convert, like a binary
  // value, ends at the default.
  if (v->type == TZqRegistryDataType::rdString && ParseInt32(v->text, value)) return value;
  return defaultValue;
}

bool TZqRegistryKey::ReadBool(const std::string& name, bool defaultValue) const {
  std::optional<TZqRegistryValue> v = ReadValue(name);
  if (!v) return defaultValue;
  bool value = defaultValue;
  // Any integer other than 0 is true, not just the 1 that WriteBool stores.
  if (v->type == TZqRegistryDataType::rdInteger) return v->integer != 0;
  if (v->type == TZqRegistryDataType::rdString && ParseBool(v->text, value)) return value;
  return defaultValue;
}

// Accepts both stored forms of a float: the text of TZqRegistryKey::WriteFloat and the eight bytes
// of TZqRegistryIniFile::WriteFloat. An int32_t fits a double exactly.
double TZqRegistryKey::ReadFloat(const std::string& name, double defaultValue) const {
  std::optional<TZqRegistryValue> v = ReadValue(name);
  if (!v) return defaultValue;
  double value = defaultValue;
  switch (v->type) {
    case TZqRegistryDataType::rdString:
      if (ParseDouble(v->text, value)) return value;
      break;
    case TZqRegistryDataType::rdInteger: return v->integer;
    case TZqRegistryDataType::rdBinary:
      if (v->bytes.size() == 8) {
        uint64_t bits = 0;
        // The lowest byte is stored first, so the loop starts at the last one. For 1.0 the bytes
        // are six times 00, then F0 and 3F, which gives 3FF0000000000000. Shifting makes the
        // result independent of the machine's byte order.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | v->bytes[static_cast<size_t>(i)];
        return std::bit_cast<double>(bits);
      }
      break;
  }
  return defaultValue;
}

void TZqRegistryKey::WriteString(const std::string& name, const std::string& value) {
  TZqRegistryValue v;
  v.type = TZqRegistryDataType::rdString;
  v.text = value;
  WriteValue(name, v);
}

void TZqRegistryKey::WriteInteger(const std::string& name, int32_t value) {
  TZqRegistryValue v;
  v.type = TZqRegistryDataType::rdInteger;
  v.integer = value;
  WriteValue(name, v);
}

void TZqRegistryKey::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TZqRegistryKey::WriteFloat(const std::string& name, double value) {
  WriteString(name, FormatDouble(value));
}

void TZqRegistryKey::WriteBinary(const std::string& name, const std::vector<uint8_t>& bytes) {
  TZqRegistryValue v;
  v.type = TZqRegistryDataType::rdBinary;
  v.bytes = bytes;
  WriteValue(name, v);
}

// Computed from the current settings folder without entering the store, so the file need not exist
// yet. Folder name and KeyFileName must stay in step with EnsureLoaded and Flush.
std::string TZqRegistryKey::GetFileName() const {
  std::string canonical = CanonicalPath(path_);
  return (fs::path(ZqGetSettingsFolder()) / "Registry" / KeyFileName(canonical)).string();
}

// ------------------------------------------------------------ TZqRegistryIniFile

TZqRegistryIniFile::TZqRegistryIniFile(std::string keyPath) : keyPath_(std::move(keyPath)) {}

// An empty section means the key itself. A '\' inside section leads further down, so "View\Colors"
// reaches a key two levels below keyPath_.
TZqRegistryKey TZqRegistryIniFile::Section(const std::string& section) const {
  return TZqRegistryKey(section.empty() ? keyPath_ : keyPath_ + '\\' + section);
}

std::string TZqRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                           const std::string& defaultValue) const {
  return Section(section).ReadString(ident, defaultValue);
}

int32_t TZqRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                        int32_t defaultValue) const {
  return Section(section).ReadInteger(ident, defaultValue);
}

bool TZqRegistryIniFile::ReadBool(const std::string& section, const std::string& ident,
                                  bool defaultValue) const {
  return Section(section).ReadBool(ident, defaultValue);
}

double TZqRegistryIniFile::ReadFloat(const std::string& section, const std::string& ident,
                                     double defaultValue) const {
  return Section(section).ReadFloat(ident, defaultValue);
}

void TZqRegistryIniFile::WriteString(const std::string& section, const std::string& ident,
                                     const std::string& value) {
  Section(section).WriteString(ident, value);
}

void TZqRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                      int32_t value) {
  Section(section).WriteInteger(ident, value);
}

void TZqRegistryIniFile::WriteBool(const std::string& section, const std::string& ident,
                                   bool value) {
  Section(section).WriteBool(ident, value);
}

void TZqRegistryIniFile::WriteFloat(const std::string& section, const std::string& ident,
                                    double value) {
  auto bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> bytes(8);
  // Lowest byte first, the order TZqRegistryKey::ReadFloat puts together again; the bits survive
  // unchanged, without a detour through text.
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  Section(section).WriteBinary(ident, bytes);
}

bool TZqRegistryIniFile::SectionExists(const std::string& section) const {
  return Section(section).Exists();
}

bool TZqRegistryIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return Section(section).ValueExists(ident);
}

// Lists direct children only, including those that merely have keys below them.
std::vector<std::string> TZqRegistryIniFile::ReadSections() const {
  return TZqRegistryKey(keyPath_).GetSubKeyNames();
}

std::vector<std::string> TZqRegistryIniFile::ReadSection(const std::string& section) const {
  return Section(section).GetValueNames();
}

// Also removes all keys below the section. An empty section erases keyPath_ itself with everything
// under it.
void TZqRegistryIniFile::EraseSection(const std::string& section) { Section(section).DeleteKey(); }

void TZqRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Section(section).DeleteValue(ident);
}

// ------------------------------------------------------------ TRepository

TRepository::TRepository(std::string key) : key_(std::move(key)), ini_(key_) {}

TRepository::~TRepository() = default;

// CreateLists is virtual and has to run after the constructors: called from TRepository's own
// constructor, it would not reach the subclass's version.
void TRepository::AfterConstruction() { CreateLists(); }

// FreeLists runs while the subclass is still whole; in ~TRepository its override would no longer
// be called.
void TRepository::BeforeDestruction() { FreeLists(); }

void TRepository::ImmediateSaveToRegistry() {
  // Every Save reaches its file at once, so writing the values is enough.
  SaveToRegistry();
}

// Depends on the subclass's GetRepositoryName, so it must not be used while TRepository itself is
// being constructed or destroyed. With an empty name the values live directly in the plug-in's
// key.
std::string TRepository::GetRepositoryKey() const {
  std::string name = GetRepositoryName();
  return name.empty() ? key_ : key_ + '\\' + name;
}

// Built anew for each call, so a repository whose name changes reads and writes under the new key
// from then on.
TZqRegistryKey TRepository::Values() const { return TZqRegistryKey(GetRepositoryKey()); }

bool TRepository::ValueExists(const std::string& name) const { return Values().ValueExists(name); }

std::string TRepository::Load(const std::string& name, const std::string& defaultValue) const {
  return Values().ReadString(name, defaultValue);
}

// Needed for string literals: without this overload, Load("Name", "text") would pick the bool
// version, because a pointer converts to bool more readily than to std::string. A null default
// counts as empty text.
std::string TRepository::Load(const std::string& name, const char* defaultValue) const {
  return Values().ReadString(name, defaultValue ? defaultValue : "");
}

int32_t TRepository::Load(const std::string& name, int32_t defaultValue) const {
  return Values().ReadInteger(name, defaultValue);
}

double TRepository::Load(const std::string& name, double defaultValue) const {
  return Values().ReadFloat(name, defaultValue);
}

bool TRepository::Load(const std::string& name, bool defaultValue) const {
  return Values().ReadBool(name, defaultValue);
}

void TRepository::Save(const std::string& name, const std::string& value) {
  Values().WriteString(name, value);
}

// Keeps literals away from the bool overload, as in Load; null is saved as an empty string.
void TRepository::Save(const std::string& name, const char* value) {
  Values().WriteString(name, value ? value : "");
}

void TRepository::Save(const std::string& name, int32_t value) {
  Values().WriteInteger(name, value);
}

// Stored as text, unlike a float written through GetRegistryIniFile, which becomes eight bytes;
// Load reads either form.
void TRepository::Save(const std::string& name, double value) { Values().WriteFloat(name, value); }

void TRepository::Save(const std::string& name, bool value) { Values().WriteBool(name, value); }
