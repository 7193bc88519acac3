// What configuration files and photo logs say, read from their text: keys
// and their defaults, encodings, the photo-log split rule, numbers whatever
// the locale, and the paths they name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqBase.h"
#include "pclRigTestFiles.h"
#include "pictures/pclConfiguratinFile.h"

namespace fs = std::filesystem;

namespace {

// Radians in one degree: the rig file gives its angles in degrees and the parser returns radians,
// so expected angles are written as degrees times this.
constexpr double kDeg = DegToRad(1);

using Lines = std::vector<std::string>;

// The message of the EZqError the call raises; "" when it raises none.
std::string ErrorOf(const std::function<void()>& aCall) {
  // An exception of another type is not caught here; it leaves the helper and fails the test
  // instead of passing for a message.
  try {
    aCall();
  } catch (const EZqError& e) {
    return e.what();
  }
  return "";
}

// The file the lines make; a test goes on only when they make one.
pclConfiguratinFileType Parsed(const Lines& aLines) {
  auto file = pclParseConfiguratinFile(aLines);
  // ASSERT macros work only in functions returning void, so this helper throws to stop the calling
  // test.
  if (!file) throw std::logic_error("the lines make no configuration file");
  return *file;
}

// A missing PhotoLog key gives an empty optional, not an exception, so a caller can pass over text
// files that are no rig files.
TEST(pclConfiguratinFileTest, WithoutAPhotoLogLineTheFileIsNoConfiguration) {
  EXPECT_FALSE(pclParseConfiguratinFile({"Name=Rig", "PhotoStreamCount=2", "PhotoTag1=Front"}).has_value());
  // Blanks belong to the name: "PhotoLog " is another key.
  EXPECT_FALSE(pclParseConfiguratinFile({"PhotoLog = log.txt"}).has_value());
  // Without an equals sign the line defines no key, even if its text is a known name.
  EXPECT_FALSE(pclParseConfiguratinFile({"PhotoLog"}).has_value());
  // Key names match in either letter case.
  auto lower = pclParseConfiguratinFile({"photolog=log.txt"});
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(lower->PhotoLog, "log.txt");
}

TEST(pclConfiguratinFileTest, KeysTheirDefaultsAndTheFirstLineOfAName) {
  // An empty value still counts as a PhotoLog line. "Name" and "name" are the same key, and the
  // first of the two lines wins.
  auto file = Parsed({"PhotoLog=", "Name=First", "name=Second"});
  EXPECT_EQ(file.PhotoLog, "");
  EXPECT_EQ(file.Name, "First");
  // Keys with no neutral value stay unset, so that "not given" can be told from 0. Bases of 0 and
  // factors of 1 leave a logged angle as it is, since a location's angle is base + factor * logged
  // angle.
  EXPECT_FALSE(file.PointsCloud.has_value());
  EXPECT_EQ(file.YawBase, 0);
  EXPECT_EQ(file.YawFactor, 1);
  EXPECT_EQ(file.PitchBase, 0);
  EXPECT_EQ(file.PitchFactor, 1);
  EXPECT_EQ(file.RollBase, 0);
  EXPECT_EQ(file.RollFactor, 1);
  EXPECT_FALSE(file.FOV.has_value());
  EXPECT_FALSE(file.vFOV.has_value());
  EXPECT_EQ(file.BaseIndex, 0);
  EXPECT_TRUE(file.Streams.empty());

  // Bases and fields of view turn from degrees into radians, while factors and the base index are
  // plain numbers: 90 becomes 90 * kDeg, but the factor -1 stays -1. The "# a rig" line and the
  // unknown key Value are passed over without an error.
  file = Parsed({
      "# a rig", "PhotoLog=Logs\\photo.txt", "POINTSCLOUD=scan.las", "PhotoLogYawBase=90", "PhotoLogYawFactor=-1",
      "PhotoLogPitchBase=1.5", "PhotoLogPitchFactor=2", "PhotoLogRollBase=-3", "PhotoLogRollFactor=0.5",
      "PhotoFOV=60", "PhotovFOV=45", "PhotoBaseIndex=100", "Value=with=equals"});
  // The value keeps its backslash; parsing does not turn it into a path of this machine.
  EXPECT_EQ(file.PhotoLog, "Logs\\photo.txt");
  EXPECT_EQ(file.PointsCloud.value_or(""), "scan.las");
  EXPECT_DOUBLE_EQ(file.YawBase, 90 * kDeg);
  EXPECT_EQ(file.YawFactor, -1);
  EXPECT_DOUBLE_EQ(file.PitchBase, 1.5 * kDeg);
  EXPECT_EQ(file.PitchFactor, 2);
  EXPECT_DOUBLE_EQ(file.RollBase, -3 * kDeg);
  EXPECT_EQ(file.RollFactor, 0.5);
  EXPECT_DOUBLE_EQ(file.FOV.value_or(0), 60 * kDeg);
  EXPECT_DOUBLE_EQ(file.vFOV.value_or(0), 45 * kDeg);
  EXPECT_EQ(file.BaseIndex, 100);
}

TEST(pclConfiguratinFileTest, AStreamCountMakesEveryStreamEvenWithoutItsKeys) {
  // The count alone decides how many streams there are, so PhotoTag3 is dropped with a count of 2.
  // Keys are numbered from 1 and the vector from 0: PhotoTag1 fills Streams[0].
  auto file = Parsed({"PhotoLog=log.txt", "PhotoStreamCount=2", "PhotoTag1=Front",
                                                    "PhotoYaw1=-90", "PhotoPitch1=10",
                                                    "PhotoStream1=Cam1,\"My Photos\"", "PhotoTag3=Ignored"});
  ASSERT_EQ(file.Streams.size(), 2u);
  EXPECT_EQ(file.Streams[0].TagName, "Front");
  EXPECT_DOUBLE_EQ(file.Streams[0].Yaw, -90 * kDeg);
  EXPECT_DOUBLE_EQ(file.Streams[0].Pitch, 10 * kDeg);
  // The folder list stays one text with its quotes, which are needed later to keep a folder name
  // with a blank in one piece.
  EXPECT_EQ(file.Streams[0].Folders.value_or(""), "Cam1,\"My Photos\"");
  EXPECT_EQ(file.Streams[1].TagName, "");
  EXPECT_EQ(file.Streams[1].Yaw, 0);
  EXPECT_FALSE(file.Streams[1].Folders.has_value());
}

TEST(pclConfiguratinFileTest, NumbersThatAreNotRefuseTheFileNamingTheKey) {
  // Each message quotes the refused text and its key. "1,2,3" has two commas, so neither can be a
  // decimal mark, and NAN is refused as a number. 2147483647 is a valid 32-bit integer and gets
  // past the integer check, so the limit of 1000 streams has to stop it.
  struct {
    Lines lines;
    std::string message;
  } cases[] = {
      {{"PhotoLog=x", "PhotoStreamCount=two"}, "'two' of the key PhotoStreamCount is not a valid integer value"},
      {{"PhotoLog=x", "PhotoBaseIndex=1.5"}, "'1.5' of the key PhotoBaseIndex is not a valid integer value"},
      {{"PhotoLog=x", "PhotoLogYawBase=ninety"}, "'ninety' of the key PhotoLogYawBase is not a valid floating point value"},
      {{"PhotoLog=x", "PhotoFOV=NAN"}, "'NAN' of the key PhotoFOV is not a valid floating point value"},
      {{"PhotoLog=x", "PhotoStreamCount=1", "PhotoYaw1=1,2,3"}, "'1,2,3' of the key PhotoYaw1 is not a valid floating point value"},
      {{"PhotoLog=x", "PhotoStreamCount=2147483647"}, "PhotoStreamCount 2147483647 is more than 1000 streams"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { pclParseConfiguratinFile(c.lines); }), c.message);
  }
  // A negative count makes no streams, as a count of 0.
  EXPECT_TRUE(Parsed({"PhotoLog=x", "PhotoStreamCount=-3"}).Streams.empty());
}

