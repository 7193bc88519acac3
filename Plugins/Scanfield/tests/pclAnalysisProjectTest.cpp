// Analysis projects: stretches and their planes along a host road, the
// points each profile collects, the text dumps, the project table, the
// creation dialog and the stretch-analysis window driven as a user would.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <numbers>
#include <string>
#include <vector>

#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqRuler.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"
#include "roads/pclAnalysisProjectModel.h"
#include "windows/AnalysisProjectCreationForm.h"
#include "windows/FormStretchAnalysis.h"
#include "windows/F_AnalysisProjectTable.h"
#include "windows/ProjectionOptions.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR LF pairs as written; a text-mode read on Windows would turn them into
// LF, and Lines would then find no line ends.
std::string ReadFile(const fs::path& aPath) {
  std::ifstream file(aPath, std::ios::binary);
  return ZqReadRest(file);
}

// Splits on CR LF only, so a bare LF stays inside its line. Text ending in CR LF gives no empty
// last entry, which lets the tests compare the size directly with a point count. Empty text gives
// an empty list.
std::vector<std::string> Lines(const std::string& aText) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < aText.size()) {
    const size_t end = aText.find("\r\n", start);
    // An unterminated tail is kept but marked, so a missing line end shows up in a comparison:
    // "a\r\nb" gives "a" and "b <no CR LF>".
    if (end == std::string::npos) {
      lines.push_back(aText.substr(start) + " <no CR LF>");
      break;
    }
    lines.push_back(aText.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A host with a straight road heading +x from the origin, 300 m long, and a
// model whose clouds lie along it: "road.txt" with a crowned surface every
// 2.5 m from 0 to 300 m, and "other.txt" with a few points.
class pclAnalysisProjectTest : public ::testing::Test {
 protected:
  // The host project has to exist before roads are added to its world. The derived fixtures call
  // this first, because their own set-up uses the model and the road.
  void SetUp() override {
    host->NewProject("analysis");
    // With this heading the road runs along +x from the origin, so a distance along it equals x: a
    // stretch starting at 100 has its first plane at x = 100. Height is y, and the offset across
    // the road is z.
    road = ZqMust(host->World())->AddRoad("Main", {0, 0, 0}, std::numbers::pi / 2, {{300, 0}}, 2, 3.5);
    ZqMust(host->World())->AddRoad("Side", {0, 0, 50}, 0, {{100, 0}}, 1, 3.5);
    model = Create<PointCloudModelClass>(nullptr);
    other = model->AppendNewPointCloud();
    other->SetFilename("other.txt");
    // Points go through UnTrunsform of the cloud that will hold them, so the tests can write plain
    // world positions. Both points lie between 100 and 110 m on the main road, where "road.txt"
    // has points as well.
    other->infLoadPointAndColors({{other->UnTrunsform({105, 0, 1}), {1, 2, 3}}, {other->UnTrunsform({106, 0, -1}), {1, 2, 3}}});
    cloud = model->AppendNewPointCloud();
    cloud->SetFilename("road.txt");
    std::vector<PCLPointAndColorType> points;
    // This makes 121 rows of 41 points, 4961 in all, stored row by row. The 0.3 m offset keeps
    // each row off the planes at multiples of 10 m: between 100 and 110 m lie the rows at 100.3,
    // 102.8, 105.3 and 107.8, and the next is at 110.3.
    for (int i = 0; i <= 120; ++i)
      for (int j = -20; j <= 20; ++j) {
        // Runs from -5 to 5 m, so the height formula below gives 0.05 m in the middle and 0 at
        // both edges. The colour carries the row i and the column j + 20, which makes a point
        // recognisable in the dumps; 120 and 40 both fit in a byte.
        const double across = 0.25 * j;
        points.push_back({cloud->UnTrunsform({2.5 * i + 0.3, 0.05 * (1 - std::fabs(across) / 5), across}),
                          {static_cast<uint8_t>(i), static_cast<uint8_t>(j + 20), 7}});
      }
    cloud->infLoadPointAndColors(points);
  }

  // Wraps the main road in a new trajectory for each project. The cloud is named by file only, and
  // a name the model doesn't hold is accepted here; the analysis is what fails on it.
  Owned<pclAnalysisProjectClass> ProjectOn(const std::string& aFile) {
    return Create<pclAnalysisProjectClass>(0, model.get(), Create<TTrajectoryWrapperRoadClass>(road), aFile);
  }

  // Members are destroyed in reverse order, so the model goes before the host it was built under.
  TZqTestHost host;
  // This pointer and the two cloud pointers below are plain references to objects created through
  // the host world and the model; the fixture never deletes them.
  TZqHostRoad* road = nullptr;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
  pclPointCloudProxyClass* other = nullptr;
  TZqTempFolder dumps;
};

TEST_F(pclAnalysisProjectTest, AStretchOfTenIntervalsHasElevenPlanesAndAnalysesTenProfiles) {
  auto project = ProjectOn("road.txt");
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 200, 10, model.get()));
  // Ten intervals over 100 m put planes 10 m apart, at 100, 110 and so on to 200. That makes
  // eleven profiles with indexes 0 to 10, and index 11 gives null instead of failing.
  pclRoadStretchAnalysisClass& stretch = *ZqMust(project->GetStretch(0));
  EXPECT_EQ(stretch.GetNumberOfProfiles(), 11);
  EXPECT_DOUBLE_EQ(stretch.GetLength(), 100);
  EXPECT_DOUBLE_EQ(ZqMust(stretch.GetProfile(0))->GetLength(), 10);
  EXPECT_EQ(stretch.GetProfile(11), nullptr);
  ASSERT_TRUE(project->AnalyseStretch(0, dumps.Path().string()));
  for (int k = 0; k <= 10; ++k) {
    const PlaneType& plane = ZqMust(stretch.GetProfile(k))->GetPlane();
    EXPECT_NEAR(plane.p.x, 100 + 10 * k, 1e-3) << k;
    EXPECT_NEAR(plane.n.x, 1, 1e-6) << k;
  }
  // Four rows of 41 points between neighbouring planes.
  for (int k = 0; k < 10; ++k) {
    // Each profile collects the points between its own plane and the next: 4 rows of 41, or 164.
    // Once projected, every point has the x of the profile's plane, whichever row it came from.
    const pclProfileClass& profile = *ZqMust(stretch.GetProfile(k));
    EXPECT_EQ(profile.GetNumberOfPoints(), 4 * 41) << k;
    EXPECT_TRUE(profile.IsProjected()) << k;
    EXPECT_FALSE(profile.RightSide().empty()) << k;
    for (int i = 0; i < profile.GetNumberOfPoints(); ++i)
      EXPECT_NEAR(profile.GetPoints()[static_cast<size_t>(i)].x, 100 + 10 * k, 1e-4);
  }
  // The last plane only closes the stretch. No interval follows it, so it collects nothing, and
  // the total below is 10 times 164 rather than 11 times.
  EXPECT_EQ(ZqMust(stretch.GetProfile(10))->GetNumberOfPoints(), 0);
  EXPECT_EQ(stretch.GetNumberOfCollectedPoints(), 10 * 4 * 41);
}

