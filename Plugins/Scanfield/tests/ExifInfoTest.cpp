// Reading EXIF data: the JPEG scan, the APP1 search, the directory walk in
// both byte orders, the typed reads and the errors.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ExifInfoTestFile.h"
#include "TestHost.h"
#include "pictures/ExifInfo.h"

namespace {

// Reads EXIF data from JPEGs built in memory. TTestTiff lays out a tiff, App1 wraps it as a
// segment, WithSegments puts that into a small test picture, and StreamOf turns the bytes into the
// stream that TExifInfo reads. RichTiff is the input many tests share; those on edges and corrupt
// data change its bytes or write segments by hand. Errors reach the tests in two ways: thrown and
// caught by ErrorOf, or reported to OnError, where clearing aAllow holds the exception back.
std::istringstream StreamOf(const TBytes& aBytes) { return std::istringstream(std::string(aBytes.begin(), aBytes.end())); }

// A tiff with values of every kind the properties read, in and out of the
// entry's value field.
TTestTiff RichTiff(bool aBig) {
  // The first argument of each call picks the directory: 0 is IFD0, 1 Exif, 2 GPS and 3
  // Interoperability; the thumbnail test uses 4 for IFD1.
  TTestTiff t(aBig);
  // An entry's value field holds four bytes; a longer value lies elsewhere and the field gives its
  // offset. Width is a LONG and height a SHORT, so the two size getters meet both types.
  t.Ascii(0, 271, "Make").Ascii(0, 272, "Model X").Long(0, 256, {640}).Short(0, 257, {480});
  t.Short(0, 274, {6}).Rational(0, 282, {{300, 1}}).Short(0, 258, {8, 8, 8});
  // The bias is -2/3: uint32_t(-2) supplies the bits, and type 10, the signed rational, makes the
  // reader take them as negative.
  t.Rational(1, 33434, {{1, 250}}).Rational(1, 37380, {{uint32_t(-2), 3}}, 10).Short(1, 34855, {100, 200});
  t.Undefined(1, 36864, {'0', '2', '3', '2'}).Undefined(1, 37121, {1, 2, 3, 0});
  // Exact in binary, so the value read can be compared without a tolerance.
  t.Double(1, 50000, -1234.5);
  t.Byte(2, 0, {2, 3, 0, 0}).Ascii(2, 1, "N").Rational(2, 2, {{35, 1}, {40, 1}, {1234, 100}});
  t.Ascii(2, 3, "E").Rational(2, 4, {{139, 1}, {45, 1}, {0, 1}}).Byte(2, 5, {1}).Rational(2, 6, {{1205, 10}});
  t.Ascii(3, 1, "R98").Undefined(3, 2, {'0', '1', '0', '0'});
  return t;
}

TBytes JpegWithTiff(const TTestTiff& aTiff) { return WithSegments(TestJpeg(16, 8), {App1(aTiff.Build())}); }

std::string ErrorOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The parameter is the byte order of the tiff: true for big-endian.
class ExifReading : public ::testing::TestWithParam<bool> {};

TEST_P(ExifReading, ReadsEveryKindOfValueInItsByteOrder) {
  const TTestTiff tiff = RichTiff(GetParam());
  TBytes jpeg = JpegWithTiff(tiff);
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(jpeg);
  exif->ReadExifData(stream);

  EXPECT_EQ(exif->GetByteOrder(), GetParam() ? ebMotorola : ebIntel);
  EXPECT_EQ(exif->GetJpegWidth(), 16);
  EXPECT_EQ(exif->GetJpegHeight(), 8);
  EXPECT_EQ(exif->GetMake(), "Make");        // 5 bytes: out of line
  EXPECT_EQ(exif->GetModel(), "Model X");
  EXPECT_EQ(exif->GetImageWidth(), 640u);    // LONG
  EXPECT_EQ(exif->GetImageLength(), 480u);   // SHORT
  EXPECT_EQ(exif->GetOrientation(), eoRightTop);
  EXPECT_EQ(exif->GetXResolution().GetText(), "300/1");
  EXPECT_EQ(exif->GetBitsPerSample(2), 8);
  EXPECT_EQ(exif->GetExposureTime().GetText(), "1/250");
  EXPECT_EQ(exif->GetExposureBiasValue().GetText(), "-2/3");
  EXPECT_EQ(exif->GetISOSpeedRatingCount(), 2);  // two SHORTs fill the field
  EXPECT_EQ(exif->GetISOSpeedRatings(1), 200);
  EXPECT_EQ(exif->GetExifVersion(), "0232");
  EXPECT_EQ(exif->GetComponentsConfigurationText(), "YCbCr ");
  // The value of tag 50000 is taken from its entry and not through a property; the null check
  // protects the access below.
  const TExifValue* d = exif->Entrys().Find(50000, eiExif)->GetDatas(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::get<double>(*d), -1234.5);
  EXPECT_EQ(exif->GetGPSVersionID(0), 2);
  EXPECT_EQ(exif->GetGPSVersionID(1), 3);
  EXPECT_EQ(exif->GetGPSLatitudeRef(), 'N');
  EXPECT_DOUBLE_EQ(exif->GetGPSLatitude(2).GetValue(), 12.34);
  EXPECT_EQ(exif->GetGPSLongitudeRef(), 'E');
  EXPECT_EQ(exif->GetGPSLongitude(0).GetNamerator(), 139);
  EXPECT_EQ(exif->GetGPSAltitudeRef(), 1);
  EXPECT_DOUBLE_EQ(exif->GetGPSAltitude().GetValue(), 120.5);
  EXPECT_EQ(exif->GetInteroperabilityIndex(), "R98");
  EXPECT_EQ(exif->GetInteroperabilityVersion(), "0100");
  EXPECT_EQ(exif->ThmEntrys().GetCount(), 0);  // next-IFD offset 0

  // The same through a file, with the positions of the file.
  TZqTempFolder folder;
  const std::string file = folder.File("rich.jpg");
  WriteBytes(file, jpeg);
  auto fromFile = Create<TExifInfo>(nullptr);
  // Setting the name reads the file at once, with no call to ReadExifData.
  fromFile->SetImageFileName(file);
  EXPECT_EQ(fromFile->Entrys().GetCount(), exif->Entrys().GetCount());
  // APP1 follows the two-byte start marker, so it lies at 2. Its marker, its length and the six
  // bytes of "Exif" with two zeros put the tiff header, from which offsets count, at 2 + 2 + 2 + 6
  // = 12.
  EXPECT_EQ(fromFile->GetApp1Position(), 2);
  EXPECT_EQ(fromFile->GetOffsetCardinalPoint(), 12);
  EXPECT_EQ(fromFile->GetGPSLongitudeRef(), 'E');
}

TEST_P(ExifReading, ThumbnailOfIFD1ReadFromItsBytes) {
  TTestTiff tiff(GetParam());
  tiff.Ascii(0, 271, "Cam");
  const TBytes thumbnail = TestJpeg(32, 24);
  // The test itself enters just the two sizes in IFD1; the compression 6 and the byte count
  // checked below come from this assignment.
  tiff.thumbnail = thumbnail;
  tiff.Short(4, 256, {32}).Short(4, 257, {24});
  const TBytes tiffBytes = tiff.Build();
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(WithSegments(TestJpeg(64, 48), {App1(tiffBytes)}));
  exif->ReadExifData(stream);
  EXPECT_EQ(exif->GetThmImageWidth(), 32u);
  EXPECT_EQ(exif->GetThmCompression(), 6);
  EXPECT_EQ(exif->GetThmJPEGInterchangeFormatLength(), thumbnail.size());
  auto image = Create<TJPEGImage>();
  // The entries hold the thumbnail's place and length, not its bytes, so the stream is needed a
  // second time.
  exif->GetThumbnail(*image, &stream);
  EXPECT_EQ(image->GetWidth(), 32);
  EXPECT_EQ(image->GetHeight(), 24);
}

INSTANTIATE_TEST_SUITE_P(ExifByteOrders, ExifReading, ::testing::Values(false, true),
                         [](const auto& aInfo) { return aInfo.param ? "MM" : "II"; });

TEST(ExifReadingThumbnail, ExifAndInteroperabilityOfIFD1) {
  // Little-endian TIFF laid out by hand: IFD0 (1 entry) -> IFD1 with an
  // Exif pointer -> its Exif IFD with an Interoperability pointer.
  TTestTiff w(false);
  // The tiff header: byte order mark, 42 and the offset of IFD0, low byte first.
  TBytes t{'I', 'I', 42, 0, 8, 0, 0, 0};
  // Appends a directory at the end of t: a count, 12 bytes per entry and the next offset, so 18
  // bytes for one entry and 30 for two. The offsets passed below rest on this: 8 + 18 = 26, 26 +
  // 30 = 56, 56 + 18 = 74. One more entry would shift all that follow.
  auto ifd = [&](std::vector<std::array<uint32_t, 4>> entries, uint32_t next) {
    TTestTiff::Append(t, w.U16(uint16_t(entries.size())));
    for (auto& e : entries) {
      TTestTiff::Append(t, w.U16(uint16_t(e[0])));
      TTestTiff::Append(t, w.U16(uint16_t(e[1])));
      TTestTiff::Append(t, w.U32(e[2]));
      TTestTiff::Append(t, w.U32(e[3]));
    }
    TTestTiff::Append(t, w.U32(next));
  };
  ifd({{274, 3, 1, 1}}, 26);                    // IFD0 at 8, 18 bytes
  ifd({{259, 3, 1, 6}, {34665, 4, 1, 56}}, 0);  // IFD1 at 26, 30 bytes
  ifd({{40965, 4, 1, 74}}, 0);                  // its Exif IFD at 56, 18 bytes
  // Low byte first, 0x004D4854 is 54 48 4D 00: the three letters and the closing zero, four bytes
  // that just fit the field.
  ifd({{1, 2, 4, 0x004D4854}}, 0);              // its Interoperability IFD: "THM" in the field
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(WithSegments(TestJpeg(8, 8), {App1(t)}));
  exif->ReadExifData(stream);
  // The pointer to the Exif directory counts as an entry, beside the compression.
  EXPECT_EQ(exif->ThmEntrys().IFDEntryCount(eiTIFF), 2);
  EXPECT_EQ(exif->ThmEntrys().IFDEntryCount(eiExif), 1);
  EXPECT_EQ(exif->GetThmInteroperabilityIndex(), "THM");
  // The orientation alone: what hangs below IFD1 must not land among the main picture's entries.
  EXPECT_EQ(exif->Entrys().GetCount(), 1);
}

// ---------------------------------------------------------------- errors

struct TErrorCase {
  const char* name;
  int32_t code;
  // Called twice on the same object and folder, first thrown and then held back, so it has to
  // cause the same error both times.
  std::function<void(TExifInfo&, TZqTempFolder&)> action;
};

TBytes NoApp1() { return WithSegments(TestJpeg(8, 8), {}, true); }

TBytes Xmp() {
  // The zero is added as a character of its own, since a zero inside the literal would end the
  // text there.
  const std::string text = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta/>";
  // The length counts its own two bytes but not the marker, and is written high byte first.
  const size_t length = text.size() + 2;
  TBytes segment{0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
  segment.insert(segment.end(), text.begin(), text.end());
  return WithSegments(TestJpeg(8, 8), {segment});
}

// The names become parts of test names, so they must be unique and made of plain letters and
// digits. Code -2 stands for a picture without APP1, -5 here for one whose APP1 holds no Exif
// data.
const TErrorCase errorCases[] = {
    {"MissingFile", -1, [](TExifInfo& e, TZqTempFolder& f) { e.SetImageFileName(f.File("none.jpg")); }},
    {"NoApp1", -2,
     [](TExifInfo& e, TZqTempFolder&) {
       auto s = StreamOf(NoApp1());
       e.ReadExifData(s);
     }},
    {"NotAsciiText", -4, [](TExifInfo& e, TZqTempFolder&) { e.SetArtist("Ā"); }},
    {"XmpSegment", -5,
     [](TExifInfo& e, TZqTempFolder&) {
       auto s = StreamOf(Xmp());
       e.ReadExifData(s);
     }},
    {"BadIndex", -6, [](TExifInfo& e, TZqTempFolder&) { e.GetGPSVersionID(4); }},
    {"MissingTag", -7, [](TExifInfo& e, TZqTempFolder&) { e.GetExposureTime(); }},
    {"SubsecNotANumber", -8,
     [](TExifInfo& e, TZqTempFolder&) {
       // Starts with digits but is no number as a whole; the 12 must not be taken for the answer.
       e.Entrys().WriteStringData(37520, eiExif, "12a");
       e.GetSubsecTime();
     }},
};

class ExifErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(ExifErrors, EachCodeRaisesItsTextAndCanBeHeldBack) {
  TZqTempFolder folder;
  auto exif = Create<TExifInfo>(nullptr);
  // No handler is set yet, so the error is thrown.
  EXPECT_EQ(ErrorOf([&] { GetParam().action(*exif, folder); }), "TExifInfo: " + ExifErrorText(GetParam().code));

  std::vector<int32_t> reported;
  exif->OnError = [&](TObject* aSender, int32_t aCode, bool& aAllow) {
    EXPECT_EQ(aSender, exif.get());
    reported.push_back(aCode);
    aAllow = false;
  };
  EXPECT_EQ(ErrorOf([&] { GetParam().action(*exif, folder); }), "");
  // Held back, the action runs to its end and has reported once, not again at a later step.
  EXPECT_EQ(reported, std::vector<int32_t>{GetParam().code});
}

INSTANTIATE_TEST_SUITE_P(ExifCodes, ExifErrors, ::testing::ValuesIn(errorCases),
                         [](const auto& aInfo) { return aInfo.param.name; });

TEST(ExifErrorTexts, CodesAndTheirTexts) {
  EXPECT_EQ(ExifErrorText(-1), "ファイルが見つかりません");
  EXPECT_EQ(ExifErrorText(-2), "Exif、またはDCF形式ではありません");
  EXPECT_EQ(ExifErrorText(-4), "ASCII文字以外は書き込みできません");
  EXPECT_EQ(ExifErrorText(-5), "不正なストリーム");
  EXPECT_EQ(ExifErrorText(-6), "不正なインデックス");
  EXPECT_EQ(ExifErrorText(-7), "タグが見つかりません");
  EXPECT_EQ(ExifErrorText(-8), "日時は不明です");
  // -3 is not among the known codes and gets the general text.
  EXPECT_EQ(ExifErrorText(-3), "不明なエラーです");
}

TEST(ExifReadingEdges, NoApp1LeavesBothCollectionsEmpty) {
  auto exif = Create<TExifInfo>(nullptr);
  auto first = StreamOf(JpegWithTiff(RichTiff(false)));
  exif->ReadExifData(first);
  // The object must hold entries first, or finding it empty below would prove nothing.
  ASSERT_GT(exif->Entrys().GetCount(), 0);
  exif->OnError = [](TObject*, int32_t, bool& aAllow) { aAllow = false; };
  auto second = StreamOf(NoApp1());
  exif->ReadExifData(second);
  EXPECT_EQ(exif->Entrys().GetCount(), 0);
  EXPECT_EQ(exif->ThmEntrys().GetCount(), 0);
  EXPECT_EQ(exif->GetApp1Position(), -1);
}

TEST(ExifReadingEdges, MissingFileUpdatesFirstWithFrameZero) {
  TZqTempFolder folder;
  auto exif = Create<TExifInfo>(nullptr);
  const std::string file = folder.File("a.jpg");
  WriteBytes(file, JpegWithTiff(RichTiff(false)));
  exif->SetImageFileName(file);
  ASSERT_EQ(exif->GetJpegWidth(), 16);
  std::vector<std::string> events;
  // The width is noted at the moment of the event: 0 shows that the old picture's frame is already
  // gone when listeners are told.
  exif->OnUpdate = [&](TObject*) { events.push_back("update " + std::to_string(exif->GetJpegWidth())); };
  exif->OnError = [&](TObject*, int32_t aCode, bool& aAllow) {
    events.push_back("error " + std::to_string(aCode));
    aAllow = false;
  };
  exif->SetImageFileName(folder.File("gone.jpg"));
  // Update comes before the error, so listeners have seen the emptied object by the time the error
  // is reported.
  EXPECT_EQ(events, (std::vector<std::string>{"update 0", "error -1"}));
  EXPECT_EQ(exif->GetJpegHeight(), 0);
  EXPECT_EQ(exif->Entrys().GetCount(), 0);
}

// A non-application segment first: the marker is searched byte by byte
// after it, from the segment's length field on. The prefix and the APP1's
// FF E1 give that length, which spans them and some padding, so the frame
// scan passes over them.
TBytes SearchedJpeg(const TBytes& aPrefix) {
  TBytes scanned = aPrefix;
  TTestTiff::Append(scanned, App1(RichTiff(false).Build()));
  // The first two bytes double as the length: an empty prefix leaves FF E1, which is 65505; {0x80}
  // gives 80 FF, 33023; {0x80, 0, 0, 0} gives 32768.
  const size_t length = size_t(scanned[0]) << 8 | scanned[1];
  // Fills up with zeros. The content must be shorter than the length, or resize would cut the
  // tiff; a prefix that starts with 0x80 leaves at least 32768 bytes.
  scanned.resize(length, 0);
  // FF DB marks a quantisation table, which is no application segment.
  TBytes segment{0xFF, 0xDB};
  TTestTiff::Append(segment, scanned);
  return WithSegments(TestJpeg(8, 8), {segment});
}

TEST(ExifReadingEdges, SearchBytesBoundTheByteScan) {
  struct TCase {
    TBytes prefix;
    int32_t searchBytes;
    bool found;
  };
  // The limit is the number of bytes that may be passed over: the marker is found when it is at
  // least the prefix size, so 1 does for {0x80}, while four bytes need 4 and fail with 3. In
  // {0x80, 0xFF, 0} the lone FF is not mistaken for the marker. A negative limit finds nothing
  // here.
  const TCase cases[] = {{{}, 0, true},           {{0x80}, 0, false},          {{0x80}, 1, true},
                         {{0x80, 0, 0, 0}, 3, false}, {{0x80, 0, 0, 0}, 4, true}, {{0x80, 0xFF, 0}, 3, true},
                         {{0x80, 0xFF, 0}, 2, false}, {{0x80, 0, 0, 0}, -5, false}};
  for (const TCase& c : cases) {
    auto exif = Create<TExifInfo>(nullptr);
    exif->SetSearchBytes(c.searchBytes);
    const TBytes jpeg = SearchedJpeg(c.prefix);
    auto stream = StreamOf(jpeg);
    const int64_t found = exif->FindApp1Marker(stream);
    // Two bytes of start marker and the two of FF DB lie before the prefix, hence 4 plus its size.
    EXPECT_EQ(found, c.found ? int64_t(4 + c.prefix.size()) : -1)
        << "search bytes " << c.searchBytes << ", prefix " << c.prefix.size();
    // The search leaves the stream at its start, whether or not it found the marker.
    EXPECT_EQ(stream.tellg(), 0);
    if (!c.found) continue;
    auto read = StreamOf(jpeg);
    exif->ReadExifData(read);
    EXPECT_EQ(exif->GetModel(), "Model X");
    // The frame is found too, because its scan jumps over the padded segment by the length.
    EXPECT_EQ(exif->GetJpegWidth(), 8);
  }
}

TEST(ExifReadingEdges, AnXmpSegmentBeforeTheExifOneIsPassedOver) {
  const TBytes xmpOnly = Xmp();
  // Cuts the segment out of the whole picture: it begins behind the two-byte start marker, and the
  // length at bytes 4 and 5 counts from 4 to its end.
  const TBytes xmpSegment(xmpOnly.begin() + 2, xmpOnly.begin() + 4 + (size_t(xmpOnly[4]) << 8 | xmpOnly[5]));
  const TBytes jpeg = WithSegments(TestJpeg(8, 8), {xmpSegment, App1(RichTiff(false).Build())});
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(jpeg);
  // The place of the second APP1, behind the start marker and the whole XMP segment.
  EXPECT_EQ(exif->FindApp1Marker(stream), int64_t(2 + xmpSegment.size()));
  exif->ReadExifData(stream);
  EXPECT_EQ(exif->GetModel(), "Model X");
  EXPECT_EQ(exif->GetJpegWidth(), 8);
}

TEST(ExifReadingEdges, AnyMarkButIIReadsBigEndian) {
  TTestTiff tiff(true);
  // Both values would give away a wrong byte order: 3 would turn into 768, and 70000 needs more
  // than 16 bits.
  tiff.Short(0, 274, {3}).Long(0, 256, {70000});
  TBytes bytes = tiff.Build();
  // Just the mark changes; the data behind it stay big-endian.
  bytes[0] = 'X', bytes[1] = 'Y';
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(WithSegments(TestJpeg(8, 8), {App1(bytes)}));
  exif->ReadExifData(stream);
  // The mark is kept as found, first byte low: 0x58 and 0x59 make 0x5958.
  EXPECT_EQ(exif->GetByteOrder(), 'X' | 'Y' << 8);
  EXPECT_EQ(exif->GetOrientation(), eoBottomRight);
  EXPECT_EQ(exif->GetImageWidth(), 70000u);
  // For writing, the object names a real byte order, the one it has read with.
  EXPECT_EQ(exif->WriteByteOrder(), ebMotorola);
}

TEST(ExifReadingEdges, TypedReadsTestTypeAndIndex) {
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(JpegWithTiff(RichTiff(false)));
  exif->ReadExifData(stream);
  const TEntryItem& orientation = *exif->Entrys().Find(274, eiTIFF);
  EXPECT_EQ(orientation.GetUShortData(0), 6);
  EXPECT_EQ(orientation.GetULongData(0), 0u);  // a SHORT is no LONG
  // An index just outside at either end answers 0 and throws nothing.
  EXPECT_EQ(orientation.GetUShortData(-1), 0);
  EXPECT_EQ(orientation.GetUShortData(orientation.GetDataCount()), 0);
  EXPECT_EQ(exif->GetTagULong(274, 0, eiTIFF, false), 0u);
  EXPECT_EQ(exif->GetTagUShort(274, 0, eiTIFF, false), 6);
  EXPECT_EQ(exif->GetTagString(272, eiTIFF, false), "Model X");
  EXPECT_EQ(exif->GetTagString(9999, eiTIFF, false), "");
  EXPECT_EQ(exif->GetTagPointer(9999, eiTIFF, false), nullptr);
  // The last argument decides about a missing tag: with false the calls above answer an empty
  // value, with true the error is raised, and no handler holds it back.
  EXPECT_THROW(exif->GetTagUByte(9999, 0, eiTIFF, true), EExifError);
  // The header takes 8 bytes, then IFD0: 2 for the count, nine entries of 12 and 4 for the next
  // offset, so 122. The nine are the seven tags of RichTiff and the pointers to Exif and GPS.
  EXPECT_EQ(exif->Entrys().Find(271, eiTIFF)->GetOffset(), 8u + 2 + 12 * 9 + 4);  // first value after IFD0
  // A value held in the entry's own field has the offset 0.
  EXPECT_EQ(orientation.GetOffset(), 0u);
}

TEST(ExifReadingEdges, UserCommentOfTypeAsciiIsHeldAsBytes) {
  TTestTiff tiff(false);
  // Ten bytes are passed with their zeros; the closing zero of an ASCII value makes them 11.
  tiff.Ascii(1, 37510, std::string("ASCII\0\0\0hi", 10));
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(JpegWithTiff(tiff));
  exif->ReadExifData(stream);
  const TEntryItem& comment = *exif->Entrys().Find(37510, eiExif);
  EXPECT_EQ(comment.GetFormat(), efUndefined);
  // The whole block of 11 bytes is one value, so the style name with its zeros stays readable.
  EXPECT_EQ(comment.GetDataCount(), 1);
  EXPECT_EQ(comment.GetStream()->size(), 11u);
  EXPECT_EQ(exif->GetUserCommentStyle(), ucAscii);
}

TEST(ExifReadingEdges, IsExif) {
  TZqTempFolder folder;
  auto exif = Create<TExifInfo>(nullptr);
  const std::string jpeg = folder.File("a.jpg"), text = folder.File("a.txt");
  WriteBytes(jpeg, Xmp());
  WriteBytes(text, TBytes{'h', 'e', 'l', 'l', 'o'});
  // True for a picture whose APP1 is an XMP segment, so the answer does not promise Exif data.
  EXPECT_TRUE(exif->IsExif(jpeg));
  EXPECT_FALSE(exif->IsExif(text));
  // A missing file throws and is not answered with false.
  EXPECT_THROW(exif->IsExif(folder.File("none.jpg")), EZqError);
}

// ---------------------------------------------------------------- corrupt data

TEST(ExifCorrupt, FrameScanStopsAtShortLengthsAndEnds) {
  const TBytes jpeg = TestJpeg(8, 8);
  struct TCase {
    const char* name;
    TBytes bytes;
    std::string message;
  };
  // APP0 at byte 2 claims the length 1, less than its own length field takes. The scan must stop
  // there and not go on to the FF C0 behind it.
  TBytes shortLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0};
  TBytes truncated(jpeg.begin(), jpeg.begin() + 40);
  const TCase cases[] = {
      {"length 1", shortLength, "TExifInfo: JPEG segment at byte 2 has the length 1, below 2"},
      {"cut short", truncated, "TExifInfo: the JPEG data end before a frame header"},
  };
  for (const TCase& c : cases) {
    auto exif = Create<TExifInfo>(nullptr);
    auto stream = StreamOf(c.bytes);
    const std::string error = ErrorOf([&] { exif->ReadExifData(stream); });
    // Just the beginning is compared, so the message may go on after it.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_EQ(exif->GetJpegWidth(), 0) << c.name;
  }
}

TEST(ExifCorrupt, App1SearchEndsAtALengthBelowTwo) {
  // With the length 0 the search could not move on from this segment; it gives up with -1 although
  // FF E1 comes next.
  TBytes bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE1};
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(bytes);
  EXPECT_EQ(exif->FindApp1Marker(stream), -1);
}

