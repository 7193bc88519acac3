// The ini files Tallybook keeps its settings in: reading rules, encodings
// by byte-order mark, numbers whatever the locale, and rewriting that keeps
// what it does not change.
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "TestFiles.h"
#include "TestHost.h"
#include "Vcl/IniFiles.h"
#include "Vcl/Strings.h"

namespace {

// A byte string from a literal that holds NUL bytes.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's closing NUL, which is dropped here. Giving the length keeps the inner
  // NULs, where a plain conversion would stop at the first.
  return std::string(literal, N - 1);
}

// One file's contents and one lookup in it. The contents are a std::string because UTF-16 text
// holds NUL bytes; an expected "" means a key that is there without a value, unlike nullptr.
struct ReadCase {
  const char* name;
  std::string bytes;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the key is absent
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw members.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

// Both questions are asked because ReadString alone cannot tell an absent key from a value that
// equals the default.
TEST_P(IniReadTest, ReadsAsWindowsDoes) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  WriteBytes(file, GetParam().bytes);
  TMemIniFile ini(file);
  if (GetParam().expected) {
    EXPECT_TRUE(ini.ValueExists(GetParam().section, GetParam().key));
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
  } else {
    EXPECT_FALSE(ini.ValueExists(GetParam().section, GetParam().key));
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<default>"), "<default>");
  }
}

// Values come back as UTF-8 whatever the file holds: the same letter is E9 in the ANSI file, E9 00
// or 00 E9 in the UTF-16 ones, and reads as C3 A9 from all of them. In the last case the final
// UTF-16 unit has one byte, which becomes the replacement character U+FFFD and is not dropped. The
// case names become parts of test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    ::testing::Values(
        ReadCase{"Utf8Mark", "\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\n", "S", "k", "caf\xC3\xA9"},
        ReadCase{"Utf16LittleEndianMark", Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0"), "S", "k",
                 "\xC3\xA9"},
        ReadCase{"Utf16BigEndianMark", Bytes("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xE9"), "S", "k", "\xC3\xA9"},
        ReadCase{"NoMarkIsTheAnsiCodePage", "[S]\r\nk=caf\xE9\r\n", "S", "k", "caf\xC3\xA9"},
        ReadCase{"BlanksAroundKeyAndValue", "[S]\r\n  k  =  v w  \r\n", "S", "k", "v w"},
        ReadCase{"QuotesAroundValueGo", "[S]\r\nk=\"  v  \"\r\n", "S", "k", "  v  "},
        ReadCase{"SingleQuotesToo", "[S]\r\nk='v'\r\n", "S", "k", "v"},
        ReadCase{"UnpairedQuoteStays", "[S]\r\nk=\"v\r\n", "S", "k", "\"v"},
        ReadCase{"CaseOfSectionAndKey", "[Section]\r\nKey=v\r\n", "SECTION", "key", "v"},
        ReadCase{"FirstOfTwoKeys", "[S]\r\nk=first\r\nk=second\r\n", "S", "k", "first"},
        ReadCase{"FirstOfTwoSections", "[S]\r\nk=first\r\n[S]\r\nk=second\r\n", "S", "k", "first"},
        ReadCase{"CommentIsNoValue", "[S]\r\n;k=v\r\n", "S", ";k", nullptr},
        ReadCase{"LineBeforeAnySection", "k=v\r\n[S]\r\n", "S", "k", nullptr},
        ReadCase{"LineWithoutEquals", "[S]\r\nk\r\n", "S", "k", nullptr},
        ReadCase{"EmptyValue", "[S]\r\nk=\r\n", "S", "k", ""},
        ReadCase{"EqualsInValue", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        ReadCase{"LineFeedsOnly", "[S]\nk=v\nj=w\n", "S", "j", "w"},
        ReadCase{"CarriageReturnsOnly", "[S]\rk=v\rj=w\r", "S", "j", "w"},
        ReadCase{"BlanksInSectionBrackets", "[ S ]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"OddUtf16ByteIsReplaced", Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0v"), "S", "k",
                 "\xEF\xBF\xBD"}),
    [](const auto& aInfo) { return std::string(aInfo.param.name); });

