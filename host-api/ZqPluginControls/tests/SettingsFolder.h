// Gives each test a settings folder of its own and a fresh process view of it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ZqCore/ZqStreams.h"
#include "ZqPluginControls/Environment.h"

class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zqsettings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ZqSetSettingsFolder(folder_.string());
    ZqReloadSettings();
  }

  void TearDown() override {
    ZqReloadSettings();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // What a new process would see.
  static void NewProcess() { ZqReloadSettings(); }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ZqReadRest(in);
  }

  static void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Files of the folder (recursively) whose name contains the text.
  size_t FilesNamedLike(const std::string& part) const {
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
      if (e.path().filename().string().find(part) != std::string::npos) ++n;
    return n;
  }

  std::filesystem::path folder_;
};