TEST(ExifCorrupt, ValuesPastTheDataFailTheWalkAndKeepWhatWasRead) {
  struct TCase {
    const char* name;
    // Overwrites bytes of the finished tiff. IFD0 starts at 8 with a two-byte count, entry i lies
    // at 8 + 2 + 12 * i, and its own count 4 bytes further. Low byte first, the cases give the
    // model a count of 0x7F0000FF, the make 0xFFFFFFFF, the directory 0x0FFF = 4095 entries, and
    // IFD0 the offset 0x10000008.
    std::function<void(TBytes&)> spoil;
    // Entries left after the failure: those before the broken one stay. -1 asks for a lower bound
    // instead, since the number of entries made from garbage is not known beforehand.
    int kept;
  };
  // IFD0 of RichTiff(false): 8 entries at offset 8; its first entry (Make) is out of line.
  const TCase cases[] = {
      {"count of a value beyond the data", [](TBytes& t) { t[8 + 2 + 12 * 1 + 4] = 0xFF, t[8 + 2 + 12 * 1 + 7] = 0x7F; }, 1},
      {"huge count of a value", [](TBytes& t) { t[8 + 2 + 4] = 0xFF, t[8 + 2 + 5] = 0xFF, t[8 + 2 + 6] = 0xFF, t[8 + 2 + 7] = 0xFF; }, 0},
      {"entry count beyond the data", [](TBytes& t) { t[8] = 0xFF, t[9] = 0x0F; }, -1},
      {"IFD0 offset beyond the data", [](TBytes& t) { t[7] = 0x10; }, 0},
  };
  for (const TCase& c : cases) {
    TBytes tiff = RichTiff(false).Build();
    // Spoiled before it is wrapped, so the segment around it is well formed and the walk through
    // the tiff is what fails.
    c.spoil(tiff);
    auto exif = Create<TExifInfo>(nullptr);
    int32_t code = 0;
    exif->OnError = [&](TObject*, int32_t aCode, bool& aAllow) { code = aCode, aAllow = false; };
    auto stream = StreamOf(WithSegments(TestJpeg(8, 8), {App1(tiff)}));
    exif->ReadExifData(stream);
    EXPECT_EQ(code, -5) << c.name;
    if (c.kept >= 0)
      EXPECT_EQ(exif->Entrys().GetCount(), c.kept) << c.name;
    else
      EXPECT_GE(exif->Entrys().GetCount(), 9) << c.name;  // all of IFD0's own, then garbage to the end
  }
}

