// The terrain-patch dialog: its list of clouds, the editors it enables, and
// "Run", which builds the patch from the chosen cloud over the chosen range
// and shows the dialog again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostProject.h"
#include "Korvan/ZqProgressDlg.h"
#include "Terrain.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"
#include "windows/CreateNewTerrainPatchForm.h"

namespace {

// Works the terrain-patch dialog against a test host: tests fill a point cloud model, hand it to
// the form, use its controls as a user would and look at the form or the project's terrain. The
// fixture makes project, model and form in that order and releases the form before the model it
// was given. One Ground overload puts a known lattice into a cloud, the other reads back the
// points of the newest patch, so input and result can be compared. Open shows the form without a
// modal loop; the last test uses ShowModal and a scripted responder instead.
class FormCreateNewTerrainPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language first, then the texts, and both ahead of the form, whose captions the tests compare
    // in English.
    CPPPluginRes.SetLanguage(1);
    LoadResourceStr();
    host->NewProject("terrain");
    // The cast to a reference throws std::bad_cast when the host holds another kind of project, so
    // a wrong setup stops here and not at a null pointer later.
    project = &dynamic_cast<TZqHostProject&>(*host->GetProject());
    project->Terrain().SetGrid(41, 41, 2, 2);  // 80 m square: northing n lies at z = 82 - n
    model = Create<PointCloudModelClass>(nullptr);
    form = Create<TFormCreateNewTerrainPatch>(nullptr);
  }
  void TearDown() override {
    form.reset();
    model.reset();
  }
  // Ground on a 1 m lattice over scene x 30..50, z 30..50.
  pclPointCloudProxyClass* Ground(const std::string& name) {
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetName(name);
    std::vector<PCLPointAndColorType> points;
    // Both ends count, so there are 21 x 21 = 441 points. The wanted scene position goes through
    // UnTrunsform because the cloud takes points in its own coordinates.
    for (int a = 0; a <= 20; ++a)
      for (int b = 0; b <= 20; ++b) points.push_back({cloud->UnTrunsform({30.0 + a, 2, 30.0 + b}), {90, 90, 90}});
    cloud->infLoadPointAndColors(points);
    return cloud;
  }
  void Open(pclPointCloudProxyClass* current) {
    form->SetModel(model.get());
    form->SetCurrentPointCloud(current);
    form->SetScaleSize(1);
    form->Show();
  }
  // The ground points (not the ring of terrain nodes) of the last patch.
  std::vector<TZqDelaunayTriangulation::TVertex> Ground() {
    std::vector<TZqDelaunayTriangulation::TVertex> ground;
    // The newest patch is the last one, at index n - 1. With no patch the result is empty, and
    // index -1 is not asked for.
    const int n = project->Terrain().GetNumberOfPatches();
    if (n == 0) return ground;
    for (const auto& p : project->Terrain().GetPatch(n - 1)->Points())
      if (!p.border) ground.push_back(p);
    return ground;
  }

  // Declared first and so destroyed last: the model and the form cannot outlive the host.
  TZqTestHost host;
  TZqHostProject* project = nullptr;
  Owned<PointCloudModelClass> model;
  Owned<TFormCreateNewTerrainPatch> form;
};

}  // namespace

TEST_F(FormCreateNewTerrainPatch, ShowsTheModelsCloudsWithTheCurrentOneChosenAndItsTexts) {
  Ground("north");
  pclPointCloudProxyClass* south = Ground("south");
  Open(south);
  EXPECT_EQ(form->GetCaption(), "Create Terrain patch");
  EXPECT_EQ(form->GetClientWidth(), 316);
  EXPECT_EQ(form->GetClientHeight(), 263);
  EXPECT_EQ(form->CheckBoxLimitRange->GetCaption(), " Limit range (local coordinate system) :");
  EXPECT_EQ(form->BtnApply->GetCaption(), "Run");
  EXPECT_EQ(form->BtnClose->GetCaption(), "Close");
  const TStrings& items = form->ComboBoxCloudPoint->GetItems();
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items[0], "north");
  EXPECT_EQ(items[1], "south");
  // "south" was added second, so as the current cloud it is item 1; a fixed first choice would
  // give 0.
  EXPECT_EQ(form->ComboBoxCloudPoint->GetItemIndex(), 1);
  EXPECT_EQ(form->EditScaleSize->GetText(), "1.000 m");
  // Both boxes start unticked: their editors are off.
  EXPECT_FALSE(form->CheckBoxPointReduction->GetChecked());
  EXPECT_FALSE(form->EditScaleSize->GetEnabled());
  EXPECT_FALSE(form->EditMaxNorthing->GetEnabled());
  // The reduction box turns on the interval and leaves the range editors off until the other box
  // is clicked.
  form->CheckBoxPointReduction->Click();
  EXPECT_TRUE(form->EditScaleSize->GetEnabled());
  EXPECT_TRUE(form->LabelInterval->GetEnabled());
  EXPECT_FALSE(form->EditMinEasting->GetEnabled());
  form->CheckBoxLimitRange->Click();
  EXPECT_TRUE(form->EditMinEasting->GetEnabled());
  EXPECT_TRUE(form->LabelMaxNorthing->GetEnabled());
  // The user's choices become the dialog's.
  form->ComboBoxCloudPoint->SelectItem(0);
  // Item 0 of the list is cloud 1 of the model: the list counts from 0, the model's lookup from 1.
  EXPECT_EQ(form->GetCurrentPointCloud(), model->GetPointCloud(1));
  // A text without the unit is taken too. The 1e12 below is beyond this editor's range and is cut
  // to 999999999, while the easting editor reaches further.
  form->EditScaleSize->SetText("2.5");
  EXPECT_DOUBLE_EQ(form->GetScaleSize(), 2.5);
  form->EditScaleSize->SetText("1e12");
  EXPECT_DOUBLE_EQ(form->GetScaleSize(), 999999999);
  EXPECT_DOUBLE_EQ(form->EditMaxEasting->GetMaxValue(), 99999999999);
}

