// The colour-mapping dialog: street maps only while it is open, the target
// check lists, Execute with its validation question, the filter's dynamic
// limits, the laser length and the graph of the weight curve.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TestHost.h"
#include "pclDialogAnswer.h"
#include "Vcl/Dialogs.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "pclCloudTestFiles.h"
#include "pictures/pclColorFilter.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "regions/pclSphereRegion.h"
#include "windows/ColorMappingDialog.h"

namespace {

// Opens the dialog over a small model inside a test host with its own project. The dialog is
// connected to the model but not shown, so a test can first add photos, tags, regions or
// street-map cells and count what the model holds. Showing and hiding then bracket the time in
// which the project's cells take part in the model. Colouring runs through ExecuteMapping, on the
// targets checked in the lists, and its result is read from the cloud's points.
class FormColorMappingDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    // The project has to exist before AddCell can put street maps into it.
    host->NewProject("Site");
    model = Create<PointCloudModelClass>(nullptr);
    dialog = Create<TFormColorMappingDialog>(nullptr);
    dialog->SetModel(model.get());
  }
  void TearDown() override {
    // The dialog holds a plain pointer to the model, so it has to go first.
    dialog.reset();
    model.reset();
  }
  // Adds a cell of 20 by 10 with its lower corner at the given position. The picture is just a
  // blank one of 16 by 16 pixels.
  void AddCell(double aX, double aY) {
    TBitmap image(16, 16);
    TJPEGImage jpeg;
    jpeg.Assign(image);
    host->Project()->StreetMaps().Add(aX, aY, aX + 20, aY + 10, jpeg);
  }
  // The photo is given its location when it is made, and the location is then given the photo.
  // Both steps are needed to tie the two together.
  pclPhotoProxyClass* NewPhoto() {
    auto* location = ZqMust(dynamic_cast<pclPictureLocationClass*>(model->Locations().AddNew()));
    auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(location);
    location->AddPicture(photo);
    return photo;
  }
  // Compared as a whole, so a single check covers all three numbers.
  struct Counts {
    int locations, pictures, tags;
    bool operator==(const Counts&) const = default;
  };
  Counts Held() const {
    return {model->GetNumberOfLocations(), model->GetNumberOfPictures(), model->PictureTags().GetNumberOfTags()};
  }

  // A cloud of four points read from a text file, inside a sphere region,
  // seen by two photos whose top-left block is red.
  pclPointCloudProxyClass* CloudSeenByTwoPhotos() {
    std::vector<pclFilePoint> points;
    // The points' colour 1, 2, 3 is almost black, so red found later can only come from the
    // photos.
    for (int i = 0; i < 4; ++i) points.push_back({{0.1 * i, 0.05 * i, 0.02 * i}, {1, 2, 3}});
    const std::filesystem::path file = host.Folder().Path() / "scan.txt";
    pclWriteWholeFile(file, pclPointLines(points));
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetName("scan");
    cloud->SetFileFormat(pclPlainTextFormat());
    cloud->SetFilename(file.string());
    // Loads the points, which is why format and file name are set before. This is EXPECT and not
    // ASSERT, because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_TRUE(cloud->EnsureRealSubject(nullptr));
    // The first point, taken through the cloud's transformation, serves as the reference for both
    // the region and the photos.
    const TPoint3D centre = cloud->Trunsform(ToPoint3D(cloud->GetPoint(0)));
    auto* region = static_cast<pclSphereRegionClass*>(model->AddNewRegion(pclClassOf<pclSphereRegionClass>()));
    region->SetPosition(centre);
    region->SetR(50);
    pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
    // Two positions slightly apart, each about 5.2 from the first point and so well within the far
    // distance of 20. The offsets and the fields of view decide which part of the picture the
    // points fall on, and the tests need the red block.
    for (double dx : {-1.0, -1.2}) {
      auto* at = static_cast<pclPictureLocationClass*>(model->Locations().AddNew());
      at->SetPosition({centre.x + dx, centre.y - 1, centre.z - 5});
      auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(at);
      at->AddPicture(photo);
      photo->SetFilepath(std::string(TV_TEST_DATA) + "/photos/blocks.jpg");
      photo->GetFrustum().SetFarDistance(20);
      photo->SetFOV(1.0);
      photo->SetvFOV(0.75);
      photo->SetTag(tag);
    }
    return cloud;
  }
  // The limits leave room for the small colour errors of JPEG compression. A cloud without points
  // would also count as red.
  static bool AllRed(pclPointCloudProxyClass* aCloud) {
    for (int i = 0; i < aCloud->GetNumberOfPoints(); ++i) {
      const TColor3B c = aCloud->GetPixel(i);
      if (!(c.r > 200 && c.g < 50 && c.b < 60)) return false;
    }
    return true;
  }

  TZqTestHost host;
  Owned<PointCloudModelClass> model;
  Owned<TFormColorMappingDialog> dialog;
};

}  // namespace