TEST_F(pclAnalysisProjectTest, AnalysingAgainTracesTheSameShapesAfresh) {
  auto project = ProjectOn("road.txt");
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 140, 4, model.get()));
  project->AnalyseStretch(0, dumps.Path().string());
  const pclRoadStretchAnalysisClass& stretch = *ZqMust(project->GetStretch(0));
  // The sizes are kept from the first run because the second run works on the same profile
  // objects. A trace appended to the old one would come out longer.
  std::vector<size_t> traced;
  for (int k = 0; k < 4; ++k) traced.push_back(ZqMust(stretch.GetProfile(k))->RightSide().size());
  project->AnalyseStretch(0, dumps.Path().string());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ZqMust(stretch.GetProfile(k))->RightSide().size(), traced[static_cast<size_t>(k)]) << k;
    // Guards the comparison above, which two empty traces would also pass.
    EXPECT_GT(traced[static_cast<size_t>(k)], 1u) << k;
  }
  // Four profiles of 164 points give 656, the same as after a single run; collected points must
  // not pile up either.
  EXPECT_EQ(stretch.GetNumberOfCollectedPoints(), 4 * 4 * 41);
}

TEST_F(pclAnalysisProjectTest, APointOnTheNextPlaneBelongsToTheNextProfile) {
  // The member still holds the deleted cloud's address, so this test uses only the new cloud from
  // here on.
  model->DeletePointCloud(cloud);
  pclPointCloudProxyClass* edge = model->AppendNewPointCloud();
  edge->SetFilename("edge.txt");
  // On plane 1, inside profile 0, on plane 0, just before plane 2, inside profile 2.
  edge->infLoadPointAndColors({{edge->UnTrunsform({110, 0, 0}), {}},
                               {edge->UnTrunsform({105, 0.5, 2}), {}},
                               {edge->UnTrunsform({100, 0, 1}), {}},
                               {edge->UnTrunsform({119.99, 0, 0}), {}},
                               {edge->UnTrunsform({125, 0, 0}), {}}});
  auto project = ProjectOn("edge.txt");
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 130, 3, model.get()));
  project->AnalyseStretch(0, dumps.Path().string());
  const pclRoadStretchAnalysisClass& stretch = *ZqMust(project->GetStretch(0));
  // The lists hold cloud indexes in loading order. With planes at 100, 110, 120 and 130, index 1
  // (x = 105) falls in profile 0, index 3 (119.99) in profile 1 and index 4 (125) in profile 2.
  // Indexes 0 and 2, whose x is exactly 110 and 100, appear in none of the three lists.
  EXPECT_EQ(stretch.GetProfilePointIndexes(0), (std::vector<int>{1}));
  EXPECT_EQ(stretch.GetProfilePointIndexes(1), (std::vector<int>{3}));
  EXPECT_EQ(stretch.GetProfilePointIndexes(2), (std::vector<int>{4}));
}

