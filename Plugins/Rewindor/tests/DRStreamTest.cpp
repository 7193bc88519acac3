// The block engine and the stream manager: recording into blocks, saving
// and loading recording files, finding frames by time, and reading
// damaged files and temporary files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DRModelCatalogue.h"
#include "DRStreamManager.h"
#include "DRTestContainer.h"
#include "DRTestFiles.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"

using namespace drtest;
namespace fs = std::filesystem;

namespace {

// Records frames 0 .. aFrames - 1 at 60 Hz.
std::vector<size_t> Record(DRStreamManagerClass& aManager, int aFrames, size_t aBaseSize = 1700) {
  // Sizes are returned because a read asks for a byte count, and the tests must know how many
  // bytes each frame got.
  std::vector<size_t> sizes;
  aManager.Open(ProcessStateType::_psWriteOpen);
  for (int i = 0; i < aFrames; ++i) {
    const std::vector<uint8_t> bytes = FrameBytes(i, aBaseSize);
    aManager.LogStartFrame(FrameTime(i));
    aManager.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    aManager.LogEndFrame();
    sizes.push_back(bytes.size());
  }
  // Closing also finishes the last block, which may still be below the size at which a block
  // closes by itself.
  aManager.Close();
  return sizes;
}

// The frame the manager stands on, read whole.
std::vector<uint8_t> ReadCurrentFrame(DRStreamManagerClass& aManager, size_t aSize) {
  std::vector<uint8_t> bytes(aSize);
  const int32_t n = aManager.Read(bytes.data(), static_cast<int32_t>(aSize));
  // A short read shortens the vector, so a comparison fails on its length rather than on zero
  // padding. A negative result counts as 0 bytes, since resizing to a negative number turned
  // unsigned would ask for a huge vector.
  bytes.resize(static_cast<size_t>(std::max(n, 0)));
  return bytes;
}

using FullContainer = DRTestContainer;

// Turns the block under the cursor into its place in the list, so tests can compare it with the
// block numbers they worked out from the frame sizes.
int CurrentBlockIndex(DRStreamManagerClass& aManager) {
  return aManager.BlockProxies().IndexOfBlockProxy(aManager.CurrentBlock());
}

// A recording of 60 s at 60 Hz, saved once, shared by the tests below.
class DRStreamRecording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder has to exist before the recorder gets it as work folder, because the recorder's
    // temporary file is created there.
    folder = new TZqTempFolder();
    recorder = new DRStreamManagerClass();
    recorder->SetWorkFolder(folder->Path().string());
    sizes = Record(*recorder, 3600);
    file = folder->File("sixty.rr");
    // The container has no sections set, so the sections outside the frame data are written in
    // their empty form. The byte counts in the header test depend on this.
    DRStreamContainerClass container;
    ASSERT_EQ(recorder->SaveToFile(file, container), DRSaveResult::_srSaved) << recorder->LastMessage();
    bytes = ReadFile(file);
  }
  static void TearDownTestSuite() {
    // The manager goes first: it removes its own temporary file, which lies in the folder deleted
    // next.
    delete recorder;
    delete folder;
  }
  // Every test loads the shared file into its own manager, so cursor and cached blocks start
  // fresh. The recorder stays shared, and a test that changes it must put it back.
  void SetUp() override {
    DRStreamContainerClass container;
    ASSERT_TRUE(replay.LoadFromFile(file, container)) << replay.LastMessage();
    replay.Open(ProcessStateType::_psReadOpen);
  }

  // The starts are worked out from the frame sizes alone, not asked of the manager, so they serve
  // as an independent expectation. An index past the last block throws.
  static int FirstFrameOfBlock(int aBlock) { return ExpectedBlockStarts(sizes).at(static_cast<size_t>(aBlock)); }

  static inline TZqTempFolder* folder = nullptr;
  static inline DRStreamManagerClass* recorder = nullptr;
  static inline std::vector<size_t> sizes;
  static inline std::string file;
  static inline std::vector<uint8_t> bytes;
  DRStreamManagerClass replay;
};

TEST_F(DRStreamRecording, BlocksSplitWhereIndexAndBytesFirstReachOneMebibyte) {
  const std::vector<int> starts = ExpectedBlockStarts(sizes);
  // The cache test needs this many blocks too: its windows 1 to 4 and last - 3 to last have to
  // differ from all blocks.
  ASSERT_GE(starts.size(), 6u);
  DRStreamBlockProxyListClass& blocks = replay.BlockProxies();
  ASSERT_EQ(blocks.Count(), static_cast<int32_t>(starts.size()));
  for (size_t k = 0; k < starts.size(); ++k) {
    SCOPED_TRACE(k);
    const DRStreamBlockProxyClass& b = blocks.Item(static_cast<int32_t>(k));
    const int next = k + 1 < starts.size() ? starts[k + 1] : 3600;
    EXPECT_EQ(b.Frames(), next - starts[k]);
    EXPECT_EQ(b.TimeAtStart(), FrameTime(starts[k]));
    // A block ends where the next one begins, not at its own last frame, so no time falls between
    // two blocks. The last block has no successor and ends at frame 3599, about 59.98 s.
    EXPECT_EQ(b.TimeAtEnd(), k + 1 < starts.size() ? FrameTime(next) : FrameTime(3599));
  }
  EXPECT_DOUBLE_EQ(replay.TotalTimes(), FrameTime(3599));
}

// Checks the layout by position: 16 bytes of magic, the version at 16, the time offset at 20, nine
// 64-bit section offsets from 44 and zeros from 116 to 127. The first section starts at 128.
TEST_F(DRStreamRecording, FileHeaderAndBlockIndexAreByteExact) {
  ASSERT_GT(bytes.size(), 128u);
  // The length is passed explicitly because the text has 15 characters and a null; without it the
  // string would end before the null and the sixteenth byte would go unchecked.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 16), std::string("Korvan DRecData\0", 16));
  EXPECT_EQ(Get<int32_t>(bytes, 16), 10008);
  EXPECT_EQ(Get<double>(bytes, 20), 0.0);
  std::vector<int64_t> offsets;
  // (116 - 44) / 8 = 9 offsets.
  for (size_t at = 44; at < 116; at += 8) offsets.push_back(Get<int64_t>(bytes, at));
  for (size_t at = 116; at < 128; ++at) EXPECT_EQ(bytes[at], 0) << at;
  EXPECT_EQ(offsets[0], 128);
  for (size_t i = 1; i < offsets.size(); ++i) EXPECT_GT(offsets[i], offsets[i - 1]) << i;
  // Empty sections: no models, no resources, no contexts, format 256 with no spans.
  EXPECT_EQ(offsets[1] - offsets[0], 4);
  EXPECT_EQ(offsets[4] - offsets[3], 8);
  EXPECT_EQ(Get<int32_t>(bytes, static_cast<size_t>(offsets[3])), 256);

  const int32_t count = replay.BlockProxies().Count();
  // One index entry is 28 bytes: size 8, frame count 4, start time 8, end time 8. The list ends
  // with a 64-bit -1, so six blocks would take 28 * 6 + 8 = 176 bytes.
  EXPECT_EQ(offsets[5] - offsets[4], 28 * count + 8);
  EXPECT_EQ(Get<int64_t>(bytes, static_cast<size_t>(offsets[5] - 8)), -1);
  // Running sum of the sizes of the blocks before this one. The index stores no positions, so a
  // block's position has to equal the start of the frame data plus this sum.
  int64_t binary = 0;
  for (int32_t k = 0; k < count; ++k) {
    const size_t e = static_cast<size_t>(offsets[4]) + 28 * static_cast<size_t>(k);
    const DRStreamBlockProxyClass& b = replay.BlockProxies().Item(k);
    EXPECT_EQ(Get<int64_t>(bytes, e), b.BlockSize());
    EXPECT_EQ(Get<int32_t>(bytes, e + 8), b.Frames());
    EXPECT_EQ(Get<double>(bytes, e + 12), b.TimeAtStart());
    EXPECT_EQ(Get<double>(bytes, e + 20), b.TimeAtEnd());
    EXPECT_EQ(b.BlockPosition(), offsets[5] + binary);
    binary += b.BlockSize();
  }
  EXPECT_EQ(offsets[6] - offsets[5], binary);
  // Chapter: S = 0; Weather: no spans and 70 bytes; Appendix: 0.0, "NoProject", "NoScenario".
  EXPECT_EQ(offsets[7] - offsets[6], 4);
  EXPECT_EQ(offsets[8] - offsets[7], 4 + 70);
  // 8 bytes for the number, then two strings of a 4-byte length and their 9 and 10 characters: 35
  // bytes up to the end of the file.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()) - offsets[8], 8 + 4 + 9 + 4 + 10);
}