TEST_F(FormColorMappingDialog, StreetMapCellsTakePartOnlyWhileTheDialogIsOpen) {
  model->PictureTags().AddNewTag("front");
  NewPhoto();
  AddCell(0, 0);
  AddCell(20, 0);
  const Counts before = Held();
  dialog->Show();
  // Each of the two cells brings a location and a picture of its own, but they share one tag.
  EXPECT_EQ(Held(), (Counts{before.locations + 2, before.pictures + 2, before.tags + 1}));
  // Pictures are numbered from 1, and the added ones follow those already there. With one photo
  // before, they are numbers 2 and 3 and belong to cells 1 and 2.
  for (int i = before.pictures + 1; i <= model->GetNumberOfPictures(); ++i) {
    pclCustomPictureProxyClass* map = model->Pictures().GetProxy(i);
    auto* streetMap = dynamic_cast<pclStreetMapProxyClass*>(map);
    ASSERT_NE(streetMap, nullptr);
    EXPECT_EQ(ZqMust(map->Tag())->GetName(), "Street Map");
    // The host's cells from 1 on, in their order.
    EXPECT_EQ(streetMap->GetMapCell(), host->GetProject()->GetStreetMapCell(i - before.pictures));
  }
  EXPECT_EQ(host->GetProject()->GetStreetMapCell(0), nullptr);
  EXPECT_EQ(dialog->FrameColorMapping->CheckListBoxTags->GetItems().GetCount(), 2);
  EXPECT_EQ(dialog->FrameColorMapping->GetNumberofTags(), 2);
  dialog->Hide();
  // Hiding must take back exactly what showing added, the tag included.
  EXPECT_EQ(Held(), before);
  EXPECT_EQ(model->PictureTags().GetTag(1)->GetName(), "front");
}

// Here the model owns a street map and the tag for such maps before the dialog opens. Hiding may
// remove only what the dialog itself added.
TEST_F(FormColorMappingDialog, StreetMapsOfThePictureTableAndTheirTagStay) {
  pclCustomPictureTagClass* tag = model->PictureTags().GetStreetMapTag();
  auto* location = ZqMust(dynamic_cast<pclPictureLocationClass*>(model->Locations().AddNew()));
  auto* old = model->Pictures().AddNew<pclStreetMapProxyClass>(location);
  location->AddPicture(old);
  old->SetTag(tag);
  AddCell(0, 0);
  dialog->Show();
  EXPECT_EQ(model->GetNumberOfPictures(), 2);
  // The existing tag is used for the cell as well, so no second one appears.
  EXPECT_EQ(model->PictureTags().GetNumberOfTags(), 1);
  dialog->Hide();
  EXPECT_EQ(model->GetNumberOfPictures(), 1);
  // Compares the objects themselves, because one removed and made again would still give the right
  // counts.
  EXPECT_EQ(model->Pictures().GetProxy(1), old);
  EXPECT_EQ(model->PictureTags().GetTag(1), tag);
  EXPECT_EQ(model->GetNumberOfLocations(), 1);
}