TEST_F(pclAnalysisProjectTest, TheAnalysisReadsTheCloudOfTheProjectsFile) {
  auto project = ProjectOn("other.txt");
  EXPECT_EQ(project->GetNumberOfPoints(), 2);
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 110, 1, model.get()));
  project->AnalyseStretch(0, dumps.Path().string());
  // The road cloud has 164 points in this same range, so a count of 2 shows that the cloud was
  // picked by the project's file name.
  EXPECT_EQ(ZqMust(project->GetStretch(0))->GetNumberOfCollectedPoints(), 2);

  auto missing = ProjectOn("gone.txt");
  missing->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 110, 1, model.get()));
  // An unknown file is reported only when the analysis runs; asking for the number of points just
  // gives 0.
  EXPECT_THROW(missing->AnalyseStretch(0, dumps.Path().string()), EZqError);
  EXPECT_EQ(missing->GetNumberOfPoints(), 0);
}

TEST_F(pclAnalysisProjectTest, AStretchNeedsAnInterval) {
  // Plane spacing is the length divided by the number of intervals, so zero is already rejected in
  // the constructor.
  EXPECT_THROW(Create<pclRoadStretchAnalysisClass>(0, 10, 0, model.get()), EZqAssertionFailed);
}

TEST_F(pclAnalysisProjectTest, TheDumpsHoldEveryCloudPointAndEveryProfilePointWithPointDecimals) {
  auto project = ProjectOn("road.txt");
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 110, 1, model.get()));
  project->AnalyseStretch(0, dumps.Path().string());
  const std::vector<std::string> all = Lines(ReadFile(dumps.Path() / "unprojectedPoints.txt"));
  // This dump holds the whole cloud, 4961 points, although the stretch covers only 10 m of the
  // road. The projected dump is limited to the stretch and carries its start and end in the file
  // name.
  ASSERT_EQ(all.size(), 121u * 41u);
  // The point for i = 0, j = -20: x is 0.3, the height is 0 at the edge and z is -5. The long
  // decimal is 0.3 held as a float and printed with 15 digits. The last three fields are its
  // colour.
  EXPECT_EQ(all[0], "0.300000011920929 0 -5 2 -1 3 0 0 7");
  const std::vector<std::string> projected = Lines(ReadFile(dumps.Path() / "projectedPoints100-110.txt"));
  ASSERT_EQ(projected.size(), 4u * 41u);
  // The first profile point: the cloud point at 100.3 m, 5 m to the left,
  // carried onto the plane at 100 m, in its own colour.
  EXPECT_EQ(projected[0].substr(0, 4), "100 ");
  // The search text starts after the height, which is left unchecked. Colour 40 is the row, since
  // 2.5 * 40 + 0.3 = 100.3, and 0 is the column for j = -20.
  EXPECT_NE(projected[0].find(" -5 2 -1 3 40 0 7"), std::string::npos) << projected[0];
}