TEST_F(FormCreateNewTerrainPatch, ACloudOfNoModelOrNoneLeavesTheListUnchosen) {
  Ground("only");
  // This cloud belongs to no model, so the list cannot point to it: index -1, although there is
  // one cloud to choose.
  auto stray = Create<pclPointCloudProxyClass>(nullptr);
  Open(stray.get());
  EXPECT_EQ(form->ComboBoxCloudPoint->GetItems().GetCount(), 1);
  EXPECT_EQ(form->ComboBoxCloudPoint->GetItemIndex(), -1);
}

TEST_F(FormCreateNewTerrainPatch, RunWithoutCloudsDoesNothing) {
  Open(nullptr);
  EXPECT_EQ(form->ComboBoxCloudPoint->GetItems().GetCount(), 0);
  form->BtnApply->Click();
  EXPECT_EQ(project->Terrain().GetNumberOfPatches(), 0);
  EXPECT_TRUE(form->GetVisible());
}

TEST_F(FormCreateNewTerrainPatch, TheRangeReachesTheTerrainAsMaxNorthingMinEastingMinNorthingMaxEasting) {
  pclPointCloudProxyClass* cloud = Ground("ground");
  Open(cloud);
  form->CheckBoxLimitRange->Click();
  // Eastings 35..40, northings 40..45: scene z 37..42.
  form->EditMinEasting->SetValue(35);
  form->EditMaxEasting->SetValue(40);
  form->EditMinNorthing->SetValue(40);
  form->EditMaxNorthing->SetValue(45);
  // Taken before Run, so that the comparison at the end shows a repaint caused by it.
  const int paints = host->View3D().GetPaintCount();
  form->BtnApply->Click();
  ASSERT_EQ(project->Terrain().GetNumberOfPatches(), 1);
  const auto ground = Ground();
  ASSERT_FALSE(ground.empty());
  // Start values far outside the scene, so the first point replaces all four.
  double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
  for (const auto& p : ground) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  EXPECT_NEAR(minX, 35, 1e-3);
  EXPECT_NEAR(maxX, 40, 1e-3);
  // Northing runs against z, so the largest northing gives the smallest z: 82 - 45 = 37 and 82 -
  // 40 = 42. The eastings 35..40 differ from these, so a swapped pair would show.
  EXPECT_NEAR(minZ, 82 - 45, 1e-3);
  EXPECT_NEAR(maxZ, 82 - 40, 1e-3);
  // The bounds themselves take part: 6 x 6 lattice points. Point reduction is unticked, so none
  // are dropped.
  EXPECT_EQ(ground.size(), 36u);
  EXPECT_TRUE(form->GetVisible()) << "shown again for another run";
  EXPECT_GT(host->View3D().GetPaintCount(), paints);
}

TEST_F(FormCreateNewTerrainPatch, ShownModallyItRunsAndClosesWithOk) {
  pclPointCloudProxyClass* cloud = Ground("ground");
  form->SetModel(model.get());
  form->SetCurrentPointCloud(cloud);
  form->SetScaleSize(5);
  TScriptedDialogResponder responder;
  TDialogResponderScope answering(&responder);
  // The script runs while ShowModal is waiting, so it must be registered before that call.
  responder.ExpectForm("FormCreateNewTerrainPatch", [](TCustomForm& dialog) {
    auto& f = dynamic_cast<TFormCreateNewTerrainPatch&>(dialog);
    EXPECT_EQ(f.EditScaleSize->GetText(), "5.000 m");
    f.CheckBoxPointReduction->Click();
    f.BtnApply->Click();
    EXPECT_TRUE(f.GetVisible());
    f.BtnClose->Click();
    // The script gives no result of its own; the mrOk expected below comes from the Close button.
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  ASSERT_EQ(project->Terrain().GetNumberOfPatches(), 1);
  // A 20 m square in 5 m cells: at most 5 x 5 cells take points.
  EXPECT_LE(Ground().size(), 25u);
  // An empty patch would also pass the upper bound, hence this second check.
  EXPECT_FALSE(Ground().empty());
}