TEST(ExifCorrupt, ThumbnailMustLieInsideTheSegment) {
  TTestTiff tiff(false);
  tiff.Ascii(0, 271, "Cam");
  tiff.thumbnail = TestJpeg(16, 16);
  struct TCase {
    const char* name;
    // The delta is added to the offset that was read, while the length replaces the one that was
    // read.
    uint32_t offsetDelta, length;
  };
  // A segment cannot hold 70000 bytes, an offset moved by 60000 puts even ten bytes past this
  // small one, and 0 bytes are no picture.
  for (const TCase& c : {TCase{"length past the segment", 0, 70000}, TCase{"offset past the segment", 60000, 10},
                         TCase{"length 0", 0, 0}}) {
    TTestTiff t = tiff;
    TBytes bytes = t.Build();
    auto exif = Create<TExifInfo>(nullptr);
    auto stream = StreamOf(WithSegments(TestJpeg(64, 64), {App1(bytes)}));
    exif->ReadExifData(stream);
    // Changed after a good read, so the walk has nothing to object to and GetThumbnail has to do
    // the checking. Tag 514 is the length, 513 the offset.
    exif->ThmEntrys().Find(514, eiTIFF)->SetULongData(0, c.length);
    TEntryItem& offset = *exif->ThmEntrys().Find(513, eiTIFF);
    offset.SetULongData(0, offset.GetULongData(0) + c.offsetDelta);
    auto image = Create<TJPEGImage>();
    EXPECT_EQ(ErrorOf([&] { exif->GetThumbnail(*image, &stream); }), "TExifInfo: " + ExifErrorText(-5)) << c.name;
  }
}

TEST(ExifCorrupt, UnknownTypesHoldNoValues) {
  TTestTiff tiff(false);
  // Type 13 is not among the twelve classic TIFF types, so the size of its five values is unknown.
  // The entry is kept without values, and the walk still reaches the make behind it.
  tiff.Add(0, 700, 13, 5, TBytes{1, 2, 3, 4}).Ascii(0, 271, "After");
  auto exif = Create<TExifInfo>(nullptr);
  auto stream = StreamOf(JpegWithTiff(tiff));
  exif->ReadExifData(stream);
  EXPECT_EQ(exif->Entrys().Find(700, eiTIFF)->GetDataCount(), 0);
  EXPECT_EQ(exif->GetMake(), "After");
}

}  // namespace