TEST_F(DRStreamRecording, EveryFrameIsFoundByTimeWithItsBytes) {
  for (int i = 0; i < 3600; ++i) {
    SCOPED_TRACE(i);
    // The frame's own time and a time inside it.
    for (double t : {FrameTime(i), FrameTime(i) + 0.4 / 60}) {
      // Both times must land on the same frame, and the read has to start at the frame's first
      // byte again although the first pass has already read the frame to its end.
      replay.Seek(SeekModeType::_smtFront, t);
      ASSERT_EQ(replay.CurrentTimeAtFrame(), FrameTime(i));
      ASSERT_EQ(ReadCurrentFrame(replay, sizes[static_cast<size_t>(i)]), FrameBytes(i));
    }
  }
}

TEST_F(DRStreamRecording, ReplayStepsForwardAndBackThroughEveryFrame) {
  // Both walks start on the frame they look for first: this seek stands on frame 0, and the way
  // back begins at 3598, where the way forward stopped. A walk must therefore also accept the
  // frame it stands on.
  replay.Seek(SeekModeType::_smtFront, 0);
  // The recording ends at its last frame's time, which the walk finds in
  // the frame before: stop one short.
  auto inside = [](int i) { return FrameTime(i) + 0.1 / 60; };
  for (int i = 0; i < 3599; ++i) {
    ASSERT_TRUE(replay.SearchFrameFromCurrentTime(SearchFrameType::_stNext, inside(i))) << i;
    ASSERT_EQ(replay.CurrentTimeAtFrame(), FrameTime(i)) << i;
    ASSERT_EQ(ReadCurrentFrame(replay, sizes[static_cast<size_t>(i)]), FrameBytes(i)) << i;
  }
  // Walking back crosses the block borders in the other direction, where the step has to land on
  // the last frame of the earlier block.
  for (int i = 3598; i >= 0; --i) {
    ASSERT_TRUE(replay.SearchFrameFromCurrentTime(SearchFrameType::_stPrev, inside(i))) << i;
    ASSERT_EQ(replay.CurrentTimeAtFrame(), FrameTime(i)) << i;
  }
}

TEST_F(DRStreamRecording, BorderTimesSelectTheLaterFrameAndBlock) {
  for (int k = 1; k < replay.BlockProxies().Count(); ++k) {
    SCOPED_TRACE(k);
    const int first = FirstFrameOfBlock(k);
    // The nudges stay within the tolerance at a border: even 0.9e-5 s too early still counts as
    // the later frame. The check below with 1e-4 s lies outside it, so the tolerance is somewhere
    // between the two.
    for (double nudge : {0.0, -0.9e-5, 0.9e-5}) {
      replay.Seek(SeekModeType::_smtFront, FrameTime(first) + nudge);
      EXPECT_EQ(CurrentBlockIndex(replay), k);
      // The index counts from the block's own first frame, so 0 here means the later block was
      // entered at its start.
      EXPECT_EQ(replay.CurrentBlock()->CurrentIndexOfFrame(), 0);
    }
    // Inside a block: the border of two frames takes the later one.
    replay.Seek(SeekModeType::_smtFront, FrameTime(first + 5));
    EXPECT_EQ(replay.CurrentBlock()->CurrentIndexOfFrame(), 5);
    // Well before the border: the earlier block.
    replay.Seek(SeekModeType::_smtFront, FrameTime(first) - 1e-4);
    EXPECT_EQ(CurrentBlockIndex(replay), k - 1);
  }
}

// In the middle the window is one block before the cursor and two after it, so cursor 2 holds 1 to
// 4. At either end it slides inward and still holds four blocks, so the last block keeps the three
// before it.
TEST_F(DRStreamRecording, CacheHoldsTheCursorBlockAndThreeAroundIt) {
  const int last = replay.BlockProxies().Count() - 1;
  struct Case {
    int cursor;
    int from, to;
  };
  for (const Case& c : {Case{2, 1, 4}, Case{0, 0, 3}, Case{last, last - 3, last}, Case{last - 1, last - 3, last}}) {
    SCOPED_TRACE(c.cursor);
    // 0.01 s is inside the first frame, which lasts about 0.0167 s, and far enough from the border
    // that no tolerance decides which block is chosen.
    replay.Seek(SeekModeType::_smtFront, FrameTime(FirstFrameOfBlock(c.cursor)) + 0.01);
    ASSERT_EQ(CurrentBlockIndex(replay), c.cursor);
    // Blocks outside the window are checked as well, so a block left in memory by an earlier case
    // fails the test just as a missing one does.
    for (int k = 0; k <= last; ++k)
      EXPECT_EQ(replay.BlockProxies().Item(k).HasInstance(), k >= c.from && k <= c.to) << k;
  }
}

// Inflates the blocks with a second zlib reader, so an error shared by this program's writer and
// reader cannot hide. Without Python and its zlib module the test is skipped.
TEST_F(DRStreamRecording, SavedBlocksInflateWithPythonZlib) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 with zlib is missing";
  const std::string out = folder->File("inflated");
  fs::create_directories(out);
  const std::string script = folder->File("inflate.py");
  // The script follows the file format itself: it takes the nine offsets, collects sizes from the
  // block index up to -1, then skips a 4-byte frame count and 12 bytes per frame in each block to
  // reach the zlib data. The stream is a temporary, so the script is closed and complete at the
  // end of this statement.
  std::ofstream(script) << R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
offsets = struct.unpack_from('<9q', data, 44)
at, blocks = offsets[4], []
while True:
    size, = struct.unpack_from('<q', data, at)
    if size == -1: break
    blocks.append(size); at += 28
pos = offsets[5]
for k, size in enumerate(blocks):
    n, = struct.unpack_from('<i', data, pos)
    raw = zlib.decompress(data[pos + 4 + 12 * n: pos + size])
    open('%s/%d.raw' % (sys.argv[2], k), 'wb').write(raw)
    pos += size
)";
  ASSERT_EQ(std::system(("python3 " + script + " " + file + " " + out).c_str()), 0);
  const std::vector<int> starts = ExpectedBlockStarts(sizes);
  for (size_t k = 0; k < starts.size(); ++k) {
    // The inflated bytes are the block's frames one after another with nothing between them; times
    // and positions are in the table before the zlib data.
    std::vector<uint8_t> expected;
    const int end = k + 1 < starts.size() ? starts[k + 1] : 3600;
    for (int i = starts[k]; i < end; ++i) {
      const std::vector<uint8_t> f = FrameBytes(i);
      expected.insert(expected.end(), f.begin(), f.end());
    }
    EXPECT_EQ(ReadFile(out + "/" + std::to_string(k) + ".raw"), expected) << k;
  }
}

