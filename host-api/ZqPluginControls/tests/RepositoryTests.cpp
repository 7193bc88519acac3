/*
 * Checks that settings stored through repositories, registry keys and the ini-style view come back
 * with the right type and value. The fixture gives each test a temporary folder, and NewProcess
 * drops what is held in memory, so reads after it show what reached the files. A test therefore
 * writes, calls NewProcess and only then reads, mostly with defaults that differ from the stored
 * values so that a lost value is noticed. TestRepository links four typed fields to value names,
 * while other tests use the key classes directly to examine file names, rewriting and damaged
 * content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include "SettingsFolder.h"
#include "ZqPluginControls/Environment.h"

namespace fs = std::filesystem;

namespace {

// A repository of every type, as a plug-in writes one.
class TestRepository : public TRepository {
 public:
  // The name is stored after the base class is constructed, so GetRepositoryName is usable only
  // once construction is complete.
  explicit TestRepository(std::string name = "Settings")
      : TRepository(REGISTRY_ROOT + "\\TestPlugin"), name_(std::move(name)) {}

  std::string GetRepositoryName() const override { return name_; }
  // The type of the default selects the type that is read: 300 reads an integer, 300.0 a double.
  // The names must match those in SaveToRegistry, or a saved value would be passed over for its
  // default.
  void LoadFromRegistry() override {
    Folder = Load("WorkFolder", "C:\\Temp\\");
    Count = Load("RecordingTime", 300);
    Radius = Load("LogRadius", 300.0);
    Enabled = Load("EnabledAutoSave", true);
  }
  void SaveToRegistry() override {
    Save("WorkFolder", Folder);
    Save("RecordingTime", Count);
    Save("LogRadius", Radius);
    Save("EnabledAutoSave", Enabled);
  }
  void CreateLists() override { ++ListsCreated; }
  void FreeLists() override { ++ListsFreed; }

  std::string Folder;
  // The initial values of these fields differ from the defaults in LoadFromRegistry, so a test can
  // tell that loading really took place.
  int32_t Count = 0;
  double Radius = 0;
  bool Enabled = false;
  // The counters are static because ListsFreed is checked after the repository is gone.
  static inline int ListsCreated = 0;
  static inline int ListsFreed = 0;

 private:
  std::string name_;
};

using RepositoryTest = SettingsFolderTest;

TEST_F(RepositoryTest, AnEmptyRegistryGivesEveryDefault) {
  auto repo = Create<TestRepository>();
  repo->LoadFromRegistry();
  EXPECT_EQ(repo->Folder, "C:\\Temp\\");
  EXPECT_EQ(repo->Count, 300);
  EXPECT_EQ(repo->Radius, 300.0);
  EXPECT_TRUE(repo->Enabled);
  // Returning a default must not store it as a value.
  EXPECT_FALSE(repo->ValueExists("WorkFolder"));
  EXPECT_EQ(repo->GetRepositoryKey(), "Software\\Terravox\\14\\TestPlugin\\Settings");
}

TEST_F(RepositoryTest, EveryTypeRoundTripsExactlyThroughANewProcess) {
  // Key files are lines of tab-separated fields, so tabs and line breaks inside a value must not
  // split it. The literal "%25" must come back as those three characters, not as a percent sign.
  const std::string strings[] = {"", "D:\\ReplayFiles\\2024-01-01", "記録フォルダ", "two\r\nlines",
                                 "tab\tand %25"};
  const int32_t ints[] = {0, -1, 4, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()};
  // These values lose something in a careless text form: 0.1 + 0.2 is not the double 0.3, -0.0 has
  // a sign, and 5e-324 is the smallest positive double.
  const double doubles[] = {0.025,
                            0.1 + 0.2,
                            0.8726646259971648,
                            -0.0,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  {
    auto repo = Create<TestRepository>();
    // The prefixes s, i and d keep the three series apart under one key, as in "s0", "i0" and
    // "d0".
    for (size_t i = 0; i < std::size(strings); ++i) repo->Save("s" + std::to_string(i), strings[i]);
    for (size_t i = 0; i < std::size(ints); ++i) repo->Save("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(doubles); ++i) repo->Save("d" + std::to_string(i), doubles[i]);
    repo->Save("yes", true);
    repo->Save("no", false);
    // NaN is stored apart from the list because it is checked with isnan and not by its bits.
    repo->Save("nan", std::numeric_limits<double>::quiet_NaN());
  }
  NewProcess();
  auto repo = Create<TestRepository>();
  for (size_t i = 0; i < std::size(strings); ++i)
    EXPECT_EQ(repo->Load("s" + std::to_string(i), "?"), strings[i]);
  for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(repo->Load("i" + std::to_string(i), 7), ints[i]);
  // The bits are compared because == would accept 0.0 in place of -0.0.
  for (size_t i = 0; i < std::size(doubles); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(repo->Load("d" + std::to_string(i), 7.0)),
              std::bit_cast<uint64_t>(doubles[i]))
        << doubles[i];
  // Each default is the opposite of the stored flag, so falling back to it would fail.
  EXPECT_TRUE(repo->Load("yes", false));
  EXPECT_FALSE(repo->Load("no", true));
  EXPECT_TRUE(std::isnan(repo->Load("nan", 1.0)));
}

TEST_F(RepositoryTest, SaveAndLoadFromRegistryRoundTrip) {
  {
    auto repo = Create<TestRepository>();
    repo->Folder = "E:\\Work";
    repo->Count = 45;
    repo->Radius = 10.5;
    // False is also the field's initial value, but LoadFromRegistry defaults to true, so reading
    // false back proves that it was stored.
    repo->Enabled = false;
    repo->ImmediateSaveToRegistry();
  }
  NewProcess();
  auto repo = Create<TestRepository>();
  repo->LoadFromRegistry();
  EXPECT_EQ(repo->Folder, "E:\\Work");
  EXPECT_EQ(repo->Count, 45);
  EXPECT_EQ(repo->Radius, 10.5);
  EXPECT_FALSE(repo->Enabled);
}

TEST_F(RepositoryTest, ValuesConvertBetweenTextAndNumbers) {
  auto repo = Create<TestRepository>();
  repo->Save("PointDecimalPlace", "4");  // written as decimal text, read as integer
  // As a flag, the text "-1" counts as true, and so does the word "True" below.
  repo->Save("Flag", "-1");
  repo->Save("Words", "True");
  repo->Save("Number", 12);
  repo->Save("Garbage", "twelve");
  NewProcess();
  EXPECT_EQ(repo->Load("PointDecimalPlace", 3), 4);
  EXPECT_EQ(repo->Load("PointDecimalPlace", 3.0), 4.0);
  EXPECT_TRUE(repo->Load("Flag", false));
  EXPECT_TRUE(repo->Load("Words", false));
  EXPECT_EQ(repo->Load("Number", "x"), "12");
  EXPECT_EQ(repo->Load("Number", 1.5), 12.0);
  // Text that is no number gives the caller's default for each type asked for, including true for
  // the flag; it is not read as 0 or false.
  EXPECT_EQ(repo->Load("Garbage", 3), 3);
  EXPECT_EQ(repo->Load("Garbage", 2.5), 2.5);
  EXPECT_TRUE(repo->Load("Garbage", true));
}

TEST_F(RepositoryTest, RepositoriesOfOneKeyAreSubKeysOfIt) {
  auto view = Create<TestRepository>("ViewSettings");
  auto input = Create<TestRepository>("InputSettings");
  view->Save("PointSize", 5.0);
  input->Save("PointSize", 1.0);
  NewProcess();
  // Both objects were created before NewProcess and still read the stored values. The same value
  // name stays separate in each sub-key.
  EXPECT_EQ(view->Load("PointSize", 0.0), 5.0);
  EXPECT_EQ(input->Load("PointSize", 0.0), 1.0);
  // The sections come back in name order, although ViewSettings was written first.
  EXPECT_EQ(view->GetRegistryIniFile().ReadSections(),
            (std::vector<std::string>{"InputSettings", "ViewSettings"}));
  // Names compare without regard to case, as in the registry.
  EXPECT_EQ(Create<TestRepository>("VIEWSETTINGS")->Load("pointsize", 0.0), 5.0);
}

TEST_F(RepositoryTest, CreateRunsTheListHooks) {
  // The counters are shared by the whole test program, so they are reset before counting.
  TestRepository::ListsCreated = TestRepository::ListsFreed = 0;
  {
    auto repo = Create<TestRepository>();
    EXPECT_EQ(TestRepository::ListsCreated, 1);
    EXPECT_EQ(TestRepository::ListsFreed, 0);
  }
  EXPECT_EQ(TestRepository::ListsFreed, 1);
}

TEST_F(RepositoryTest, KeyNamesCannotLeaveTheRegistryFolder) {
  const fs::path registry = folder_ / "Registry";
  // The keys try parent steps, absolute paths, dots alone, non-ASCII text, control characters and
  // a part of 300 characters. Each one has to become a single file directly in the Registry
  // folder.
  const std::string keys[] = {
      "..\\..\\..\\etc",
      "Software\\..\\..\\outside",
      "a/../../b",
      "/etc/passwd",
      ".\\.",
      "..",
      "名前\\キー",
      std::string(300, 'x') + "\\deep",
      "nul\x01\nbyte",
  };
  int n = 0;
  for (const std::string& key : keys) {
    TZqRegistryKey k(key);
    fs::path file = k.GetFileName();
    EXPECT_EQ(file.parent_path(), registry) << key;
    EXPECT_NE(file.filename(), "..");
    // 255 bytes is the usual limit for a file name, so the key with 300 characters cannot appear
    // in full.
    EXPECT_LE(file.filename().string().size(), 255u);
    // Each key gets its own number, so two keys sharing one file would show when the numbers are
    // read back in the same order below.
    k.WriteInteger("n", ++n);
    EXPECT_TRUE(fs::exists(file)) << key;
  }
  // Nothing was written beside or above the registry folder.
  for (const auto& e : fs::recursive_directory_iterator(folder_)) {
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().parent_path(), registry) << e.path();
    }
  }
  NewProcess();
  n = 0;
  for (const std::string& key : keys) EXPECT_EQ(TZqRegistryKey(key).ReadInteger("n", 0), ++n) << key;
}

TEST_F(RepositoryTest, DistinctKeysGetDistinctFiles) {
  // These keys would meet under a simple mapping: "a.b" and "a%2Eb" if dots were escaped but
  // percent signs were not, "a\b" and "a_b" if separators became underscores.
  const std::string keys[] = {"a\\b", "a.b", "a%2Eb", "a_b", "A\\B\\", "a\\b\\c"};
  std::set<std::string> files;
  for (const std::string& key : keys) files.insert(TZqRegistryKey(key).GetFileName());
  EXPECT_EQ(files.size(), std::size(keys) - 1);  // "A\B\" is the key "a\b"
  TZqRegistryKey("a\\b").WriteString("v", "ab");
  TZqRegistryKey("a.b").WriteString("v", "a.b");
  NewProcess();
  // Case and a trailing separator do not matter, so this reads what was written under "a\b".
  EXPECT_EQ(TZqRegistryKey("A\\B\\").ReadString("v", ""), "ab");
  EXPECT_EQ(TZqRegistryKey("a.b").ReadString("v", ""), "a.b");
}

TEST_F(RepositoryTest, AValueWrittenAgainAsItStandsLeavesTheFileAlone) {
  TZqRegistryKey key("Software\\Same");
  key.WriteString("s", "text");
  key.WriteInteger("i", 7);
  key.WriteFloat("f", 0.25);
  const fs::path file = key.GetFileName();
  // Every write replaces the file by a new one, so a new inode tells it.
  auto inode = [&] {
    struct stat st{};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto first = inode();
  key.WriteString("s", "text");
  key.WriteInteger("i", 7);
  key.WriteFloat("f", 0.25);
  EXPECT_EQ(inode(), first);
  key.WriteString("S", "text");  // names ignore case
  EXPECT_EQ(inode(), first);
  // The name matches the stored "s", so this replaces the string value by an integer; the read
  // after NewProcess gives 7.
  key.WriteInteger("s", 7);  // the same text as another type is a change
  EXPECT_NE(inode(), first);
  NewProcess();
  EXPECT_EQ(TZqRegistryKey("Software\\Same").ReadInteger("s", 0), 7);
  // The other values of the key must survive when the file is replaced.
  EXPECT_EQ(TZqRegistryKey("Software\\Same").ReadFloat("f", 0), 0.25);
}

TEST_F(RepositoryTest, AKeyNeedsAName) {
  // The key consists of separators alone and leaves no name to write under, so writing throws.
  // Reading from an empty key does not throw and returns the default.
  EXPECT_THROW(TZqRegistryKey("\\\\").WriteString("v", "x"), EZqError);
  EXPECT_EQ(TZqRegistryKey("").ReadString("v", "none"), "none");
}

TEST_F(RepositoryTest, IniStyleAccessKeepsSectionsAsSubKeys) {
  TZqRegistryIniFile ini(REGISTRY_ROOT + "\\Glintwork");
  ini.WriteFloat("GlobalSettings", "gp0", 0.1);
  ini.WriteFloat("Property1", "defaultValue", -2.5);
  ini.WriteString("Property1", "name", "hue");
  ini.WriteBool("Property1", "on", true);
  ini.WriteInteger("Property2", "count", 3);
  NewProcess();
  EXPECT_EQ(ini.ReadFloat("GlobalSettings", "gp0", 0), 0.1);
  EXPECT_EQ(ini.ReadFloat("Property1", "defaultValue", 0), -2.5);
  EXPECT_EQ(ini.ReadFloat("Property1", "missing", 7.0), 7.0);
  EXPECT_TRUE(ini.ReadBool("Property1", "on", false));
  EXPECT_EQ(ini.ReadInteger("Property2", "count", 0), 3);
  // Floats are raw 8-byte doubles.
  auto raw = TZqRegistryKey(REGISTRY_ROOT + "\\Glintwork\\GlobalSettings").ReadValue("gp0");
  // ASSERT ends the test here, since the lines below dereference raw.
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->type, TZqRegistryDataType::rdBinary);
  EXPECT_EQ(raw->bytes.size(), 8u);

  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"GlobalSettings", "Property1", "Property2"}));
  EXPECT_EQ(ini.ReadSection("Property1"), (std::vector<std::string>{"defaultValue", "name", "on"}));
  EXPECT_TRUE(ini.SectionExists("property2"));
  ini.DeleteKey("Property1", "name");
  // The deletion is visible at once, before a reload; the erased section is checked after one,
  // which shows that its removal reached the files.
  EXPECT_FALSE(ini.ValueExists("Property1", "name"));
  ini.EraseSection("Property1");
  NewProcess();
  EXPECT_FALSE(ini.SectionExists("Property1"));
  EXPECT_EQ(ini.ReadFloat("Property1", "defaultValue", 1.0), 1.0);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"GlobalSettings", "Property2"}));
}

TEST_F(RepositoryTest, ADamagedKeyFileKeepsItsGoodValues) {
  TZqRegistryKey key(REGISTRY_ROOT + "\\KeltoniaPlugin\\keltdsUDPSettings");
  key.WriteString("SendIP", "127.0.0.1");
  key.WriteInteger("SendPort", 40000);
  fs::path file = key.GetFileName();
  std::string text = ReadFile(file);
  // Two of the added lines are bad, a number that cannot be read and a line without fields, and
  // they account for the two problems counted below. The good line after them must still be read.
  WriteFile(file, text + "dword\tRecvPort\tnot a number\r\ngarbage\r\nsz\tRecvIP\t10.0.0.2\r\n");
  NewProcess();
  EXPECT_EQ(key.ReadString("SendIP", ""), "127.0.0.1");
  EXPECT_EQ(key.ReadInteger("SendPort", 0), 40000);
  EXPECT_EQ(key.ReadString("RecvIP", ""), "10.0.0.2");
  EXPECT_EQ(key.ReadInteger("RecvPort", 40001), 40001);
  EXPECT_EQ(ZqRegistryProblems().size(), 2u);

  std::string damaged = ReadFile(file);
  key.WriteBool("ConnectEnable", true);
  // The first write after the damage keeps the file's previous content under the added ".bad"
  // suffix, since rewriting would lose the unreadable lines.
  EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), damaged);
  NewProcess();
  // This value came from the damaged file, so the rewrite carries over the good values along with
  // the new one.
  EXPECT_EQ(key.ReadString("RecvIP", ""), "10.0.0.2");
  EXPECT_TRUE(key.ReadBool("ConnectEnable", false));
}

}  // namespace