TEST_F(pclAnalysisProjectTest, ADumpThatCannotBeWrittenEndsTheAnalysis) {
  auto project = ProjectOn("road.txt");
  project->AddStretch(Create<pclRoadStretchAnalysisClass>(100, 110, 1, model.get()));
  // Neither folder exists, and the analysis is expected to throw rather than create them or carry
  // on without a dump.
  EXPECT_THROW(project->AnalyseStretch(0, (dumps.Path() / "no" / "such").string()), EZqError);
}

// ---------------------------------------------------------------- the stretch window

class pclAnalysisProjectStretchWindow : public pclAnalysisProjectTest {
 protected:
  // The window is given the project before LoadProject fills it from there. It gets a plain
  // pointer, so the fixture stays the owner.
  void SetUp() override {
    pclAnalysisProjectTest::SetUp();
    project = ProjectOn("road.txt");
    form = Create<TFormStretchAnalysis>(nullptr);
    form->SetAnalysisProject(project.get());
    form->LoadProject();
    form->Show();
  }
  // Types into the fields and clicks as a user would. Messages come up during the click, so their
  // answers must be queued in the responder before this call. No interval count is entered; the
  // window supplies it.
  void AddStretch(int aStart, int aEnd) {
    form->RealSpinStretchStart->SetTextAsUser(IntToStr(aStart));
    form->RealSpinStretchEnd->SetTextAsUser(IntToStr(aEnd));
    form->ButtonAddStretch->Click();
  }
  // Each entry reads "start,end", in the order the stretches were added.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < form->CheckListBox1->GetItems().GetCount(); ++i)
      entries.push_back(form->CheckListBox1->GetItems().Get(i));
    return entries;
  }

  // Declared before the window so that it outlives the window, which points to it. In the same way
  // the scope comes after the responder whose address it holds, and ends first.
  Owned<pclAnalysisProjectClass> project;
  Owned<TFormStretchAnalysis> form;
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
};

TEST_F(pclAnalysisProjectStretchWindow, AStartInsideTwoStretchesWarnsTwiceAndStillAdds) {
  AddStretch(100, 200);
  AddStretch(220, 250);
  // Only the start is tested against the existing stretches. 150 lies inside 100-200, which gives
  // one message; that the new stretch also covers 220-250 adds none.
  responder.ExpectMessage("This stretch is already analysed.", mrOk);
  AddStretch(150, 300);
  responder.CheckAllAnswered();
  // 160 lies inside both 100-200 and 150-300, hence two messages. The second is answered with
  // Cancel, and the stretch is added all the same.
  responder.ExpectMessage("This stretch is already analysed.", mrOk);
  responder.ExpectMessage("This stretch is already analysed.", mrCancel);
  AddStretch(160, 170);
  responder.CheckAllAnswered();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"100,200", "220,250", "150,300", "160,170"}));
  ASSERT_EQ(project->GetStretchListLength(), 4);
  EXPECT_EQ(ZqMust(project->GetStretch(3))->GetStart(), 160);
  // Eleven profiles mean that the window used ten intervals. After adding, both fields go back to
  // 0.
  EXPECT_EQ(ZqMust(project->GetStretch(3))->GetNumberOfProfiles(), 11);
  EXPECT_EQ(form->RealSpinStretchStart->GetText(), "0");
  EXPECT_EQ(form->RealSpinStretchEnd->GetText(), "0");
}

TEST_F(pclAnalysisProjectStretchWindow, AnEndBeforeTheStartIsRefused) {
  responder.ExpectMessage("The stretch is not valid. Please correct.", mrOk);
  AddStretch(200, 100);
  responder.CheckAllAnswered();
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(project->GetStretchListLength(), 0);
  // The fields are cleared after a refusal too, so the rejected values have to be typed again.
  EXPECT_EQ(form->RealSpinStretchStart->GetText(), "0");
}