// A time offset cuts whole blocks, not frames. The offset lies ten frames into the third block, so
// two blocks are dropped and the third is kept whole, with the ten frames before the offset still
// in it.
TEST_F(DRStreamRecording, TimeOffsetInTheThirdBlockKeepsBlocksFromThereOn) {
  const int first = FirstFrameOfBlock(2);
  const double offset = FrameTime(first + 10);
  recorder->SetTimeOffset(offset);
  const std::string cut = folder->File("last.rr");
  DRStreamContainerClass container;
  ASSERT_EQ(recorder->SaveToFile(cut, container), DRSaveResult::_srSaved);
  // The recorder is shared by the whole suite, so the offset goes back to 0 for the tests that run
  // later.
  recorder->SetTimeOffset(0);

  const std::vector<uint8_t> saved = ReadFile(cut);
  EXPECT_EQ(Get<double>(saved, 20), offset);
  const int32_t all = recorder->BlockProxies().Count();
  // The fifth and sixth of the nine offsets, at bytes 76 and 84: the block index and the frame
  // data.
  const size_t blockData = static_cast<size_t>(Get<int64_t>(saved, 44 + 8 * 4));
  const size_t binaryData = static_cast<size_t>(Get<int64_t>(saved, 44 + 8 * 5));
  EXPECT_EQ(binaryData - blockData, 28u * static_cast<size_t>(all - 2) + 8);
  // Index times stay those of the original recording. The shift is stored once in the header, and
  // a reader has to apply it.
  EXPECT_EQ(Get<double>(saved, blockData + 12), FrameTime(first));
  // BinaryData starts with that block's bytes as the temporary file has them.
  const DRStreamBlockProxyClass& third = recorder->BlockProxies().Item(2);
  const std::vector<uint8_t> temp = ReadFile(recorder->CurrentFileName());
  // Equal bytes show that the save copies the compressed block as it is, without inflating and
  // compressing it again.
  ASSERT_TRUE(std::equal(temp.begin() + third.BlockPosition(), temp.begin() + third.BlockPosition() + third.BlockSize(),
                         saved.begin() + static_cast<std::ptrdiff_t>(binaryData)));

  DRStreamManagerClass later;
  ASSERT_TRUE(later.LoadFromFile(cut, container));
  EXPECT_EQ(later.BlockProxies().Count(), all - 2);
  EXPECT_DOUBLE_EQ(later.TotalTimes(), FrameTime(3599) - offset);
  later.Open(ProcessStateType::_psReadOpen);
  // Time 0 in the cut file means the offset, so the seek must pass the ten earlier frames of the
  // kept block and stop at frame first + 10.
  later.Seek(SeekModeType::_smtFront, 0);
  EXPECT_DOUBLE_EQ(later.CurrentTimeAtFrame() + offset, FrameTime(first + 10));
  EXPECT_EQ(ReadCurrentFrame(later, FrameBytes(first + 10).size()), FrameBytes(first + 10));
}

// ---------------------------------------------------------------- splitting

class DRStreamBlockSplit : public ::testing::Test {
 protected:
  void SetUp() override { manager.SetWorkFolder(folder.Path().string()); }
  // The contents don't matter here, only the raw size: the rule for closing a block counts bytes
  // before compression, so 2000000 equal bytes count in full.
  void Frame(double aTime, size_t aSize) {
    const std::vector<uint8_t> bytes(aSize, 7);
    manager.LogStartFrame(aTime);
    manager.Write(bytes.data(), static_cast<int32_t>(aSize));
    manager.LogEndFrame();
  }
  TZqTempFolder folder;
  DRStreamManagerClass manager;
};

TEST_F(DRStreamBlockSplit, TheFrameReachingExactlyOneMebibyteClosesTheBlock) {
  // 4 + 12 * 2 + raw: the second frame's size decides.
  struct Case {
    size_t second;
    bool closes;
  };
  // The two frames make a table of 4 + 24 = 28 bytes, and the first frame adds 100. The first case
  // gives 28 + 100 + 1048448 = 1048576 and closes the block; one byte less gives 1048575 and
  // leaves it open. The third passes the limit in one frame, which is still not split.
  for (const Case& c : {Case{1048576 - 28 - 100, true}, Case{1048576 - 28 - 101, false}, Case{2000000, true}}) {
    SCOPED_TRACE(c.second);
    // Opening for writing starts a new recording, so the blocks of the case before are gone and
    // the count starts over.
    manager.Open(ProcessStateType::_psWriteOpen);
    Frame(0.0, 100);
    Frame(0.5, c.second);
    DRStreamBlockProxyListClass& blocks = manager.BlockProxies();
    // A full block is closed at once, but the next one appears only when another frame starts. A
    // recording that stops here gets no empty block.
    ASSERT_EQ(blocks.Count(), 1);
    EXPECT_EQ(blocks.Item(0).SaveIsOver(), c.closes);
    Frame(1.0, 10);
    ASSERT_EQ(blocks.Count(), c.closes ? 2 : 1);
    if (c.closes) {
      EXPECT_EQ(blocks.Item(1).TimeAtStart(), 1.0);
    }
    manager.Close();
    // Both cases end at 1.0 for different reasons: a closed block ends where the following frame
    // starts, and a block that stayed open ends at its own last frame, which is the third one.
    EXPECT_EQ(blocks.Item(0).TimeAtEnd(), c.closes ? 1.0 : 1.0);
    EXPECT_EQ(blocks.Item(0).Frames(), c.closes ? 2 : 3);
  }
}

TEST_F(DRStreamBlockSplit, ASmallRecordingIsOneBlockClosedWhenRecordingStops) {
  manager.Open(ProcessStateType::_psWriteOpen);
  for (int i = 0; i < 100; ++i) Frame(FrameTime(i), 50);
  // 4 + 12 * 100 + 100 * 50 = 6204 bytes, far below one mebibyte, so the size rule cannot have
  // closed the block and closing the manager has to do it.
  EXPECT_FALSE(manager.BlockProxies().Item(0).SaveIsOver());
  manager.Close();
  ASSERT_EQ(manager.BlockProxies().Count(), 1);
  // 4 + 12 * 100 is the frame table alone; anything above it is the compressed data that follows.
  EXPECT_GT(manager.BlockProxies().Item(0).BlockSize(), 4 + 12 * 100);
  EXPECT_EQ(manager.BlockProxies().Item(0).TimeAtEnd(), FrameTime(99));
  // The temporary file holds blocks and nothing else, with no header or index, so its size is the
  // sum of the block sizes.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(manager.CurrentFileName())), manager.BlockProxies().TotalSize());
}

// ---------------------------------------------------------------- typed values and stepping

TEST(DRStreamValues, TypedValuesRoundTripThroughAFrame) {
  TZqTempFolder folder;
  DRStreamManagerClass m;
  m.SetWorkFolder(folder.Path().string());
  int32_t i32 = 0;
  // Reading before anything was opened gives 0 bytes, not an error.
  EXPECT_EQ(m.Read(i32), 0);  // no block
  m.Open(ProcessStateType::_psWriteOpen);
  m.LogStartFrame(1.0);
  m.Write(int32_t{-5});
  // Above the largest signed 32-bit number, so a detour through a signed value would show.
  m.Write(uint32_t{4000000000u});
  m.Write(2.5);
  m.Write(1.25f);
  m.Write(true);
  m.Write(uint16_t{65535});
  m.Write(std::string("Grüße"));
  m.WriteEOD();
  m.LogEndFrame();
  m.Close();
  m.Open(ProcessStateType::_psReadOpen);
  m.Seek(SeekModeType::_smtFront, 1.0);
  uint32_t u32 = 0;
  double f64 = 0;
  float f32 = 0;
  bool flag = false;
  uint16_t word = 0;
  std::string text;
  // PreRead returns the value and leaves the position alone. The read after it gets the same -5,
  // and if the position had moved, every later value would come out wrong.
  EXPECT_EQ(m.PreRead(i32), 4);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(m.Read(i32), 4);
  EXPECT_EQ(m.Read(u32), 4);
  EXPECT_EQ(m.Read(f64), 8);
  EXPECT_EQ(m.Read(f32), 4);
  EXPECT_EQ(m.Read(flag), 1);
  EXPECT_EQ(m.Read(word), 2);
  // A string is a 4-byte length and its bytes. The text has five characters but 7 bytes in UTF-8,
  // as two of them take 2 bytes each.
  EXPECT_EQ(m.Read(text), 4 + 7);
  EXPECT_EQ(std::make_tuple(i32, u32, f64, f32, flag, word, text),
            std::make_tuple(-5, 4000000000u, 2.5, 1.25f, true, uint16_t{65535}, std::string("Grüße")));
  // The end mark is read like an ordinary 32-bit value and then recognized by CheckEOD, so a
  // reader has to test the value it got.
  m.Read(i32);
  EXPECT_TRUE(DRStreamManagerClass::CheckEOD(i32));
  EXPECT_EQ(m.Read(i32), 0);  // past the frame's bytes
}