TEST(IniFile, TypedReadsFallBackToTheDefault) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  WriteBytes(file, "[S]\r\nint=42\r\nhex=$1F\r\nhex2=0x20\r\nbad=12abc\r\nbig=99999999999\r\n"
                   "yes=1\r\nno=0\r\nseven=7\r\nword=true\r\nf=2.5\r\nexp=1E-5\r\nnan=NAN\r\nfbad=2.5.1\r\n");
  TMemIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "int", -1), 42);
  // Both hexadecimal spellings count: $1F is 16 + 15 = 31, and 0x20 is 32.
  EXPECT_EQ(ini.ReadInteger("S", "hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger("S", "hex2", -1), 32);
  // The whole text must be a number; the leading 12 is not taken.
  EXPECT_EQ(ini.ReadInteger("S", "bad", -1), -1);
  // 99999999999 is beyond a 32-bit integer, and gives the default instead of a wrapped or clamped
  // value.
  EXPECT_EQ(ini.ReadInteger("S", "big", -1), -1);
  EXPECT_EQ(ini.ReadInteger("S", "absent", -1), -1);
  EXPECT_TRUE(ini.ReadBool("S", "yes", false));
  EXPECT_FALSE(ini.ReadBool("S", "no", true));
  // Any integer but 0 is true, not just 1.
  EXPECT_TRUE(ini.ReadBool("S", "seven", false));
  EXPECT_FALSE(ini.ReadBool("S", "word", false));  // booleans are integers here
  EXPECT_TRUE(ini.ReadBool("S", "absent", true));
  EXPECT_EQ(ini.ReadFloat("S", "f", -1), 2.5);
  EXPECT_EQ(ini.ReadFloat("S", "exp", -1), 1e-5);
  // The C library's strtod would accept this word; the ini reader does not.
  EXPECT_EQ(ini.ReadFloat("S", "nan", -1), -1);
  EXPECT_EQ(ini.ReadFloat("S", "fbad", -1), -1);
  EXPECT_EQ(ini.ReadFloat("S", "int", -1), 42);
}

TEST(IniFile, RewritingKeepsWhatItDoesNotChange) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  WriteBytes(file, "; made by hand\r\n[Other]\r\n; a comment\r\nx=1\r\n\r\n[Mine]\r\nold=1\r\nkeep=2\r\n");
  {
    TMemIniFile ini(file);
    ini.EraseSection("OTHER2");  // absent: nothing happens
    ini.DeleteKey("Mine", "old");
    ini.WriteString("Mine", "new", "3");
    ini.WriteString("Added", "k", "v");
    // The changes above are held in memory until this call writes them.
    ini.UpdateFile();
  }
  // "new" follows the last key of its section, before the blank line, and the added section comes
  // at the end. The comments stay, but [Other] gains a blank line above it that the file did not
  // have.
  EXPECT_EQ(ReadBytes(file),
            "; made by hand\r\n\r\n[Other]\r\n; a comment\r\nx=1\r\n\r\n[Mine]\r\nkeep=2\r\nnew=3\r\n\r\n"
            "[Added]\r\nk=v\r\n");
}

// Keys and sections are found through an index: it must follow erasing and
// deleting, duplicates included.
TEST(IniFile, LookupsStayRightAfterErasingAndDeleting) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  // Section B occurs twice, as [B] and [b], and the first holds k twice in different case, so one
  // name leads to several places.
  WriteBytes(file, "[A]\r\nk=a\r\n[B]\r\nk=b1\r\nj=x\r\nK=b2\r\n[C]\r\nk=c\r\n[b]\r\nk=b3\r\n");
  TMemIniFile ini(file);
  // Erasing the first section shifts all later ones, so an index left as it was would miss B and C
  // or answer from the wrong section.
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_EQ(ini.ReadString("C", "k", ""), "c");
  EXPECT_EQ(ini.ReadString("B", "k", ""), "b1");
  ini.DeleteKey("B", "K");  // both spellings go; the later section of that name stays
  EXPECT_EQ(ini.ReadString("B", "j", ""), "x");
  // The later [b] still has k=b3, but a lookup stops at the first section of the name, and k is
  // gone there.
  EXPECT_EQ(ini.ReadString("B", "k", "none"), "none");
  ini.WriteString("B", "k", "new");
  // The write went to the first section of the name as well; otherwise this would read "none".
  EXPECT_EQ(ini.ReadString("b", "K", ""), "new");
  ini.EraseSection("B");  // every section of that name
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"C"});
  EXPECT_EQ(ini.ReadString("C", "k", ""), "c");
}

TEST(IniFile, ValuesReadBackAsWritten) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  // Reading strips outer blanks and one pair of quotes, so the writer has to protect the first
  // three values: "quoted" written bare would come back without its quotes. The last value is
  // Japanese text, which the UTF-8 file can hold.
  const std::string values[] = {"  blanks around  ", "\"quoted\"", "'single'", "", "a=b;c", "\xE6\x97\xA5\xE6\x9C\xAC"};
  {
    TMemIniFile ini(file, ieUtf8);
    for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("S", "k" + std::to_string(i), values[i]);
    // A third has no exact decimal form, so enough digits must be written to give back the very
    // same double.
    ini.WriteFloat("S", "third", 1.0 / 3);
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadBytes(file).substr(0, 3), "\xEF\xBB\xBF");
  // No encoding is given this time: it has to come from the mark at the start of the file.
  TMemIniFile ini(file);
  EXPECT_EQ(ini.GetEncoding(), ieUtf8);
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(ini.ReadString("S", "k" + std::to_string(i), "?"), values[i]);
  EXPECT_EQ(ini.ReadFloat("S", "third", 0), 1.0 / 3);
}