TEST(pclConfiguratinFileTest, TextFilesByByteOrderMarkElseTheAnsiCodePage) {
  // CR LF, a lone LF and a lone CR each end one line, and the end of the last line does not start
  // an empty fifth one.
  EXPECT_EQ(pclTextFileLines("a=1\r\nb=2\nc=3\rd=4\r\n"), (Lines{"a=1", "b=2", "c=3", "d=4"}));
  // Empty text has no lines, whereas a line end with nothing before it gives an empty line, as the
  // next check shows.
  EXPECT_EQ(pclTextFileLines(""), Lines{});
  EXPECT_EQ(pclTextFileLines("\r\n\r\nx"), (Lines{"", "", "x"}));
  // Lines come back as UTF-8 without the byte order mark; a mark left in would become part of the
  // first key.
  EXPECT_EQ(pclTextFileLines("\xEF\xBB\xBFName=Caf\xC3\xA9"), Lines{"Name=Caf\xC3\xA9"});
  // Windows Latin 1 without a mark.
  EXPECT_EQ(pclTextFileLines("Name=Caf\xE9"), Lines{"Name=Caf\xC3\xA9"});
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // Little-endian UTF-16: 2 bytes of mark and 5 units of 2 bytes make 12.
  EXPECT_EQ(pclTextFileLines(std::string("\xFF\xFEN\0=\0\xE9\0\r\0\n\0", 12)), Lines{"N=\xC3\xA9"});
  // The same text in big-endian order without a line end: 2 + 3 * 2 = 8 bytes.
  EXPECT_EQ(pclTextFileLines(std::string("\xFE\xFF\0N\0=\0\xE9", 8)), Lines{"N=\xC3\xA9"});
}