class DRStreamStepping : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetWorkFolder(folder.Path().string());
    sizes = Record(m, 1500, 1500);  // three blocks or so
    m.Open(ProcessStateType::_psReadOpen);
  }
  TZqTempFolder folder;
  DRStreamManagerClass m;
  std::vector<size_t> sizes;
};

TEST_F(DRStreamStepping, SeekNextFrameCrossesBlocksAndStopsAtTheEnds) {
  ASSERT_GE(m.BlockProxies().Count(), 2);
  m.Seek(SeekModeType::_smtFront, 0);
  // A refused step returns false and leaves the cursor on its frame. The same holds at the other
  // end.
  EXPECT_FALSE(m.SeekNextFrame(SearchFrameType::_stPrev));
  EXPECT_EQ(m.CurrentTimeAtFrame(), 0.0);
  for (int i = 1; i < 1500; ++i) {
    ASSERT_TRUE(m.SeekNextFrame(SearchFrameType::_stNext)) << i;
    ASSERT_EQ(m.CurrentTimeAtFrame(), FrameTime(i));
    // Reading the frame to its end must not disturb the stepping: the next step still goes to the
    // following frame.
    ASSERT_EQ(ReadCurrentFrame(m, sizes[static_cast<size_t>(i)]), FrameBytes(i, 1500));
  }
  EXPECT_FALSE(m.SeekNextFrame(SearchFrameType::_stNext));
  EXPECT_EQ(m.CurrentTimeAtFrame(), FrameTime(1499));
  // Going back gives 1498 and not 1499, so the refused step before it did not push the cursor past
  // the last frame.
  ASSERT_TRUE(m.SeekNextFrame(SearchFrameType::_stPrev));
  EXPECT_EQ(m.CurrentTimeAtFrame(), FrameTime(1498));
}

TEST_F(DRStreamStepping, AFailedWalkPositionsByTimeAndKeepsTheCurrentTime) {
  m.Seek(SeekModeType::_smtFront, FrameTime(100));
  // Walking forward from frame 100 never meets frame 50.
  EXPECT_FALSE(m.SearchFrameFromCurrentTime(SearchFrameType::_stNext, FrameTime(50)));
  EXPECT_EQ(m.CurrentTimeAtFrame(), FrameTime(50));
  EXPECT_EQ(m.CurrentTime(), FrameTime(100));
  EXPECT_EQ(ReadCurrentFrame(m, sizes[50]), FrameBytes(50, 1500));
}

TEST_F(DRStreamStepping, TimesOutsideTheRecordingAreClampedOrRefused) {
  // Seek clamps to the ends of the recording and returns the time it used, while the walk throws
  // for a time past the end.
  EXPECT_EQ(m.Seek(SeekModeType::_smtFront, -3), 0.0);
  EXPECT_DOUBLE_EQ(m.Seek(SeekModeType::_smtFront, 1e6), FrameTime(1499));
  EXPECT_EQ(m.CurrentTimeAtFrame(), FrameTime(1499));
  EXPECT_THROW(m.SearchFrameFromCurrentTime(SearchFrameType::_stNext, 1e6), EZqError);
}

// ---------------------------------------------------------------- versions

TEST(DRStreamFileVersions, OlderVersionsLoadWithTheirOffsetTables) {
  TZqTempFolder folder;
  struct Case {
    int32_t version;
    int offsets;
  };
  // The number of section offsets in the header grew with the version. A reader that assumed nine
  // would take other bytes for offsets in the older files.
  for (const Case& c : {Case{10000, 4}, Case{10001, 6}, Case{10002, 6}, Case{10003, 7}, Case{10004, 8},
                        Case{10005, 8}, Case{10006, 8}, Case{10007, 9}, Case{10008, 9}}) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(DRSectionCountOfVersion(c.version), c.offsets);
    FileParts parts;
    parts.version = c.version;
    parts.blocks = {{{0.0, {1, 2, 3}}, {0.5, {4, 5}}}, {{1.0, {6}}, {1.5, {7, 8, 9, 10}}}};
    const std::string name = folder.File(std::to_string(c.version) + ".rr");
    WriteFile(name, BuildFile(parts));
    DRStreamManagerClass m;
    DRAppendixClass appendix;
    DRStreamContainerClass container;
    container.SetContent(DRContentType::_drcAppendix, &appendix);
    ASSERT_TRUE(m.LoadFromFile(name, container)) << m.LastMessage();
    EXPECT_EQ(m.Version(), c.version);
    // Files before 10003 bring no appendix, so the section shows its default names.
    EXPECT_EQ(appendix.ProjectName(), c.version >= 10003 ? "Project" : "NoProject");
    ASSERT_EQ(m.BlockProxies().Count(), 2);
    m.Open(ProcessStateType::_psReadOpen);
    // 1.6 lies after the last frame at 1.5 and is clamped, so the last frame is read. The next
    // seek goes back into the other block.
    m.Seek(SeekModeType::_smtFront, 1.6);
    EXPECT_EQ(ReadCurrentFrame(m, 4), (std::vector<uint8_t>{7, 8, 9, 10}));
    m.Seek(SeekModeType::_smtFront, 0.5);
    EXPECT_EQ(ReadCurrentFrame(m, 2), (std::vector<uint8_t>{4, 5}));

    DRStreamFileRecord record;
    record.FileName = name;
    // PreLoad fills the record with version, offsets and appendix without a manager to load into.
    // The second argument decides whether problems are raised or passed over in silence.
    ASSERT_TRUE(DRStreamManagerClass::PreLoad(record, true));
    EXPECT_EQ(record.Version, c.version);
    // The first section starts at 128 in every version tested; a shorter offset table leaves the
    // header the same length.
    EXPECT_EQ(record.Offsets[0], 128);
    EXPECT_EQ(record.Appendix.ScenarioName(), c.version >= 10003 ? "Scenario" : "NoScenario");
  }
}

class DRStreamRefusedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FileParts parts;
    parts.blocks = {{{0.0, {1}}, {0.5, {2}}}};
    good = folder.File("good.rr");
    WriteFile(good, BuildFile(parts));
  }
  // Loads the good file first, so a refused file is seen to empty the list.
  void ExpectRefused(const std::vector<uint8_t>& aBytes, const std::string& aMessagePart) {
    const std::string name = folder.File("bad.rr");
    WriteFile(name, aBytes);
    DRStreamManagerClass m;
    FullContainer sections;
    ASSERT_TRUE(m.LoadFromFile(good, sections.container));
    ASSERT_EQ(m.BlockProxies().Count(), 1);
    EXPECT_FALSE(m.LoadFromFile(name, sections.container));
    // Refusing a file also drops the recording loaded before it, so the manager cannot go on
    // replaying the old frames under the new file's name.
    EXPECT_EQ(m.BlockProxies().Count(), 0);
    EXPECT_NE(m.LastMessage().find(aMessagePart), std::string::npos) << m.LastMessage();
    EXPECT_FALSE(m.CanReplay());
  }
  TZqTempFolder folder;
  std::string good;
};

TEST_F(DRStreamRefusedFiles, ANewerVersionIsShownAsOpenError) {
  TZqTestHost host;
  TScriptedDialogResponder responder;
  // The scope takes the responder's address, so the responder is declared first and outlives it.
  TDialogResponderScope scope(&responder);
  std::string caption;
  TMsgDlgType type = mtCustom;
  responder.Expect(TZqDialogKind::Message, "Cannot read the file. because a version is new.", [&](TZqDialog& d) {
    caption = d.Caption;
    type = d.Type;
    d.Result = mrOk;
  });
  FileParts parts;
  // One above 10008, the highest version that loads in the tests above.
  parts.version = 10009;
  parts.blocks = {{{0.0, {1}}}};
  ExpectRefused(BuildFile(parts), "version is new");
  EXPECT_EQ(caption, "Open Error");
  EXPECT_EQ(type, mtError);
  // The search window's reader shows it only when asked to raise errors.
  responder.ExpectMessage("because a version is new", mrOk);
  DRStreamFileRecord record;
  record.FileName = folder.File("bad.rr");
  EXPECT_FALSE(DRStreamManagerClass::PreLoad(record, false));
  EXPECT_FALSE(DRStreamManagerClass::PreLoad(record, true));
  // The version is filled in although the file is refused, so a caller can still show it.
  EXPECT_EQ(record.Version, 10009);
  responder.CheckAllAnswered();
}

