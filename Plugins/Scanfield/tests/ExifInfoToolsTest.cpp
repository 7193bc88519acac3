// The component against exiftool and exiv2: photographs tagged by the
// tools read with every property equal to what the tools print, and files
// written by the component accepted by both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "ExifInfoTestFile.h"
#include "TestHost.h"
#include "ZqCore/ZqEncoding.h"
#include "pictures/ExifInfo.h"

namespace {

// Asks the shell's command -v for the tool and goes by the exit status alone; its output is thrown
// away, so a probe leaves nothing in the test log.
bool Have(const char* aTool) { return std::system((std::string("command -v ") + aTool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a command line and returns what it prints, with stderr merged in so that a tool's
// complaints show up in assertion messages. The exit status is dropped: callers notice a failed
// command only by what the text or the file then lacks. A pipe that can't be opened gives an empty
// string.
std::string Shell(const std::string& aCommand) {
  std::string out;
  FILE* pipe = popen((aCommand + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Makes one shell word of the text. A single quote can't be escaped inside single quotes, so each
// one closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& aText) {
  std::string q = "'";
  for (char c : aText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// "-Group:Tag=value" lines of exiftool -args, by "Group:Tag".
std::map<std::string, std::string> Exiftool(const std::string& aFile) {
  std::map<std::string, std::string> values;
  // -n asks for raw numbers instead of descriptions, and -G1 names the exact directory, so IFD0
  // and IFD1 tags get separate keys. With -a repeated tags are listed too, and the last one wins
  // in the map.
  std::istringstream lines(Shell("exiftool -n -args -a -G1 " + Quote(aFile)));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    // "-IFD0:Make=Cam" is stored as "IFD0:Make" and "Cam". Cutting at the first equals sign leaves
    // later ones in the value; lines without the leading dash, such as warnings, are dropped.
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos) values[line.substr(1, eq - 1)] = line.substr(eq + 1);
  }
  return values;
}

// "key value" lines of exiv2's plain values, by key.
std::map<std::string, std::string> Exiv2(const std::string& aFile) {
  std::map<std::string, std::string> values;
  std::istringstream lines(Shell("exiv2 -PEkv " + Quote(aFile)));
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    // Keys are padded into a column, so the run of spaces is skipped. A key with nothing but
    // padding after it gets an empty value and still counts as present.
    const size_t value = line.find_first_not_of(' ', space);
    values[line.substr(0, space)] = value == std::string::npos ? "" : line.substr(value);
  }
  return values;
}

// A missing key gives NAN, which equals nothing and lies near nothing, so the comparison using it
// fails without an exception. Text that doesn't start with a number makes std::stod throw.
double Number(const std::map<std::string, std::string>& aValues, const std::string& aKey) {
  auto it = aValues.find(aKey);
  return it == aValues.end() ? NAN : std::stod(it->second);
}

// The parameter is the byte order, "II" or "MM", in the spelling exiftool's ExifByteOrder option
// takes.
class ExifTools : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so no test sees an empty file name.
    if (!Have("exiftool") || !Have("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
    file = folder.File("photo.jpg");
    // The picture starts without EXIF data. That matters because exiftool applies ExifByteOrder
    // only when it creates the block.
    WriteBytes(file, TestJpeg(320, 240));
  }
  TZqTempFolder folder;
  std::string file;
};

TEST_P(ExifTools, TaggedByExiftoolReadAsItPrints) {
  const std::string thumb = folder.File("thumb.jpg");
  WriteBytes(thumb, TestJpeg(40, 30));
  // A # after a tag name sets the raw number. The thumbnail argument is quoted as a whole, or the
  // shell would take its < as a redirection.
  Shell("exiftool -q -overwrite_original -ExifByteOrder=" + std::string(GetParam()) +
      " -Make=Cam -Model='Model X' -Artist=Someone -Orientation#=6 -XResolution=300 -YResolution=300"
      " -ResolutionUnit#=2 -ExposureTime=0.004 -FNumber=2.8 -ISO=400 -ExposureCompensation=-0.6666666667"
      " -ShutterSpeedValue=0.004 -ExifImageWidth=320 -ExifImageHeight=240 -FocalLength=35"
      " -DateTimeOriginal='2015:07:01 12:34:56' -SubSecTimeOriginal=42 -UserComment=hello"
      " -GPSVersionID='2 3 0 0' -GPSLatitude=35.6789 -GPSLatitudeRef=N -GPSLongitude=139.745 -GPSLongitudeRef=W"
      " -GPSAltitude=120.5 -GPSAltitudeRef#=1 -GPSImgDirection=123.4 -GPSImgDirectionRef=T"
      " '-ThumbnailImage<=" + thumb + "' " + Quote(file));
  const auto tool = Exiftool(file);
  // Stops here if tagging failed, before the at() calls below throw on missing keys.
  ASSERT_EQ(tool.count("IFD0:Make"), 1u) << Shell("exiftool -a -G1 " + Quote(file));

  auto exif = Create<TExifInfo>(nullptr);
  exif->SetImageFileName(file);
  EXPECT_EQ(exif->GetByteOrder(), std::string(GetParam()) == "MM" ? ebMotorola : ebIntel);
  EXPECT_EQ(exif->GetMake(), tool.at("IFD0:Make"));
  EXPECT_EQ(exif->GetModel(), tool.at("IFD0:Model"));
  EXPECT_EQ(exif->GetArtist(), tool.at("IFD0:Artist"));
  EXPECT_EQ(exif->GetOrientation(), std::stoi(tool.at("IFD0:Orientation")));
  EXPECT_EQ(exif->GetXResolution().GetValue(), Number(tool, "IFD0:XResolution"));
  EXPECT_EQ(exif->GetResolutionUnit(), Number(tool, "IFD0:ResolutionUnit"));
  EXPECT_DOUBLE_EQ(exif->GetExposureTime().GetValue(), Number(tool, "ExifIFD:ExposureTime"));
  EXPECT_DOUBLE_EQ(exif->GetFNumber().GetValue(), Number(tool, "ExifIFD:FNumber"));
  EXPECT_EQ(exif->GetISOSpeedRatings(0), Number(tool, "ExifIFD:ISO"));
  // -2/3 has no exact decimal form: printed as -0.6666666667 it is off by about 3e-11, hence a
  // tolerance instead of equality.
  EXPECT_NEAR(exif->GetExposureBiasValue().GetValue(), Number(tool, "ExifIFD:ExposureCompensation"), 1e-9);
  // Read as unsigned, a numerator of -2 would come out as 4294967294.
  EXPECT_LT(exif->GetExposureBiasValue().GetNamerator(), 0) << "signed rational";
  // The tag holds a base-2 logarithm, about 7.966 for 1/250 s, while exiftool prints seconds; the
  // times are compared, with room for rounding.
  EXPECT_NEAR(exif->GetShutterSpeedTime(), Number(tool, "ExifIFD:ShutterSpeedValue"), 1e-6);
  EXPECT_EQ(exif->GetPixelXDimension(), Number(tool, "ExifIFD:ExifImageWidth"));  // SHORT or LONG
  EXPECT_DOUBLE_EQ(exif->GetFocalLength().GetValue(), Number(tool, "ExifIFD:FocalLength"));
  EXPECT_EQ(exif->GetDateTimeOriginalText(), tool.at("ExifIFD:DateTimeOriginal"));
  EXPECT_EQ(exif->GetDateTimeOriginal(), (TExifDateTime{2015, 7, 1, 12, 34, 56}));
  EXPECT_EQ(exif->GetSubsecTimeOriginal(), Number(tool, "ExifIFD:SubSecTimeOriginal"));
  EXPECT_EQ(exif->GetUserComment(), tool.at("ExifIFD:UserComment"));
  EXPECT_EQ(exif->GetUserCommentStyle(), ucAscii);
  EXPECT_EQ(std::to_string(exif->GetGPSVersionID(0)) + " " + std::to_string(exif->GetGPSVersionID(1)) + " " +
                std::to_string(exif->GetGPSVersionID(2)) + " " + std::to_string(exif->GetGPSVersionID(3)),
            tool.at("GPS:GPSVersionID"));
  // Adds up degrees, minutes and seconds divided by 1, 60 and 3600: 35, 40 and 44.04 give 35.6789.
  // The result has no sign; the hemisphere is in the Ref tag.
  auto degrees = [&](auto aPart) {
    double value = 0, scale = 1;
    for (int i = 0; i < 3; ++i, scale *= 60) value += (exif.get()->*aPart)(i).GetValue() / scale;
    return value;
  };
  EXPECT_NEAR(degrees(&TExifInfo::GetGPSLatitude), Number(tool, "GPS:GPSLatitude"), 1e-7);
  EXPECT_EQ(std::string(1, exif->GetGPSLatitudeRef()), tool.at("GPS:GPSLatitudeRef"));
  EXPECT_NEAR(degrees(&TExifInfo::GetGPSLongitude), Number(tool, "GPS:GPSLongitude"), 1e-7);
  EXPECT_EQ(std::string(1, exif->GetGPSLongitudeRef()), tool.at("GPS:GPSLongitudeRef"));
  EXPECT_DOUBLE_EQ(exif->GetGPSAltitude().GetValue(), Number(tool, "GPS:GPSAltitude"));
  EXPECT_EQ(exif->GetGPSAltitudeRef(), Number(tool, "GPS:GPSAltitudeRef"));
  EXPECT_NEAR(exif->GetGPSImgDirection().GetValue(), Number(tool, "GPS:GPSImgDirection"), 1e-9);
  EXPECT_EQ(std::string(1, exif->GetGPSImgDirectionRef()), tool.at("GPS:GPSImgDirectionRef"));
  EXPECT_EQ(exif->GetThmJPEGInterchangeFormatLength(), Number(tool, "IFD1:ThumbnailLength"));
  TBitmap thumbnail;
  exif->GetThumbnail(thumbnail);
  // 40 by 30 differs from the 320 by 240 photograph, so decoding the main picture by mistake would
  // fail here.
  EXPECT_EQ(thumbnail.GetWidth(), 40);
  EXPECT_EQ(thumbnail.GetHeight(), 30);
}

TEST_P(ExifTools, TaggedByExiv2ReadAsItPrints) {
  // exiv2 adds to what exiftool began, in the byte order exiftool chose.
  Shell("exiftool -q -overwrite_original -ExifByteOrder=" + std::string(GetParam()) + " -Make=Cam " + Quote(file));
  struct TComment {
    const char* charset;
    std::string text;
    TExifUserCommentStyle style;
  };
  // exiv2 stores a JIS comment's bytes as it is given them: ISO-2022-JP here.
  const std::string jis = Utf8ToCodePage("日本語", 50220);
  // The passes share one file, so each set replaces the comment left by the pass before, in
  // another character set.
  for (const TComment& c : {TComment{"Ascii", "plain text", ucAscii}, TComment{"Jis", "日本語", ucJIS},
                            TComment{"Unicode", "Grüße", ucUnicode}}) {
    const std::string given = c.style == ucJIS ? jis : c.text;
    // 70000 doesn't fit a SHORT: cut to 16 bits it would read as 4464.
    Shell("exiv2 -M" + Quote(std::string("set Exif.Photo.UserComment charset=") + c.charset + " " + given) +
        " -M'set Exif.Photo.MakerNote Undefined 1 2 3 250' -M'set Exif.Image.ImageWidth Long 70000'"
        " -M'set Exif.Photo.ExposureBiasValue SRational -1/3' " + Quote(file));
    const auto tool = Exiv2(file);
    ASSERT_EQ(tool.count("Exif.Photo.UserComment"), 1u) << Shell("exiv2 -pa " + Quote(file));
    auto exif = Create<TExifInfo>(nullptr);
    exif->SetImageFileName(file);
    EXPECT_EQ(exif->GetUserCommentStyle(), c.style) << c.charset;
    EXPECT_EQ(exif->GetUserComment(), c.text) << c.charset;
    EXPECT_EQ(tool.at("Exif.Photo.UserComment"), std::string("charset=") + c.charset + " " + given);
    std::ostringstream note;
    exif->CopyFromMakerNote(note);
    EXPECT_EQ(note.str(), "\x01\x02\x03\xFA");
    EXPECT_EQ(tool.at("Exif.Photo.MakerNote"), "1 2 3 250");
    EXPECT_EQ(std::to_string(exif->GetImageWidth()), tool.at("Exif.Image.ImageWidth"));
    // Compared as text, so numerator and denominator must both match, not just the quotient.
    EXPECT_EQ(exif->GetExposureBiasValue().GetText(), tool.at("Exif.Photo.ExposureBiasValue"));
    EXPECT_EQ(exif->GetMake(), tool.at("Exif.Image.Make"));
  }
}

TEST_P(ExifTools, WrittenFilesPassBothTools) {
  Shell("exiftool -q -overwrite_original -ExifByteOrder=" + std::string(GetParam()) +
      " -Make=Cam -Orientation#=3 -ExposureTime=0.01 -GPSLatitude=35.5 -GPSLatitudeRef=N"
      " -InteropIndex=R98 " + Quote(file));
  // The second pass reads what the first one wrote, so the tags set by exiftool have to survive
  // two rewrites.
  for (bool withThumbnail : {false, true}) {
    auto exif = Create<TExifInfo>(nullptr);
    exif->SetImageFileName(file);
    exif->SetArtist("Writer");
    exif->SetDateTime({2020, 2, 29, 8, 0, 1});
    exif->SetUserComment("note");
    ASSERT_TRUE(exif->WriteExif(file, withThumbnail));

    const std::string validation = Shell("exiftool -validate -warning -error -a " + Quote(file));
    EXPECT_EQ(validation.find("Error"), std::string::npos) << validation;
    EXPECT_EQ(validation.find("required JPEG IFD1"), std::string::npos) << validation;
    // Shows that exiftool really ran; empty output would satisfy the two checks above.
    EXPECT_NE(validation.find("Validate"), std::string::npos) << validation;
    const auto tool = Exiv2(file);
    EXPECT_EQ(tool.at("Exif.Image.Artist"), "Writer");
    EXPECT_EQ(tool.at("Exif.Image.DateTime"), "2020:02:29 08:00:01");
    EXPECT_EQ(tool.at("Exif.Image.Orientation"), "3");
    EXPECT_EQ(tool.at("Exif.Photo.ExposureTime"), "1/100");
    EXPECT_EQ(tool.at("Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(tool.at("Exif.Iop.InteroperabilityIndex"), "R98");
    EXPECT_EQ(tool.count("Exif.Thumbnail.JPEGInterchangeFormatLength"), withThumbnail ? 1u : 0u);
    const auto ours = Exiftool(file);
    EXPECT_EQ(ours.at("ExifIFD:UserComment"), "note");
    // This width comes from the JPEG frame, not from a tag, and shows that the picture is still
    // readable after the rewrite.
    EXPECT_EQ(Number(ours, "File:ImageWidth"), 320);

    auto back = Create<TExifInfo>(nullptr);
    back->SetImageFileName(file);
    EXPECT_EQ(back->GetArtist(), "Writer");
    EXPECT_EQ(back->GetByteOrder(), std::string(GetParam()) == "MM" ? ebMotorola : ebIntel);
    EXPECT_EQ(back->GetInteroperabilityIndex(), "R98");
    if (withThumbnail) {
      TBitmap thumbnail;
      back->GetThumbnail(thumbnail);
      // The photograph had no thumbnail, so this one was made during writing, at half the size of
      // 320 by 240.
      EXPECT_EQ(thumbnail.GetWidth(), 160);
      EXPECT_EQ(thumbnail.GetHeight(), 120);
    }
  }
}

// Runs each test once per byte order and ends its name in II or MM instead of an index.
INSTANTIATE_TEST_SUITE_P(ExifByteOrders, ExifTools, ::testing::Values("II", "MM"),
                         [](const auto& aInfo) { return std::string(aInfo.param); });

}  // namespace
