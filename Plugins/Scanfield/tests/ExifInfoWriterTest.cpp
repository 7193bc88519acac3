// Writing EXIF back: the segment byte for byte, where it goes in the file,
// the byte order kept, the thumbnail, and files left alone on errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "ExifInfoTestFile.h"
#include "TestHost.h"
#include "pictures/ExifInfo.h"

namespace {

// Turns an exception into its message, so that a test can compare the text. An action that throws
// nothing gives an empty string, and so would an exception with an empty message. Whatever is not
// derived from std::exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Adds one entry with its directory, format and values. The vector is taken by value, so its
// elements can be moved into the entry.
TEntryItem& Put(TExifInfo& aExif, uint16_t aTag, TExifIFD aIFD, std::vector<TExifValue> aValues, TExifFormat aFormat) {
  TEntryItem& item = aExif.Entrys().AddTag(aTag);
  item.SetIFDNumber(aIFD);
  for (auto& v : aValues) item.AddPointer(std::move(v), aFormat);
  // An empty list adds a value first and clears it again, because the format is handed over only
  // together with a value. What remains is an entry with format 5 and count 0, for example. Moving
  // from the elements above does not shorten the vector, so this branch is for an empty argument
  // alone.
  if (aValues.empty()) item.AddPointer(TUnsignedRational{}, aFormat), item.Clear();
  return item;
}

// The entries but the directory pointers, in a comparable form.
using TEntryKey = std::tuple<int, uint16_t, int, std::vector<TExifValue>>;
// Copies the values out, so a list taken before a write can be compared with one read from the
// file afterwards, whatever happens to the entries in between.
std::vector<TEntryKey> Entries(const TEntryItems& aItems) {
  std::vector<TEntryKey> out;
  for (int i = 0; i < aItems.GetCount(); ++i) {
    const TEntryItem& e = aItems.GetItems(i);
    // The values of these four tags are offsets into the file: the Exif, GPS and Interoperability
    // directories and the thumbnail. They move with the layout, so equal metadata may hold
    // different numbers here.
    if (e.GetTag() == 34665 || e.GetTag() == 34853 || e.GetTag() == 40965 || e.GetTag() == 513) continue;
    std::vector<TExifValue> values;
    for (int v = 0; v < e.GetDataCount(); ++v) values.push_back(*e.GetDatas(v));
    out.emplace_back(e.GetIFDNumber(), e.GetTag(), e.GetFormat(), values);
  }
  // Sorting by directory and then tag makes the comparison independent of the order in which the
  // entries are held.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  return out;
}

// Gives each test an empty folder and an EXIF object without an owner. The folder is declared
// first, so it is destroyed after the object that may refer to a file in it.
class ExifWriting : public ::testing::Test {
 protected:
  std::string File(const std::string& aName, const TBytes& aBytes) {
    const std::string name = folder.File(aName);
    WriteBytes(name, aBytes);
    return name;
  }
  TZqTempFolder folder;
  Owned<TExifInfo> exif = Create<TExifInfo>(nullptr);
};

// The offsets follow from the sizes. The header takes 8 bytes and IFD0 takes 2 + 5 * 12 + 4 = 66,
// so the first value out of line is at 74. Its 5 bytes end at 79, where the Exif directory starts
// at once, on an odd offset without padding. That directory takes 18 bytes, and its rational at 97
// ends the block at 105.
TEST_F(ExifWriting, SegmentByteForByteAfterTheStartOfImage) {
  Put(*exif, 271, eiTIFF, {std::string("abc")}, efAscii);    // 4 bytes: in the field
  Put(*exif, 272, eiTIFF, {std::string("abcd")}, efAscii);   // 5 bytes: out of line
  // Put in before 274 although its tag is higher, so the expected bytes also show that the writer
  // sorts the directory.
  Put(*exif, 282, eiTIFF, {}, efRational);                   // count 0: 4 zero bytes
  Put(*exif, 274, eiTIFF, {uint16_t{1}}, efShort);            // padded with 2 zero bytes
  Put(*exif, 33434, eiExif, {TUnsignedRational{1, 250}}, efRational);
  const TBytes jpeg = TestJpeg(8, 8);  // with its JFIF APP0, no APP1
  const std::string file = File("plain.jpg", jpeg);
  ASSERT_TRUE(exif->WriteExif(file, false));

  const TBytes tiff = {
      'I', 'I', 0x2A, 0, 8, 0, 0, 0,
      5, 0,                                                    // IFD0 at 8, in tag order
      0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0,
      0x10, 0x01, 2, 0, 5, 0, 0, 0, 74, 0, 0, 0,
      0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,
      0x1A, 0x01, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x69, 0x87, 4, 0, 1, 0, 0, 0, 79, 0, 0, 0,              // the Exif pointer the writer adds
      0, 0, 0, 0,                                              // no thumbnail
      'a', 'b', 'c', 'd', 0,                                   // at 74
      1, 0,                                                    // Exif IFD at 79
      0x9A, 0x82, 5, 0, 1, 0, 0, 0, 97, 0, 0, 0,
      0, 0, 0, 0,
      1, 0, 0, 0, 250, 0, 0, 0};                               // at 97
  // The length field counts its own 2 bytes and the 6 of the Exif identifier, but not the marker:
  // 105 + 8 = 113. The high byte can be a plain 0 only while the sum stays below 256.
  TBytes expected = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
  TTestTiff::Append(expected, tiff);
  // The first 2 bytes of the source are skipped, since the start of image is already in the
  // expected data. The JFIF segment now comes after the new one.
  expected.insert(expected.end(), jpeg.begin() + 2, jpeg.end());
  EXPECT_EQ(ReadBytes(file), expected);
  // Writing also updates the entries in memory. Both numbers count from the TIFF header, not from
  // the start of the file; 272 is the second entry, so one entry of 12 bytes lies before it.
  EXPECT_EQ(exif->Entrys().Find(272, eiTIFF)->GetDataOffset(), 74u);
  EXPECT_EQ(exif->Entrys().Find(272, eiTIFF)->GetPosition(), 8u + 2 + 12);
}

// Runs once with the old segment behind APP0 and once with it directly after the start of image.
// The old make is long and the new one short, so the data behind the segment has to move up as
// well.
TEST_F(ExifWriting, NewSegmentTakesTheOldOnesPlace) {
  TTestTiff tiff(false);
  tiff.Ascii(0, 271, "Old make, long enough to be out of line");
  const TBytes app1 = App1(tiff.Build());
  const TBytes jpeg = TestJpeg(8, 8);
  // The segment's length counts its own 2 bytes but not the 2 of the marker. A length of 16
  // therefore gives 4 + 16 - 2 = 18 bytes for the whole of APP0.
  const size_t app0 = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]) - 2;  // bytes 2 .. end of APP0
  struct TCase {
    const char* name;
    bool keepApp0;
  };
  for (const TCase& c : {TCase{"APP1 after APP0", true}, TCase{"APP1 first", false}}) {
    const TBytes source = WithSegments(jpeg, {app1}, c.keepApp0);
    const std::string file = File("old.jpg", source);
    exif->SetImageFileName(file);
    exif->SetMake("New");
    ASSERT_TRUE(exif->WriteExif(file, false));
    const TBytes written = ReadBytes(file);
    const size_t before = c.keepApp0 ? app0 : 0;
    // The length is the sum of 8 for the length field and identifier, 8 for the TIFF header and 18
    // for a directory of one entry. "New" with its closing zero fills the 4-byte field exactly, so
    // nothing is out of line.
    const TBytes newApp1 = {0xFF, 0xE1, 0, 8 + 8 + 18, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                            1, 0, 0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'N', 'e', 'w', 0, 0, 0, 0, 0};
    TBytes expected(source.begin(), source.begin() + long(2 + before));
    TTestTiff::Append(expected, newApp1);
    // Continues behind the whole old segment, marker included. Anything left over from the longer
    // old one would show up here.
    expected.insert(expected.end(), source.begin() + long(2 + before + app1.size()), source.end());
    EXPECT_EQ(written, expected) << c.name;
  }
}