TEST_F(DRStreamRefusedFiles, AnOlderVersionOrAnotherMagicIsNoRecording) {
  FileParts parts;
  // One below 10000, the oldest version that loads in the tests above.
  parts.version = 9999;
  parts.blocks = {{{0.0, {1}}}};
  ExpectRefused(BuildFile(parts), "Error file kind");
  parts.version = 10008;
  std::vector<uint8_t> bytes = BuildFile(parts);
  // Byte 7 is inside the 16-byte magic, so one changed character is enough for the file to be
  // refused.
  bytes[7] = 'X';
  ExpectRefused(bytes, "Error file kind");
  DRStreamFileRecord record;
  record.FileName = folder.File("bad.rr");
  EXPECT_FALSE(DRStreamManagerClass::PreLoad(record, false));
  // Here the reader throws when asked to raise errors, unlike for a newer version, where it shows
  // a message and returns false.
  EXPECT_THROW(DRStreamManagerClass::PreLoad(record, true), EZqError);
}

TEST_F(DRStreamRefusedFiles, LyingCountsAndOffsetsFailCleanly) {
  FileParts parts;
  parts.blocks = {{{0.0, {1, 2}}, {0.5, {3}}}, {{1.0, {4}}}};
  const std::vector<uint8_t> base = BuildFile(parts);
  // Offsets are taken from the undamaged bytes, so the positions stay valid whatever a change does
  // to its copy.
  auto offset = [&](int s) { return static_cast<size_t>(Get<int64_t>(base, 44 + 8 * static_cast<size_t>(s))); };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* message;
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put64 = [](std::vector<uint8_t>& b, size_t at, int64_t v) { std::memcpy(&b[at], &v, 8); };
  // Each case breaks one field and names part of the message expected for it. A header cut to 60
  // bytes lacks most of its offsets; byte 44 + 16 is the third offset, and 20 would point into the
  // 128-byte header. In an index entry the frame count is at +8 and the start time at +12, so 28 +
  // 12 is the second block's start, set here before the first block's.
  const std::vector<Case> cases = {
      {"header cut", [](std::vector<uint8_t>& b) { b.resize(60); }, "ends inside"},
      {"huge model count", [&](std::vector<uint8_t>& b) { put32(b, 128, 0x7FFFFFFF); }, "count of model records"},
      {"model kind 7",
       [&](std::vector<uint8_t>& b) {
         // One model record is announced, and the byte right after the 4-byte count is its kind.
         // Without the count of 1 the kind would not be read at all.
         put32(b, 128, 1);
         b[132] = 7;
       },
       "Load model info type error"},
      {"context offset past the end", [&](std::vector<uint8_t>& b) { put64(b, 44 + 16, 1 << 30); }, "past the end"},
      {"offset inside the header", [&](std::vector<uint8_t>& b) { put64(b, 44 + 16, 20); }, "inside the header"},
      {"huge context count", [&](std::vector<uint8_t>& b) { put32(b, offset(2), 1 << 28); }, "context spans"},
      {"frames beyond the block size",
       [&](std::vector<uint8_t>& b) { put32(b, offset(4) + 8, 1000000); }, "cannot be a block"},
      {"blocks out of time order",
       [&](std::vector<uint8_t>& b) { put64(b, offset(4) + 28 + 12, std::bit_cast<int64_t>(-5.0)); },
       "time order"},
      {"index larger than BinaryData",
       [&](std::vector<uint8_t>& b) { put64(b, offset(4), Get<int64_t>(b, offset(4)) + 6); }, "BinaryData"},
      {"huge chapter count", [&](std::vector<uint8_t>& b) { put32(b, offset(6), 0x7FFFFFF0); }, "chapter bytes"},
      {"no end of the block index", [&](std::vector<uint8_t>& b) { b.resize(offset(5) - 8); }, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps the damage of one from hiding the next.
    std::vector<uint8_t> bytes = base;
    c.change(bytes);
    ExpectRefused(bytes, c.message);
  }
}

TEST_F(DRStreamRefusedFiles, AFileCutInsideItsFramesLoadsItsCompleteBlocks) {
  FileParts parts;
  for (int k = 0; k < 3; ++k) {
    std::vector<Frame> frames;
    for (int i = 0; i < 10; ++i) frames.push_back({k * 10.0 + i, FrameBytes(k * 10 + i, 100)});
    parts.blocks.push_back(frames);
  }
  std::vector<uint8_t> bytes = BuildFile(parts);
  // Byte 84 is the offset of the frame data and byte 76 that of the block index, whose first 8
  // bytes are the size of the first block.
  const size_t binary = static_cast<size_t>(Get<int64_t>(bytes, 44 + 40));
  const size_t firstSize = static_cast<size_t>(Get<int64_t>(bytes, static_cast<size_t>(Get<int64_t>(bytes, 44 + 32))));
  bytes.resize(binary + firstSize + 20);  // inside the second block
  const std::string name = folder.File("cut.rr");
  WriteFile(name, bytes);
  DRStreamManagerClass m;
  FullContainer sections;
  sections.appendix.SetProjectName("kept");
  ASSERT_TRUE(m.LoadFromFile(name, sections.container));
  EXPECT_EQ(m.BlockProxies().Count(), 1);
  // The cut also took the appendix, which comes after the frame data. A section that cannot be
  // read leaves its object as it was, so the name set above stays.
  EXPECT_EQ(sections.appendix.ProjectName(), "kept");  // its section is gone with the cut
  // The recording runs to 29.0 and the first block to 10.0, where the second would begin, so 19.0
  // seconds are missing.
  EXPECT_NE(m.LastMessage().find("19.0 seconds"), std::string::npos) << m.LastMessage();
  m.Open(ProcessStateType::_psReadOpen);
  // 9.5 is after the block's last frame at 9 but before its end at 10.0, so that frame is the one
  // shown.
  m.Seek(SeekModeType::_smtFront, 9.5);
  EXPECT_EQ(ReadCurrentFrame(m, FrameBytes(9, 100).size()), FrameBytes(9, 100));
}

TEST_F(DRStreamRefusedFiles, BlockSizesAddingUpPastAnyPositionCutTheFileAtTheFirst) {
  FileParts parts;
  parts.blocks = {{{0.0, {1, 2}}}, {{1.0, {3}}}, {{2.0, {4}}}};
  std::vector<uint8_t> bytes = BuildFile(parts);
  const size_t index = static_cast<size_t>(Get<int64_t>(bytes, 44 + 32));
  constexpr size_t kIndexEntry = 28;
  for (size_t k = 0; k < 2; ++k) {
    // One such size still fits a signed 64-bit number, but two add up to 0xA000000000000000, past
    // the largest one. A sum that wrapped could look like a position inside the file, so the check
    // has to work without overflowing.
    const int64_t huge = int64_t{0x5000000000000000};
    std::memcpy(&bytes[index + k * kIndexEntry], &huge, 8);
  }
  const std::string name = folder.File("lying.rr");
  WriteFile(name, bytes);
  DRStreamManagerClass m;
  FullContainer sections;
  // Loading succeeds with no blocks: unreadable frame data is reported in the message, not treated
  // as a refused file.
  ASSERT_TRUE(m.LoadFromFile(name, sections.container));
  EXPECT_EQ(m.BlockProxies().Count(), 0);
  EXPECT_NE(m.LastMessage().find("cut short"), std::string::npos) << m.LastMessage();
}

TEST_F(DRStreamRefusedFiles, ADoubledBlockSizeCutsTheFileAtThatBlockWithTheSecondsBeforeIt) {
  FileParts parts;
  for (int k = 0; k < 3; ++k) {
    std::vector<Frame> frames;
    for (int i = 0; i < 10; ++i) frames.push_back({k * 10.0 + i, FrameBytes(k * 10 + i, 100)});
    parts.blocks.push_back(frames);
  }
  const std::vector<uint8_t> base = BuildFile(parts);
  const size_t index = static_cast<size_t>(Get<int64_t>(base, 44 + 32));
  // The block is counted from 0 here and from 1 in the message. Blocks last 10 seconds and the
  // recording ends at 29.0, so damage in the second block leaves 10.0 seconds readable and 19.0
  // missing.
  const struct {
    size_t block;
    int32_t kept;
    const char* message;
  } cases[] = {
      {0, 0, "from block 1 on: 0.0 seconds can be read, 29.0 seconds of the recording are missing."},
      {1, 1, "from block 2 on: 10.0 seconds can be read, 19.0 seconds of the recording are missing."},
      // The last block's size runs past the end, as in a file cut short.
      {2, 2, "cut short inside its frame data: 20.0 seconds can be read, 9.0 seconds of the recording are missing."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    std::vector<uint8_t> bytes = base;
    const size_t at = index + c.block * DRBlockDataEntrySize;
    // Twice the size reaches into the following blocks, so for the first two blocks the position
    // is still inside the file, and the end of the file alone does not show the damage.
    const int64_t doubled = 2 * Get<int64_t>(bytes, at);
    std::memcpy(&bytes[at], &doubled, 8);
    const std::string name = folder.File("doubled.rr");
    WriteFile(name, bytes);
    DRStreamManagerClass m;
    FullContainer sections;
    ASSERT_TRUE(m.LoadFromFile(name, sections.container)) << m.LastMessage();
    EXPECT_EQ(m.BlockProxies().Count(), c.kept);
    EXPECT_NE(m.LastMessage().find(c.message), std::string::npos) << m.LastMessage();
    // Every frame of the blocks kept reads back.
    m.Open(ProcessStateType::_psReadOpen);
    for (int i = 0; i < 10 * c.kept; ++i) {
      // Half a second into a frame that lasts one, so no border tolerance takes part in the
      // choice.
      m.Seek(SeekModeType::_smtFront, i + 0.5);
      EXPECT_EQ(ReadCurrentFrame(m, FrameBytes(i, 100).size()), FrameBytes(i, 100)) << i;
    }
  }
}

TEST_F(DRStreamRefusedFiles, BlocksBeyondTwoGibibytesReplay) {
  FileParts parts;
  parts.blocks = {{{0.0, {1, 2}}, {0.5, {3}}}, {{1.0, {4, 5, 6}}}};
  // 5 GiB, more than 32 bits can count, so a position cut down to 32 bits anywhere on the way
  // would read the wrong bytes.
  const uint64_t gap = 5ull << 30;
  const auto [head, tail] = BuildFileAround(parts, gap);
  const std::string name = folder.File("large.rr");
  {
    // Sparse: the gap takes no room on disk.
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Seeking past the end before writing leaves a hole that reads as zeros. The stream's scope
    // ends before the file is loaded, so the tail is written out by then.
    out.seekp(static_cast<std::streamoff>(head.size() + gap));
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  }
  DRStreamManagerClass m;
  DRTestContainer sections;
  ASSERT_TRUE(m.LoadFromFile(name, sections.container)) << m.LastMessage();
  EXPECT_GT(m.BlockProxies().Item(1).BlockPosition(), int64_t{1} << 32);
  // The appendix follows the frame data, so reading its name shows that section offsets beyond 4
  // GiB work as well as block positions.
  EXPECT_EQ(sections.appendix.ProjectName(), "Project");
  m.Open(ProcessStateType::_psReadOpen);
  m.Seek(SeekModeType::_smtFront, 1.0);
  EXPECT_EQ(ReadCurrentFrame(m, 3), (std::vector<uint8_t>{4, 5, 6}));
}

// ---------------------------------------------------------------- blocks from outside

TEST(DRStreamBlockDecode, ABlockInflatingBeyondSixtyFourMebibytesIsRefused) {
  // One byte over the limit. Zeros compress to a small part of that, so the size of the stored
  // block gives no warning and the limit has to apply to the inflated bytes.
  const std::vector<uint8_t> block = BuildBlock({{0.0, std::vector<uint8_t>((64u << 20) + 1, 0)}});
  ZqMemoryByteSource source(block);
  DRStreamBlockInstanceClass contents;
  try {
    contents.Decode(source, 0, block.size());
    FAIL() << "no error";
  } catch (const EDRFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
  }
  // A failed decode leaves no frames behind, so the instance cannot pass for a block that was
  // read.
  EXPECT_EQ(contents.Frames(), 0);
}

TEST(DRStreamBlockDecode, BadBlocksSayWhatIsWrong) {
  const std::vector<uint8_t> good = BuildBlock({{0.0, {1, 2, 3}}, {1.0, {4}}});
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* message;
  };
  // The block starts with its frame count in 4 bytes, then 12 bytes per frame: the time in 8 and
  // the position in 4. With two frames the positions are at 12 and 24 and the zlib data starts at
  // 28. Position 9 lies past the 4 raw bytes, and 0x40 in the count's highest byte means over a
  // billion frames.
  const std::vector<Case> cases = {
      {"no frames", [](std::vector<uint8_t>& b) { b[0] = 0; }, "no frames"},
      {"too many frames", [](std::vector<uint8_t>& b) { b[3] = 0x40; }, "needs more than"},
      {"first frame not at 0", [](std::vector<uint8_t>& b) { b[12] = 1; }, "out of order"},
      {"frame past the bytes", [](std::vector<uint8_t>& b) { b[24] = 9; }, "points past"},
      {"bad zlib", [](std::vector<uint8_t>& b) { b[28] ^= 0xFF; }, "zlib"},
      {"cut zlib", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, "cut short"},
      {"bytes after zlib", [](std::vector<uint8_t>& b) { b.push_back(0); }, "after its zlib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.change(bytes);
    ZqMemoryByteSource source(bytes);
    DRStreamBlockInstanceClass contents;
    try {
      contents.Decode(source, 0, bytes.size());
      // A missing error is noted without ending the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EDRFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------- temporary files

TEST(DRStreamRescan, ATemporaryFileCutAnywhereInBlockKKeepsTheBlocksBefore) {
  TZqTempFolder folder;
  std::vector<std::vector<Frame>> blocks;
  std::vector<uint8_t> temp;
  std::vector<size_t> starts;
  for (int k = 0; k < 3; ++k) {
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back({FrameTime(k * 4 + i), FrameBytes(k * 4 + i, 20)});
    starts.push_back(temp.size());
    // Blocks are put one after another with no index, as in a recorder's temporary file. Recovery
    // has to find each border by decoding the block before it.
    const std::vector<uint8_t> b = BuildBlock(frames);
    temp.insert(temp.end(), b.begin(), b.end());
    blocks.push_back(frames);
  }
  // The end of the last block goes in as a fourth start, so the loop below has an upper bound for
  // k = 2 too.
  starts.push_back(temp.size());
  const std::string name = folder.File("DRe1234.tmp");
  for (int k = 0; k < 3; ++k) {
    // Goes through every length from the border before block k to one byte short of its end.
    // Blocks 0 to k - 1 are then complete and block k is not, so k is also the number of blocks
    // expected back.
    for (size_t cut = starts[static_cast<size_t>(k)]; cut < starts[static_cast<size_t>(k) + 1]; ++cut) {
      SCOPED_TRACE(std::to_string(k) + " at " + std::to_string(cut));
      WriteFile(name, std::vector<uint8_t>(temp.begin(), temp.begin() + static_cast<std::ptrdiff_t>(cut)));
      DRStreamManagerClass m;
      ASSERT_EQ(m.RecoverTemporaryFile(name), k);
      m.Open(ProcessStateType::_psReadOpen);
      for (int i = 0; i < 4 * k; ++i) {
        m.Seek(SeekModeType::_smtFront, FrameTime(i));
        ASSERT_EQ(ReadCurrentFrame(m, FrameBytes(i, 20).size()), FrameBytes(i, 20)) << i;
      }
      m.Close();
      // Nothing was recovered, so there is nothing to read or save.
      if (k == 0) {
        EXPECT_FALSE(m.CanSaveFile());
        continue;
      }
      // The save and reload run once per k, at the exact border; the other cuts recover the same
      // blocks.
      if (cut != starts[static_cast<size_t>(k)]) continue;
      // Saved and loaded again, the frames are the same.
      DRStreamContainerClass container;
      const std::string saved = folder.File("recovered.rr");
      ASSERT_EQ(m.SaveToFile(saved, container), DRSaveResult::_srSaved);
      DRStreamManagerClass again;
      ASSERT_TRUE(again.LoadFromFile(saved, container));
      EXPECT_EQ(again.BlockProxies().Count(), k);
      again.Open(ProcessStateType::_psReadOpen);
      again.Seek(SeekModeType::_smtFront, FrameTime(4 * k - 1));
      EXPECT_EQ(ReadCurrentFrame(again, FrameBytes(4 * k - 1, 20).size()), FrameBytes(4 * k - 1, 20));
    }
  }
}

// A temporary file whose n-th write fails, as a full disk does.
class DRFailingFileStream : public DRFileStream {
 public:
  DRFailingFileStream(const std::string& aName, Mode aMode, std::atomic<int>& aWritesLeft)
      : DRFileStream(aName, aMode), p_WritesLeft(aWritesLeft) {}
  void WriteAt(uint64_t aOffset, const void* aBuffer, size_t aCount) override {
    // fetch_sub returns the value before the subtraction. Starting from 1, the first write sees 1
    // and passes, the second sees 0 and fails, and later ones see negative numbers and pass again.
    if (p_WritesLeft.fetch_sub(1) == 0) {
      // Half the block reaches the disk before the failure.
      DRFileStream::WriteAt(aOffset, aBuffer, aCount / 2);
      throw EZqError("No space left on device");
    }
    DRFileStream::WriteAt(aOffset, aBuffer, aCount);
  }

 private:
  // A reference, so one counter runs on across all streams the factory makes. It has to outlive
  // them.
  std::atomic<int>& p_WritesLeft;
};

TEST(DRStreamWriterFailure, ABlockThatFailsIsReportedCutBackAndCountedAsLost) {
  TZqTempFolder folder;
  std::vector<std::string> reports;
  std::mutex reportsLock;
  DRSetReportMessage([&](int aKind, const std::string& aText) {
    // The report can come from the thread that writes the blocks, so the list is guarded.
    std::lock_guard<std::mutex> lock(reportsLock);
    reports.push_back(std::to_string(aKind) + " " + aText);
  });
  // Declared before the manager, whose streams refer to it, so the manager is destroyed first.
  std::atomic<int> writesLeft{1};
  DRStreamManagerClass m;
  m.SetWorkFolder(folder.Path().string());
  m.SetFileStreamFactory([&](const std::string& aName, DRFileStream::Mode aMode) -> std::unique_ptr<DRFileStream> {
    // Streams for reading stay ordinary ones; writes are what this test makes fail.
    if (aMode == DRFileStream::Mode::Read) return std::make_unique<DRFileStream>(aName, aMode);
    return std::make_unique<DRFailingFileStream>(aName, aMode, writesLeft);
  });
  // The second block fails; the writes after it work again.
  m.Open(ProcessStateType::_psWriteOpen);
  const int frames = 2000;
  for (int i = 0; i < frames; ++i) {
    const std::vector<uint8_t> bytes = FrameBytes(i);
    m.LogStartFrame(FrameTime(i));
    m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.LogEndFrame();
  }
  m.Close();
  // The hook refers to locals of this test, so it is taken away before they go, and after Close,
  // so that failures during closing are still reported.
  DRSetReportMessage(nullptr);
  EXPECT_EQ(reports, std::vector<std::string>{"9 Replay save error"});

  std::vector<size_t> sizes;
  for (int i = 0; i < frames; ++i) sizes.push_back(FrameBytes(i).size());
  const std::vector<int> starts = ExpectedBlockStarts(sizes);
  ASSERT_GE(starts.size(), 3u);
  // The failed block leaves the list, and the blocks after it stay.
  EXPECT_EQ(m.BlockProxies().Count(), static_cast<int32_t>(starts.size()) - 1);
  // The loss reaches from the start of the failed block to the start of the next one, not just to
  // its last frame.
  EXPECT_NEAR(m.LostSeconds(), FrameTime(starts[2]) - FrameTime(starts[1]), 1e-9);
  // The half block that reached the disk was cut off again, otherwise the file would be longer
  // than the sum of its blocks and the later ones would lie at wrong positions.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(m.CurrentFileName())), m.BlockProxies().TotalSize());

  DRStreamContainerClass container;
  const std::string name = folder.File("damaged.rr");
  // The save still writes what is there, but with its own result, so a caller can tell the user
  // about the gap.
  EXPECT_EQ(m.SaveToFile(name, container), DRSaveResult::_srSavedDamaged);
  EXPECT_NE(m.LastMessage().find("seconds"), std::string::npos);
  DRStreamManagerClass replay;
  ASSERT_TRUE(replay.LoadFromFile(name, container));
  replay.Open(ProcessStateType::_psReadOpen);
  // The first and last frames and the two on either side of the gap.
  for (int i : {0, starts[1] - 1, starts[2], frames - 1}) {
    replay.Seek(SeekModeType::_smtFront, FrameTime(i));
    EXPECT_EQ(ReadCurrentFrame(replay, sizes[static_cast<size_t>(i)]), FrameBytes(i)) << i;
  }
  // The lost stretch shows the last frame before it.
  replay.Seek(SeekModeType::_smtFront, FrameTime(starts[1] + 3));
  EXPECT_EQ(replay.CurrentTimeAtFrame(), FrameTime(starts[1] - 1));
}

TEST(DRStreamWriterFailure, FlushWritesWhatAStoppedWriterLeft) {
  TZqTempFolder folder;
  DRFileStream file(folder.File("blocks.tmp"), DRFileStream::Mode::ReadWrite);
  // With no thread running, a queued job stays queued until Flush does it, which makes the counts
  // below certain.
  Owned<DRStreamWriterThreadClass> writer = Create<DRStreamWriterThreadClass>();  // never started
  writer->SetFileStream(&file, 0);
  DRStreamBlockProxyClass block(&file, 2.0);
  block.AddFrame(2.0);
  const uint8_t bytes[] = {1, 2, 3};
  block.Write(bytes, 3);
  {
    // Closing happens under the lock shared by all blocks. The scope ends before Flush, so the
    // lock is free again when the job is carried out.
    std::lock_guard<std::mutex> lock(DRStreamBlockProxyClass::BlockLock());
    block.Close(*writer);
    block.Close(*writer);  // handed over once
  }
  EXPECT_EQ(writer->NumberOfJobs(), 1);
  writer->Flush();
  EXPECT_EQ(writer->NumberOfJobs(), 0);
  EXPECT_EQ(static_cast<uint64_t>(block.BlockSize()), file.GetSize());
  // Once written, the block gives up its contents in memory. The next call has to read them back
  // from the file, which proves that the written bytes are complete.
  EXPECT_FALSE(block.HasInstance());
  ASSERT_TRUE(block.MakeBlockInstance());
  EXPECT_EQ(block.Instance()->Bytes(), (std::vector<uint8_t>{1, 2, 3}));
}

// ---------------------------------------------------------------- saving and reopening

TEST(DRStreamSave, NothingRecordedIsNothingToSave) {
  TZqTempFolder folder;
  DRStreamManagerClass m;
  m.SetWorkFolder(folder.Path().string());
  DRStreamContainerClass container;
  EXPECT_EQ(m.SaveToFile(folder.File("none.rr"), container), DRSaveResult::_srNothingToSave);
  // Opened and closed without a frame: a temporary file alone does not count as a recording.
  m.Open(ProcessStateType::_psWriteOpen);
  m.Close();
  EXPECT_EQ(m.SaveToFile(folder.File("none.rr"), container), DRSaveResult::_srNothingToSave);
  EXPECT_FALSE(fs::exists(folder.File("none.rr")));
}

// A recording saved once, which the tests save over.
class DRStreamSavedOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetWorkFolder(folder.Path().string());
    Record(m, 100);
    ASSERT_EQ(m.SaveToFile(name, container), DRSaveResult::_srSaved);
    before = ReadFile(name);
  }
  TZqTempFolder folder;
  DRStreamManagerClass m;
  DRStreamContainerClass container;
  // Its initializer uses the folder, and members are set up in the order of declaration, so the
  // folder has to stay above it.
  const std::string name = folder.File("keep.rr");
  std::vector<uint8_t> before;
};

TEST_F(DRStreamSavedOnce, AFailedSaveLeavesTheOldFileIntact) {
  // Cuts the temporary file behind the manager's back, so copying the blocks fails after the save
  // has begun.
  fs::resize_file(m.CurrentFileName(), 10);
  EXPECT_EQ(m.SaveToFile(name, container), DRSaveResult::_srFailed);
  EXPECT_NE(m.LastMessage().find("fewer bytes"), std::string::npos) << m.LastMessage();
  EXPECT_EQ(ReadFile(name), before);
  // The failed save must also clear up after itself: besides the old recording, nothing but
  // temporary files of the recorder may be left.
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().extension(), entry.path().filename() == "keep.rr" ? ".rr" : ".tmp") << entry.path();
}

// A section whose saving says so through a pipe and then never ends.
struct DRStallingSection : DRStreamSection {
  explicit DRStallingSection(int aSignal) : signal(aSignal) {}
  void LoadSection(DRReader&, int32_t) override {}
  void SaveSection(DRWriter& aWriter) const override {
    // Something of the section is written first, so the save is really under way when it stops.
    aWriter.Int32(0);
    const char inside = 1;
    // The byte tells the parent that the save is in progress. Pause returns after a handled
    // signal, so it sits in a loop; if the byte cannot be sent, the save just continues.
    if (::write(signal, &inside, 1) == 1)
      for (;;) ::pause();
  }
  int signal;
};

TEST_F(DRStreamSavedOnce, ASaveKilledMidwayLeavesTheOldRecordingAndTheNextSaveItsLeftover) {
  auto parts = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      if (entry.path().extension() == ".part") names.push_back(entry.path().filename().string());
    return names;
  };

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child works with its own manager and ends through _exit, which runs no destructors. The
  // folder and the fixture's manager exist in both processes, and cleaning them up here would
  // delete the parent's files.
  if (child == 0) {
    ::close(pipe[0]);
    DRStreamManagerClass saver;
    saver.SetWorkFolder(folder.Path().string());
    Record(saver, 200);
    DRStallingSection stall(pipe[1]);
    DRStreamContainerClass stalling;
    stalling.SetContent(DRContentType::_drcModelManager, &stall);
    saver.SaveToFile(name, stalling);
    ::_exit(1);
  }
  ::close(pipe[1]);
  char inside = 0;
  // Waits for the child to be inside its save. The parent has closed its own writing end, so if
  // the child dies early the read returns 0 instead of waiting forever.
  const bool saving = ::read(pipe[0], &inside, 1) == 1;
  // Listed while the child is still stuck, then compared with the list after the kill. The checks
  // wait until the child is gone, so a failing one leaves no process behind.
  const std::vector<std::string> left = parts();
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipe[0]);
  ASSERT_TRUE(saving) << "the child never reached its save";
  ASSERT_EQ(left.size(), 1u);
  // The new file is built under a hidden name made from the target's, and the target is untouched
  // until the save is complete.
  EXPECT_TRUE(left[0].starts_with(".keep.rr.")) << left[0];
  EXPECT_EQ(parts(), left) << "the killed save leaves its temporary";
  EXPECT_EQ(ReadFile(name), before);

  // Saves under another name in the same folder, yet the leftover of the killed save has to go.
  ASSERT_EQ(m.SaveToFile(folder.File("next.rr"), container), DRSaveResult::_srSaved) << m.LastMessage();
  EXPECT_EQ(parts(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(name), before);
}

TEST(DRStreamOpen, TemporaryFilesAreUniqueAndGoWithTheManager) {
  TZqTempFolder folder;
  std::string first;
  {
    DRStreamManagerClass a, b;
    a.SetWorkFolder(folder.Path().string());
    b.SetWorkFolder(folder.Path().string());
    a.Open(ProcessStateType::_psWriteOpen);
    b.Open(ProcessStateType::_psWriteOpen);
    first = a.CurrentFileName();
    EXPECT_NE(a.CurrentFileName(), b.CurrentFileName());
    EXPECT_EQ(fs::path(first).filename().string().substr(0, 3), "DRe");
    EXPECT_EQ(fs::path(first).extension(), ".tmp");
    a.Open(ProcessStateType::_psWriteOpen);  // a new recording replaces the old file
    // A manager keeps one temporary file at a time, so the name is taken again below for the check
    // after the scope.
    EXPECT_FALSE(fs::exists(first));
    first = a.CurrentFileName();
  }
  EXPECT_FALSE(fs::exists(first));
}

TEST(DRStreamOpen, OpeningWhileBlocksAreQueuedFlushesThemFirst) {
  TZqTempFolder folder;
  DRStreamManagerClass m;
  m.SetWorkFolder(folder.Path().string());
  for (int round = 0; round < 3; ++round) {
    // No Close between the rounds: from the second one on, this call meets blocks still queued for
    // the file it is about to replace.
    m.Open(ProcessStateType::_psWriteOpen);
    for (int i = 0; i < 1500; ++i) {
      const std::vector<uint8_t> bytes = FrameBytes(i);
      m.LogStartFrame(FrameTime(i));
      m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
      m.LogEndFrame();
    }
  }
  m.Open(ProcessStateType::_psReadOpen);  // closes the third recording first
  // Just the blocks of the third round count, as each opening for writing began a new recording.
  EXPECT_GE(m.BlockProxies().Count(), 2);
  m.Seek(SeekModeType::_smtFront, FrameTime(1499));
  EXPECT_EQ(ReadCurrentFrame(m, FrameBytes(1499).size()), FrameBytes(1499));
}

TEST(DRStreamOpen, RewriteOpenResumesAfterTheBlocksRecorded) {
  TZqTempFolder folder;
  DRStreamManagerClass m;
  m.SetWorkFolder(folder.Path().string());
  m.Open(ProcessStateType::_psWriteOpen);
  for (int i = 0; i < 800; ++i) {
    const std::vector<uint8_t> bytes = FrameBytes(i);
    m.LogStartFrame(FrameTime(i));
    m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.LogEndFrame();
  }
  // Still recording: the blocks are closed and written before the file reopens.
  m.Open(ProcessStateType::_psRewriteOpen);
  const int32_t before = m.BlockProxies().Count();
  // All blocks are in the file by now, so the recording can go on right at its end.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(m.CurrentFileName())), m.BlockProxies().TotalSize());
  for (int i = 800; i < 1600; ++i) {
    const std::vector<uint8_t> bytes = FrameBytes(i);
    m.LogStartFrame(FrameTime(i));
    m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.LogEndFrame();
  }
  m.Close();
  // The new frames went into blocks of their own behind the earlier ones.
  EXPECT_GT(m.BlockProxies().Count(), before);
  m.Open(ProcessStateType::_psReadOpen);
  // 799 and 800 lie on either side of the point where the recording was resumed; the other two are
  // its ends.
  for (int i : {0, 799, 800, 1599}) {
    m.Seek(SeekModeType::_smtFront, FrameTime(i));
    EXPECT_EQ(ReadCurrentFrame(m, FrameBytes(i).size()), FrameBytes(i)) << i;
  }
}

}  // namespace
