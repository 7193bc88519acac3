/*
 * Checks the text reading of point clouds against slower references: line splitting and number
 * conversion against the host's reader and its float conversion, loading in parts against loading
 * line by line. Generators with fixed seeds make the texts and formats, so a failing round can be
 * repeated. The load cases hand a text, a format and options to pclLoadText and compare the
 * results; the case of the shortened file sets up reader and target itself, because it has to put
 * its own byte source under the reader.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestHost.h"
#include "ZqCore/ZqStrings.h"
#include "io/pclTextLines.h"
#include "pclMemoryTextReader.h"

namespace {

// Text of every kind of line the readers meet: points with three to six
// columns between mixed separators, comments, blank and short lines, and
// now and then a column that is no number; mixed line ends, sometimes a
// byte-order mark and a last line without an end.
const std::vector<std::string> kAllSeparators = {" ", ",", "\t", ";", ".", "  ", " , ", "\t "};

// Builds aLines lines from one random stream. aBadInOneThousand is the chance of a bad column: 3
// means about three in a thousand. aMark is the decimal mark and must not be one of the
// separators, or numbers would fall apart into columns.
std::string RandomText(std::mt19937& aRandom, int aLines, int aBadInOneThousand,
                       const std::vector<std::string>& aSeparators = kAllSeparators, char aMark = '.') {
  // Gives 0 to n - 1, so n must be positive.
  auto pick = [&](int n) { return static_cast<int>(aRandom() % static_cast<unsigned>(n)); };
  static const char* const ends[] = {"\n", "\r\n", "\r", "\n", "\n"};
  const int separators = static_cast<int>(aSeparators.size());
  // Decimals only where a period does not split the columns.
  const bool periods = std::find(aSeparators.begin(), aSeparators.end(), ".") == aSeparators.end();
  auto number = [&]() -> std::string {
    // Whole numbers from -10000 to 9999.
    const int whole = pick(20000) - 10000;
    const std::string mark(1, aMark);
    // Half of the draws reach the default with a plain decimal number. When a period separates
    // columns, only whole numbers are made.
    switch (periods ? pick(8) : 0) {
      case 0: return std::to_string(whole);
      case 1: return std::to_string(whole) + "e" + std::to_string(pick(5) - 2);
      case 2: return "+" + std::to_string(std::abs(whole));
      case 3: return "0" + std::to_string(std::abs(whole)) + mark + std::to_string(pick(100));
      default: {
        std::string fraction = std::to_string(pick(1000000));
        // Cuts or pads the digits to a length of one to six: "42" at length 4 becomes "4200",
        // "123456" at length 2 becomes "12".
        fraction.resize(static_cast<size_t>(1 + pick(6)), '0');
        return std::to_string(whole) + mark + fraction;
      }
    }
  };
  std::string text = pick(4) == 0 ? "\xEF\xBB\xBF" : "";
  for (int i = 0; i < aLines; ++i) {
    // Five of the 24 draws give a line without a point; the other 19 give a line of columns.
    switch (pick(24)) {
      case 0: text += "# comment 1 2 3"; break;
      case 1: text += "  // 4 5 6"; break;
      case 2: break;
      case 3: text += " \t "; break;
      // Two columns are too few for a point.
      case 4: text += number() + aSeparators[0] + number(); break;
      default: {
        const int columns = 3 + pick(4);
        // Now and then the line begins with a separator, which a reader may take as an empty first
        // column or skip, depending on the separator.
        if (pick(6) == 0) text += aSeparators[static_cast<size_t>(pick(separators))];
        for (int c = 0; c < columns; ++c) {
          if (c) text += aSeparators[static_cast<size_t>(pick(separators))];
          // Two kinds of bad column: "red" is no number at all, "1e999" has the form of one but is
          // too large for a double.
          text += pick(1000) < aBadInOneThousand ? std::string(pick(2) ? "red" : "1e999") : number();
        }
      }
    }
    // Each line but the last gets an end; the last one goes without in half of the texts.
    if (i + 1 < aLines || pick(2)) text += ends[pick(5)];
  }
  return text;
}

// Draws a format whose parts fit together but need not fit the text, so that errors turn up as
// well.
pclFileFormatDataType RandomFormat(std::mt19937& aRandom) {
  auto pick = [&](int n) { return static_cast<int>(aRandom() % static_cast<unsigned>(n)); };
  pclFileFormatDataType f = DEFAULT_FILE_FORMAT;
  f.Separator = static_cast<pclSeparatorType>(pick(4));
  // A decimal comma is drawn only when the comma does not separate columns; the two together could
  // not be told apart.
  f.DecimalPoint = f.Separator != pclSeparatorType::_stCOMMA && pick(4) == 0 ? pclSeparatorType::_stCOMMA
                                                                                : pclSeparatorType::_stPERIOD;
  f.CoordinateSystem = pick(2) ? pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem
                               : pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  f.UnderflowProcessing = pick(2);
  f.ThinningOutEnabled = pick(3) == 0;
  f.ThinningOutCount = pick(4);
  int order[] = {1, 2, 3, 4, 5, 6};
  std::shuffle(std::begin(order), std::end(order), aRandom);
  // The three coordinates have columns of their own between 1 and 6. The fourth and sixth entries
  // are 0, meaning no column, in a third of the draws. Lines have three to six columns, so a
  // format may ask for one that a line lacks.
  f.ColOrder = {order[0], order[1], order[2], pick(3) ? order[3] : 0, order[4], pick(3) ? order[5] : 0};
  f.ColorStrengthMin = pick(2) ? 0 : -100;
  // In a quarter of the draws the strength range is empty, minimum equal to maximum, the case
  // where scaling by the range would divide by zero.
  f.ColorStrengthMax = pick(4) ? 255 : f.ColorStrengthMin;
  if (pick(3) == 0) {
    // The negative factor mirrors one axis, so the smallest and largest values of the file change
    // places in the volume.
    f.ScaleFactor = {2, 0.5, -1};
    f.ShiftQuantity = {1e5, -3, 0.25};
  }
  return f;
}

// The old, reference conversion of a column: the host's conversion of the
// text with the mark put in the period's place.
bool HostNumber(std::string_view aText, char aMark, double& aValue) {
  if (aMark == '.') return TryStrToFloat(aText, aValue);
  // A period has to be refused before the marks are exchanged: "1.5" in a comma file would
  // otherwise pass as a number, and "1,5" is the one that should.
  if (aText.find('.') != std::string_view::npos) return false;
  std::string text(aText);
  std::replace(text.begin(), text.end(), aMark, '.');
  return TryStrToFloat(text, aValue);
}

}  // namespace

// ---------------------------------------------------------------- lines and numbers

TEST(pclTextLines, SplitsLinesAndColumnsAsTheHostsReaderDoes) {
  std::mt19937 random(3);
  const ZqSeparatorSetType sets[] = {pclSeparatorSetOf(pclSeparatorType::_stSPACE),
                                     pclSeparatorSetOf(pclSeparatorType::_stPERIOD),
                                     pclSeparatorSetOf(pclSeparatorType::_stTAB),
                                     {ZqSeparatorType::_zsSemicolon, ZqSeparatorType::_zsSpace}};
  for (int round = 0; round < 200; ++round) {
    std::string text = RandomText(random, 1 + static_cast<int>(random() % 40), 20);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    if (round % 7 == 0) text += std::string("a\0b\r", 4);  // bytes of no kind, a CR at the very end
    const ZqSeparatorSetType separators = sets[round % 4];
    SCOPED_TRACE(round);
    // A mapping size of one to five bytes makes the host's reader cross from one window to the
    // next inside lines, separators and line ends.
    auto host = Create<ZqFileMappingCsvTextIOClass>(std::make_unique<ZqMemoryByteSource>(text), 1 + round % 5);
    host->SetSeparatorSet(separators);
    pclTextLinesClass lines(separators);
    const char* p = text.data();
    const char* const end = p + text.size();
    // The end of the text is put in first, so the search further down finds an entry for any
    // position up to the end.
    std::set<uint64_t> starts{text.size()};
    int line = 0;
    while (!host->GetEof()) {
      ++line;
      starts.insert(host->GetPosition());
      // The host still sees a line here, so there must be bytes left; Take would otherwise start
      // at the end.
      ASSERT_LT(p, end) << "line " << line;
      host->ReadLine();
      // The last argument is true for the first line only, the one place where a byte-order mark
      // can stand.
      p = lines.Take(p, end, p == text.data());
      // Compared after each line, so the first line that differs is the one reported, not some
      // later result of it.
      ASSERT_EQ(static_cast<uint64_t>(p - text.data()), host->GetPosition()) << "line " << line;
      ASSERT_EQ(lines.Skip(), host->GetSkip()) << "line " << line;
      ASSERT_EQ(lines.NumberOfColumns(), host->GetNumberOfColTexts()) << "line " << line;
      for (int c = 1; c <= lines.NumberOfColumns(); ++c) ASSERT_EQ(lines.Column(c), host->GetColText(c));
    }
    EXPECT_EQ(p, end);
    // Every position finds the first line that starts there or later.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // In "a\nbc" lines start at 0 and 2 and the text ends at 4: position 0 finds 0, 1 and 2 find
    // 2, 3 and 4 find 4.
    for (uint64_t at = 0; at <= text.size(); ++at)
      ASSERT_EQ(pclTextLineStart(bytes, text.size(), at), *starts.lower_bound(at)) << "at " << at;
  }
  // Outside its columns a line raises as the host's reader does.
  auto host = Create<ZqFileMappingCsvTextIOClass>(std::make_unique<ZqMemoryByteSource>("1 2\n"), 64);
  host->ReadLine();
  pclTextLinesClass lines(host->GetSeparatorSet());
  const std::string text = "1 2\n";
  lines.Take(text.data(), text.data() + text.size(), true);
  // The line has columns 1 and 2, so these lie just below, just above and far outside the range.
  for (int i : {0, 3, -1}) {
    std::string expected, got;
    try {
      host->GetColText(i);
    } catch (const EZqError& e) {
      expected = e.what();
    }
    try {
      lines.Column(i);
    } catch (const EZqError& e) {
      got = e.what();
    }
    // Without this check two calls that raised nothing would leave two empty strings and count as
    // equal.
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, expected);
  }
}

TEST(pclTextLines, NumbersAreTheHostsConversionBitForBit) {
  // Picked for the edges: signs, missing digits, spaces, exponents, values that overflow or
  // vanish, and 9007199254740992, which is 2 to the power of 53. The next whole number has no
  // double of its own, so rounding starts to matter there.
  std::vector<std::string> texts = {"1", "-0", "0", "0.5", "123.456", "-123.456", "1.", ".5", "-.5", "+1", "++1",
                                    "+-1", "-", "", " 1", "1 ", "1e3", "1E-3", "1e", "007", "0.1", "0.3",
                                    "9007199254740992", "9007199254740993", "9007199254740993.5",
                                    "12345678901234567890", "1234567890123456789", "0.0000000000000000000001",
                                    "0.00000000000000000000001", "1.0000000000000000001", "1,5", "1.5", "1,5.2",
                                    "nan", "inf", "-INF", "1e400", "1e-400", "0x10", "1..2", "1.2.3", "--1", "1-"};
  std::mt19937_64 random(17);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    // Up to 20 digits before the mark and 23 after it, more than a 64-bit integer or a double can
    // hold, so shortcuts for small numbers and the slow path are both used.
    for (uint64_t n = 1 + random() % 20; n > 0; --n) text += static_cast<char>('0' + random() % 10);
    if (random() % 4) {
      text += '.';
      for (uint64_t n = random() % 24; n > 0; --n) text += static_cast<char>('0' + random() % 10);
    }
    texts.push_back(text);
  }
  for (char mark : {'.', ','}) {
    for (std::string text : texts) {
      // After this no text holds a period any more, which is why a period in a comma file is
      // checked on its own at the end.
      if (mark == ',') std::replace(text.begin(), text.end(), '.', ',');
      // Both start from the same value. The results are compared only for valid texts, so what a
      // failed conversion leaves behind is left open.
      double expected = 12345, got = 12345;
      const bool valid = HostNumber(text, mark, expected);
      ASSERT_EQ(pclTryTextNumber(text, mark, got), valid) << text << " with " << mark;
      if (valid) {
        // Compares the bytes, since == would take -0 for 0 and would call a NaN different from
        // itself.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " with " << mark;
      }
    }
    // A period is never a comma file's mark.
    double value = 0;
    EXPECT_FALSE(pclTryTextNumber("1.5", ',', value));
  }
}

// ---------------------------------------------------------------- reading in parts

// Reading in place, in parts on several threads, leaves the cloud byte for
// byte as reading line by line through the host's reader does: points and
// their order, volumes, count, messages with their line numbers, and the
// progress.
TEST(CsvReaderInParts, LeaveTheCloudAsReadingLineByLineDoes) {
  std::mt19937 random(29);
  struct Way {
    int Threads;
    uint64_t PartSize;
  };
  // From one thread to more threads than most texts have parts. A part size of 1 puts nearly each
  // line in a part of its own.
  const Way ways[] = {{1, 0}, {4, 1}, {3, 2000}, {8, 300}, {16, 0}};
  int failed = 0, capped = 0;
  for (int round = 0; round < 160; ++round) {
    SCOPED_TRACE(round);
    const pclFileFormatDataType format = RandomFormat(random);
    // Mostly the separators of the format; now and then any.
    const char mark = pclDecimalMarkOf(format);
    std::vector<std::string> separators = kAllSeparators;
    // One round in eight keeps all the separators, whether they suit the format or not, so columns
    // run together and errors follow.
    if (round % 8 != 0) {
      switch (format.Separator) {
        case pclSeparatorType::_stSPACE: separators = {" ", "\t", "  ", "\t "}; break;
        case pclSeparatorType::_stCOMMA: separators = {" ", "  "}; break;
        case pclSeparatorType::_stPERIOD: separators = {"."}; break;
        case pclSeparatorType::_stTAB: separators = {"\t"}; break;
      }
      // A comma may also stand between columns as long as it is not the decimal mark. A comma
      // format always comes through here, because it is never drawn with a decimal comma.
      if (mark == '.' && format.Separator != pclSeparatorType::_stPERIOD &&
          format.Separator != pclSeparatorType::_stTAB)
        separators.insert(separators.end(), {",", " , "});
    }
    const std::string text =
        RandomText(random, 1 + static_cast<int>(random() % 300), round % 3 == 0 ? 3 : 0, separators, mark);
    pclTextLoadOptions lineByLine;
    lineByLine.InPlace = false;
    // Windows of 1 to 100 bytes, so that lines of the reference run across window ends too.
    lineByLine.WindowSize = 1 + static_cast<uint32_t>(random() % 100);
    // A limit from 0 to 99 points in every fifth round, low enough for many texts to go beyond it.
    if (round % 5 == 0) lineByLine.PointLimit = static_cast<int64_t>(random() % 100);
    lineByLine.Octree = round % 4 == 0;
    const pclTextLoadType expected = pclLoadText(text, format, lineByLine);
    failed += !expected.ErrorMsg.empty();
    // The limit is recognised by the wording of the first message; the check for an empty list has
    // to come first.
    capped += !expected.ErrorMsg.empty() && expected.ErrorMsg[0].find("more points") != std::string::npos;
    for (const Way& way : ways) {
      // A part for each line or less, on the smaller files.
      if (way.PartSize == 1 && text.size() > 2000) continue;
      // Copied from the reference, so the limit and the kind of store are the same and only the
      // way of reading differs.
      pclTextLoadOptions inPlace = lineByLine;
      inPlace.InPlace = true;
      inPlace.Threads = way.Threads;
      inPlace.PartSize = way.PartSize;
      const pclTextLoadType got = pclLoadText(text, format, inPlace);
      // One comparison covers the whole result. The message names only the counts and the first
      // error, as a start for the search.
      ASSERT_TRUE(got == expected) << way.Threads << " threads, parts of " << way.PartSize << " bytes: "
                                   << got.Points.size() << " points and messages "
                                   << (got.ErrorMsg.empty() ? "" : got.ErrorMsg[0]) << " where line by line "
                                   << expected.Points.size() << " and "
                                   << (expected.ErrorMsg.empty() ? "" : expected.ErrorMsg[0]);
    }
  }
  // The rounds met errors and limits.
  EXPECT_GT(failed, 20);
  // Of the 160 rounds 32 have a limit. If hardly any text reached it, the comparison above would
  // say little about stopping in the middle of a part.
  EXPECT_GT(capped, 10);
}

TEST(CsvReaderInParts, AnErrorInALatePartNamesItsLineAndKeepsThePointsBefore) {
  // 20000 lines, the bad one near the end: in parts of 4 KiB, many parts
  // after the first are read before the one that holds it.
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.Separator = pclSeparatorType::_stSPACE;
  // The fourth column feeds all three colour channels. With a strength range of 0 to 255 the value
  // 9 stays 9, giving the colour 9, 9, 9.
  format.ColOrder = {1, 2, 3, 4, 4, 4};
  format.ColorStrengthMin = 0;
  format.ColorStrengthMax = 255;
  format.UnderflowProcessing = true;
  struct Case {
    const char* Bad;    // the line's text
    bool FirstPass;     // the first pass fails: no store is made
    const char* Error;
  } cases[] = {
      {"1 2 3 red", false, "points.xyz(19001): 'red' is not a valid floating point value"},
      {"1 two 3 4", true, "points.xyz(19001): 'two' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bad);
    std::string text = "# x y z intensity\n";
    for (int i = 2; i <= 20000; ++i)
      text += i == 19001 ? std::string(c.Bad) + "\n" : std::to_string(i) + " " + std::to_string(i % 97) + " 1.5 9\n";
    pclTextLoadOptions inPlace;
    inPlace.Threads = 8;
    inPlace.PartSize = 4096;
    const pclTextLoadType got = pclLoadText(text, format, inPlace);
    // Exactly one message: later parts may have been read already, but nothing of them may show.
    ASSERT_EQ(got.ErrorMsg, std::vector<std::string>{c.Error});
    if (c.FirstPass) {
      EXPECT_EQ(got.CreateCount, 0);
      EXPECT_TRUE(got.Points.empty());
    } else {
      // Lines 2 to 19000 are points, in their order.
      ASSERT_EQ(got.Points.size(), 18999u);
      EXPECT_EQ(got.NumberOfPoints, 18999);
      // Neighbouring lines differ by 1 in x. Comparing differences leaves out any common shift of
      // the stored positions and still shows a lost, doubled or misplaced point.
      for (size_t i = 1; i < got.Points.size(); ++i) ASSERT_EQ(got.Points[i].Pos.x - got.Points[i - 1].Pos.x, 1);
      EXPECT_EQ(got.Points[0].Color, (TColor4B{9, 9, 9, 255}));
    }
    pclTextLoadOptions lineByLine;
    lineByLine.InPlace = false;
    // The line-by-line way is the reference here too, for everything not checked one by one above.
    EXPECT_TRUE(got == pclLoadText(text, format, lineByLine));
  }
}

namespace {

// A file mapped whole at the size it had before another program cut it
// short: the pages past its new end are gone.
class CutFileSource final : public IZqByteSource {
 public:
  // Maps aSize bytes although the file is shorter. The call succeeds all the same; only touching a
  // page wholly past the end of the file raises a bus error.
  CutFileSource(const std::string& aName, uint64_t aSize) : p_Size(aSize) {
    p_Handle = ::open(aName.c_str(), O_RDONLY);
    p_Map = ::mmap(nullptr, aSize, PROT_READ, MAP_PRIVATE, p_Handle, 0);
    p_Whole = std::make_unique<ZqWholeBytes>(static_cast<const uint8_t*>(p_Map), aSize, true);
  }
  ~CutFileSource() override {
    ::munmap(p_Map, p_Size);
    ::close(p_Handle);
  }
  // Reports the old size, as a reader would have noted it before the cut.
  uint64_t GetSize() override { return p_Size; }
  // Gives no windows, so the content can be reached only through Whole.
  std::span<const uint8_t> View(uint64_t, size_t) override { return {}; }
  const ZqWholeBytes* Whole() override { return p_Whole.get(); }

 private:
  uint64_t p_Size;
  int p_Handle = -1;
  void* p_Map = nullptr;
  std::unique_ptr<ZqWholeBytes> p_Whole;
};

// Puts the source above under the ordinary reader by replacing the one step that opens the file.
class CutFileReader final : public pclCsvPCLReaderClass {
 public:
  using pclCsvPCLReaderClass::pclCsvPCLReaderClass;
  // Has to be set before loading, because OpenTextFile maps this many bytes.
  uint64_t SizeBefore = 0;

 protected:
  Owned<ZqFileMappingCsvTextIOClass> OpenTextFile(const std::string& aFilename) override {
    return Create<ZqFileMappingCsvTextIOClass>(std::make_unique<CutFileSource>(aFilename, SizeBefore), MappingSize);
  }
};

}  // namespace

TEST(CsvReaderInParts, AFileCutShortWhileReadKeepsThePartsBeforeTheCut) {
  TZqTempFolder folder;
  const std::string name = folder.File("cut.xyz");
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += std::to_string(i) + " " + std::to_string(i % 97) + " 1.5\n";
  // The stream is a temporary and closes at the end of the statement, so the whole text is in the
  // file before it is mapped and cut.
  std::ofstream(name, std::ios::binary) << text;
  // Mapping a file through the host sets the guard against the lost pages.
  ZqMappedFileByteSource guard(name, true);
  // A multiple of 4096, so with pages of that size the cut falls on a page border. Inside a page
  // the rest would read as zeros instead of failing.
  const uint64_t cut = 24 * 4096;
  ASSERT_LT(cut, text.size());
  std::filesystem::resize_file(name, cut);

  pclTestReaderTargetClass target;
  Owned<CutFileReader> reader = Create<CutFileReader>(&target);
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.Separator = pclSeparatorType::_stSPACE;
  format.ColOrder = {1, 2, 3, 0, 0, 0};
  format.UnderflowProcessing = false;
  reader->CsvOption().SetFormat(format);
  // The size from before the cut, so the reader expects all 20000 lines.
  reader->SizeBefore = text.size();
  reader->SetLoadThreads(4);
  reader->SetPartSize(4096);
  reader->LoadFromFile(name);

  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"The file became shorter while it was read."});
  EXPECT_FALSE(reader->IsComplete());
  // The lines of the parts wholly before the one the cut falls in, in order.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  uint64_t start = 0;
  // Follows the borders of the parts: each part ends at the first line start 4096 bytes or more
  // after its own start. When the loop ends, start is the last border not beyond the cut.
  for (uint64_t next = 0; next <= cut; next = pclTextLineStart(bytes, text.size(), next + 4096)) start = next;
  const auto lines =
      static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
  // Guards against a result that would be right but empty, with next to nothing kept.
  ASSERT_GT(lines, 1000u);
  const std::vector<pclPointDataType> points = target.Points();
  ASSERT_EQ(points.size(), lines);
  EXPECT_EQ(target.NumberOfPoints, static_cast<int32_t>(lines));
  // Line i + 1 holds i + 1 and its remainder by 97. Both are small whole numbers and 1.5 is exact
  // in a float, so equality can be asked for.
  for (size_t i = 0; i < points.size(); ++i)
    ASSERT_EQ(points[i].Pos, (TPoint3S{static_cast<float>(i + 1), static_cast<float>((i + 1) % 97), 1.5f}));
}

TEST(CsvReaderInParts, TheProgressRisesWithTheLinesReadInOrder) {
  std::string text;
  // About 2.9 million bytes, which makes some 44 parts of 64 KiB, enough for progress to move in
  // small steps.
  for (int i = 1; i <= 200000; ++i) text += std::to_string(i) + " " + std::to_string(i % 89) + " 2.25\n";
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.Separator = pclSeparatorType::_stSPACE;
  format.ColOrder = {1, 2, 3, 0, 0, 0};
  for (auto [thinned, threads] : {std::pair{false, 1}, std::pair{true, 1}, std::pair{false, 4}, std::pair{true, 4}}) {
    SCOPED_TRACE(std::string(thinned ? "thinned" : "every line") + ", threads " + std::to_string(threads));
    format.ThinningOutEnabled = thinned;
    // One line is left out after each one kept, so 200000 lines give 100000 points.
    format.ThinningOutCount = 1;
    pclTextLoadOptions options;
    options.Threads = threads;
    options.PartSize = 64 << 10;
    // The log is shared by all loads, so entries of the previous turn would spoil the order
    // checked below.
    ZqProgressLog().Clear();
    const pclTextLoadType load = pclLoadText(text, format, options);
    EXPECT_EQ(load.Points.size(), thinned ? 100000u : 200000u);
    std::vector<int> shown;
    for (const TZqProgressEntry& e : ZqProgressLog().Entries())
      if (e.Step == TZqProgressStep::Progress) shown.push_back(e.Percent);
    ASSERT_FALSE(shown.empty());
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 100);
    // Each pass shows its way through the file, not a jump to its end. With
    // helpers the calling thread may read few parts, so only alone is the
    // count of steps its own.
    if (threads > 1) continue;
    // The two passes share the scale, the first below 50 and the second above it. The values 0, 50
    // and 100 are left out, as a jump would reach them too.
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](int p) { return p > 0 && p < 50; }), 5);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](int p) { return p > 50 && p < 100; }), 5);
  }
}
