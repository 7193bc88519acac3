/*
 * Checks the CSV text reader, the binary reader and in-place access to a whole file by comparing
 * what they return with bytes the tests make themselves. The bytes come either from a memory
 * buffer or from a file in a temporary directory that lasts for one test. Much of the content is
 * read with several mapping sizes, because the result must not depend on where a window ends.
 * Other tests cut a file short, remove it or name one that is missing, and check which data,
 * events or exceptions follow.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ZqPluginBase/ZqByteSource.h"
#include "ZqPluginBase/ZqFileMapping.h"

namespace {

namespace fs = std::filesystem;

using Columns = std::vector<std::string>;
struct Line {
  Columns columns;
  bool skip;
  friend bool operator==(const Line&, const Line&) = default;
};

// GoogleTest prints a failed comparison with this operator, which it finds because it stands in
// the same namespace as Line.
std::ostream& operator<<(std::ostream& out, const Line& line) {
  out << (line.skip ? "skip[" : "[");
  for (const std::string& c : line.columns) out << '"' << c << "\" ";
  return out << ']';
}

// Stops at the end of the data or at the first ReadLine that fails. Columns are numbered from 1,
// and each is copied into a string of its own, so the result stays valid when the reader moves on.
std::vector<Line> ReadAll(ZqFileMappingCsvTextIOClass& reader) {
  std::vector<Line> lines;
  while (!reader.GetEof()) {
    if (!reader.ReadLine()) break;
    Line line{{}, reader.GetSkip()};
    for (int i = 1; i <= reader.GetNumberOfColTexts(); ++i)
      line.columns.emplace_back(reader.GetColText(i));
    lines.push_back(line);
  }
  return lines;
}

// Besides returning the lines, checks that the reader stopped exactly at the end of the text, so
// line ends and a byte-order mark must be counted in the position too.
std::vector<Line> ReadText(const std::string& text, uint32_t mappingSize,
                           ZqSeparatorSetType separators) {
  ZqFileMappingCsvTextIOClass reader(std::make_unique<ZqMemoryByteSource>(text), mappingSize);
  reader.SetSeparatorSet(separators);
  std::vector<Line> lines = ReadAll(reader);
  EXPECT_EQ(reader.GetPosition(), text.size());
  return lines;
}

// Declare it before the readers that use its files: locals are destroyed in reverse order, so the
// directory is then removed last.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the generated name over the six X characters, so it needs a writable string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "zqfilemapping-XXXXXX").string();
    ZQ_ASSERT(mkdtemp(pattern.data()) != nullptr);
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = (path / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its name is returned. An existing file of that name is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  fs::path path;
};

const ZqSeparatorSetType kBlankCommaTab{ZqSeparatorType::_zsSpace, ZqSeparatorType::_zsComma,
                                        ZqSeparatorType::_zsTab};

struct TextCase {
  const char* name;
  std::string text;
  ZqSeparatorSetType separators;
  std::vector<Line> expected;
};

const std::vector<TextCase>& TextCases() {
  // A final line end starts no further line, and a comment line keeps its columns although it is
  // marked as skipped. The byte-order mark is a literal of its own because a hex escape would take
  // in a digit that follows it. The NUL case passes its length, 6, since a plain literal would end
  // at the NUL.
  static const std::vector<TextCase> cases = {
      {"LF", "1 2 3\n4 5 6\n", kBlankCommaTab, {{{"1", "2", "3"}, false}, {{"4", "5", "6"}, false}}},
      {"CRLF", "1 2 3\r\n4 5 6\r\n", kBlankCommaTab, {{{"1", "2", "3"}, false}, {{"4", "5", "6"}, false}}},
      {"CR", "1 2 3\r4 5 6\r", kBlankCommaTab, {{{"1", "2", "3"}, false}, {{"4", "5", "6"}, false}}},
      {"last line without end", "1 2\n3 4", kBlankCommaTab, {{{"1", "2"}, false}, {{"3", "4"}, false}}},
      {"mixed ends", "a\r\nb\nc\rd", kBlankCommaTab,
       {{{"a"}, false}, {{"b"}, false}, {{"c"}, false}, {{"d"}, false}}},
      {"CR CR is two lines", "a\r\rb", kBlankCommaTab, {{{"a"}, false}, {{}, true}, {{"b"}, false}}},
      {"LF CR is two ends", "a\n\rb", kBlankCommaTab, {{{"a"}, false}, {{}, true}, {{"b"}, false}}},
      {"blank lines are skipped", "\n  \n1\n", kBlankCommaTab, {{{}, true}, {{}, true}, {{"1"}, false}}},
      {"comments are skipped", "# x y z\n  // note\n1 2\n", kBlankCommaTab,
       {{{"#", "x", "y", "z"}, true}, {{"//", "note"}, true}, {{"1", "2"}, false}}},
      {"runs of separators split once", "1, 2,\t3\t\t4 ,,5", kBlankCommaTab,
       {{{"1", "2", "3", "4", "5"}, false}}},
      {"separators at either end", " ,1 2, ", kBlankCommaTab, {{{"1", "2"}, false}}},
      {"comma only keeps blanks", "1.5 ,2 5", ZqSeparatorSetType{ZqSeparatorType::_zsComma},
       {{{"1.5 ", "2 5"}, false}}},
      {"tab only", "1 2\t3", ZqSeparatorSetType{ZqSeparatorType::_zsTab}, {{{"1 2", "3"}, false}}},
      {"period", "1.2.3", ZqSeparatorSetType{ZqSeparatorType::_zsPeriod}, {{{"1", "2", "3"}, false}}},
      {"semicolon", "1;2;3", ZqSeparatorSetType{ZqSeparatorType::_zsSemicolon}, {{{"1", "2", "3"}, false}}},
      {"byte-order mark", "\xEF\xBB\xBF" "1 2\n", kBlankCommaTab, {{{"1", "2"}, false}}},
      {"mark only at the start", "1\n\xEF\xBB\xBF" "2\n", kBlankCommaTab,
       {{{"1"}, false}, {{"\xEF\xBB\xBF" "2"}, false}}},
      {"empty", "", kBlankCommaTab, {}},
      {"only an end", "\r\n", kBlankCommaTab, {{{}, true}}},
      {"NUL bytes stay in columns", std::string("a\0b c\n", 6), kBlankCommaTab,
       {{{std::string("a\0b", 3), "c"}, false}}},
  };
  return cases;
}

TEST(CsvTextReader, LineEndsAndColumnsAtEveryWindowSize) {
  for (const TextCase& c : TextCases()) {
    // Windows of 1 to 5 bytes put boundaries inside CR LF pairs, columns and the three-byte mark,
    // while 262144 holds each text whole.
    for (uint32_t mappingSize : {1u, 2u, 3u, 5u, 262144u}) {
      SCOPED_TRACE(std::string(c.name) + ", mapping size " + std::to_string(mappingSize));
      EXPECT_EQ(ReadText(c.text, mappingSize, c.separators), c.expected);
    }
  }
}

// The line has two columns, so 0 and 3 are the nearest invalid numbers on either side. A ReadLine
// at the end must also clear the columns of the line before and leave the skip flag set.
TEST(CsvTextReader, ColumnOutsideTheLineRaises) {
  ZqFileMappingCsvTextIOClass reader(std::make_unique<ZqMemoryByteSource>("1 2\n"), 16);
  ASSERT_TRUE(reader.ReadLine());
  EXPECT_EQ(reader.GetColText(2), "2");
  EXPECT_THROW(reader.GetColText(0), EZqError);
  EXPECT_THROW(reader.GetColText(3), EZqError);
  EXPECT_TRUE(reader.GetEof());
  EXPECT_FALSE(reader.ReadLine());
  EXPECT_EQ(reader.GetNumberOfColTexts(), 0);
  EXPECT_TRUE(reader.GetSkip());
}

// Lines of many lengths, with CR LF pairs falling on window boundaries.
std::string MakeLines(size_t bytes, std::vector<std::string>& lines) {
  // The fixed seed gives the same text on every run, as the standard defines the output of
  // mt19937.
  std::mt19937 random(7);
  std::string text;
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int n = 0; text.size() < bytes; ++n) {
    // Starting with its number keeps a line from being empty, so a CR end is never followed
    // directly by an LF that would join it into one end.
    std::string line = std::to_string(n);
    for (int k = static_cast<int>(random() % 40); k > 0; --k) line += ' ' + std::to_string(random() % 1000);
    lines.push_back(line);
    text += line;
    text += ends[random() % 3];
  }
  return text;
}

TEST(CsvTextReader, FileLargerThanTheMappingReadsAcrossWindows) {
  TempDir dir;
  std::vector<std::string> lines;
  std::string text = MakeLines(1200000, lines);
  // A CR LF pair split by the boundary of a one-page window.
  text.insert(4095, "\r\n");
  // The inserted pair changes the generated lines, so the expected ones are worked out again from
  // the final text.
  lines.clear();
  std::string file = dir.Write("big.txt", text);
  // Splits independently of the reader. In "7 1\r\n8\r" the first end is at 3, a pair, so the next
  // line starts at 5; its end at 6 is single, and the search from 7 finds nothing. No tail is
  // lost, because the text finishes with a line end.
  for (size_t start = 0;;) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  for (uint32_t mappingSize : {4096u, 262144u}) {
    SCOPED_TRACE(mappingSize);
    ZqFileMappingCsvTextIOClass reader(file, mappingSize, true);
    size_t i = 0;
    while (!reader.GetEof() && reader.ReadLine()) {
      // Stops the test before lines[i] would be read out of range if the reader returns too many
      // lines.
      ASSERT_LT(i, lines.size());
      ASSERT_EQ(reader.GetLine(), lines[i]) << "line " << i + 1;
      ++i;
    }
    EXPECT_EQ(i, lines.size());
    EXPECT_EQ(reader.GetPosition(), text.size());
    EXPECT_EQ(reader.GetFileSize(), text.size());
    EXPECT_FALSE(reader.GetStop());
  }
}

struct ErrorLog {
  std::vector<ZqFileMappingErrorType> errors;
  // The handler keeps a pointer to this log, so the log must stay in place for as long as the
  // reader may call it.
  ZqFileMappingErrorEvent Event() {
    return [this](ZqFileMappingIOClass*, ZqFileMappingErrorType e) { errors.push_back(e); };
  }
};

TEST(FileMappingErrors, MissingFileOrFolderIsReportedOnceThroughTheEvent) {
  TempDir dir;
  // The second name is the directory itself, which must fail in the same way as a missing file.
  // Several calls follow, yet the log must hold a single error.
  for (std::string name : {(dir.path / "missing.txt").string(), dir.path.string()}) {
    SCOPED_TRACE(name);
    ErrorLog log;
    ZqFileMappingCsvTextIOClass reader(name, 262144, true);
    reader.SetOnError(log.Event());
    EXPECT_TRUE(reader.GetEof());
    EXPECT_FALSE(reader.ReadLine());
    EXPECT_TRUE(reader.GetStop());
    EXPECT_EQ(reader.GetFileSize(), 0u);
    EXPECT_EQ(log.errors, std::vector{ZqFileMappingErrorType::_fmeOpenFailed});
  }
}

// With no handler set, ReadLine throws an exception that carries the error type and names the
// file. The reader must still answer afterwards, and then reports its end.
TEST(FileMappingErrors, WithoutAnEventTheFailureRaises) {
  TempDir dir;
  ZqFileMappingCsvTextIOClass reader((dir.path / "missing.txt").string(), 262144, true);
  try {
    reader.ReadLine();
    FAIL() << "no error";
  } catch (const EZqFileMappingError& e) {
    EXPECT_EQ(e.Error(), ZqFileMappingErrorType::_fmeOpenFailed);
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
  EXPECT_TRUE(reader.GetEof());
}

// An empty file is no failure: the reader is at its end, but has neither stopped nor reported
// anything.
TEST(FileMappingErrors, EmptyFileIsAtItsEnd) {
  TempDir dir;
  ErrorLog log;
  ZqFileMappingCsvTextIOClass reader(dir.Write("empty.txt", ""), 262144, true);
  reader.SetOnError(log.Event());
  EXPECT_TRUE(reader.GetEof());
  EXPECT_FALSE(reader.ReadLine());
  EXPECT_FALSE(reader.GetStop());
  EXPECT_TRUE(log.errors.empty());
}

TEST(FileMappingErrors, FileCutShortWhileReadEndsReadingWithAnError) {
  TempDir dir;
  for (uint32_t mappingSize : {4096u, 262144u}) {
    SCOPED_TRACE(mappingSize);
    std::vector<std::string> lines;
    std::string file = dir.Write("shrinks.txt", MakeLines(1000000, lines));
    ErrorLog log;
    ZqFileMappingCsvTextIOClass reader(file, mappingSize, true);
    reader.SetOnError(log.Event());
    ASSERT_TRUE(reader.ReadLine());
    // The first line has already been read, and both mapping sizes are smaller than the text, so
    // the reader still needs later windows that now lie beyond the 100 bytes left.
    fs::resize_file(file, 100);
    // Counts the line read before the cut. The loop has to end by itself, with fewer lines than
    // were written and one error in the log.
    size_t read = 1;
    while (!reader.GetEof() && reader.ReadLine()) ++read;
    EXPECT_TRUE(reader.GetStop());
    EXPECT_EQ(log.errors, std::vector{ZqFileMappingErrorType::_fmeFileShrank});
    EXPECT_LT(read, lines.size());
  }
}

// Another program cutting the file while its pages are being copied out
// must give an empty window, never a bus error; the optimised build is the
// one where a guard the compiler thinks unused would vanish.
TEST(FileMappingErrors, TruncationRacingTheCopyNeverEndsTheProcess) {
  TempDir dir;
  const size_t size = 8u << 20;
  std::string file = dir.Write("racing.bin", "");
  fs::resize_file(file, size);
  ZqMappedFileByteSource source(file, true);
  std::atomic<bool> done{false};
  // Switches the file between no bytes and its full 8 MiB until told to stop, so a cut can fall
  // before, during or after a copy.
  std::thread cutter([&] {
    while (!done.load()) {
      fs::resize_file(file, 0);
      fs::resize_file(file, size);
    }
  });
  size_t whole = 0, cut = 0;
  // Reaching the end of the loop is the real check. How often a window is whole or empty depends
  // on timing, so the counts are only recorded.
  for (int i = 0; i < 400; ++i) {
    std::span<const uint8_t> window = source.View(0, size);
    if (window.size() == size) ++whole;
    else if (window.empty()) ++cut;
    // a smaller window is fine: the file was smaller when it was mapped
  }
  // Must come before join, since the cutter leaves its loop only when it sees this flag.
  done = true;
  cutter.join();
  RecordProperty("whole", static_cast<int>(whole));
  RecordProperty("cut", static_cast<int>(cut));
}

TEST(FileMappingErrors, FileRemovedAfterOpeningIsStillRead) {
  TempDir dir;
  std::string file = dir.Write("gone.txt", "1 2 3\n4 5 6\n");
  ZqFileMappingCsvTextIOClass reader(file, 262144, true);
  // The file has to be open before it is removed: on POSIX systems its data then lasts until the
  // last descriptor or mapping is gone.
  ASSERT_TRUE(reader.Open());
  fs::remove(file);
  std::vector<Line> lines = ReadAll(reader);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(BinaryReader, SeekAndReadAcrossWindowsAndPastTheEnd) {
  std::vector<uint8_t> bytes(1000);
  // The values wrap at 256, so bytes[40] is 280 - 256 = 24. The pattern repeats only every 256
  // bytes, which exposes a read that is off by a few.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  for (uint32_t mappingSize : {1u, 3u, 64u, 65536u}) {
    SCOPED_TRACE(mappingSize);
    ZqFileMappingBinIOClass reader(std::make_unique<ZqMemoryByteSource>(bytes), mappingSize);
    uint8_t buffer[300];
    reader.Seek(10);
    ASSERT_EQ(reader.Read(buffer, 300), 300u);
    EXPECT_TRUE(std::equal(buffer, buffer + 300, bytes.begin() + 10));
    EXPECT_EQ(reader.GetPosition(), 310u);
    reader.Seek(900);
    // Filled with a nonzero value first, so the zeros found after the 100 bytes that remain from
    // 900 must have been written by Read.
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    ASSERT_EQ(reader.Read(buffer, 300), 100u);
    EXPECT_TRUE(std::equal(buffer, buffer + 100, bytes.begin() + 900));
    EXPECT_TRUE(std::all_of(buffer + 100, buffer + 300, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(reader.GetEof());
    reader.Seek(5000);
    EXPECT_EQ(reader.Read(buffer, 4), 0u);
    reader.Seek(0);
    EXPECT_FALSE(reader.GetEof());
    ASSERT_EQ(reader.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], bytes[0]);
  }
}

TEST(BinaryReader, MappedFileGivesTheSameBytes) {
  TempDir dir;
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  ZqFileMappingBinIOClass reader(dir.Write("data.bin", bytes), 65536, false);
  EXPECT_EQ(reader.GetFileSize(), bytes.size());
  std::string got(70000, '\0');
  // Reads offsets 65530 to 135529, which crosses 65536 and 131072, both multiples of the mapping
  // size.
  reader.Seek(65530);
  ASSERT_EQ(reader.Read(got.data(), got.size()), got.size());
  EXPECT_EQ(got, bytes.substr(65530, 70000));
}

// The whole file in place: the same bytes from several threads at once,
// pages given back and read again, and a file cut short after it was mapped
// answering false rather than ending the process.
TEST(WholeBytes, ThreadsReadTheFileInPlace) {
  TempDir dir;
  std::string bytes(3u << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31) % 253);
  const std::string file = dir.Write("whole.bin", bytes);
  ZqFileMappingBinIOClass reader(file, 65536, false);
  const ZqWholeBytes* whole = reader.GetWholeBytes();
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->GetSize(), bytes.size());
  // Each thread adds to its own element only, so the sums need no lock.
  std::vector<uint64_t> sums(4, 0);
  {
    // The jthreads join when this block ends, so the sums are complete before they are compared.
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < sums.size(); ++t)
      threads.emplace_back([&, t] {
        const uint64_t part = bytes.size() / sums.size();
        for (uint64_t at = t * part; at < (t + 1) * part; at += 4096) {
          auto add = [&](const uint8_t* b, size_t n) {
            // Weighting each byte by its offset in the file makes pages delivered in the wrong
            // place change the sum.
            for (size_t i = 0; i < n; ++i) sums[t] += b[i] * (at + i);
          };
          ASSERT_TRUE(whole->Use(at, 4096, add));
          whole->Release(at, 4096);
        }
      });
  }
  for (size_t t = 0; t < sums.size(); ++t) {
    uint64_t expected = 0;
    const uint64_t part = bytes.size() / sums.size();
    for (uint64_t i = t * part; i < (t + 1) * part; ++i) expected += static_cast<uint8_t>(bytes[i]) * i;
    EXPECT_EQ(sums[t], expected) << "range " << t;
  }
  // Released pages come back from the file.
  std::string again;
  auto copy = [&](const uint8_t* b, size_t n) { again.assign(reinterpret_cast<const char*>(b), n); };
  ASSERT_TRUE(whole->Use(12345, 100000, copy));
  EXPECT_EQ(again, bytes.substr(12345, 100000));
  // The range ends one byte past the file, and must be refused as a whole rather than shortened.
  EXPECT_FALSE(whole->Use(bytes.size() - 10, 11, copy));

  fs::resize_file(file, 1000);
  // Set only after the callback has read its whole range, so it stays false when the access is
  // broken off partway.
  bool touched = false;
  auto touch = [&](const uint8_t* b, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += b[i];
    touched = sum > 0;
  };
  EXPECT_FALSE(whole->Use(1u << 20, 65536, touch));
  EXPECT_FALSE(touched);
  // The guard holds for every fault, not only the first.
  EXPECT_FALSE(whole->Use(2u << 20, 65536, touch));
  EXPECT_FALSE(touched);
}

// Whole access ignores the window size of 2: three bytes from offset 1 give 2 + 3 + 4 = 9. An
// empty file still yields an object, of size 0, on which an empty range succeeds.
TEST(WholeBytes, MemoryAndEmptySources) {
  std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
  ZqFileMappingBinIOClass memory(std::make_unique<ZqMemoryByteSource>(bytes), 2);
  const ZqWholeBytes* whole = memory.GetWholeBytes();
  ASSERT_NE(whole, nullptr);
  int sum = 0;
  auto add = [&](const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) sum += b[i];
  };
  EXPECT_TRUE(whole->Use(1, 3, add));
  EXPECT_EQ(sum, 9);
  TempDir dir;
  ZqFileMappingBinIOClass empty(dir.Write("empty.bin", ""), 65536, false);
  const ZqWholeBytes* nothing = empty.GetWholeBytes();
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->GetSize(), 0u);
  EXPECT_TRUE(nothing->Use(0, 0, add));
}

}  // namespace