TEST(pclConfiguratinFileTest, NumbersReadWithAPointWhateverTheLocaleAndTheLocalesMarkWhenUnambiguous) {
  // German writes the decimal mark as a comma, so a C library conversion that follows the locale
  // would stop at the point and read 62.5 as 62.
  NumericLocale german("de_DE.UTF-8");
  if (!german.Active()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  auto file = Parsed({"PhotoLog=x", "PhotoFOV=62.5", "PhotovFOV=40,5"});
  EXPECT_DOUBLE_EQ(file.FOV.value_or(0), 62.5 * kDeg);
  EXPECT_DOUBLE_EQ(file.vFOV.value_or(0), 40.5 * kDeg);
  pclPhotoLogLineType line = pclParsePhotoLogLine("A\t1\t35,5\t139.25\t1\tx\ty\t90,25\t0\t0");
  EXPECT_EQ(line.Latitude, 35.5);
  EXPECT_EQ(line.Longitude, 139.25);
  EXPECT_EQ(line.Yaw, 90.25);
  // With both a point and a comma the text is ambiguous, so it is refused instead of being read as
  // either number.
  EXPECT_THROW(pclParsePhotoLogLine("A\t1\t1.234,5\t139\t1\tx\ty\t0\t0\t0"), EZqError);
}

TEST(pclPhotoLogLineTest, FieldsAreSplitByRunsOfTabsAndBlanks) {
  // Field 2 is the number, 3 to 5 are latitude, longitude and height, and 8 to 10 are yaw, pitch
  // and roll. Fields 1, 6 and 7 are not read as numbers, so "x" and "y" do no harm.
  pclPhotoLogLineType line = pclParsePhotoLogLine("A001\t12\t35.6\t139.7\t45.2\tx\ty\t90\t0\t0");
  EXPECT_EQ(line.Number, 12);
  EXPECT_EQ(line.Latitude, 35.6);
  EXPECT_EQ(line.Longitude, 139.7);
  EXPECT_EQ(line.Height, 45.2);
  EXPECT_EQ(line.Yaw, 90);
  EXPECT_EQ(line.Pitch, 0);
  EXPECT_EQ(line.Roll, 0);
  // Two tabs in a row are one separator; trailing ones add nothing.
  line = pclParsePhotoLogLine("A001\t\t12\t35.6\t139.7\t45.2\tx\ty\t90\t1\t2\t\t");
  EXPECT_EQ(line.Number, 12);
  EXPECT_EQ(line.Roll, 2);
  // A quoted first field may hold a blank; an unquoted one shifts the rest.
  line = pclParsePhotoLogLine("\"A 001\"\t12\t35.6\t139.7\t45.2\tx\ty\t90\t1\t2");
  EXPECT_EQ(line.Number, 12);
  line = pclParsePhotoLogLine("A 001\t12\t35.6\t139.7\t45.2\t0\t0\t90\t1\t2");
  EXPECT_EQ(line.Number, 1);  // field 2 is now "001"
  EXPECT_EQ(line.Latitude, 12);
  EXPECT_EQ(line.Yaw, 0);
  // The blank makes eleven fields: the tenth, 1, is taken as the roll, and the eleventh, 2, is
  // ignored without an error.
  EXPECT_EQ(line.Roll, 1);
  // Here the shift moves "y" into field 8, the yaw, so the same mistake is noticed.
  EXPECT_THROW(pclParsePhotoLogLine("A 001\t12\t35.6\t139.7\t45.2\tx\ty\t90\t1\t2"), EZqError);
}

TEST(pclPhotoLogLineTest, ShortLinesAndFieldsThatAreNoNumbersNameTheField) {
  // The count is checked against at least 10, and the fields are numbered from 1 in the messages.
  // Field 2 must be an integer, so 1.5 is refused there though it would do as a latitude.
  struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"A\t1\t2\t3\t4\t5\t6\t7\t8", "The photo log line has 9 fields, not at least 10"},
      {"", "The photo log line has 0 fields, not at least 10"},
      {"A\t1.5\t2\t3\t4\t5\t6\t7\t8\t9", "Field 2 of the photo log line, '1.5', is not a valid integer value"},
      {"A\t1\tN35\t3\t4\t5\t6\t7\t8\t9", "Field 3 of the photo log line, 'N35', is not a valid floating point value"},
      {"A\t1\t2\t3\t4\t5\t6\t7\t8\tINF", "Field 10 of the photo log line, 'INF', is not a valid floating point value"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { pclParsePhotoLogLine(c.line); }), c.message) << c.line;
  }
}

