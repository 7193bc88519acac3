/*
 * Keeps settings as text under a section, subsection and key, in one tab-separated file mirrored
 * by a map. The public reads and writes lock the store, let EnsureLoaded bring in the file if it
 * is not loaded or its path has changed, and then use the map. A write changes the map and
 * rewrites the whole file through Flush. Unreadable lines and file errors are collected as
 * problems for the caller to ask for, and typed reads fall back to the caller's default.
 */
#include "ZqPluginControls/Environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "SettingsFile.h"

namespace fs = std::filesystem;
using namespace zq_settings;

// ------------------------------------------------------------ settings folder

namespace {

// Guards settingsFolder. A store takes it while holding its own mutex, so code that holds this one
// must not call into a store.
std::mutex folderMutex;
std::string settingsFolder;  // empty until set or first asked for

// A nonempty TV_SETTINGS_DIR wins. Otherwise the folder lies in the temporary directory and ends
// in the user id, so that users sharing that directory get separate settings.
std::string DefaultSettingsFolder() {
  if (const char* env = std::getenv("TV_SETTINGS_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / ("terravox-settings-" + std::to_string(::getuid()))).string();
}

}  // namespace

// An empty name goes back to the default, reading the environment variable afresh. Stores without
// a fixed file notice the new folder at their next access.
void ZqSetSettingsFolder(const std::string& folder) {
  std::lock_guard lock(folderMutex);
  settingsFolder = folder.empty() ? DefaultSettingsFolder() : folder;
}

std::string ZqGetSettingsFolder() {
  std::lock_guard lock(folderMutex);
  if (settingsFolder.empty()) settingsFolder = DefaultSettingsFolder();
  return settingsFolder;
}

// ------------------------------------------------------------ settings store

namespace {

const char* const kStoreHeader =
    "# Terravox settings store, UTF-8.\n"
    "# One value a line: section TAB subsection TAB key TAB value; '%', tabs, line\n"
    "# breaks and other control bytes are written as %XX.\n";

struct StoreEntry {
  std::string section, subsection, key, value;
};

// Lower-casing makes "Width" and "WIDTH" one key. Escaping the parts first keeps tabs inside a
// name apart from the joining ones, so "a TAB b" with "c" cannot equal "a" with "b TAB c".
std::string StoreIndex(const std::string& section, const std::string& subsection,
                       const std::string& key) {
  return EscapeField(AsciiLower(section)) + '\t' + EscapeField(AsciiLower(subsection)) + '\t' +
         EscapeField(AsciiLower(key));
}

}  // namespace

// The mutex guards all fields but fixedFile, which is set only at construction. EnsureLoaded,
// Flush and Find expect the caller to hold it; Text and Write lock it themselves, and as it is not
// recursive, a holder must not call them.
struct GlobalEnvironmentClass::Impl {
  std::string fixedFile;
  mutable std::mutex mutex;
  bool loaded = false;
  fs::path loadedFrom;
  std::map<std::string, StoreEntry> values;
  // True while the map has changes that no successful Flush has written.
  bool dirty = false;
  // True when the loaded file had content that could not be taken in, so a copy must be kept
  // before it is overwritten.
  bool keepDamaged = false;
  std::vector<std::string> problems;

  fs::path CurrentFile() const {
    if (!fixedFile.empty()) return fixedFile;
    return fs::path(ZqGetSettingsFolder()) / "GlobalEnvironment.txt";
  }

  void EnsureLoaded() {
    fs::path file = CurrentFile();
    if (loaded && file == loadedFrom) return;
    // Has to run before the map and loadedFrom are replaced, because the pending changes belong to
    // the old file.
    if (loaded && dirty) Flush();
    values.clear();
    dirty = false;
    keepDamaged = false;
    // Set before reading, so a file that fails to load is not tried again at each access, only
    // after Reload or a change of path.
    loaded = true;
    loadedFrom = file;

    std::string content, error;
    bool exists = false;
    if (!ReadFileIfExists(file, content, exists, error)) {
      NoteProblem(problems, error);
      keepDamaged = true;
      return;
    }
    std::vector<std::string_view> lines = SplitLines(content);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      // Testing for a blank line first ensures that line[0] exists.
      if (Trim(line).empty() || line[0] == '#') continue;
      std::vector<std::string_view> fields = SplitTabs(line);
      StoreEntry e;
      if (fields.size() != 4 || !UnescapeField(fields[0], e.section) ||
          !UnescapeField(fields[1], e.subsection) || !UnescapeField(fields[2], e.key) ||
          !UnescapeField(fields[3], e.value)) {
        NoteProblem(problems, file.string() + ", line " + std::to_string(i + 1) +
                                  ": not a value line (section, subsection, key, value)");
        keepDamaged = true;
        continue;
      }
      // When two lines name the same value, the later one replaces the earlier, spelling of the
      // names included.
      std::string index = StoreIndex(e.section, e.subsection, e.key);
      values[index] = std::move(e);
    }
  }

  // Writes to loadedFrom, not CurrentFile, since the folder may have changed after loading. The
  // text is built from the header and the map alone, in index order, so other comment lines in the
  // file are not carried over. After a failed write dirty stays true, and the next change writes
  // everything again.
  void Flush() {
    std::string content = kStoreHeader;
    for (const auto& [index, e] : values)
      content += EscapeField(e.section) + '\t' + EscapeField(e.subsection) + '\t' +
                 EscapeField(e.key) + '\t' + EscapeField(e.value) + '\n';
    if (keepDamaged) {
      KeepDamagedCopy(loadedFrom);
      keepDamaged = false;
    }
    std::string error = WriteFileAtomically(loadedFrom, content);
    if (error.empty()) {
      dirty = false;
    } else {
      NoteProblem(problems, error);
    }
  }

  // The pointer leads into the map, so use it only under the lock and before anything can reload
  // or erase entries.
  const StoreEntry* Find(const std::string& section, const std::string& subsection,
                         const std::string& key) {
    EnsureLoaded();
    auto it = values.find(StoreIndex(section, subsection, key));
    return it == values.end() ? nullptr : &it->second;
  }

  std::optional<std::string> Text(const std::string& section, const std::string& subsection,
                                  const std::string& key) {
    std::lock_guard lock(mutex);
    const StoreEntry* e = Find(section, subsection, key);
    if (!e) return std::nullopt;
    // Returns a copy, which stays valid once the lock is released.
    return e->value;
  }

  // An existing entry keeps the spelling its names were first given; only its value is replaced.
  void Write(const std::string& section, const std::string& subsection, const std::string& key,
             std::string value) {
    std::lock_guard lock(mutex);
    EnsureLoaded();
    std::string index = StoreIndex(section, subsection, key);
    auto it = values.find(index);
    if (it == values.end())
      values.emplace(index, StoreEntry{section, subsection, key, std::move(value)});
    else
      it->second.value = std::move(value);
    dirty = true;
    Flush();
  }
};

GlobalEnvironmentClass::GlobalEnvironmentClass(std::string fileName) : impl_(new Impl) {
  impl_->fixedFile = std::move(fileName);
}

GlobalEnvironmentClass::~GlobalEnvironmentClass() = default;

std::string GlobalEnvironmentClass::ReadStringFrom(const std::string& section,
                                                   const std::string& subsection,
                                                   const std::string& key,
                                                   const std::string& defaultValue) {
  return impl_->Text(section, subsection, key).value_or(defaultValue);
}

namespace {

// The stored text converted by parse, or the default.
template <class T, class Parse>
T ReadParsed(std::optional<std::string> text, T defaultValue, Parse parse) {
  // A scratch copy: whatever a failing parser leaves in it is discarded in favour of defaultValue.
  T value = defaultValue;
  return text && parse(*text, value) ? value : defaultValue;
}

}  // namespace

int32_t GlobalEnvironmentClass::ReadIntegerFrom(const std::string& section,
                                                const std::string& subsection,
                                                const std::string& key, int32_t defaultValue) {
  return ReadParsed(impl_->Text(section, subsection, key), defaultValue, ParseInt32);
}

bool GlobalEnvironmentClass::ReadBoolFrom(const std::string& section,
                                          const std::string& subsection, const std::string& key,
                                          bool defaultValue) {
  return ReadParsed(impl_->Text(section, subsection, key), defaultValue, ParseBool);
}

double GlobalEnvironmentClass::ReadFloatFrom(const std::string& section,
                                             const std::string& subsection,
                                             const std::string& key, double defaultValue) {
  return ReadParsed(impl_->Text(section, subsection, key), defaultValue, ParseDouble);
}

void GlobalEnvironmentClass::WriteStringTo(const std::string& section,
                                           const std::string& subsection, const std::string& key,
                                           const std::string& value) {
  impl_->Write(section, subsection, key, value);
}

void GlobalEnvironmentClass::WriteIntegerTo(const std::string& section,
                                            const std::string& subsection,
                                            const std::string& key, int32_t value) {
  impl_->Write(section, subsection, key, std::to_string(value));
}

void GlobalEnvironmentClass::WriteBoolTo(const std::string& section,
                                         const std::string& subsection, const std::string& key,
                                         bool value) {
  impl_->Write(section, subsection, key, value ? "1" : "0");
}

void GlobalEnvironmentClass::WriteFloatTo(const std::string& section,
                                          const std::string& subsection, const std::string& key,
                                          double value) {
  impl_->Write(section, subsection, key, FormatDouble(value));
}

bool GlobalEnvironmentClass::ValueExists(const std::string& section,
                                         const std::string& subsection, const std::string& key) {
  return impl_->Text(section, subsection, key).has_value();
}

void GlobalEnvironmentClass::DeleteValue(const std::string& section,
                                         const std::string& subsection, const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  impl_->EnsureLoaded();
  // Deleting an absent value leaves the file alone, unless an earlier write failed and is still
  // due.
  if (impl_->values.erase(StoreIndex(section, subsection, key)) == 0 && !impl_->dirty) return;
  impl_->dirty = true;
  impl_->Flush();
}

std::string GlobalEnvironmentClass::GetFileName() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->CurrentFile().string();
}

// Only marks the store as not loaded; the next access reads the file. Changes not yet written are
// dropped.
void GlobalEnvironmentClass::Reload() {
  std::lock_guard lock(impl_->mutex);
  impl_->loaded = false;
  impl_->values.clear();
  impl_->dirty = false;
  impl_->problems.clear();
}

std::vector<std::string> GlobalEnvironmentClass::GetProblems() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->problems;
}

namespace {
GlobalEnvironmentClass defaultEnvironment;
}  // namespace

// Code may point this at another store, so ZqReloadSettings reloads the default one as well.
GlobalEnvironmentClass* globalEnvironment = &defaultEnvironment;

void ZqReloadSettings() {
  defaultEnvironment.Reload();
  // Skips a null pointer, and avoids reloading the default store twice.
  if (globalEnvironment && globalEnvironment != &defaultEnvironment) globalEnvironment->Reload();
  zq_settings::ReloadRegistry();
}