TEST(IniFile, EncodingOfTheFileIsKeptUnlessOneIsGiven) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  WriteBytes(file, Bytes("\xFF\xFE[\0S\0]\0"));
  {
    TMemIniFile ini(file);
    ini.WriteString("S", "k", "\xC3\xA9");
    ini.UpdateFile();
  }
  // The value went in as UTF-8 and is stored as the unit E9 00. The section line had no line end,
  // so one is added before the key.
  EXPECT_EQ(ReadBytes(file), Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0"));
  {
    // The given encoding rules the writing; the UTF-16 contents are still read by their mark.
    TMemIniFile ini(file, ieAnsi);
    // No value changed, yet the file must be written, because its encoding did.
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=\xE9\r\n");
}

TEST(IniFile, RefusesWhatTheFileCannotHold) {
  TZqTempFolder folder;
  TMemIniFile ini(folder.File("t.ini"));
  // Written as they are, these would read back as something else: a line break starts a new line,
  // "a=b" becomes key a, "]" ends the section name early, and ";" makes a comment.
  EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), EZqError);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EZqError);
  EXPECT_THROW(ini.WriteString("S", "", "v"), EZqError);
  EXPECT_THROW(ini.WriteString("S]", "k", "v"), EZqError);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EZqError);
  // The refusals come before anything is stored, so not even the section S is left behind.
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(IniFile, FilesThatCannotBeReadOrWrittenAreNamed) {
  TZqTempFolder folder;
  std::filesystem::create_directories(folder.Path() / "folder.ini");
  try {
    TMemIniFile ini(folder.File("folder.ini"));
    FAIL() << "a folder read as an ini file";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("folder.ini"), std::string::npos);
  }
  // A file that is not there is no error on opening, even when its folder is missing; the failure
  // comes with the writing.
  TMemIniFile ini(folder.File("missing/t.ini"));
  EXPECT_FALSE(ini.GetFileExisted());
  ini.WriteString("S", "k", "v");
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
}

TEST(IniFile, FailedWriteLeavesTheOldFileWhole) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  WriteBytes(file, "[S]\r\nk=old\r\n");
  TMemIniFile ini(file);
  ini.WriteString("S", "k", "new");
  // No file may grow past 4 bytes now, so writing the new contents fails.
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // The copy keeps the hard limit, so the soft one can be raised again afterwards without
  // privileges.
  rlimit tiny = saved;
  tiny.rlim_cur = 4;
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // UpdateFile can report.
  std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=old\r\n");
  // One entry in the folder: no half-written temporary file stays beside t.ini.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(IniFile, WritingNeverFollowsALinkPlantedBesideTheFile) {
  TZqTempFolder folder;
  std::string victim = folder.File("victim.txt");
  WriteBytes(victim, "precious");
  std::string file = folder.File("t.ini");
  // The link has the ini file's name plus ".tmp". Opening that name plainly for writing would
  // overwrite victim.txt through it.
  std::filesystem::create_symlink(victim, file + ".tmp");
  TIniFile ini(file);
  ini.WriteInteger("S", "k", 5);
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=5\r\n");
}

TEST(IniFile, TIniFileWritesAtOnce) {
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  TIniFile ini(file);
  ini.WriteInteger("S", "k", 5);
  // The file is read while the object is still open and with no UpdateFile, unlike TMemIniFile.
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=5\r\n");
  ini.DeleteKey("S", "k");
  // Deleting the last key leaves the section's line; it takes EraseSection to remove that.
  EXPECT_EQ(ReadBytes(file), "[S]\r\n");
  ini.EraseSection("S");
  EXPECT_EQ(ReadBytes(file), "");
}

TEST(IniFile, NumbersDoNotDependOnTheLocale) {
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  TZqTempFolder folder;
  std::string file = folder.File("t.ini");
  {
    TMemIniFile ini(file);
    ini.WriteFloat("S", "f", 2.5);
    ini.UpdateFile();
  }
  // A point is written even where the locale has a comma, so the file means the same on another
  // machine.
  EXPECT_EQ(ReadBytes(file), "[S]\r\nf=2.5\r\n");
  WriteBytes(file, "[S]\r\ndot=2.5\r\ncomma=2,5\r\nboth=1,234.5\r\ntwo=1,2,3\r\n");
  TMemIniFile ini(file);
  EXPECT_EQ(ini.ReadFloat("S", "dot", -1), 2.5);
  // A single comma with no point passes as the decimal mark under this locale.
  EXPECT_EQ(ini.ReadFloat("S", "comma", -1), 2.5);
  // Both marks together, or two commas, are ambiguous and give the default, so 1,234.5 is not read
  // as 1.234.
  EXPECT_EQ(ini.ReadFloat("S", "both", -1), -1);
  EXPECT_EQ(ini.ReadFloat("S", "two", -1), -1);
}

TEST(IniFile, CommaIsNoDecimalMarkInTheCLocale) {
  double value = 0;
  // Blanks around the number are allowed.
  EXPECT_TRUE(TryStrToFloatAnyMark(" 2.5 ", value));
  EXPECT_EQ(value, 2.5);
  // No comma locale is set in this test, and the text that read as 2.5 under one is refused.
  EXPECT_FALSE(TryStrToFloatAnyMark("2,5", value));
}

}  // namespace