// Fixes the byte order of the header, of the directory fields and of an 8-byte value, which has to
// be swapped as one unit and not as two halves.
TEST_F(ExifWriting, BigEndianStaysBigEndianDoublesIncluded) {
  TTestTiff tiff(true);
  tiff.Double(0, 50001, 1.5).Short(0, 274, {8});
  const std::string file = File("mm.jpg", WithSegments(TestJpeg(8, 8), {App1(tiff.Build())}));
  exif->SetImageFileName(file);
  ASSERT_TRUE(exif->WriteExif(file, false));
  const TBytes written = ReadBytes(file);
  // 12 bytes come before the TIFF header: 2 for the start of image, 2 for the marker, 2 for the
  // length and 6 for the identifier.
  const TBytes head(written.begin() + 12, written.begin() + 20);  // after SOI and the segment's head
  EXPECT_EQ(head, (TBytes{'M', 'M', 0, 42, 0, 0, 0, 8}));
  // IFD0: 274 then 50001; the DOUBLE's 8 bytes follow the directory.
  const TBytes entry274(written.begin() + 22, written.begin() + 34);
  // The SHORT stands at the left of its 4-byte field, as 0, 8, 0, 0. Written as a 32-bit number it
  // would be 0, 0, 0, 8, which a reader takes for 0.
  EXPECT_EQ(entry274, (TBytes{0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0}));
  // Header, entry count, two entries of 12 bytes and the 4 bytes of the next-directory offset add
  // up to 12 + 8 + 2 + 24 + 4 = 50 in the file.
  const TBytes value(written.begin() + 12 + 8 + 2 + 24 + 4, written.begin() + 12 + 8 + 2 + 24 + 4 + 8);
  EXPECT_EQ(value, (TBytes{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
  auto back = Create<TExifInfo>(nullptr);
  back->SetImageFileName(file);
  EXPECT_EQ(std::get<double>(*back->Entrys().Find(50001, eiTIFF)->GetDatas(0)), 1.5);
}

// The first parameter chooses big-endian, the second asks for a thumbnail, which makes four runs.
class ExifRoundTrip : public ExifWriting, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ExifRoundTrip, ReadBackEqual) {
  const auto [big, withThumbnail] = GetParam();
  TTestTiff tiff(big);
  tiff.Ascii(0, 271, "Make").Short(0, 274, {6}).Rational(0, 282, {{300, 1}}).Long(0, 256, {640});
  // Format 10 is the signed rational, so the bit pattern of uint32_t(-1) stands for -1 and the
  // value is -1/3. The comment's first 8 bytes are its character code.
  tiff.Rational(1, 37380, {{uint32_t(-1), 3}}, 10).Undefined(1, 37510, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i'});
  tiff.Undefined(1, 37500, TBytes(300, 0x5A)).Short(1, 34855, {100});
  tiff.Byte(2, 0, {2, 3, 0, 0}).Ascii(2, 1, "S").Rational(2, 2, {{35, 1}, {40, 1}, {1234, 100}});
  tiff.Ascii(3, 1, "R98");
  tiff.thumbnail = TestJpeg(40, 30);  // an old thumbnail, replaced or dropped
  const std::string file = File("trip.jpg", WithSegments(TestJpeg(640, 480), {App1(tiff.Build())}, true));
  exif->SetImageFileName(file);
  exif->SetArtist("Me");
  // Taken after the artist is set and before the write, so the new entry has to come back from the
  // file too.
  const auto before = Entries(exif->Entrys());
  ASSERT_TRUE(exif->WriteExif(file, withThumbnail));

  auto back = Create<TExifInfo>(nullptr);
  back->SetImageFileName(file);
  EXPECT_EQ(back->GetByteOrder(), big ? ebMotorola : ebIntel);
  EXPECT_EQ(Entries(back->Entrys()), before);
  // Asks for the picture's own width, which shows that the image data is still found behind the
  // exchanged segment.
  EXPECT_EQ(back->GetJpegWidth(), 640);
  EXPECT_EQ(back->GetInteroperabilityIndex(), "R98");
  EXPECT_EQ(back->ThmEntrys().GetCount() > 0, withThumbnail);
  if (!withThumbnail) return;
  for (TExifInfo* reader : {back.get(), exif.get()}) {  // the writer's own layout refers to the new file
    auto thumbnail = Create<TJPEGImage>();
    reader->GetThumbnail(*thumbnail);
    // The old thumbnail measured 40 by 30. A size of 160 by 120, a quarter of the picture, proves
    // that a new one was made.
    EXPECT_EQ(thumbnail->GetWidth(), 160);
    EXPECT_EQ(thumbnail->GetHeight(), 120);
    EXPECT_EQ(reader->GetThmJPEGInterchangeFormatLength(), thumbnail->Data().size());
  }
}

INSTANTIATE_TEST_SUITE_P(ExifOrders, ExifRoundTrip, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& aInfo) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, hence words such as MMWithThumbnail.
                           return std::string(std::get<0>(aInfo.param) ? "MM" : "II") +
                                  (std::get<1>(aInfo.param) ? "WithThumbnail" : "WithoutThumbnail");
                         });

TEST_F(ExifWriting, PointerToAnEmptyDirectoryIsLeftOut) {
  TTestTiff tiff(false);
  tiff.Ascii(0, 271, "Cam").Ascii(2, 1, "N");
  const std::string file = File("gps.jpg", WithSegments(TestJpeg(8, 8), {App1(tiff.Build())}));
  exif->SetImageFileName(file);
  // Without the pointer at the start, its absence at the end would prove nothing.
  ASSERT_TRUE(exif->TagExists(34853, eiTIFF));
  // Removes the single GPS entry, which leaves that directory empty while its pointer is still
  // held in IFD0.
  exif->Entrys().Delete(exif->Entrys().IndexOfTag(1, eiGPS));
  ASSERT_TRUE(exif->WriteExif(file, false));
  auto back = Create<TExifInfo>(nullptr);
  back->SetImageFileName(file);
  EXPECT_FALSE(back->TagExists(34853, eiTIFF));
  EXPECT_EQ(back->Entrys().GetCount(), 1);
  EXPECT_EQ(back->GetMake(), "Cam");
}

// Three failures with different results: false for a name without a file, and an exception for a
// file that is no JPEG and for a segment that is too long. The two existing files must keep their
// bytes.
TEST_F(ExifWriting, FilesLeftAloneOnErrors) {
  EXPECT_FALSE(exif->WriteExif(folder.File("none.jpg"), false));
  exif->SetMake("X");

  const TBytes text = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
  const std::string notJpeg = File("text.jpg", text);
  EXPECT_EQ(ErrorOf([&] { exif->WriteExif(notJpeg, false); }), "TExifInfo: 有効な画像ファイルではありません");
  EXPECT_EQ(ReadBytes(notJpeg), text);

  const TBytes jpeg = TestJpeg(8, 8);
  const std::string big = File("big.jpg", jpeg);
  // A segment's length is a 2-byte number, so 70,000 bytes of maker note cannot fit into one.
  std::istringstream note(std::string(70000, 'x'));
  exif->WriteToMakerNote(note, 0);
  const std::string error = ErrorOf([&] { exif->WriteExif(big, false); });
  EXPECT_NE(error.find("more than the 65,535 of a JPEG segment"), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(big), jpeg);
  // The two files are those written above; the name without a file must not have created one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 2)
      << "no temporary file left";
}

}  // namespace