TEST(pclConfiguratinFileTest, TextsAreFilledInTheirOwnOrder) {
  // Placeholders take the texts by position, and %d takes a text just as %s does. Whoever passes
  // the texts must therefore follow the order of the placeholders in the format.
  EXPECT_EQ(pclFormatTexts("No.%d for '%s'.", {"112", "Front"}), "No.112 for 'Front'.");
  EXPECT_EQ(pclFormatTexts("'%s' No.%d", {"Front", "112"}), "'Front' No.112");
  // Placeholders left without a text stay in the result as written.
  EXPECT_EQ(pclFormatTexts("%d %s %d", {"1"}), "1 %s %d");
  // A percent sign followed by a blank or by the end is no placeholder, so the text "x" goes
  // unused.
  EXPECT_EQ(pclFormatTexts("100% %", {"x"}), "100% %");
}

TEST(pclConfiguratinFileTest, PathsOfWindowsAndOfThisMachine) {
  // A drive letter with a colon is enough, even without a separator after it, and a share may
  // start with either kind of slash.
  for (const char* foreign : {"C:\\Shots", "d:Shots", "\\\\server\\share\\x", "//server/share"}) {
    EXPECT_TRUE(pclIsForeignPath(foreign)) << foreign;
    EXPECT_TRUE(pclIsAbsolutePath(foreign)) << foreign;
  }
  // "1:x" has a digit before the colon, so it names no drive and counts as a relative path.
  for (const char* local : {"Cam1", "Cam1\\Sub", ".\\x", "1:x", ""}) {
    EXPECT_FALSE(pclIsForeignPath(local)) << local;
    EXPECT_FALSE(pclIsAbsolutePath(local)) << local;
  }
  EXPECT_FALSE(pclIsForeignPath("/data/x"));
  EXPECT_TRUE(pclIsAbsolutePath("/data/x"));
  EXPECT_TRUE(pclIsAbsolutePath("\\data\\x"));
  EXPECT_EQ(pclNativePath("Cam1\\Sub\\R_1.jpg"), "Cam1/Sub/R_1.jpg");

  TZqTempFolder folder;
  fs::create_directories(folder.Path() / "Rig" / "Cam1");
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // paths are resolved.
  std::ofstream(folder.Path() / "Rig" / "Cam1" / "Log.TXT") << "x";
  const fs::path rig = folder.Path() / "Rig";
  EXPECT_EQ(pclResolvePath(rig, "Cam1\\Log.TXT"), rig / "Cam1" / "Log.TXT");
  // Written on a system that ignores letter case.
  EXPECT_EQ(pclResolvePath(rig, "CAM1/log.txt"), rig / "Cam1" / "Log.TXT");
  // The part that exists takes its spelling from the disk, and the missing part keeps the one
  // given, so a later message can still name the file.
  EXPECT_EQ(pclResolvePath(rig, "cam1\\missing.txt"), rig / "Cam1" / "missing.txt");
  // An absolute path is not put below the rig folder again, but its letter case is still matched
  // with the disk.
  EXPECT_EQ(pclResolvePath(rig, (rig / "cam1").string()), rig / "Cam1");
}

}  // namespace