TEST_F(pclAnalysisProjectStretchWindow, NextWrapsAfterTheLastProfileAndPreviousStopsAtTheFirst) {
  AddStretch(100, 200);
  // A new stretch starts at profile 0, and Previous stays there instead of wrapping to 10.
  // Stepping works before any analysis has run.
  form->ButtonPrevious->Click();
  EXPECT_EQ(project->GetCurrentProfile(), 0);
  for (int i = 1; i <= 10; ++i) {
    form->ButtonNext->Click();
    EXPECT_EQ(project->GetCurrentProfile(), i);
  }
  // From profile 10, the closing plane, Next goes back to 0. The pair of clicks after that shows
  // Previous stepping from 1 to 0 as usual.
  form->ButtonNext->Click();
  EXPECT_EQ(project->GetCurrentProfile(), 0);
  form->ButtonNext->Click();
  form->ButtonPrevious->Click();
  EXPECT_EQ(project->GetCurrentProfile(), 0);
}

TEST_F(pclAnalysisProjectStretchWindow, AnalysingWritesBothDumpsIntoTheChosenFolderAskedOnce) {
  // The dialog text is compared word for word below, so the language is set explicitly.
  CPPPluginRes.SetLanguage(1);
  LoadResourceStr();
  // Saving gives the project a folder, and the folder dialog is expected to start there.
  host->SaveProject(host.Folder().File("analysis.tvp"));
  AddStretch(100, 150);
  AddStretch(200, 220);
  form->CheckListBox1->CheckItem(0, true);
  form->CheckListBox1->CheckItem(1, true);
  std::vector<std::string> offered;
  // One answer is queued for two checked stretches. The callback notes the folder offered before
  // overwriting it with the one to use, so the two can be checked separately.
  responder.Expect(TZqDialogKind::Folder, "", [&](TZqDialog& d) {
    EXPECT_EQ(d.Text, "Choose the folder for the stretch analysis files");
    offered = d.Files;
    d.Files = {dumps.Path().string()};
    d.Result = mrOk;
  });
  form->ButtonAnalyseStretches->Click();
  responder.CheckAllAnswered();
  EXPECT_EQ(offered, (std::vector<std::string>{host.Folder().Path().string()}));
  EXPECT_TRUE(fs::exists(dumps.Path() / "unprojectedPoints.txt"));
  EXPECT_TRUE(fs::exists(dumps.Path() / "projectedPoints100-150.txt"));
  EXPECT_TRUE(fs::exists(dumps.Path() / "projectedPoints200-220.txt"));
  EXPECT_EQ(project->GetCurrentProfile(), 0);
  // Profile 0 drawn: the rulers span its extent, its points are on white.
  const pclProfileClass& profile = *ZqMust(ZqMust(project->GetStretch(1))->GetProfile(0));
  EXPECT_DOUBLE_EQ(form->XRuler->GetMinimum(), profile.GetProfileLimit(0));
  EXPECT_DOUBLE_EQ(form->XRuler->GetMaximum(), profile.GetProfileLimit(1));
  EXPECT_DOUBLE_EQ(form->YRuler->GetSize(), profile.GetProfileLimit(3) - profile.GetProfileLimit(2));
  EXPECT_GT(form->XRuler->GetPaintCount(), 0);
  const TBitmap& bitmap = form->PaintBox->GetBitmap();
  // Counting pixels avoids tying the test to exact positions: none coloured would mean an empty
  // drawing, and half or more would mean a filled area instead of scattered points.
  int coloured = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      if (bitmap.GetPixelColor(x, y) != clWhite) ++coloured;
  EXPECT_GT(coloured, 0);
  EXPECT_LT(coloured, bitmap.GetWidth() * bitmap.GetHeight() / 2);
}

TEST_F(pclAnalysisProjectStretchWindow, DumpsKeepPointDecimalsUnderAGermanLocale) {
  // Null means the locale isn't installed, and nothing has been changed yet, so the test can be
  // skipped without restoring anything.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  // The C and C++ locales are both switched because C formatting follows the first and newly made
  // streams the second. Either could put a decimal comma into the dumps.
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  AddStretch(100, 110);
  form->CheckListBox1->CheckItem(0, true);
  responder.ExpectFolder(dumps.Path().string());
  form->ButtonAnalyseStretches->Click();
  // Both are put back before the checks, as they apply to the whole process and would affect later
  // tests.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  const std::string text = ReadFile(dumps.Path() / "projectedPoints100-110.txt");
  // Fields are separated by spaces, so any comma would be a decimal one. The search for a point
  // then makes sure the file does contain decimals and isn't just empty.
  EXPECT_EQ(text.find(','), std::string::npos);
  EXPECT_NE(text.find('.'), std::string::npos);
  EXPECT_EQ(Lines(ReadFile(dumps.Path() / "unprojectedPoints.txt"))[0],
            "0.300000011920929 0 -5 2 -1 3 0 0 7");
}

