#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/CPPPluginResIDs.h"
#include "model/PointCloudUtils.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/pclMessage.h"

namespace {

// Loads the plug-in's table for a language and puts English back afterwards.
struct LanguageScope {
  explicit LanguageScope(int language) {
    CPPPluginRes.SetLanguage(language);
    LoadResourceStr();
  }
  ~LanguageScope() {
    CPPPluginRes.SetLanguage(1);
    LoadResourceStr();
  }
};

template <class E, class ToStr, class FromStr>
void ExpectEnumRoundTrip(std::initializer_list<std::pair<E, const char*>> members, ToStr toStr,
                         FromStr fromStr) {
  for (const auto& [value, text] : members) {
    EXPECT_EQ(toStr(value), text);
    EXPECT_EQ(fromStr(text), value) << text;
    std::string upper = text, lower = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(fromStr(upper), value) << upper;
    EXPECT_EQ(fromStr(lower), value) << lower;
    EXPECT_EQ(fromStr(std::string(text) + "x"), std::nullopt);
  }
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
  EXPECT_EQ(static_cast<int>(D::_pdsRectangle), 0);
  EXPECT_EQ(static_cast<int>(D::_pdsCircle), 1);

  EXPECT_EQ(ScaningMethodToCaption(S::_scNORMAL), "Normal");
  EXPECT_EQ(ScaningMethodToCaption(S::_scMMS), "MMS");
  EXPECT_EQ(SeparatorToCharacter(P::_stTAB), '\t');
  EXPECT_EQ(SeparatorToCharacter(P::_stCOMMA), ',');
}

TEST(PointCloudUtils, PointVolumeAndColumnTextsRoundTrip) {
  const double hard[] = {0.1, -1e-7, 1e20, 123456.789, 5e-324, 1.0 / 3.0};
  for (double v : hard) {
    TPoint3D p{v, -v, v * 2};
    std::string text = Point3DToStr(p);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    auto back = StrToPoint3D(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->x, p.x) << text;
    EXPECT_EQ(back->y, p.y);
    EXPECT_EQ(back->z, p.z);
  }
  EXPECT_EQ(Point3DToStr({1, 2.5, -3}), "1 2.5 -3");
  EXPECT_EQ(StrToPoint3D("  1\t2.5   -3 "), (TPoint3D{1, 2.5, -3}));
  for (const char* bad : {"", "1 2", "1 2 3 4", "1 2 x", "1,5 2 3"})
    EXPECT_EQ(StrToPoint3D(bad), std::nullopt) << bad;

  TPoint3S s{0.1f, -2.5f, 3e10f};
  EXPECT_EQ(StrToPoint3S(Point3SToStr(s)), s);

  TDoubleVolume v = DoubleVolume(10.5, -1, 3, -2, 7.25, -0.125);
  EXPECT_EQ(DoubleVolumeToStr(v), "10.5 -1 3 -2 7.25 -0.125");
  EXPECT_EQ(StrToDoubleVolume(DoubleVolumeToStr(v)), v);
  EXPECT_EQ(StrToDoubleVolume("1 2 3 4 5"), std::nullopt);

  pclColOrderType c{3, 1, 2, 6, 5, 4};
  EXPECT_EQ(ColOrderToStr(c), "3 1 2 6 5 4");
  EXPECT_EQ(StrToColOrder(ColOrderToStr(c)), c);
  EXPECT_EQ(StrToColOrder("1 2 3 4 5"), std::nullopt);
  EXPECT_EQ(StrToColOrder("1 2 3 4 5 6.5"), std::nullopt);
  EXPECT_NE((pclColOrderType{1, 2, 3, 4, 5, 6}), (pclColOrderType{1, 2, 3, 4, 6, 5}));
}

TEST(PointCloudUtils, DegreesMinutesSeconds) {
  const std::string deg = "\xC2\xB0";
  EXPECT_EQ(LatitudeToStr({35, 10, 0}), "35" + deg + " 10' N");
  EXPECT_EQ(LatitudeToStr({-35, 10, 20.5}), "35" + deg + " 10' 20.500\" S");
  EXPECT_EQ(LatitudeToStr({0, -30, 0}), "0" + deg + " 30' S");
  EXPECT_EQ(LongitudeToStr({0, -30, 0}), "0" + deg + " 30' W");
  EXPECT_EQ(LongitudeToStr({139, 45, 1.0005}), "139" + deg + " 45' 1.000\" E");
  EXPECT_EQ(LongitudeToStr({139, 0, -0.25}), "139" + deg + " 0' 0.250\" W");

  EXPECT_EQ(StrToDMS("35" + deg + " 10' 20.500\" S"), (DMSType{35, 10, 20.5}));
  EXPECT_EQ(StrToDMS("35" + deg + " 10' N"), (DMSType{35, 10, 0}));
  EXPECT_EQ(StrToDMS(LongitudeToStr({139, 45, 12.125})), (DMSType{139, 45, 12.125}));
  for (const std::string& bad : std::vector<std::string>{"", "35 10' N", "35" + deg + " 10 N",
                                 "x" + deg + " 10' N", "35" + deg + " 10' 12.5 N", "35" + deg + " 10'"})
    EXPECT_THROW(StrToDMS(bad), EZqError) << bad;

  DMSPointType p = DMSPoint({35, 0, 0}, {139, 0, 0});
  EXPECT_EQ(p.Latitude, (DMSType{35, 0, 0}));
  EXPECT_EQ(p.Longitude, (DMSType{139, 0, 0}));
  DMSPointType t = WGS84toTokyo(p);
  EXPECT_NEAR(DMSToDegrees(t.Latitude), 35 + 0.00010696 * 35 - 0.000017467 * 139 - 0.004602, 1e-9);
  EXPECT_NEAR(DMSToDegrees(t.Longitude), 139 + 0.000046047 * 35 + 0.000083049 * 139 - 0.010041, 1e-9);
}

TEST(PointCloudUtils, MinimizeNameCutsFoldersFromTheFront) {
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
      auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
      EXPECT_EQ(pclMinimizeName(steps->front(), width, static_cast<int>(expected.size()) * 7), expected);
    }
    auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
    EXPECT_EQ(pclMinimizeName(steps->front(), width, 1), "cloud.las");  // nothing fits
  }
  auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
  EXPECT_EQ(pclMinimizeName("cloud.las", width, 1), "cloud.las");
  EXPECT_EQ(pclMinimizeName("", width, 0), "");
}

