// The host's settings: the settings folder of the process, the settings store
// (globalEnvironment), the registry root and the registry repositories.
//
// Files in the settings folder, all UTF-8 text:
//
//   GlobalEnvironment.txt   the settings store.  Lines starting with '#' are
//                           comments; every other non-empty line is one value:
//                           section TAB subsection TAB key TAB value.
//   Registry/<key>.reg      one file per registry key.  After the comments a
//                           line "key TAB <key path>", then one line per value:
//                           "sz TAB name TAB text", "dword TAB name TAB decimal"
//                           or "binary TAB name TAB hex bytes".
//
// In every field '%', tab, CR, LF and the other control bytes are written as
// %XX, so any text survives.  Files are replaced atomically (a temporary file
// renamed over the old one).  Names of sections, keys and values compare
// without regard to ASCII case, as in the registry.
//
// Numbers stored as text use '.' as decimal mark whatever the locale; doubles
// are written in their shortest exact form and read back bit for bit.
//
// Writes go to the file at once.  A write that fails keeps the value in
// memory, is retried with the next write and is listed by GetProblems; a file
// that could not be read in full is copied to "<name>.bad" before it is first
// replaced, so nothing it held is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// ------------------------------------------------------------ settings folder

// The folder holding the process's settings.  Until it is set: the value of
// TV_SETTINGS_DIR when that is set, else "terravox-settings-<uid>" in the
// system's temporary folder.  The stores follow a change at their next use.
ZQ_API void ZqSetSettingsFolder(const std::string& folder);
ZQ_API std::string ZqGetSettingsFolder();

// Forgets what the settings store (globalEnvironment) and the registry hold
// in memory, so the next use reads the files again as a new process would.
ZQ_API void ZqReloadSettings();

// ------------------------------------------------------------ settings store

// Values by section, sub-section (may be empty) and key.  A read answers the
// default when the key is absent or its text does not convert to the type.
// Booleans are written as "1" and "0" and read from "0" (false), any other
// integer (true) or the words true and false in any case.
class ZQ_API GlobalEnvironmentClass : public TObject {
 public:
  // fileName empty: "GlobalEnvironment.txt" in the settings folder.
  explicit GlobalEnvironmentClass(std::string fileName = {});
  ~GlobalEnvironmentClass() override;

  std::string ReadStringFrom(const std::string& section, const std::string& subsection,
                             const std::string& key, const std::string& defaultValue);
  int32_t ReadIntegerFrom(const std::string& section, const std::string& subsection,
                          const std::string& key, int32_t defaultValue);
  bool ReadBoolFrom(const std::string& section, const std::string& subsection,
                    const std::string& key, bool defaultValue);
  double ReadFloatFrom(const std::string& section, const std::string& subsection,
                       const std::string& key, double defaultValue);

  void WriteStringTo(const std::string& section, const std::string& subsection,
                     const std::string& key, const std::string& value);
  void WriteIntegerTo(const std::string& section, const std::string& subsection,
                      const std::string& key, int32_t value);
  void WriteBoolTo(const std::string& section, const std::string& subsection,
                   const std::string& key, bool value);
  void WriteFloatTo(const std::string& section, const std::string& subsection,
                    const std::string& key, double value);

  bool ValueExists(const std::string& section, const std::string& subsection,
                   const std::string& key);
  void DeleteValue(const std::string& section, const std::string& subsection,
                   const std::string& key);

  std::string GetFileName() const;
  // Drops the values and problems held in memory; the next use reads the
  // file again.
  void Reload();
  // Lines of the file that could not be read and writes that failed.
  std::vector<std::string> GetProblems() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process's settings store; the host may point it at a store of its own.
extern ZQ_API GlobalEnvironmentClass* globalEnvironment;

// ------------------------------------------------------------ registry

// The host's registry root; plug-ins keep their keys below it.
extern ZQ_API const std::string REGISTRY_ROOT;

enum class TZqRegistryDataType : uint8_t { rdString, rdInteger, rdBinary };

struct ZQ_API TZqRegistryValue {
  TZqRegistryDataType type = TZqRegistryDataType::rdString;
  std::string text;            // rdString
  int32_t integer = 0;         // rdInteger
  std::vector<uint8_t> bytes;  // rdBinary
};

// One registry key, named by its path ("Software\Terravox\14\Rewindor");
// only '\' separates names.  A handle: every operation reaches the registry
// of the process, shared by all handles on the same key.
//
// Typed reads answer the default when the value is absent or does not
// convert: strings read integers as decimal text; integers, booleans and
// floats read decimal text; floats also read 8-byte binary values.
class ZQ_API TZqRegistryKey {
 public:
  explicit TZqRegistryKey(std::string path);
  const std::string& GetPath() const { return path_; }