TEST(pclAnalysisProjectTexts, TheFolderQuestionIsInEveryLanguage) {
  for (int language = 1; language <= 7; ++language) {
    CPPPluginRes.SetLanguage(language);
    LoadResourceStr();
    EXPECT_FALSE(CPPPluginRes.GetString(3150).empty()) << language;
    EXPECT_TRUE(CPPPluginRes.GetProblems().empty()) << language;
  }
  // The resources are shared by the whole process, so the loop must not leave language 7 set for
  // later tests.
  CPPPluginRes.SetLanguage(1);
  LoadResourceStr();
}

TEST_F(pclAnalysisProjectStretchWindow, ACancelledFolderAnalysesNothing) {
  AddStretch(100, 110);
  form->CheckListBox1->CheckItem(0, true);
  responder.ExpectCancel(TZqDialogKind::Folder);
  form->ButtonAnalyseStretches->Click();
  responder.CheckAllAnswered();
  // Cancelling stops the analysis before any points are collected; the stretch itself stays in the
  // project.
  EXPECT_EQ(ZqMust(project->GetStretch(0))->GetNumberOfCollectedPoints(), 0);
  // Nothing checked: nothing is asked.
  form->CheckListBox1->CheckItem(0, false);
  form->ButtonAnalyseStretches->Click();
}

TEST_F(pclAnalysisProjectStretchWindow, DeletedStretchesLeaveTheProjectSoTheAnalysedOnesAreThoseShown) {
  AddStretch(100, 110);
  AddStretch(120, 130);
  AddStretch(140, 150);
  form->CheckListBox1->CheckItem(0, true);
  form->CheckListBox1->CheckItem(2, true);
  // Removes two checked entries in one click. Taking out the first moves the third from index 2 to
  // 1, yet the entry left must be 120,130 in both the list and the project.
  form->ButtonDeleteStretch->Click();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"120,130"}));
  ASSERT_EQ(project->GetStretchListLength(), 1);
  EXPECT_EQ(ZqMust(project->GetStretch(0))->GetStart(), 120);
  // The checked index picks the stretch in the project. Had 100-110 stayed there, item 0 would now
  // analyse it, and the file names below would show that.
  form->CheckListBox1->CheckItem(0, true);
  responder.ExpectFolder(dumps.Path().string());
  form->ButtonAnalyseStretches->Click();
  EXPECT_TRUE(fs::exists(dumps.Path() / "projectedPoints120-130.txt"));
  EXPECT_FALSE(fs::exists(dumps.Path() / "projectedPoints100-110.txt"));
  EXPECT_FALSE(fs::exists(dumps.Path() / "projectedPoints140-150.txt"));
}

TEST_F(pclAnalysisProjectStretchWindow, TheProjectionOptionsAreMadeOnceAndShownWithoutBlocking) {
  // No dialog answer is queued, since the click returns while the options stay open. The menu item
  // must bring back the same hidden object, which the pointer comparison checks.
  form->ButtonInformationAboutDeformation->Click();
  TProjectionOptions* options = form->GetProjectionOptions();
  EXPECT_TRUE(ZqMust(options)->GetVisible());
  options->Hide();
  form->MenuSetProjectionOptions->Click();
  EXPECT_EQ(form->GetProjectionOptions(), options);
  EXPECT_TRUE(options->GetVisible());
  EXPECT_EQ(options->GetCaption(), "Projection Options");
}

// ---------------------------------------------------------------- the project table