TEST(PointCloudUtils, LogicalCompareOrdersLikeAFileBrowser) {
  const std::vector<std::string> ordered = {"", "1", "2", "10", "a", "A1", "a2", "a10", "a10b", "scan9.las",
                                            "Scan10.las", "scan010x", "scan100.las", "z"};
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j) {
      int c = LogicalCompareStr(ordered[i], ordered[j]);
      int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(c, expected) << ordered[i] << " vs " << ordered[j];
    }
  EXPECT_EQ(LogicalCompareStr("99999999999999999999999", "100000000000000000000000"), -1);
  // Logically equal texts still get a fixed order.
  EXPECT_EQ(LogicalCompareStr("a01", "a1"), -LogicalCompareStr("a1", "a01"));
  EXPECT_NE(LogicalCompareStr("a01", "a1"), 0);
}

TEST(PointCloudUtils, EveryLanguageHasItsTable) {
  for (int language = 1; language <= 7; ++language) {
    LanguageScope scope(language);
    EXPECT_EQ(CPPPluginRes.GetResourceName(), UnicodeResClass::ResourceNameFor(language));
    for (int id : {95, 1400, 1401, 1402, 1403, 3000, 3001, 3002, 3003})
      EXPECT_FALSE(CPPPluginRes.GetString(id).empty()) << language << " " << id;
    EXPECT_NE(CPPPluginRes.GetString(3000).find("%d"), std::string::npos);
    EXPECT_NE(CPPPluginRes.GetString(3001).find("%d"), std::string::npos);
    EXPECT_TRUE(CPPPluginRes.GetProblems().empty()) << language;
  }
  LanguageScope english(1);
  EXPECT_EQ(CPPPluginRes.GetString(3000), "There are %d messages.");
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stTAB), "Tab (\\t)");
  LanguageScope japanese(2);
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stCOMMA), "\xE3\x82\xAB\xE3\x83\xB3\xE3\x83\x9E (,)");
}

TEST(PointCloudUtils, SeparatorDescriptionsWithoutATable) {
  UnicodeResClass saved;
  CPPPluginRes.Clear();
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stSPACE), "Space ( )");
  EXPECT_EQ(SeparatorToDescription(pclSeparatorType::_stPERIOD), "Period (.)");
  LanguageScope restore(1);
}

TEST(PointCloudUtils, WithoutHostOrContextNothingHappens) {
  IZqApplicationServices* saved = theApplicationServices;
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

TEST(pclMessageClass, DialogListsTenAndHintsAtTheRest) {
  LanguageScope english(1);
  pclMessageClass m;
  for (int i = 1; i <= 12; ++i)
    m.Add(i % 2 ? pclMsgDlgType::mtWarning : pclMsgDlgType::mtError, "message " + std::to_string(i));
  std::string expected = "There are 12 messages.\r\n";
  for (int i = 1; i <= 10; ++i) expected += "\r\nmessage " + std::to_string(i);
  expected +=
      "\r\n... and more 2 messages.\r\n\r\nAll the messages are in a clipboard."
      "\r\nPlease paste on a text editor etc. and confirm.";
  EXPECT_EQ(m.GetDialogText(""), expected);
  EXPECT_EQ(m.GetDialogText("Continue?"), expected + "\r\n\r\nContinue?");

  std::string clip = m.GetClipboardText();
  EXPECT_NE(clip.find("message 12"), std::string::npos);
  EXPECT_EQ(clip.rfind("There are 12 messages.\r\n", 0), 0u);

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
  m.Sort();
  std::vector<std::string> order;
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
  EXPECT_EQ(pclFormatCount("%d of %d %s", 3), "3 of %d %s");
  EXPECT_EQ(pclFormatCount("no number", 3), "no number");
}