  // The key has values of its own or keys below it.
  bool Exists() const;
  bool ValueExists(const std::string& name) const;
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetSubKeyNames() const;

  std::optional<TZqRegistryValue> ReadValue(const std::string& name) const;
  void WriteValue(const std::string& name, const TZqRegistryValue& value);
  void DeleteValue(const std::string& name);
  // Deletes the key with its values and every key below it.
  void DeleteKey();

  std::string ReadString(const std::string& name, const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& name, int32_t defaultValue) const;
  bool ReadBool(const std::string& name, bool defaultValue) const;
  double ReadFloat(const std::string& name, double defaultValue) const;

  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  void WriteBool(const std::string& name, bool value);       // integer 1 or 0
  void WriteFloat(const std::string& name, double value);    // shortest exact text
  void WriteBinary(const std::string& name, const std::vector<uint8_t>& bytes);

  // Where the key is stored; a path that no key name can lead out of the
  // registry folder.
  std::string GetFileName() const;

 private:
  std::string path_;
};

// Lines of registry files that could not be read and writes that failed.
ZQ_API std::vector<std::string> ZqRegistryProblems();

// A registry key read and written the way an ini file is: each section is a
// sub-key, each ident a value of it.  Floats are kept as raw 8-byte IEEE
// doubles (binary values).
class ZQ_API TZqRegistryIniFile {
 public:
  explicit TZqRegistryIniFile(std::string keyPath);
  const std::string& GetKeyPath() const { return keyPath_; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  double ReadFloat(const std::string& section, const std::string& ident,
                   double defaultValue) const;

  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  void WriteFloat(const std::string& section, const std::string& ident, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  TZqRegistryKey Section(const std::string& section) const;
  std::string keyPath_;
};

// ------------------------------------------------------------ repositories

// A group of settings kept in the registry: the values live in the key
// GetKey() + "\" + GetRepositoryName().  Subclasses read every value with its
// default in LoadFromRegistry and write them in SaveToRegistry; construction
// loads nothing by itself.  Made with Create<T>, AfterConstruction calls
// CreateLists and BeforeDestruction FreeLists.
class ZQ_API TRepository : public TObject {
 public:
  // key: REGISTRY_ROOT + "\" + the plug-in's own key.
  explicit TRepository(std::string key);
  ~TRepository() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual void CreateLists() {}
  virtual void FreeLists() {}
  virtual std::string GetRepositoryName() const = 0;
  virtual void LoadFromRegistry() = 0;
  virtual void SaveToRegistry() = 0;

  // Writes the repository out at once.
  void ImmediateSaveToRegistry();

  const std::string& GetKey() const { return key_; }
  // The key holding the values: GetKey() + "\" + GetRepositoryName().
  std::string GetRepositoryKey() const;
  bool ValueExists(const std::string& name) const;

  // The default when the value is absent (or does not convert).
  std::string Load(const std::string& name, const std::string& defaultValue) const;
  std::string Load(const std::string& name, const char* defaultValue) const;
  int32_t Load(const std::string& name, int32_t defaultValue) const;
  double Load(const std::string& name, double defaultValue) const;
  bool Load(const std::string& name, bool defaultValue) const;

  void Save(const std::string& name, const std::string& value);
  void Save(const std::string& name, const char* value);
  void Save(const std::string& name, int32_t value);
  void Save(const std::string& name, double value);
  void Save(const std::string& name, bool value);

  // The plug-in key as an ini-style store: sections are sub-keys of GetKey().
  TZqRegistryIniFile& GetRegistryIniFile() { return ini_; }

 private:
  TZqRegistryKey Values() const;
  std::string key_;
  TZqRegistryIniFile ini_;
};