TEST_F(FormColorMappingDialog, WithoutCellsNothingIsAddedAndNoneEmptiesAList) {
  model->PictureTags().AddNewTag("front");
  model->PictureTags().AddNewTag("back");
  dialog->Show();
  EXPECT_EQ(model->PictureTags().GetNumberOfTags(), 2);
  TFrameColorMapping& targets = *dialog->FrameColorMapping;
  EXPECT_EQ(targets.GetNumberofTags(), 2);
  // Counted from 1, like the tags of the model.
  EXPECT_EQ(ZqMust(targets.GetTag(2))->GetName(), "back");
  targets.ActionClearPicTags->Execute();
  // This number covers the checked tags only; the model still has both.
  EXPECT_EQ(targets.GetNumberofTags(), 0);
  targets.ActionSelectAllPicTags->Execute();
  EXPECT_EQ(targets.GetNumberofTags(), 2);
  EXPECT_EQ(dialog->GetCaption(), "Color Mapping Dialog");
  EXPECT_EQ(targets.ActionClearRegions->GetCaption(), "None");
  dialog->Hide();
}

// The photo's file does not exist, which makes the validation ask before colouring.
TEST_F(FormColorMappingDialog, NoToTheValidationQuestionColoursNothing) {
  pclPhotoProxyClass* photo = NewPhoto();
  photo->SetFilename(host.Folder().File("missing.jpg"));
  photo->SetTag(model->PictureTags().AddNewTag("front"));
  dialog->Show();
  TDialogAnswer no(mrNo);
  {
    // The answer applies inside this block only, and the object giving it outlives the scope that
    // points to it.
    TDialogResponderScope scope(&no);
    dialog->ExecuteMapping();
  }
  ASSERT_EQ(no.Asked.size(), 1u);
  EXPECT_NE(no.Asked[0].find("Coloring processing continued?"), std::string::npos) << no.Asked[0];
  dialog->Hide();
}

TEST_F(FormColorMappingDialog, ANewPeakDistanceMovesTheIntervalsLimitAndStoresTheIntervalAgain) {
  dialog->Show();
  TFrameColorFilter& filter = *dialog->FrameColorFilter;
  pclFilterForPerspectiveClass& f = dialog->ColorFilter();
  int changes = 0;
  filter.OnChange = [&](TObject*) { ++changes; };
  // The interval is set first, so the later move of the peak has to narrow it. With a far clip
  // distance of 1, for example, the new limit would be 1 - 0.6 - 0.01 = 0.39 and the 0.5 would no
  // longer fit.
  filter.EditPeakInterval->SetValue(0.5);
  filter.EditPeakDistance->SetValue(0.6);
  EXPECT_DOUBLE_EQ(f.PeakDistance(), 0.6);
  EXPECT_NEAR(filter.EditPeakInterval->GetMaxValue(), f.FarClipDistance() - 0.6 - 0.01, 1e-12);
  // The filter must hold the limited value that the edit shows, not the one entered before.
  EXPECT_NEAR(f.PeakInterval(), filter.EditPeakInterval->GetValue(), 1e-12);
  EXPECT_LE(f.PeakInterval(), f.FarClipDistance() - 0.6 - 0.01 + 1e-12);
  // The slope is derived: the rise from the near level to 1, divided by the distance from the near
  // clip to the peak. It has to be worked out again when the peak moves.
  EXPECT_NEAR(f.SlopeIncrease(), (1 - f.NearClipAlpha()) / (f.PeakDistance() - f.NearClipDistance()), 1e-12);
  EXPECT_GE(changes, 2);
  dialog->Hide();
}

// One edit reaches three places: the default in the settings, the frustum of each photo and the
// radius of each location.
TEST_F(FormColorMappingDialog, ALaserLengthOf80MovesEveryFarDistanceAndMarkerRadius) {
  pclPhotoProxyClass* a = NewPhoto();
  pclPhotoProxyClass* b = NewPhoto();
  dialog->Show();
  dialog->FrameColorFilter->EditLaserLength->SetValue(80);
  EXPECT_EQ(model->Settings().Defaults().LaserReachLength(), 80);
  for (pclPhotoProxyClass* p : {a, b}) {
    EXPECT_EQ(p->GetFrustum().FarDistance(), 80);
    EXPECT_EQ(ZqMust(p->Location())->GetRadius(), 80);
  }
  dialog->Hide();
}

