#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <limits>

#include "SettingsFolder.h"
#include "ZqPluginControls/Environment.h"

namespace fs = std::filesystem;

namespace {

using SettingsStoreTest = SettingsFolderTest;

TEST_F(SettingsStoreTest, AbsentKeysAnswerTheDefaults) {
  GlobalEnvironmentClass& env = *globalEnvironment;
  EXPECT_EQ(env.ReadStringFrom("Linkdesk", "Linkdesk", "Name", "Default"), "Default");
  EXPECT_EQ(env.ReadIntegerFrom("Swarmcast", "FormInformationWindow", "Left", -7), -7);
  EXPECT_TRUE(env.ReadBoolFrom("Swarmcast", "", "AllowRecognizeMicroSimVehicle", true));
  EXPECT_FALSE(env.ReadBoolFrom("Swarmcast", "", "AllowRecognizeMicroSimVehicle", false));
  EXPECT_EQ(env.ReadFloatFrom("Helmdeck", "", "Gain", 0.25), 0.25);
  EXPECT_FALSE(env.ValueExists("Linkdesk", "Linkdesk", "Name"));
  // Reading creates nothing.
  EXPECT_FALSE(fs::exists(env.GetFileName()));
}

TEST_F(SettingsStoreTest, StringsSurviveANewProcessExactly) {
  const std::string values[] = {
      "",
      "plain",
      "日本語のテキスト, Ünïcödé",
      "first line\r\nsecond line\nthird\r",
      "tab\there",
      "100% and %41 and %",
      "  blanks around  ",
      "# not a comment",
      "C:\\Data\\Log\\",
      std::string("nul\0inside", 10),
  };
  int i = 0;
  for (const std::string& v : values) globalEnvironment->WriteStringTo("Test", "", "k" + std::to_string(i++), v);
  NewProcess();
  i = 0;
  for (const std::string& v : values)
    EXPECT_EQ(globalEnvironment->ReadStringFrom("Test", "", "k" + std::to_string(i++), "?"), v);
}

TEST_F(SettingsStoreTest, NumbersAndBooleansRoundTrip) {
  GlobalEnvironmentClass& env = *globalEnvironment;
  const int32_t ints[] = {0, -1, 47111, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()};
  const double doubles[] = {0.1, 1.0 / 3.0, -0.0, 5e-324, std::numeric_limits<double>::max(),
                            0.8726646259971648, -1234567.891};
  for (int32_t v : ints) env.WriteIntegerTo("Helmdeck", "HalvarDS\\COM_STEER", std::to_string(v), v);
  for (size_t i = 0; i < std::size(doubles); ++i) env.WriteFloatTo("Helmdeck", "", "d" + std::to_string(i), doubles[i]);
  env.WriteBoolTo("Helmdeck", "", "on", true);
  env.WriteBoolTo("Helmdeck", "", "off", false);
  NewProcess();
  for (int32_t v : ints)
    EXPECT_EQ(env.ReadIntegerFrom("Helmdeck", "HalvarDS\\COM_STEER", std::to_string(v), 99), v);
  for (size_t i = 0; i < std::size(doubles); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(env.ReadFloatFrom("Helmdeck", "", "d" + std::to_string(i), 9.0)),
              std::bit_cast<uint64_t>(doubles[i]))
        << doubles[i];
  EXPECT_TRUE(env.ReadBoolFrom("Helmdeck", "", "on", false));
  EXPECT_FALSE(env.ReadBoolFrom("Helmdeck", "", "off", true));
  // Numbers are written with '.' whatever the locale.
  EXPECT_NE(ReadFile(env.GetFileName()).find("\t0.1\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, TextsReadAsNumbersOrTheDefault) {
  GlobalEnvironmentClass& env = *globalEnvironment;
  struct Case {
    const char* text;
    int32_t asInteger;  // default 5
    int asBool;         // -1: the default (true) is answered
    double asFloat;     // default 2.5
  } cases[] = {
      {"47111", 47111, 1, 47111},  {" -12 ", -12, 1, -12},   {"0", 0, 0, 0},
      {"-1", -1, 1, -1},           {"TRUE", 5, 1, 2.5},      {"false", 5, 0, 2.5},
      {"0.025", 5, -1, 0.025},     {"abc", 5, -1, 2.5},      {"", 5, -1, 2.5},
      {"12abc", 5, -1, 2.5},       {"99999999999", 5, 1, 99999999999.0},
  };
  for (const Case& c : cases) {
    env.WriteStringTo("Fuelwise", "", "v", c.text);
    EXPECT_EQ(env.ReadIntegerFrom("Fuelwise", "", "v", 5), c.asInteger) << c.text;
    EXPECT_EQ(env.ReadBoolFrom("Fuelwise", "", "v", true), c.asBool != 0) << c.text;
    EXPECT_EQ(env.ReadFloatFrom("Fuelwise", "", "v", 2.5), c.asFloat) << c.text;
  }
}

TEST_F(SettingsStoreTest, SectionsSubsectionsAndKeysAreDistinctButIgnoreCase) {
  GlobalEnvironmentClass& env = *globalEnvironment;
  env.WriteStringTo("Linkdesk", "Linkdesk", "Name", "station 1");
  env.WriteStringTo("Linkdesk", "", "Name", "no subsection");
  env.WriteStringTo("Tallybook", "", "Name", "other section");
  env.WriteStringTo("LINKDESK", "linkdesk", "NAME", "station 2");  // the same key
  NewProcess();
  EXPECT_EQ(env.ReadStringFrom("linkdesk", "LinkDesk", "name", ""), "station 2");
  EXPECT_EQ(env.ReadStringFrom("Linkdesk", "", "Name", ""), "no subsection");
  EXPECT_EQ(env.ReadStringFrom("Tallybook", "", "Name", ""), "other section");
  env.DeleteValue("Linkdesk", "", "name");
  NewProcess();
  EXPECT_FALSE(env.ValueExists("Linkdesk", "", "Name"));
  EXPECT_TRUE(env.ValueExists("Linkdesk", "Linkdesk", "Name"));
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileWithoutLeavingTemporaries) {
  for (int i = 0; i < 20; ++i) globalEnvironment->WriteIntegerTo("Test", "", "n", i);
  EXPECT_EQ(FilesNamedLike(".tmp"), 0u);
  EXPECT_EQ(FilesNamedLike("GlobalEnvironment.txt"), 1u);
}

TEST_F(SettingsStoreTest, DamagedLinesAreReportedAndTheRestKept) {
  fs::path file = folder_ / "GlobalEnvironment.txt";
  WriteFile(file,
            "# written by hand\r\n"
            "Fuelwise\t\tp1\t0.3\r\n"
            "this line is broken\r\n"
            "Fuelwise\t\tbad%zzescape\t1\r\n"
            "\r\n"
            "Fuelwise\t\tp2\t0.028");  // no line end at the end
  GlobalEnvironmentClass& env = *globalEnvironment;
  EXPECT_EQ(env.ReadStringFrom("Fuelwise", "", "p1", ""), "0.3");
  EXPECT_EQ(env.ReadStringFrom("Fuelwise", "", "p2", ""), "0.028");
  ASSERT_EQ(env.GetProblems().size(), 2u);
  EXPECT_NE(env.GetProblems()[0].find("line 3"), std::string::npos);
  EXPECT_NE(env.GetProblems()[1].find("line 4"), std::string::npos);

  // The first write keeps the damaged file aside, then holds every good value.
  std::string original = ReadFile(file);
  env.WriteStringTo("Fuelwise", "", "kc", "0.00231");
  EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), original);
  NewProcess();
  EXPECT_EQ(env.ReadStringFrom("Fuelwise", "", "p1", ""), "0.3");
  EXPECT_EQ(env.ReadStringFrom("Fuelwise", "", "kc", ""), "0.00231");
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheValueAndIsRetried) {
  // The store's folder cannot be made: a file stands where it should be.
  WriteFile(folder_ / "blocked", "x");
  GlobalEnvironmentClass env((folder_ / "blocked" / "GlobalEnvironment.txt").string());
  EXPECT_NO_THROW(env.WriteStringTo("Test", "", "a", "kept"));
  EXPECT_EQ(env.ReadStringFrom("Test", "", "a", ""), "kept");
  ASSERT_FALSE(env.GetProblems().empty());

  fs::remove(folder_ / "blocked");
  env.WriteStringTo("Test", "", "b", "later");
  env.Reload();
  EXPECT_EQ(env.ReadStringFrom("Test", "", "a", ""), "kept");
  EXPECT_EQ(env.ReadStringFrom("Test", "", "b", ""), "later");
}

TEST_F(SettingsStoreTest, TheStoreFollowsTheSettingsFolder) {
  globalEnvironment->WriteStringTo("Test", "", "where", "first");
  fs::path second = folder_ / "second";
  ZqSetSettingsFolder(second.string());
  EXPECT_EQ(globalEnvironment->GetFileName(), (second / "GlobalEnvironment.txt").string());
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Test", "", "where", "none"), "none");
  globalEnvironment->WriteStringTo("Test", "", "where", "second");
  ZqSetSettingsFolder(folder_.string());
  EXPECT_EQ(globalEnvironment->ReadStringFrom("Test", "", "where", "none"), "first");
}

TEST_F(SettingsStoreTest, TheDefaultFolderComesFromTheEnvironment) {
  setenv("TV_SETTINGS_DIR", (folder_ / "from-env").c_str(), 1);
  ZqSetSettingsFolder("");
  EXPECT_EQ(ZqGetSettingsFolder(), (folder_ / "from-env").string());
  unsetenv("TV_SETTINGS_DIR");
  ZqSetSettingsFolder("");
  EXPECT_NE(ZqGetSettingsFolder().find("terravox-settings-"), std::string::npos);
  ZqSetSettingsFolder(folder_.string());
}

}  // namespace
