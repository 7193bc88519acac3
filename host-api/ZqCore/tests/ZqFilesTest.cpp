#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZqCore/ZqFiles.h"

namespace fs = std::filesystem;

namespace {

struct TFolder {
  TFolder() {
    std::string pattern = (fs::temp_directory_path() / "zqfiles-XXXXXX").string();
    ZQ_ASSERT(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
  }
  ~TFolder() { fs::remove_all(path); }
  fs::path path;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(ZqWriteFileAtomically, ReplacesTheContentsAndLeavesNothingBeside) {
  TFolder folder;
  const fs::path file = folder.path / "project.txt";
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0600);
  ZqWriteFileAtomically(file, std::string("new\0bytes", 9));
  EXPECT_EQ(Read(file), std::string("new\0bytes", 9));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST(ZqWriteFileAtomically, NeverFollowsALinkPlantedWhereATemporaryFileUsedToGo) {
  TFolder folder;
  const fs::path victim = folder.path / "victim.txt";
  std::ofstream(victim) << "precious";
  const fs::path file = folder.path / "project.txt";
  for (const char* planted : {".tmp", ".writing", ".new"}) {
    fs::create_symlink(victim, fs::path(file.string() + planted));
  }
  ZqWriteFileAtomically(file, "saved");
  EXPECT_EQ(Read(file), "saved");
  EXPECT_EQ(Read(victim), "precious");
}

TEST(ZqWriteFileAtomically, AFolderThatCannotBeWrittenIsAClearErrorAndTheTargetStays) {
  TFolder folder;
  const fs::path file = folder.path / "absent-folder" / "project.txt";
  try {
    ZqWriteFileAtomically(file, "x");
    FAIL() << "wrote into a missing folder";
  } catch (const EZqFileWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write \"" + file.string() +
                                             "\": cannot create a temporary file beside it: No such file or directory");
  }
}