class pclAnalysisProjectTable : public pclAnalysisProjectTest {
 protected:
  // The form owns the frame, so the fixture keeps only a plain pointer to it. The size is set and
  // the form shown so that the tree is laid out before the tests click at pixel positions.
  void SetUp() override {
    pclAnalysisProjectTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 400);
    frame = CreateComponent<TFrameAnalysisProjectTable>(form.get());
    frame->SetParent(form.get());
    frame->SetAlign(alClient);
    frame->SetModel(model.get());
    frame->SetProject(host->GetProject());
    form->Show();
  }

  // Reads columns 1 to 4. For a project these are its name, the points in its cloud, its number of
  // stretches and its file; the edit icon is checked separately.
  std::vector<std::string> Row(PVirtualNode aNode) const {
    std::vector<std::string> row;
    for (TColumnIndex c = 1; c <= 4; ++c) row.push_back(frame->VSTree->GetText(aNode, c));
    return row;
  }
  // Aims 8 pixels inside the icon's top left corner, going through the tree's own mouse handling
  // instead of calling the frame.
  void ClickEditIcon(PVirtualNode aNode) {
    const TRect icon = frame->EditIconRect(aNode);
    frame->VSTree->ClickAt(icon.Left + 8, icon.Top + 8);
  }

  Owned<TForm> form;
  TFrameAnalysisProjectTable* frame = nullptr;
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
};

TEST_F(pclAnalysisProjectTable, TheCreationDialogMakesAProjectOnTheChosenRoadAndCloud) {
  int changes = 0;
  frame->FOnChange = [&](TObject*) { ++changes; };
  // The callback runs while the dialog is open. Clicking OK sets the result, so the callback
  // returns mrNone to leave it as it is.
  responder.ExpectForm("AnalysisProjectCreationForm", [](TCustomForm& f) {
    auto& dialog = dynamic_cast<TAnalysisProjectCreationForm&>(f);
    EXPECT_EQ(dialog.GetCaption(), "Create Analysis Project");
    // The lists offer both clouds of the model and the roads of the host world in the order they
    // were added, so "Side" is at index 1.
    EXPECT_EQ(dialog.FileNameComboBox->GetItems().GetCount(), 2);
    EXPECT_EQ(dialog.ComboBox1->GetItems().Get(1), "Side");
    dialog.ProjectName->SetTextAsUser("Survey");
    dialog.FileNameComboBox->SetTextAsUser("road.txt");
    dialog.ComboBox1->SetTextAsUser("Main");
    dialog.okbtn->Click();
    return mrNone;
  });
  frame->CreateNewProject();
  responder.CheckAllAnswered();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(frame->GetProjectCount(), 1);
  pclAnalysisProjectClass& project = *ZqMust(frame->GetAnalysisProject(0));
  EXPECT_EQ(project.GetPCLFileName(), "road.txt");
  // Compares addresses: the project must follow the very road object chosen by name in the dialog.
  EXPECT_EQ(ZqMust(dynamic_cast<TTrajectoryWrapperRoadClass*>(project.GetTrajectory()))->GetRoad(), road);
  PVirtualNode node = ZqMust(frame->VSTree->GetFirst());
  EXPECT_EQ(Row(node), (std::vector<std::string>{"Survey", IntToStr(121 * 41), "0", "road.txt"}));
  EXPECT_EQ(frame->VSTree->GetImageIndex(node, ikNormal, TFrameAnalysisProjectTable::EditColumn), 0);
  EXPECT_EQ(frame->VSTree->GetHeader().GetColumns()[5]->GetText(), "Edit");
}

// Tries three ways out: OK without a road, Cancel with a road chosen, and closing the window with
// a road chosen. Each answer is queued just before the call that opens its dialog.
TEST_F(pclAnalysisProjectTable, ClosingWithoutARoadOrWithCancelMakesNoProject) {
  responder.ExpectForm("AnalysisProjectCreationForm", [](TCustomForm& f) {
    auto& dialog = dynamic_cast<TAnalysisProjectCreationForm&>(f);
    dialog.ProjectName->SetTextAsUser("No road");
    dialog.okbtn->Click();
    return mrNone;
  });
  frame->CreateNewProject();
  responder.ExpectForm("AnalysisProjectCreationForm", [](TCustomForm& f) {
    dynamic_cast<TAnalysisProjectCreationForm&>(f).ComboBox1->SetTextAsUser("Main");
    return mrCancel;
  });
  frame->CreateNewProject();
  responder.ExpectForm("AnalysisProjectCreationForm", [](TCustomForm& f) {
    dynamic_cast<TAnalysisProjectCreationForm&>(f).ComboBox1->SetTextAsUser("Main");
    f.Close();
    return mrNone;
  });
  frame->CreateNewProject();
  responder.CheckAllAnswered();
  EXPECT_EQ(frame->GetProjectCount(), 0);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
}