TEST_F(FormColorMappingDialog, TheGraphsCurveLandsOnThePixelsOfItsFormula) {
  dialog->Show();
  TFrameColorFilter& filter = *dialog->FrameColorFilter;
  TZqPaintBox& box = *filter.PaintBoxGraph;
  box.SetBackgroundColor(clWhite);
  // Starts from a white picture, so a dark pixel must have been drawn by the repaint.
  box.Clear();
  box.Repaint();
  const pclFilterForPerspectiveClass& f = dialog->ColorFilter();
  const int W = box.GetClientWidth(), H = box.GetClientHeight();
  // Both axes run from 0 to 1 inside a margin of 10 pixels. At a width of 220, distance 0.5 lands
  // on 0.5 * 200 + 10 = 110. Heights are turned round, since pixel rows count downwards: weight 1
  // is row 10 and weight 0 is row H - 10.
  auto x = [W](double d) { return static_cast<int>(std::lround(d * (W - 20))) + 10; };
  auto y = [H](double a) { return static_cast<int>(std::lround((1 - a) * (H - 20))) + 10; };
  const TBitmap& b = box.GetBitmap();
  auto dark = [&](int px, int py) {
    const TRGBA p = b.GetPixel(px, py);
    return p.R < 100 && p.G < 100 && p.B < 100;
  };
  // The flat top between the peak's ends, the near level and the axes.
  const int top = (x(f.PeakDistance()) + x(f.PeakDistance() + f.PeakInterval())) / 2;
  EXPECT_TRUE(dark(top, 10));
  // 20 pixels below the flat top must be light, which shows that a line was drawn and not a filled
  // area.
  EXPECT_FALSE(dark(top, 30));
  // Up to the near clip distance the curve stays level, so the middle of that stretch is tested.
  EXPECT_TRUE(dark((10 + x(f.NearClipDistance())) / 2 + 1, y(f.NearClipAlpha())));
  EXPECT_TRUE(dark(10, H / 2));
  EXPECT_TRUE(dark(W / 2, H - 10));
  box.SaveToFile(host.Folder().File("graph.png"));
  dialog->Hide();
}

TEST_F(FormColorMappingDialog, ThePluginObjectsHookMakesThisDialog) {
  // The hook has to be registered before it can be called.
  pclRegisterColorMappingDialog();
  auto owner = Create<TComponent>(nullptr);
  // The form belongs to the owner given here and is freed with it, so it is not released
  // separately.
  IScanfieldColorMappingDialog* made = ScanfieldColorMappingDialogHook()(owner.get());
  auto* form = dynamic_cast<TFormColorMappingDialog*>(ZqMust(made)->GetForm());
  ASSERT_NE(form, nullptr);
  made->SetModel(model.get());
  EXPECT_EQ(form->GetModel(), model.get());
  // A button with this modal result closes a modal form with mrOk when clicked.
  EXPECT_EQ(form->btnExecute->GetModalResult(), mrOk);
}

TEST_F(FormColorMappingDialog, ExecuteOverTwoPhotosRecoloursTheCloudAndNoneForRegionsColoursNothing) {
  pclPointCloudProxyClass* cloud = CloudSeenByTwoPhotos();
  dialog->Show();
  TFrameColorMapping& targets = *dialog->FrameColorMapping;
  // The case without regions comes first: once the cloud is red, a run that changes nothing could
  // no longer be recognised.
  targets.ActionClearRegions->Execute();
  EXPECT_EQ(targets.GetNumberOfRegions(), 0);
  dialog->ExecuteMapping();
  EXPECT_FALSE(AllRed(cloud));
  EXPECT_FALSE(cloud->GetColorMapProcessed());
  targets.ActionSelectAllRegions->Execute();
  dialog->ExecuteMapping();
  EXPECT_TRUE(AllRed(cloud));
  EXPECT_TRUE(cloud->GetColorMapProcessed());
  dialog->Hide();
}

TEST_F(FormColorMappingDialog, HelpShowsItsTopicInTheHostsLog) {
  dialog->Show();
  dialog->btnHelp->Click();
  EXPECT_NE(host.LogText().find("help: topic 10279"), std::string::npos) << host.LogText();
  dialog->Hide();
}
