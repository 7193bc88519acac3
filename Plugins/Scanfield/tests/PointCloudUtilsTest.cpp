/*
 * Checks the helpers that turn enums, points, volumes, column orders and angles into text and
 * back, along with path shortening, name ordering, message lists, embedded images and the terrain
 * frame. Most cases feed a value through a writer and its reader, or compare the result with a
 * literal, so the exact wording and spacing of the texts is part of what is tested. Several tests
 * work on process-wide state: the string table in CPPPluginRes, the clipboard and the application
 * services pointer. A test that changes one of these has to put it back or clear it before it
 * ends, since the next one runs in the same process. For the string table this is done by a scope
 * object that reloads language 1 on destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "HostProject.h"
#include "TestHost.h"
#include "Vcl/Clipbrd.h"
#include "Vcl/ImgList.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudUtils.h"
#include "core/pclMessage.h"
#include "windows/pclWindowUtils.h"

namespace {

// Loads the plug-in's table for a language and puts English back afterwards.
struct LanguageScope {
  // Selecting the language comes first; LoadResourceStr then loads the strings for the language
  // just set.
  explicit LanguageScope(int language) {
    CPPPluginRes.SetLanguage(language);
    LoadResourceStr();
  }
  // Goes back to language 1, not to the language active before. With nested scopes, the end of the
  // inner one therefore also ends the outer one's language.
  ~LanguageScope() {
    CPPPluginRes.SetLanguage(1);
    LoadResourceStr();
  }
};

// Checks one enum's writer and reader against each other. Callers name E explicitly because it
// cannot be deduced from the nested braces of the member list.
template <class E, class ToStr, class FromStr>
void ExpectEnumRoundTrip(std::initializer_list<std::pair<E, const char*>> members, ToStr toStr,
                         FromStr fromStr) {
  for (const auto& [value, text] : members) {
    EXPECT_EQ(toStr(value), text);
    EXPECT_EQ(fromStr(text), value) << text;
    std::string upper = text, lower = text;
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Reading ignores case, while writing gives exactly the spelling in the list.
    EXPECT_EQ(fromStr(upper), value) << upper;
    EXPECT_EQ(fromStr(lower), value) << lower;
    // The whole text has to match, not just its beginning: "_scMMSx" gives no value although it
    // starts with a valid name.
    EXPECT_EQ(fromStr(std::string(text) + "x"), std::nullopt);
  }
  // Empty or blank text is no value at all; the reader must not fall back to a first or default
  // member.
  EXPECT_EQ(fromStr(""), std::nullopt);
  EXPECT_EQ(fromStr(" "), std::nullopt);
}

}  // namespace

TEST(PointCloudUtils, EnumTextsAreMemberIdentifiers) {
  using S = pclScaningMethodType;
  ExpectEnumRoundTrip<S>({{S::_scNORMAL, "_scNORMAL"}, {S::_scMMS, "_scMMS"}}, ScaningMethodToStr,
                         StrToScaningMethod);
  using P = pclSeparatorType;
  ExpectEnumRoundTrip<P>({{P::_stSPACE, "_stSPACE"}, {P::_stCOMMA, "_stCOMMA"}, {P::_stPERIOD, "_stPERIOD"},
                          {P::_stTAB, "_stTAB"}},
                         SeparatorToStr, StrToSeparator);
  using C = pclCoordinateSystemType;
  ExpectEnumRoundTrip<C>({{C::_PCL_csLeftHandedCoordinateSystem, "_PCL_csLeftHandedCoordinateSystem"},
                          {C::_PCL_csRightHandedCoordinateSystem, "_PCL_csRightHandedCoordinateSystem"}},
                         CoordinateSystemToStr, StrToCoordinateSystem);
  using O = pclSectionOffsetModeType;
  ExpectEnumRoundTrip<O>({{O::_pcl_somPlateOrigin, "_pcl_somPlateOrigin"},
                          {O::_pcl_somRoadInstance, "_pcl_somRoadInstance"},
                          {O::_pcl_somCenterLinePoint, "_pcl_somCenterLinePoint"}},
                         SectionOffsetModeToStr, StrToSectionOffsetMode);
  using F = pclFrustumShowingMethodType;
  ExpectEnumRoundTrip<F>({{F::_fsmCurrentLocationOnly, "_fsmCurrentLocationOnly"},
                          {F::_fsmAllLocations, "_fsmAllLocations"}},
                         FrustumShowingMethodToStr, StrToFrustumShowingMethod);
  using L = lasColorPriorityType;
  ExpectEnumRoundTrip<L>({{L::_lasColorPriorityRGB, "_lasColorPriorityRGB"},
                          {L::_lasColorPriorityIntensity, "_lasColorPriorityIntensity"}},
                         ColorPriorityToStr, StrToColorPriority);
  using D = pclPlaneDrawingShapeType;
  ExpectEnumRoundTrip<D>({{D::_pdsRectangle, "_pdsRectangle"}, {D::_pdsCircle, "_pdsCircle"}},
                         pclPlaneDrawingShapeToStr, pclStrToPlaneDrawingShape);
  // The numeric values are pinned as well, so reordering these two members fails here even though
  // their texts would still round-trip.
  EXPECT_EQ(static_cast<int>(D::_pdsRectangle), 0);
  EXPECT_EQ(static_cast<int>(D::_pdsCircle), 1);

  // Captions are a separate text from the identifiers above and do not read back through
  // StrToScaningMethod.
  EXPECT_EQ(ScaningMethodToCaption(S::_scNORMAL), "Normal");
  EXPECT_EQ(ScaningMethodToCaption(S::_scMMS), "MMS");
  EXPECT_EQ(SeparatorToCharacter(P::_stTAB), '\t');
  EXPECT_EQ(SeparatorToCharacter(P::_stCOMMA), ',');
}

TEST(PointCloudUtils, PointVolumeAndColumnTextsRoundTrip) {
  // These values show up a writer with too few digits: 0.1 and 1/3 have no exact binary form,
  // 5e-324 is the smallest positive double, and 1e20 and -1e-7 may need an exponent.
  const double hard[] = {0.1, -1e-7, 1e20, 123456.789, 5e-324, 1.0 / 3.0};
  for (double v : hard) {
    TPoint3D p{v, -v, v * 2};
    std::string text = Point3DToStr(p);
    // A decimal comma could not be read back, as the rejected "1,5 2 3" below shows.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    auto back = StrToPoint3D(text);
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(back) << text;
    // Compared exactly, not within a tolerance: the text must carry enough digits to restore the
    // same double.
    EXPECT_EQ(back->x, p.x) << text;
    EXPECT_EQ(back->y, p.y);
    EXPECT_EQ(back->z, p.z);
  }
  EXPECT_EQ(Point3DToStr({1, 2.5, -3}), "1 2.5 -3");
  // Any run of spaces and tabs separates the numbers, and blanks at either end are ignored.
  EXPECT_EQ(StrToPoint3D("  1\t2.5   -3 "), (TPoint3D{1, 2.5, -3}));
  // Exactly three complete numbers are required; too few, too many, a word or a comma all give no
  // value.
  for (const char* bad : {"", "1 2", "1 2 3 4", "1 2 x", "1,5 2 3"})
    EXPECT_EQ(StrToPoint3D(bad), std::nullopt) << bad;

  // The same exact round trip in single precision.
  TPoint3S s{0.1f, -2.5f, 3e10f};
  EXPECT_EQ(StrToPoint3S(Point3SToStr(s)), s);

  // The text lists the six numbers in the order of the arguments to DoubleVolume.
  TDoubleVolume v = DoubleVolume(10.5, -1, 3, -2, 7.25, -0.125);
  EXPECT_EQ(DoubleVolumeToStr(v), "10.5 -1 3 -2 7.25 -0.125");
  EXPECT_EQ(StrToDoubleVolume(DoubleVolumeToStr(v)), v);
  EXPECT_EQ(StrToDoubleVolume("1 2 3 4 5"), std::nullopt);

  pclColOrderType c{3, 1, 2, 6, 5, 4};
  EXPECT_EQ(ColOrderToStr(c), "3 1 2 6 5 4");
  EXPECT_EQ(StrToColOrder(ColOrderToStr(c)), c);
  EXPECT_EQ(StrToColOrder("1 2 3 4 5"), std::nullopt);
  // Columns are whole numbers: 6.5 is rejected instead of being cut to 6.
  EXPECT_EQ(StrToColOrder("1 2 3 4 5 6.5"), std::nullopt);
  // Equality looks at the order, not just at the set of columns: swapping the last two makes a
  // different value.
  EXPECT_NE((pclColOrderType{1, 2, 3, 4, 5, 6}), (pclColOrderType{1, 2, 3, 4, 6, 5}));
}

TEST(PointCloudUtils, DegreesMinutesSeconds) {
  // The degree sign as its two UTF-8 bytes.
  const std::string deg = "\xC2\xB0";
  // Seconds of zero are left out; otherwise they are written with three decimals, as in the next
  // line.
  EXPECT_EQ(LatitudeToStr({35, 10, 0}), "35" + deg + " 10' N");
  EXPECT_EQ(LatitudeToStr({-35, 10, 20.5}), "35" + deg + " 10' 20.500\" S");
  // With zero degrees the minus has to sit on the minutes. It decides the letter and is not
  // printed, so -30 minutes become 30' S.
  EXPECT_EQ(LatitudeToStr({0, -30, 0}), "0" + deg + " 30' S");
  EXPECT_EQ(LongitudeToStr({0, -30, 0}), "0" + deg + " 30' W");
  // 1.0005 lies at the midpoint between two three-decimal texts, and the lower one is expected.
  EXPECT_EQ(LongitudeToStr({139, 45, 1.0005}), "139" + deg + " 45' 1.000\" E");
  // A minus on the seconds alone turns the whole angle west, even though the degrees are positive.
  // Minutes of zero are still written.
  EXPECT_EQ(LongitudeToStr({139, 0, -0.25}), "139" + deg + " 0' 0.250\" W");

  // Southern and western values come back negative, the sign on the first
  // non-zero part.
  struct Read {
    std::string text;
    DMSType dms;
    // The expected angle in decimal degrees, with the sign applied to the sum of all parts.
    double degrees;
  };
  // A minus on one part counts for the whole angle: {-35, 30, 0} is -(35 + 30/60) = -35.5, not
  // -34.5. Seconds may be missing, and without a letter the angle is positive.
  const Read reads[] = {
      {"35" + deg + " 10' 20.500\" S", {-35, 10, 20.5}, -(35 + 10 / 60.0 + 20.5 / 3600)},
      {"35" + deg + " 10' N", {35, 10, 0}, 35 + 10 / 60.0},
      {"35" + deg + " 30' S", {-35, 30, 0}, -35.5},
      {"35" + deg + " 30' 0\" S", {-35, 30, 0}, -35.5},
      {"139" + deg + " 45' 12.125\" E", {139, 45, 12.125}, 139 + 45 / 60.0 + 12.125 / 3600},
      {"139" + deg + " 45' W", {-139, 45, 0}, -(139 + 45 / 60.0)},
      {"0" + deg + " 30' S", {0, -30, 0}, -0.5},
      {"0" + deg + " 0' 15.000\" W", {0, 0, -15}, -15 / 3600.0},
      {"0" + deg + " 0' S", {0, 0, 0}, 0},
      {"35" + deg + " 10' 20.5\"", {35, 10, 20.5}, 35 + 10 / 60.0 + 20.5 / 3600},  // no letter
  };
  for (const Read& r : reads) {
    EXPECT_EQ(StrToDMS(r.text), r.dms) << r.text;
    // Compared within a few units in the last place, since the divisions by 60 and 3600 may round
    // differently on the two sides.
    EXPECT_DOUBLE_EQ(DMSToDegrees(StrToDMS(r.text)), r.degrees) << r.text;
  }
  // What the tables write reads back as the same angle.
  for (const DMSType& dms : {DMSType{-35, 10, 20.5}, DMSType{0, -30, 0}, DMSType{139, 0, -0.25}}) {
    // The angles are compared, not the parts, because the sign can move: {139, 0, -0.25} is
    // written as west and reads back with the minus on the 139.
    EXPECT_DOUBLE_EQ(DMSToDegrees(StrToDMS(LatitudeToStr(dms))), DMSToDegrees(dms));
    EXPECT_DOUBLE_EQ(DMSToDegrees(StrToDMS(LongitudeToStr(dms))), DMSToDegrees(dms));
  }
  // Each text breaks one rule: nothing at all, no degree sign, no minute mark, no number, no
  // second mark, or an end after the minutes without a letter. Unlike the point readers, this one
  // throws instead of returning nullopt.
  for (const std::string& bad : std::vector<std::string>{"", "35 10' N", "35" + deg + " 10 N",
                                 "x" + deg + " 10' N", "35" + deg + " 10' 12.5 N", "35" + deg + " 10'"})
    EXPECT_THROW(StrToDMS(bad), EZqError) << bad;

  DMSPointType p = DMSPoint({35, 0, 0}, {139, 0, 0});
  EXPECT_EQ(p.Latitude, (DMSType{35, 0, 0}));
  EXPECT_EQ(p.Longitude, (DMSType{139, 0, 0}));
  // Each result depends on both input angles. For 35 and 139 degrees the latitude falls by about
  // 0.003286 to 34.996714, and the longitude grows by about 0.003114 to 139.003114.
  DMSPointType t = WGS84toTokyo(p);
  EXPECT_NEAR(DMSToDegrees(t.Latitude), 35 + 0.00010696 * 35 - 0.000017467 * 139 - 0.004602, 1e-9);
  EXPECT_NEAR(DMSToDegrees(t.Longitude), 139 + 0.000046047 * 35 + 0.000083049 * 139 - 0.010041, 1e-9);
}

TEST(PointCloudUtils, MinimizeNameCutsFoldersFromTheFront) {
  // The expected answers from widest to narrowest. The folders next to the file survive longest,
  // the drive goes after the last folder, and the bare name is the end. The lengths fall strictly
  // (29, 28, 22, 16, 13, 9), so a limit equal to one step's length rules out the steps before it.
  const std::vector<std::string> windows = {
      "C:\\Data\\Scans\\North\\cloud.las", "C:\\...\\Scans\\North\\cloud.las",
      "C:\\...\\North\\cloud.las", "C:\\...\\cloud.las", "...\\cloud.las", "cloud.las"};
  const std::vector<std::string> posix = {"/home/survey/Scans/North/cloud.las",
                                          "/.../survey/Scans/North/cloud.las", "/.../Scans/North/cloud.las",
                                          "/.../North/cloud.las", "/.../cloud.las", ".../cloud.las",
                                          "cloud.las"};
  for (const auto* steps : {&windows, &posix}) {
    // Each step is the answer when exactly its length fits.
    for (const std::string& expected : *steps) {
      // Seven units per character show that the limit is held against the measuring callback and
      // not against the string length: "cloud.las" needs 63.
      auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
      EXPECT_EQ(pclMinimizeName(steps->front(), width, static_cast<int>(expected.size()) * 7), expected);
    }
    auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
    // The file name itself is never cut, even when it is wider than the limit.
    EXPECT_EQ(pclMinimizeName(steps->front(), width, 1), "cloud.las");  // nothing fits
  }
  auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
  EXPECT_EQ(pclMinimizeName("cloud.las", width, 1), "cloud.las");
  EXPECT_EQ(pclMinimizeName("", width, 0), "");
}

TEST(PointCloudUtils, LogicalCompareOrdersLikeAFileBrowser) {
  // Runs of digits compare as numbers and letters without regard to case, so "a2" comes before
  // "a10" and "A1" before "a2". "Scan10.las" and "scan010x" tie at the number 10 and are decided
  // by "." against "x".
  const std::vector<std::string> ordered = {"", "1", "2", "10", "a", "A1", "a2", "a10", "a10b", "scan9.las",
                                            "Scan10.las", "scan010x", "scan100.las", "z"};
  // Compares each pair in both directions and each text with itself, so a one-sided or
  // inconsistent order shows up.
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j) {
      int c = LogicalCompareStr(ordered[i], ordered[j]);
      int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(c, expected) << ordered[i] << " vs " << ordered[j];
    }
  // Both numbers are too large for a 64-bit integer, so digit runs cannot be compared by
  // converting them to one.
  EXPECT_EQ(LogicalCompareStr("99999999999999999999999", "100000000000000000000000"), -1);
  // Logically equal texts still get a fixed order.
  EXPECT_EQ(LogicalCompareStr("a01", "a1"), -LogicalCompareStr("a1", "a01"));
  // The line above would also hold if both calls returned 0; this one demands a real decision
  // between the two spellings.
  EXPECT_NE(LogicalCompareStr("a01", "a1"), 0);
}

TEST(PointCloudUtils, EveryLanguageHasItsTable) {
  for (int language = 1; language <= 7; ++language) {
    // Rebuilt on each pass, so English is loaded again between two languages.
    LanguageScope scope(language);
    EXPECT_EQ(CPPPluginRes.GetResourceName(), UnicodeResClass::ResourceNameFor(language));
    for (int id : {95, 1400, 1401, 1402, 1403, 3000, 3001, 3002, 3003, 3004})
      EXPECT_FALSE(CPPPluginRes.GetString(id).empty()) << language << " " << id;
    // These strings need the placeholder that the count is put into; a translation without it
    // would lose the number.
    EXPECT_NE(CPPPluginRes.GetString(3000).find("%d"), std::string::npos);
    EXPECT_NE(CPPPluginRes.GetString(3001).find("%d"), std::string::npos);
    EXPECT_TRUE(CPPPluginRes.GetProblems().empty()) << language;
  }
  LanguageScope english(1);
  EXPECT_EQ(CPPPluginRes.GetString(3000), "There are %d messages.");
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stTAB), "Tab (\\t)");
  // Replaces the English table while the scope above is still alive. Both destructors load
  // language 1, so the order in which they run does not matter.
  LanguageScope japanese(2);
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stCOMMA), "\xE3\x82\xAB\xE3\x83\xB3\xE3\x83\x9E (,)");
}

TEST(PointCloudUtils, SeparatorDescriptionsWithoutATable) {
  UnicodeResClass saved;
  // Empties the shared table, so the descriptions below have to come from built-in English texts.
  CPPPluginRes.Clear();
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stSPACE), "Space ( )");
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stPERIOD), "Period (.)");
  // The constructor reloads the English table at once, so the tests that follow do not find it
  // empty.
  LanguageScope restore(1);
}

TEST(PointCloudUtils, WithoutHostOrContextNothingHappens) {
  IZqApplicationServices* saved = theApplicationServices;
  // RefreshOpenGL has to cope with a null services pointer. There is nothing to compare in this
  // test; it passes when the calls return.
  theApplicationServices = nullptr;
  RefreshOpenGL();
  theApplicationServices = saved;
  SetColorMode(LIGHTING_COLOR);
  SetIsPoint(1);
  SetPointSize(5);
  SetPointSizeLimit(1, 50);
  SetPointAttenuation(0, 0, 0.025f);
}

// ---------------------------------------------------------------- messages

TEST(pclMessageClass, OneMessageIsCountedInTheSingular) {
  struct Case {
    int language, count;
    const char* text;
  };
  // The singular belongs to a count of exactly 1; zero takes the plural.
  const Case cases[] = {
      {1, 1, "There is 1 message."},  {1, 2, "There are 2 messages."}, {1, 0, "There are 0 messages."},
      {5, 1, "Il y a 1 message."},    {5, 3, "Il y a 3 messages."},    {7, 1, "C'\xC3\xA8 1 messaggio."},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    EXPECT_EQ(pclMessageCountText(c.count), c.text) << c.language << " " << c.count;
  }
  // Every table has the singular form with its count.
  for (int language = 1; language <= 7; ++language) {
    // The singular is also a format string: the 1 is filled in, not written out in the table.
    LanguageScope scope(language);
    EXPECT_NE(CPPPluginRes.GetString(3004).find("%d"), std::string::npos) << language;
  }
  LanguageScope english(1);
  pclMessageClass one;
  one.Add(pclMsgDlgType::mtError, "photo 7 is missing");
  // A blank line separates the count from the messages, with CR LF as the line break.
  EXPECT_EQ(one.GetClipboardText(), "There is 1 message.\r\n\r\nphoto 7 is missing");
}

TEST(pclMessageClass, DialogListsTenAndHintsAtTheRest) {
  LanguageScope english(1);
  pclMessageClass m;
  // Twelve messages are two more than the dialog lists, which gives the 2 in the hint below.
  for (int i = 1; i <= 12; ++i)
    m.Add(i % 2 ? pclMsgDlgType::mtWarning : pclMsgDlgType::mtError, "message " + std::to_string(i));
  std::string expected = "There are 12 messages.\r\n";
  for (int i = 1; i <= 10; ++i) expected += "\r\nmessage " + std::to_string(i);
  expected +=
      "\r\n... and more 2 messages.\r\n\r\nAll the messages are in a clipboard."
      "\r\nPlease paste on a text editor etc. and confirm.";
  EXPECT_EQ(m.GetDialogText(""), expected);
  // The question follows the unchanged text after one blank line; an empty question adds nothing,
  // not even the blank line.
  EXPECT_EQ(m.GetDialogText("Continue?"), expected + "\r\n\r\nContinue?");

  std::string clip = m.GetClipboardText();
  EXPECT_NE(clip.find("message 12"), std::string::npos);
  // A search from the back limited to position 0 finds the text only at the very start, so this is
  // a starts-with check.
  EXPECT_EQ(clip.rfind("There are 12 messages.\r\n", 0), 0u);

  // The boundary: ten messages are all listed, and neither the hint nor the clipboard remark may
  // appear.
  pclMessageClass ten;
  for (int i = 1; i <= 10; ++i) ten.Add(pclMsgDlgType::mtInformation, "m" + std::to_string(i));
  std::string text = ten.GetDialogText("");
  EXPECT_NE(text.find("m10"), std::string::npos);
  EXPECT_EQ(text.find("clipboard"), std::string::npos);
  EXPECT_EQ(text.find("more"), std::string::npos);
}

TEST(pclMessageClass, NumberingTypesAndSort) {
  pclMessageClass m;
  m.Add(pclMsgDlgType::mtInformation, "i1");
  m.Add(pclMsgDlgType::mtWarning, "w2");
  m.Add(pclMsgDlgType::mtError, "e3");
  m.Add(pclMsgDlgType::mtWarning, "w4");
  // Sorts by type, with warnings first, then errors, then information. Within a type the messages
  // keep the order in which they were added, as w2 before w4 shows.
  m.Sort();
  std::vector<std::string> order;
  // Messages are numbered from 1 to NumberOfMsgs(); 0 and one past the end throw, as checked
  // below.
  for (int i = 1; i <= m.NumberOfMsgs(); ++i) order.push_back(m.GetMsg(i));
  EXPECT_EQ(order, (std::vector<std::string>{"w2", "w4", "e3", "i1"}));
  EXPECT_EQ(m.GetTyp(3), pclMsgDlgType::mtError);
  EXPECT_THROW(m.GetMsg(0), pclListIndexError);
  EXPECT_THROW(m.GetTyp(5), pclListIndexError);
  m.Clear();
  EXPECT_EQ(m.NumberOfMsgs(), 0);
  m.Add(pclMsgDlgType::mtCustom, "again");
  m.Add(pclMsgDlgType::mtInformation, "first");
  m.Sort();
  EXPECT_EQ(m.GetMsg(1), "first");  // numbering started from 1 again
  // Just the first %d is replaced and other placeholders stay as they are, so this is not a printf
  // call that would expect more arguments.
  EXPECT_EQ(pclFormatCount("%d of %d %s", 3), "3 of %d %s");
  EXPECT_EQ(pclFormatCount("no number", 3), "no number");
}

TEST(pclMessageClass, ShowMessageAsksOneInformationBoxWithTheGivenButtons) {
  LanguageScope english(1);
  struct Case {
    int count;
    TMsgDlgButtons buttons;
    std::string confirm;
    TModalResult answer;
  };
  // One case above the limit of ten, one exactly on it and one in the singular, each with a
  // different answer.
  const Case cases[] = {{12, {mbClose}, "", mrClose}, {10, mbYesNo, "Go on colouring?", mrNo}, {1, mbYesNo, "", mrYes}};
  for (const Case& c : cases) {
    pclMessageClass m;
    for (int i = 1; i <= c.count; ++i) m.Add(pclMsgDlgType::mtWarning, "photo " + std::to_string(i) + " is missing");
    std::string expected = (c.count == 1 ? "There is 1 message." : "There are " + std::to_string(c.count) + " messages.") + std::string("\r\n");
    for (int i = 1; i <= std::min(c.count, 10); ++i) expected += "\r\nphoto " + std::to_string(i) + " is missing";
    if (c.count > 10)
      expected += "\r\n... and more " + std::to_string(c.count - 10) +
                  " messages.\r\n\r\nAll the messages are in a clipboard.\r\nPlease paste on a text editor etc. and confirm.";
    if (!c.confirm.empty()) expected += "\r\n\r\n" + c.confirm;

    // Keeps a copy of the dialog so that it can be checked after the call has returned.
    TZqDialog seen;
    TScriptedDialogResponder responder;
    // The scripted answer goes into Result, and pclShowMessages has to hand the same value back.
    responder.Expect(TZqDialogKind::Message, "", [&](TZqDialog& d) {
      seen = d;
      d.Result = c.answer;
    });
    // Must be in place before pclShowMessages is called, so that the box reaches the responder.
    TDialogResponderScope scope(&responder);
    EXPECT_EQ(pclShowMessages(m, c.buttons, c.confirm), c.answer) << c.count;
    responder.CheckAllAnswered();
    EXPECT_EQ(seen.Text, expected) << c.count;
    // The box is of the information type although all its messages are warnings.
    EXPECT_EQ(seen.Type, mtInformation);
    EXPECT_EQ(seen.Buttons, c.buttons);
  }
}

TEST(pclMessageClass, SaveToClipboardPutsEveryMessageThere) {
  LanguageScope english(1);
  pclMessageClass m;
  std::string expected = "There are 12 messages.\r\n";
  for (int i = 1; i <= 12; ++i) {
    m.Add(pclMsgDlgType::mtError, "line " + std::to_string(i));
    expected += "\r\nline " + std::to_string(i);
  }
  // Puts other text there first, so the check proves that the old content was replaced.
  Clipboard()->SetAsText("something else");
  pclCopyMessages(m);
  EXPECT_EQ(Clipboard()->GetAsText(), expected);
  // The clipboard is shared, so the text is not left for later tests.
  Clipboard()->Clear();
}

// ---------------------------------------------------------------- image lists

namespace {

// Full opacity only: a partly transparent pixel counts as not opaque.
bool Opaque(const TBitmap& aImage, int x, int y) { return aImage.GetPixel(x, y).A == 255; }

}  // namespace

TEST(PointCloudUtils, TheTablesImageStripsAndTheGlyphsAreEmbedded) {
  // Each image by a colour only it has among its list's.
  struct TCase {
    const char* name;
    // One colour per image, in list order.
    std::vector<TRGBA> marks;
  };
  const TRGBA white{255, 255, 255, 255}, red{230, 30, 30, 255}, cross{230, 20, 20, 255}, grey{150, 150, 150, 255},
      gold{240, 200, 40, 255};
  // The first two region images share gold, so colour cannot tell them apart; the padlock check
  // further down does that.
  const TCase cases[] = {{"CLOUDTABLEIMAGES", {white, red, cross, grey}},
                         {"REGIONTABLEIMAGES", {gold, gold, cross, grey}}};
  for (const TCase& c : cases) {
    TImageList list(nullptr);
    LoadImagesFromRes(list, c.name);
    // Stops here on a wrong count, because the loop below reads images 0 to 3.
    ASSERT_EQ(list.GetCount(), 4) << c.name;
    for (int i = 0; i < 4; ++i) {
      const TBitmap& image = list.GetImage(i);
      int marked = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) marked += image.GetPixel(x, y) == c.marks[static_cast<size_t>(i)];
      // More than four exact matches are required, so a few stray pixels of that colour are not
      // enough.
      EXPECT_GT(marked, 4) << c.name << " " << i;
      EXPECT_FALSE(Opaque(image, 0, 0)) << c.name << " " << i;
    }
  }
  // The two padlocks differ: the open one's shackle stands aside.
  TImageList locks(nullptr);
  LoadImagesFromRes(locks, "REGIONTABLEIMAGES");
  // Pixel (5, 2) is covered in one padlock and not in the other, whichever of them is the open
  // one.
  EXPECT_NE(Opaque(locks.GetImage(0), 5, 2), Opaque(locks.GetImage(1), 5, 2));
  for (const char* glyph : {"PCL_POINTCLOUDROADPARAMETER_BMP", "PCL_OFFSETMODE_BMP"}) {
    TBitmap bitmap;
    LoadBitmapFromRes(bitmap, glyph);
    EXPECT_EQ(bitmap.GetWidth(), 16) << glyph;
    EXPECT_EQ(bitmap.GetHeight(), 16) << glyph;
  }
  // A failed load throws and leaves the target bitmap as it was, here still 3 wide.
  TBitmap kept(3, 3);
  EXPECT_THROW(LoadBitmapFromRes(kept, "NOSUCHGLYPH"), EZqError);
  EXPECT_EQ(kept.GetWidth(), 3);
}

TEST(PointCloudUtils, TheColumnImagesAreSixteenSquaresOfSixteen) {
  TImageList list(nullptr);
  LoadImagesFromRes(list, "COLUMNIMAGES");
  ASSERT_EQ(list.GetCount(), 16);
  EXPECT_EQ(list.GetWidth(), 16);
  EXPECT_EQ(list.GetHeight(), 16);
  for (int i = 0; i < 16; ++i) {
    const TBitmap& image = list.GetImage(i);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) opaque += Opaque(image, x, y);
    // Out of 16 x 16 = 256 pixels some must be opaque and some not, which rules out both a blank
    // image and a lost transparency.
    EXPECT_GT(opaque, 0) << i;
    EXPECT_LT(opaque, 256) << i;
  }
  EXPECT_FALSE(Opaque(list.GetImage(0), 0, 0));
  // Image 4 marks the current row with a green arrow.
  const TColor centre = list.GetImage(4).GetPixelColor(5, 7);
  EXPECT_GT(ColorGreen(centre), 2 * ColorRed(centre));
  // The colour above would mean nothing on a transparent pixel.
  EXPECT_TRUE(Opaque(list.GetImage(4), 5, 7));
}

// ---------------------------------------------------------------- terrain

TEST(PointCloudUtils, TheTerrainFrameOfTheProject) {
  {
    // The inner block ends the host's life before the checks without a host at the end.
    TZqTestHost host;
    EXPECT_EQ(GetTerrainNSDistance(), 0);  // no project
    host->NewProject("Site");
    auto* project = dynamic_cast<TZqHostProject*>(host->GetProject());
    ASSERT_NE(project, nullptr);
    // The frame's origin takes the x offset negated, -100, and adds the z offset to the
    // north-south extent: 60 + (-50) = 10.
    project->CoordinateSystemOption().SetWorldOffset(100, -50);
    project->Terrain().SetGrid(40, 24, 3.0, 2.5);
    EXPECT_DOUBLE_EQ(GetTerrainNSDistance(), 60);  // 24 rows of 2.5 m

    // Origin (-100, 0, 60 - 50), x along the scene's x, y against its z.
    Owned<ZqLinearTransformClass> frame = GetTerrainCoordinateSystem();
    struct Case {
      TPoint3D plane, scene;
    };
    // Plane z becomes scene height and plane y runs against scene z. For {3, 4, 5}: x = -100 + 3 =
    // -97, y = 5, z = 10 - 4 = 6.
    const Case cases[] = {{{0, 0, 0}, {-100, 0, 10}}, {{3, 4, 5}, {-97, 5, 6}}, {{100, 10, -1}, {0, -1, 0}}};
    for (const Case& c : cases) {
      const TPoint3D scene = frame->Transform(c.plane);
      EXPECT_NEAR(scene.x, c.scene.x, 1e-12);
      EXPECT_NEAR(scene.y, c.scene.y, 1e-12);
      EXPECT_NEAR(scene.z, c.scene.z, 1e-12);
      // The inverse has to lead from the scene point back to the plane point.
      const TPoint3D plane = frame->UnTransform(c.scene);
      EXPECT_NEAR(plane.x, c.plane.x, 1e-12);
      EXPECT_NEAR(plane.y, c.plane.y, 1e-12);
      EXPECT_NEAR(plane.z, c.plane.z, 1e-12);
    }
  }
  // Without a host: no extent and no offsets.
  EXPECT_EQ(GetTerrainNSDistance(), 0);
  // With extent and offsets zero the origin is (0, 0, 0) and just the turn of the axes remains:
  // {3, 4, 5} becomes {3, 5, -4}.
  const TPoint3D p = GetTerrainCoordinateSystem()->Transform({3, 4, 5});
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 5, 1e-12);
  EXPECT_NEAR(p.z, -4, 1e-12);
}