TEST_F(pclAnalysisProjectTable, TheEditIconOpensTheStretchWindowAndClosingItListsTheStretches) {
  frame->CreateAnalysisProject("First", "other.txt", Create<TTrajectoryWrapperRoadClass>(road));
  frame->CreateAnalysisProject("Second", "road.txt", Create<TTrajectoryWrapperRoadClass>(road));
  PVirtualNode second = ZqMust(frame->VSTree->GetNextSibling(frame->VSTree->GetFirst()));
  ClickEditIcon(second);
  TFormStretchAnalysis& window = *ZqMust(frame->GetStretchAnalysisForm());
  EXPECT_TRUE(window.GetVisible());
  // CurrentID is the index of the project whose icon was clicked, 1 for the second one.
  EXPECT_EQ(frame->CurrentID, 1);
  EXPECT_EQ(window.GetAnalysisProject(), frame->GetAnalysisProject(1));

  window.RealSpinStretchStart->SetTextAsUser("100");
  window.RealSpinStretchEnd->SetTextAsUser("110");
  window.ButtonAddStretch->Click();
  window.RealSpinStretchStart->SetTextAsUser("200");
  window.RealSpinStretchEnd->SetTextAsUser("210");
  window.ButtonAddStretch->Click();
  // Only the first stretch is checked, so later its row shows 164 points while the other still
  // shows 0.
  window.CheckListBox1->CheckItem(0, true);
  responder.ExpectFolder(dumps.Path().string());
  window.ButtonAnalyseStretches->Click();
  // Closing the window is what brings the table up to date, so the rows are read only after this.
  window.Close();
  responder.CheckAllAnswered();

  EXPECT_EQ(Row(second), (std::vector<std::string>{"Second", IntToStr(121 * 41), "2", "road.txt"}));
  ASSERT_EQ(second->GetChildCount(), 2u);
  EXPECT_TRUE(second->IsExpanded());
  PVirtualNode first = ZqMust(second->GetFirstChild());
  EXPECT_EQ(Row(first), (std::vector<std::string>{"Stretch 0", IntToStr(4 * 41), "2", ""}));
  EXPECT_EQ(Row(ZqMust(first->GetNextSibling())), (std::vector<std::string>{"Stretch 1", "0", "2", ""}));
  // Stretch rows are set apart by their background and have no edit icon, which shows as image
  // index -1.
  EXPECT_EQ(frame->RowColor(first), clInfoBk);
  EXPECT_EQ(frame->RowColor(second), clWindow);
  EXPECT_EQ(frame->VSTree->GetImageIndex(first, ikNormal, TFrameAnalysisProjectTable::EditColumn), -1);
  EXPECT_EQ(Row(ZqMust(frame->VSTree->GetFirst()))[2], "0");

  // The same window serves the next click; a stretch row opens nothing new.
  ClickEditIcon(frame->VSTree->GetFirst());
  EXPECT_EQ(frame->GetStretchAnalysisForm(), &window);
  EXPECT_EQ(frame->CurrentID, 0);
  // The reused window must load the project just clicked; "First" has no stretches, so the two
  // from "Second" must be gone from the list.
  EXPECT_EQ(window.CheckListBox1->GetItems().GetCount(), 0);
}

TEST_F(pclAnalysisProjectTable, AClickBesideTheIconDoesNothing) {
  frame->CreateAnalysisProject("First", "road.txt", Create<TTrajectoryWrapperRoadClass>(road));
  const TRect icon = frame->EditIconRect(frame->VSTree->GetFirst());
  frame->VSTree->ClickAt(icon.Left - 8, icon.Top + 8);
  // The window is made on the first click on an icon, so null shows that this click, 8 pixels to
  // the left of it, was ignored.
  EXPECT_EQ(frame->GetStretchAnalysisForm(), nullptr);
}

}  // namespace
