// Tag properties: dates, defaults of missing tags, texts written back, the
// user comment in its styles, the maker note and the thumbnail.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "ExifInfoTestFile.h"
#include "pictures/ExifInfo.h"

namespace {

// Checks the tag properties of TExifInfo mostly without a picture: a property is written and read
// back, or entries are put into the collection by hand and read through the property. A new object
// has no tags, so a getter answers a default or reports an error, and the tests pin down which.
// ErrorOf turns a throw into its message and gives the empty text when nothing was thrown. Tests
// that need to go on after an error set OnError and clear its aAllow flag, which holds the
// exception back. The thumbnail tests at the end decode and scale real JPEG data.
std::string ErrorOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Text for dates that cannot be split into their fields; behind the prefix it is the text of code
// -8.
const std::string unknownDate = "TExifInfo: 日時は不明です";

TEST(ExifDates, TextsToDatesAndBack) {
  EXPECT_EQ(ExifTextToDateTime("2015:07:01 12:34:56"), (TExifDateTime{2015, 7, 1, 12, 34, 56}));
  EXPECT_EQ(ExifTextToDateTime("2015: 7: 1 12:34:56"), (TExifDateTime{2015, 7, 1, 12, 34, 56}))
      << "blanks around each field";
  // None of these can be read as a date: blank fields, dashes for colons, no text, a date without
  // a time, and a five-digit year.
  for (const char* text : {"    :  :     :  :  ", "2015-07-01 12-34-56", "", "2015:07:01", "65535:07:01 12:34:56"})
    EXPECT_EQ(ErrorOf([&] { ExifTextToDateTime(text); }), unknownDate) << '"' << text << '"';
  // Well-formed texts are judged by their values next, with other messages. 2015 has no 29
  // February; 2016 has one, so the text below gets past the date and fails at hour 24.
  EXPECT_EQ(ErrorOf([] { ExifTextToDateTime("2015:02:29 12:34:56"); }), "'2015:02:29 12:34:56' is not a valid date");
  EXPECT_EQ(ErrorOf([] { ExifTextToDateTime("2016:02:29 24:00:00"); }), "'2016:02:29 24:00:00' is not a valid time");
  // Single digits are padded with zeros, which keeps the text at its 19 characters.
  EXPECT_EQ(ExifDateTimeToText({2015, 7, 1, 9, 5, 3}), "2015:07:01 09:05:03");
}

TEST(ExifDates, DateTextsAreNineteenCharacters) {
  auto exif = Create<TExifInfo>(nullptr);
  exif->SetDateTimeText("2015:07:01");
  // Ten characters are filled up with nine blanks; the longer text below is cut to its first 19.
  EXPECT_EQ(exif->GetDateTimeText(), "2015:07:01         ");
  exif->SetDateTimeOriginalText("2015:07:01 12:34:56 and more");
  EXPECT_EQ(exif->GetDateTimeOriginalText(), "2015:07:01 12:34:56");
  exif->SetDateTimeDigitized({2015, 7, 1, 9, 5, 3});
  EXPECT_EQ(exif->GetDateTimeDigitizedText(), "2015:07:01 09:05:03");
  EXPECT_EQ(exif->GetDateTimeDigitized(), (TExifDateTime{2015, 7, 1, 9, 5, 3}));
  exif->SetThmDateTime({1999, 12, 31, 23, 59, 59});
  EXPECT_EQ(exif->GetThmDateTimeText(), "1999:12:31 23:59:59");
  // Blank fields, and a missing date (the empty text, without a colon),
  // raise past OnError.
  exif->OnError = [](TObject*, int32_t, bool& aAllow) { aAllow = false; };
  // The stored text is still the padded one from above: a date, but blanks where the time belongs.
  EXPECT_EQ(ErrorOf([&] { exif->GetDateTime(); }), unknownDate);
  // Delete takes a position and not a tag, so tag 306 is looked up first.
  exif->Entrys().Delete(exif->Entrys().IndexOfTag(306, eiTIFF));
  EXPECT_EQ(ErrorOf([&] { exif->GetDateTime(); }), unknownDate);
}

TEST(ExifDefaults, MissingTagsAnswerTheirDefaults) {
  auto exif = Create<TExifInfo>(nullptr);
  // No tag is set, so these values come from the getters themselves. Several are not zero, and a
  // caller cannot tell them from stored ones.
  EXPECT_EQ(exif->GetOrientation(), eoTopLeft);
  EXPECT_EQ(exif->GetSamplesPerPixel(), 3);
  EXPECT_EQ(exif->GetXResolution().GetText(), "72/1");
  EXPECT_EQ(exif->GetPlanarConfiguration(), pcChunkey);
  EXPECT_EQ(exif->GetResolutionUnit(), 2);
  EXPECT_EQ(exif->GetResolutionUnitText(), "インチ");
  EXPECT_EQ(exif->GetYCbCrPositioning(), epCentered);
  EXPECT_EQ(exif->GetLightSource(), 0);
  EXPECT_EQ(exif->GetFocalPlaneResolutionUnit(), 2);
  EXPECT_EQ(exif->GetFileSource(), 3);
  EXPECT_EQ(exif->GetSceneType(), 1);
  // The defaults of the version numbers depend on the position: index 0 answers 2, index 3 answers
  // 0. Index 4, tried below, is out of range.
  EXPECT_EQ(exif->GetGPSVersionID(0), 2);
  EXPECT_EQ(exif->GetGPSVersionID(3), 0);
  EXPECT_EQ(exif->GetGPSAltitudeRef(), 0);
  EXPECT_EQ(exif->GetThmBitsPerSample(1), 8);
  EXPECT_EQ(exif->GetThmOrientation(), eoTopLeft);
  EXPECT_EQ(exif->GetStripOffsetsCount(), 0);
  EXPECT_EQ(exif->GetExifIFDPointer(), 0u);
  EXPECT_EQ(exif->GetMake(), "");
  EXPECT_EQ(exif->GetUserCommentStyle(), ucUnknown);
  EXPECT_EQ(exif->GetUserComment(), "");
  // No OnError is set, so errors are thrown. Missing texts are not all treated alike: the make
  // above answers an empty text, the image description raises.
  EXPECT_EQ(ErrorOf([&] { exif->GetGPSVersionID(4); }), "TExifInfo: 不正なインデックス");
  EXPECT_EQ(ErrorOf([&] { exif->GetImageDescription(); }), "TExifInfo: タグが見つかりません");
  // The main picture's positioning has a default, the thumbnail's has none.
  EXPECT_EQ(ErrorOf([&] { exif->GetThmYCbCrPositioning(); }), "TExifInfo: タグが見つかりません");
}

// Which error an indexed property reports first when the tag is missing
// and the index is out of range.
TEST(ExifDefaults, IndexedPropertiesTestTagOrIndexFirst) {
  auto exif = Create<TExifInfo>(nullptr);
  std::vector<int32_t> codes;
  // Holding the exception back lets the getter run to its end, so the vector shows each code it
  // reported.
  exif->OnError = [&](TObject*, int32_t aCode, bool& aAllow) { codes.push_back(aCode), aAllow = false; };
  struct TCase {
    const char* name;
    std::function<void()> read;
    int32_t code;
  };
  // The tags are missing and the indexes are out of range, so both errors apply: -7 means the tag
  // is tested first, -6 the index. BitsPerSample and ThmBitsPerSample differ here, so one cannot
  // be taken as the model for the other.
  const TCase cases[] = {
      {"BitsPerSample", [&] { exif->GetBitsPerSample(9); }, -7},
      {"GPSLatitude", [&] { exif->GetGPSLatitude(3); }, -7},
      {"WhitePoint", [&] { exif->GetWhitePoint(2); }, -7},
      {"ThmStripOffsets", [&] { exif->GetThmStripOffsets(-1); }, -7},
      {"TransferFunction", [&] { exif->GetTransferFunction(768); }, -6},
      {"ComponentsConfiguration", [&] { exif->GetComponentsConfiguration(4); }, -6},
      {"GPSTimeStamp", [&] { exif->GetGPSTimeStamp(3); }, -6},
      {"ThmWhitePoint", [&] { exif->GetThmWhitePoint(2); }, -6},
      {"ThmBitsPerSample", [&] { exif->GetThmBitsPerSample(3); }, -6},
  };
  for (const TCase& c : cases) {
    // The handler shares this vector across the cases, so it is emptied each time; the comparison
    // below then also demands a single report.
    codes.clear();
    c.read();
    EXPECT_EQ(codes, std::vector<int32_t>{c.code}) << c.name;
  }
  codes.clear();
  // With the error held back, a bad index still answers the default of 8.
  EXPECT_EQ(exif->GetThmBitsPerSample(3), 8);
}

// Entries set straight into the collection, as a read would leave them.
class ExifTagValues : public ::testing::Test {
 protected:
  // Adds an entry with one value. Through the returned reference a test can append a second value,
  // as for the subsampling, or clear and refill the entry, as for the flash.
  TEntryItem& Entry(uint16_t aTag, TExifIFD aIFD, TExifValue aValue, TExifFormat aFormat) {
    TEntryItem& item = exif->Entrys().AddTag(aTag);
    item.SetIFDNumber(aIFD);
    item.AddPointer(std::move(aValue), aFormat);
    return item;
  }
  // Stores the bytes as a single value of undefined type. The range goes by the string's length,
  // so zeros inside it are kept.
  void Bytes(uint16_t aTag, TExifIFD aIFD, const std::string& aBytes) {
    Entry(aTag, aIFD, TExifByteStream(aBytes.begin(), aBytes.end()), efUndefined);
  }
  Owned<TExifInfo> exif = Create<TExifInfo>(nullptr);
};

TEST_F(ExifTagValues, CodedValues) {
  // Orientations run from 1 to 8, so 9 falls to eoReserved.
  Entry(274, eiTIFF, uint16_t{9}, efShort);
  EXPECT_EQ(exif->GetOrientation(), eoReserved);
  // A stored 0 is answered like a missing tag, with 2.
  Entry(41488, eiExif, uint16_t{0}, efShort);
  EXPECT_EQ(exif->GetFocalPlaneResolutionUnit(), 2);
  // The length 4 is given because the last byte is a zero. Codes 1, 2 and 3 become Y, Cb and Cr
  // and the 0 a blank, hence the blank at the end of the text.
  Bytes(37121, eiExif, std::string("\1\2\3\0", 4));
  EXPECT_EQ(exif->GetComponentsConfiguration(0), 1);
  EXPECT_EQ(exif->GetComponentsConfiguration(3), 0);
  EXPECT_EQ(exif->GetComponentsConfigurationText(), "YCbCr ");
  // Subsampling needs two values, 2 across and 1 down, to be recognised as 4:2:2.
  TEntryItem& sampling = Entry(530, eiTIFF, uint16_t{2}, efShort);
  sampling.AddPointer(uint16_t{1}, efShort);
  EXPECT_EQ(exif->GetYCbCrSubSampling(), ss422);
  // Bit 0 says whether the flash fired, bits 1 and 2 hold the return state. 0x5 is binary 101:
  // fired, state 2, no return light. The 0x6 below is 110: not fired, state 3, return light seen.
  TEntryItem& flash = Entry(37385, eiExif, uint16_t{0x5}, efShort);
  EXPECT_TRUE(exif->GetFlash());
  EXPECT_EQ(exif->GetFlashReturn(), frUndetect);
  // Without this the new value would be appended behind 0x5 instead of taking its place.
  flash.Clear();
  flash.AddPointer(uint16_t{0x6}, efShort);
  EXPECT_FALSE(exif->GetFlash());
  EXPECT_EQ(exif->GetFlashReturn(), frDetect);
  Entry(34850, eiExif, uint16_t{3}, efShort);
  EXPECT_EQ(exif->GetExposureProgramText(), "露出優先");
  Entry(37383, eiExif, uint16_t{255}, efShort);
  EXPECT_EQ(exif->GetMeteringModeText(), "その他");
  Entry(40961, eiExif, uint16_t{65535}, efShort);
  EXPECT_EQ(exif->GetColorSpaceText(), "Uncalibrated");
  Entry(259, eiTIFF, uint16_t{1}, efShort);
  EXPECT_EQ(exif->GetCompressionText(), "非圧縮");
  // Read as decimal despite the leading zero: 42, where octal would give 34.
  Entry(37520, eiExif, std::string("042"), efAscii);
  EXPECT_EQ(exif->GetSubsecTime(), 42);
}

TEST_F(ExifTagValues, TypesThePropertiesDoNotTake) {
  // Width and length both hold a text where a number belongs, yet they behave differently: the
  // width raises, the length answers 0.
  Entry(256, eiTIFF, std::string("640"), efAscii);
  Entry(257, eiTIFF, std::string("480"), efAscii);
  // The exposure time wants a rational, so a SHORT is reported as a wrong stream and not as a
  // missing tag.
  Entry(33434, eiExif, uint16_t{4}, efShort);
  EXPECT_EQ(ErrorOf([&] { exif->GetImageWidth(); }), "TExifInfo: 不正なストリーム");
  EXPECT_EQ(exif->GetImageLength(), 0u) << "any type answers 0 without error";
  EXPECT_EQ(ErrorOf([&] { exif->GetExposureTime(); }), "TExifInfo: 不正なストリーム");
  // Nothing was entered for the version, so this is the missing-tag error.
  EXPECT_EQ(ErrorOf([&] { exif->GetExifVersion(); }), "TExifInfo: タグが見つかりません");
}

TEST_F(ExifTagValues, DerivedValues) {
  // The aperture is stored as an exponent: the f-number is 2^(4/2) = 4.
  Entry(37381, eiExif, TUnsignedRational{4, 1}, efRational);
  EXPECT_DOUBLE_EQ(exif->GetMinFNumber(), 4.0);
  // The shutter speed is stored as a negated exponent: the time is 2^3 = 8 seconds.
  Entry(37377, eiExif, TSignedRational{-3, 1}, efSRational);
  EXPECT_DOUBLE_EQ(exif->GetShutterSpeedTime(), 8.0);
  // Strips are rounded up: 100 rows at 16 per strip make 6 full strips and 4 rows more, so 7.
  Entry(278, eiTIFF, uint32_t{16}, efLong);
  Entry(257, eiTIFF, uint32_t{100}, efLong);
  EXPECT_EQ(exif->GetStripsPerImage(), 7);
  // With 0 rows per strip there is nothing to divide by, and the answer is 0.
  exif->Entrys().Find(278, eiTIFF)->SetULongData(0, 0);
  EXPECT_EQ(exif->GetStripsPerImage(), 0);
}

TEST(ExifRationals, TextAndValue) {
  struct TCase {
    int32_t n, d;
    const char* text;
  };
  // A negative denominator hands its sign to the numerator, so two negatives cancel. 0/0 stays as
  // it is, and INT32_MIN, which has no positive counterpart in 32 bits, must come through
  // unchanged.
  for (const TCase& c : {TCase{1, -3, "-1/3"}, TCase{-1, -3, "1/3"}, TCase{-1, 3, "-1/3"}, TCase{0, 0, "0/0"},
                         TCase{INT32_MIN, 1, "-2147483648/1"}}) {
    TExifRational r;
    r.SetSingedValues(c.n, c.d);
    EXPECT_EQ(r.GetText(), c.text);
  }
  TExifRational r;
  // SetValues takes unsigned numbers while the numerator is read as signed: 3000000000 - 2^32 =
  // -1294967296.
  r.SetValues(3000000000u, 1);
  EXPECT_EQ(r.GetNamerator(), -1294967296);
  r.SetValues(0, 0);
  // 0/0 does not throw; NaN is unequal even to itself, so isnan has to do the test.
  EXPECT_TRUE(std::isnan(r.GetValue()));
}

TEST(ExifTexts, WritingChecksTheCharacters) {
  auto exif = Create<TExifInfo>(nullptr);
  std::vector<int32_t> codes;
  exif->OnError = [&](TObject*, int32_t aCode, bool& aAllow) { codes.push_back(aCode), aAllow = false; };
  exif->SetArtist("Änne");
  EXPECT_EQ(std::get<std::string>(*exif->Entrys().Find(315, eiTIFF)->GetDatas(0)), "\xC4nne") << "code page 1252";
  EXPECT_EQ(exif->GetArtist(), "Änne");
  // Ō has no place in code page 1252. The artist reports -4 and keeps its old text, while the
  // model below takes the name with a question mark.
  exif->SetArtist("Ōno");
  EXPECT_EQ(codes, std::vector<int32_t>{-4});
  EXPECT_EQ(exif->GetArtist(), "Änne") << "unchanged";
  exif->SetModel("Ōno");  // no test for the model
  EXPECT_EQ(exif->GetModel(), "?no");
  // The test is not held to 7 bits: ÿ passes. It does not follow code page 1252 either, which has
  // a € that is refused here.
  EXPECT_TRUE(IsAscii("ÿ"));
  EXPECT_FALSE(IsAscii("€"));
}

TEST(ExifUserComment, ReadsEachStyle) {
  struct TCase {
    // The raw tag: eight bytes naming the style, then the text.
    std::string bytes;
    TExifUserCommentStyle style;
    std::string text;
  };
  // Lengths are given because the bytes contain zeros. A byte order mark decides how UNICODE text
  // is read; without one the high byte comes first, and an odd last byte is dropped. The name may
  // be in small letters, and an unknown name still yields its text. JIS text enters the
  // double-byte set with ESC $ B and leaves it with ESC ( B. Five bytes are too few for a style
  // name, so the style is unknown and the text empty.
  const TCase cases[] = {
      {std::string("UNICODE\0\xFF\xFE\x41\x00", 12), ucUnicode, "A"},
      {std::string("UNICODE\0\xFE\xFF\x00\x41\x30\x42", 14), ucUnicode, "Aあ"},
      {std::string("UNICODE\0\x00\x41\x00\x42\x00", 13), ucUnicode, "AB"},
      {std::string("ASCII\0\0\0abc", 11), ucAscii, "abc"},
      {std::string("ascii\0\0\0abc", 11), ucAscii, "abc"},
      {std::string("JIS\0\0\0\0\0\x1b$B$\"\x1b(B", 16), ucJIS, "あ"},
      {std::string("\0\0\0\0\0\0\0\0\xC4", 9), ucUndefined, "Ä"},
      {std::string("OTHER\0\0\0x", 9), ucUnknown, "x"},
      {std::string("ASCII", 5), ucUnknown, ""},
  };
  for (const TCase& c : cases) {
    auto exif = Create<TExifInfo>(nullptr);
    TEntryItem& item = exif->Entrys().AddTag(37510);
    item.SetIFDNumber(eiExif);
    item.AddPointer(TExifByteStream(c.bytes.begin(), c.bytes.end()), efUndefined);
    EXPECT_EQ(exif->GetUserCommentStyle(), c.style) << c.text;
    EXPECT_EQ(exif->GetUserComment(), c.text);
  }
}

TEST(ExifUserComment, WritesEachStyle) {
  struct TCase {
    TExifUserCommentStyle style;
    std::string text, bytes;
  };
  // UNICODE is written low byte first behind the mark FF FE. ucUnknown has no name of its own and
  // is written like ucUndefined, with eight zeros, so it does not read back as ucUnknown.
  const TCase cases[] = {
      {ucAscii, "Ä", std::string("ASCII\0\0\0\xC4", 9)},
      {ucJIS, "あ", std::string("JIS\0\0\0\0\0\x1b$B$\"\x1b(B", 16)},
      {ucUnicode, "Aあ", std::string("UNICODE\0\xFF\xFE\x41\x00\x42\x30", 14)},
      {ucUndefined, "ab", std::string("\0\0\0\0\0\0\0\0ab", 10)},
      {ucUnknown, "ab", std::string("\0\0\0\0\0\0\0\0ab", 10)},
  };
  for (const TCase& c : cases) {
    auto exif = Create<TExifInfo>(nullptr);
    exif->WriteUserComment(c.text, c.style);
    const TExifByteStream& stream = *exif->Entrys().Find(37510, eiExif)->GetStream();
    EXPECT_EQ(std::string(stream.begin(), stream.end()), c.bytes) << c.text;
    EXPECT_EQ(exif->GetUserComment(), c.text);
  }
  auto exif = Create<TExifInfo>(nullptr);
  // SetUserComment takes no style. With no comment yet it uses ucUndefined; later it keeps the
  // style it finds, here ucUnicode.
  exif->SetUserComment("new");
  EXPECT_EQ(exif->GetUserCommentStyle(), ucUndefined);
  exif->WriteUserComment("x", ucUnicode);
  exif->SetUserComment("kept");
  EXPECT_EQ(exif->GetUserCommentStyle(), ucUnicode);
  // The text is tested before it replaces anything, so the old comment survives a refused write.
  EXPECT_EQ(ErrorOf([&] { exif->WriteUserComment("Ω", ucAscii); }), "TExifInfo: ASCII文字以外は書き込みできません");
  EXPECT_EQ(exif->GetUserComment(), "kept");
}

TEST(ExifMakerNote, CopiedOutAndWrittenOver) {
  auto exif = Create<TExifInfo>(nullptr);
  std::ostringstream none;
  EXPECT_EQ(ErrorOf([&] { exif->CopyFromMakerNote(none); }), "TExifInfo: タグが見つかりません");
  std::istringstream source(std::string("0123456789"));
  exif->WriteToMakerNote(source, 0);  // all of the stream
  std::ostringstream out;
  exif->CopyFromMakerNote(out);
  EXPECT_EQ(out.str(), "0123456789");
  // The first write read to the end and may have left the stream in a state in which seekg does
  // nothing, so clear comes first. From position 2, three bytes are 2, 3 and 4.
  source.clear();
  source.seekg(2);
  exif->WriteToMakerNote(source, 3);  // cut to 3, then written over
  // Emptied, so that the output holds the second copy alone.
  out.str("");
  exif->CopyFromMakerNote(out);
  EXPECT_EQ(out.str(), "234");
  // Fifty bytes are more than the ten the stream has. Some error is demanded, whatever its
  // wording.
  EXPECT_NE(ErrorOf([&] { exif->WriteToMakerNote(source, 50); }), "");
}

TEST(ExifUndefinedBytes, FileSourceAndSceneType) {
  auto exif = Create<TExifInfo>(nullptr);
  // 3 is also the default of a missing file source, so reading it back proves little; the checks
  // of the entry below show that it was stored, as one undefined byte.
  exif->SetFileSource(3);
  exif->SetSceneType(7);
  EXPECT_EQ(exif->GetFileSource(), 3);
  EXPECT_EQ(exif->GetSceneType(), 7);
  EXPECT_EQ(exif->Entrys().Find(41728, eiExif)->GetFormat(), efUndefined);
  EXPECT_EQ(exif->Entrys().Find(41728, eiExif)->GetStream()->size(), 1u);
}

TEST(ExifThumbnail, ExtractedToFitWithoutEnlarging) {
  struct TCase {
    int w, h, tw, th;
  };
  // The thumbnail fits into 160 x 120 and keeps its proportions: 640 x 480 shrinks to a quarter,
  // 480 x 640 by 3/16 to 90 x 120, and 100 x 50 fits already and keeps its size.
  for (const TCase& c : {TCase{640, 480, 160, 120}, TCase{100, 50, 100, 50}, TCase{480, 640, 90, 120}}) {
    const TBytes jpeg = TestJpeg(c.w, c.h);
    std::istringstream stream(std::string(jpeg.begin(), jpeg.end()));
    auto exif = Create<TExifInfo>(nullptr);
    auto thumbnail = Create<TJPEGImage>();
    exif->ExtractThumbnail(stream, *thumbnail);
    EXPECT_EQ(thumbnail->GetWidth(), c.tw);
    EXPECT_EQ(thumbnail->GetHeight(), c.th);
    TBitmap pixels;
    thumbnail->AssignTo(pixels);
    // The gradient survives the scaling: red grows to the right.
    EXPECT_LT(pixels.GetPixel(2, c.th / 2).R + 100, pixels.GetPixel(c.tw - 3, c.th / 2).R);
  }
  auto exif = Create<TExifInfo>(nullptr);
  std::istringstream notJpeg("not a picture");
  auto thumbnail = Create<TJPEGImage>();
  EXPECT_THROW(exif->ExtractThumbnail(notJpeg, *thumbnail), EZqError);
}

TEST(ExifThumbnail, WithoutIFD1JpegOneIsMadeFromThePicture) {
  // One tag in IFD0 and no thumbnail assigned, so the EXIF data offer no picture of their own.
  TTestTiff tiff(false);
  tiff.Ascii(0, 271, "Cam");
  const TBytes jpeg = WithSegments(TestJpeg(320, 240), {App1(tiff.Build())});
  std::istringstream stream(std::string(jpeg.begin(), jpeg.end()));
  auto exif = Create<TExifInfo>(nullptr);
  exif->ReadExifData(stream);
  TBitmap thumbnail;
  // The stream is handed over again because the main picture has to be decoded from it: 320 x 240
  // is halved.
  exif->GetThumbnail(thumbnail, &stream);
  EXPECT_EQ(thumbnail.GetWidth(), 160);
  EXPECT_EQ(thumbnail.GetHeight(), 120);
}

}  // namespace
