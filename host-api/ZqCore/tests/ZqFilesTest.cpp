/*
 * Tests the atomic file writer and the cleanup of temporaries against a real file system. Each
 * test works in its own TFolder, calls the function, then uses Read for the contents and Names for
 * what else lies in the folder. Success and failure are both judged by these two views: the target
 * holds either the whole new text or the old one, and no temporary stays behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ZqCore/ZqFiles.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and removes it with its contents on leaving scope, also when an
// ASSERT returns early.
struct TFolder {
  TFolder() {
    std::string pattern = (fs::temp_directory_path() / "zqfiles-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only after this
    // call.
    ZQ_ASSERT(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
  }
  ~TFolder() { fs::remove_all(path); }
  fs::path path;
};

// Binary and whole, so nul bytes count in comparisons; a file that cannot be opened reads as empty
// text.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted because directory iteration has no set order, which lets tests compare against a fixed
// list.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ZqWriteFileAtomically, ReplacesTheContentsAndLeavesNothingBeside) {
  TFolder folder;
  const fs::path file = folder.path / "project.txt";
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0600);
  // The length 9 is given because a plain literal would end at the nul.
  ZqWriteFileAtomically(file, std::string("new\0bytes", 9));
  EXPECT_EQ(Read(file), std::string("new\0bytes", 9));
  // The replaced file had mode 0600, and its replacement must have the same.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST(ZqWriteFileAtomically, NeverFollowsALinkPlantedWhereATemporaryFileUsedToGo) {
  TFolder folder;
  const fs::path victim = folder.path / "victim.txt";
  std::ofstream(victim) << "precious";
  const fs::path file = folder.path / "project.txt";
  // A write through one of these links would land in victim.txt, which is why its text is checked
  // at the end.
  for (const char* planted : {".tmp", ".writing", ".new"}) {
    fs::create_symlink(victim, fs::path(file.string() + planted));
  }
  ZqWriteFileAtomically(file, "saved");
  EXPECT_EQ(Read(file), "saved");
  EXPECT_EQ(Read(victim), "precious");
}

TEST(ZqWriteFileAtomically, AFolderThatCannotBeWrittenIsAClearErrorAndTheTargetStays) {
  TFolder folder;
  // A missing parent folder fails for every user, while permission bits would not stop root.
  const fs::path file = folder.path / "absent-folder" / "project.txt";
  try {
    ZqWriteFileAtomically(file, "x");
    FAIL() << "wrote into a missing folder";
  } catch (const EZqFileWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write \"" + file.string() +
                                             "\": cannot create a temporary file beside it: No such file or directory");
  }
}

TEST(ZqWriteFileAtomically, StreamsAppendsAndWritesAtPositions) {
  TFolder folder;
  const fs::path file = folder.path / "data.bin";
  std::vector<std::string> seen;
  // Append and Stream are mixed on purpose: their output must come out in call order although a
  // stream may buffer.
  ZqWriteFileAtomically(file, [&](TZqFileWriter& writer) {
    writer.Append("head....");
    writer.Stream() << "body " << 42;
    writer.Append("|");
    writer.Stream() << std::string(100000, 'x');
    // 8 for "head....", 7 for "body 42", 1 for the bar and the 100000 x; streamed text counts at
    // once.
    EXPECT_EQ(writer.Size(), 8u + 7 + 1 + 100000);
    // Overwrites the four dots after "head" without moving the end of the file.
    writer.WriteAt(4, "1234", 4);
    // Taken while the writer is still open: the target does not exist yet, so the temporary must
    // be the sole entry.
    seen = Names(folder.path);
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].starts_with(".data.bin.") && seen[0].ends_with(".part") &&
              seen[0].size() == std::string(".data.bin.XXXXXX.part").size())
      << seen[0];
  EXPECT_EQ(Read(file), "head1234body 42|" + std::string(100000, 'x'));
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"data.bin"});
}

TEST(ZqWriteFileAtomically, AFailingWriterLeavesTheTargetAndNothingBeside) {
  TFolder folder;
  const fs::path file = folder.path / "data.txt";
  std::ofstream(file) << "old";
  // The callback's own exception must reach the caller, after the half-written temporary is gone.
  EXPECT_THROW(ZqWriteFileAtomically(file,
                                     [](TZqFileWriter& writer) {
                                       writer.Stream() << "half";
                                       throw std::runtime_error("stopped");
                                     }),
               std::runtime_error);
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"data.txt"});
}

TEST(ZqWriteFileAtomically, KeepsTheOldFileUnderTheBackupNameButNeverOverAnother) {
  TFolder folder;
  const fs::path file = folder.path / "scan.txt";
  const fs::path backup = folder.path / "scan(1).txt";
  // The inner lambda holds its own copy of text, since the parameter is gone once write returns.
  auto write = [](std::string text) { return [text](TZqFileWriter& writer) { writer.Append(text); }; };
  // The result tells whether an old file was kept as the backup; the first write finds none.
  EXPECT_FALSE(ZqWriteFileAtomically(file, write("first"), backup)) << "nothing stood there";
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_TRUE(ZqWriteFileAtomically(file, write("second"), backup));
  EXPECT_EQ(Read(file), "second");
  EXPECT_EQ(Read(backup), "first");
  // The backup name is now taken by "first", so the call must fail and leave both files as they
  // were.
  EXPECT_THROW(ZqWriteFileAtomically(file, write("third"), backup), EZqFileWriteError);
  EXPECT_EQ(Read(file), "second");
  EXPECT_EQ(Read(backup), "first");
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"scan(1).txt", "scan.txt"}));
}

TEST(ZqRemoveLeftoverTemporaries, RemovesWhatNoWriterHoldsOfFilesWithTheExtension) {
  TFolder folder;
  for (const char* name : {".a.rr.Ab12Cd.part", ".b.RR.1F2E.part", ".c.rr.Zz9xY1.part", ".d.txt.Ab12Cd.part",
                           "e.rr.part", ".f.rr.part", ".g.rr.A1.part", "h.rr"})
    std::ofstream(folder.path / name) << "x";
  // A folder and a symbolic link with fitting names must stay too.
  fs::create_directory(folder.path / ".i.rr.ABCDEF.part");
  fs::create_symlink(folder.path / "h.rr", folder.path / ".j.rr.ABCDEF.part");
  // A writer at work holds the lock of its file.
  const int held = ::open((folder.path / ".c.rr.Zz9xY1.part").c_str(), O_RDONLY | O_CLOEXEC);
  // A flock lock belongs to the open file description, so it also holds against another open in
  // this same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The two removed are .a.rr.Ab12Cd.part and .b.RR.1F2E.part, so the extension matches in either
  // case; .g.rr.A1.part stays, its middle part being just two characters.
  EXPECT_EQ(ZqRemoveLeftoverTemporaries(folder.path, ".rr"), 2);
  EXPECT_EQ(Names(folder.path), (std::vector<std::string>{".c.rr.Zz9xY1.part", ".d.txt.Ab12Cd.part", ".f.rr.part",
                                                          ".g.rr.A1.part", ".i.rr.ABCDEF.part", ".j.rr.ABCDEF.part",
                                                          "e.rr.part", "h.rr"}));
  ::close(held);
  // Closing the descriptor released the lock, so the .c file now counts as left over.
  EXPECT_EQ(ZqRemoveLeftoverTemporaries(folder.path, ".rr"), 1);
  EXPECT_FALSE(fs::exists(folder.path / ".c.rr.Zz9xY1.part"));
  // A folder that does not exist gives 0, not an error.
  EXPECT_EQ(ZqRemoveLeftoverTemporaries(folder.path / "absent", ".rr"), 0);
}
