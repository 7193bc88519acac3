// The picture table (cells, editing, keys, the delete image, the popup,
// camera moves and street maps), the picture preview and the preview
// window's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TestHost.h"
#include "Utils/pclPositionConverter.h"
#include "Vcl/Graphics.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "pictures/pclGpsPhoto.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "shell/CloudPointsPluginMain.h"
#include "windows/F_pclPictureTable.h"
#include "windows/F_pclPreviewWindow.h"

namespace {

// A model with pictures and a project whose street-map cells the tests add.
class PictureFixture : public ::testing::Test {
 protected:
  // Derived fixtures call this first, because their frames are attached to the model created here.
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Site");
    model = Create<PointCloudModelClass>(nullptr);
  }
  void TearDown() override { model.reset(); }

  pclPictureLocationClass* NewLocation(const TPoint3D& aPosition) {
    // The cast gives access to AddPicture and the other picture members; the collection itself
    // hands out the general type.
    pclPictureLocationClass* location = ZqMust(dynamic_cast<pclPictureLocationClass*>(model->Locations().AddNew()));
    location->SetPosition(aPosition);
    return location;
  }
  pclPhotoProxyClass* NewPhoto(const std::string& aFile = "photo.jpg") {
    // The photo knows its location, but it is not added to that location's own picture list. Tests
    // that read pictures through the location must add them as well.
    auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(NewLocation({0, 0, 0}));
    photo->SetFilename(aFile);
    return photo;
  }
  // A cell of aWidth x aHeight metres of the project's plane, in one colour.
  IZqStreetMapCell* AddCell(double aX, double aY, double aWidth, double aHeight, TRGBA aColour = {200, 30, 30, 255}) {
    TBitmap image(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.SetPixel(x, y, aColour);
    TJPEGImage jpeg;
    // JPEG loses detail, and the best quality keeps the single colour close enough to be
    // recognised after painting.
    jpeg.SetCompressionQuality(100);
    jpeg.Assign(image);
    // Add takes two opposite corners, not a size: AddCell(20, 0, 20, 10) covers x from 20 to 40
    // and y from 0 to 10.
    return host->Project()->StreetMaps().Add(aX, aY, aX + aWidth, aY + aHeight, jpeg);
  }
  // A street map on its own location with an aspect ratio of aRatio.
  // Moves the picture onto the location's list.
  static void MoveTo(pclCustomPictureProxyClass* aPicture, pclPictureLocationClass* aLocation) {
    // Both directions are set: the picture's link to its location, and the location's list, which
    // the preview window's views are compared with.
    aPicture->SetLocation(aLocation);
    aLocation->AddPicture(aPicture);
  }
  // Builds a cell whose sides should give the wanted width to height ratio, then measures what the
  // picture reports. If the ratio comes out inverted, a second cell with swapped sides is used
  // instead, so callers can rely on the ratio either way. A ratio of 2 means first a cell of 20 by
  // 10, then if needed one of 10 by 20.
  pclStreetMapProxyClass* NewStreetMap(double aRatio, TRGBA aColour = {200, 30, 30, 255}) {
    IZqStreetMapCell* cell = AddCell(0, 0, 10 * aRatio, 10, aColour);
    pclPictureLocationClass* location = NewLocation({0, 0, 0});
    auto* map = model->Pictures().AddNew<pclStreetMapProxyClass>(location);
    location->AddPicture(map);
    map->SetMapCell(cell);
    if (std::abs(map->GetAspectRatio() - aRatio) > 1e-9) {
      // The plane's axes lie the other way round in the scene.
      IZqStreetMapCell* turned = AddCell(100, 100, 10, 10 * aRatio, aColour);
      map->SetMapCell(turned);
    }
    // This check fails the calling test early if neither cell gave the ratio, since the layout
    // numbers in the tests depend on it.
    EXPECT_NEAR(map->GetAspectRatio(), aRatio, 1e-6);
    return map;
  }

  TZqTestHost host;
  Owned<PointCloudModelClass> model;
};

// Adds the table frame to the shared model. Tests create their pictures first and then call
// Attach, so the rows exist when the frame fills its tree; rows are counted from 1 in the order
// the pictures were added.
class FramePclPictureTable : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    frame = Create<TFramePclPictureTable>(nullptr);
    frame->OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    // The frame goes before the base class releases the model whose collections it was given.
    frame.reset();
    PictureFixture::TearDown();
  }
  void Attach() {
    // The table needs all three collections: pictures for its rows, locations for new street maps
    // and tags for the tag column's list.
    frame->SetCollection(&model->Pictures());
    frame->SetLocations(&model->Locations());
    frame->SetTags(&model->PictureTags());
    Refresh();
  }
  void Refresh() {
    frame->UpdateEditors(nullptr);
    // The second call brings the actions' enabled and visible states up to date, which filling the
    // tree does not do.
    frame->ActionList->UpdateActions();
  }
  PVirtualNode Row(int i) {
    // The loop advances i - 1 times, so Row(1) stays on the first node, and a row beyond the end
    // arrives at ZqMust as null.
    PVirtualNode node = frame->VSTree->GetFirst();
    while (node && i-- > 1) node = frame->VSTree->GetNext(node);
    return ZqMust(node, "row");
  }
  std::string Cell(int aRow, TColumnIndex aColumn) { return frame->VSTree->GetText(Row(aRow), aColumn); }
  // A left release at the delete image's centre moved by (dx, dy).
  void ReleaseOnDelete(int aRow, int dx, int dy) {
    const TRect cell = frame->VSTree->GetDisplayRect(Row(aRow), TFramePclPictureTable::colDelete);
    // The image sits in the middle of its cell, so an offset of (0, 0) hits it and larger offsets
    // test the edge of the sensitive area.
    const int x = (cell.Left + cell.Right) / 2 + dx, y = (cell.Top + cell.Bottom) / 2 + dy;
    frame->VSTree->OnMouseUp(frame->VSTree, mbLeft, {}, x, y);
  }

  Owned<TFramePclPictureTable> frame;
  int changes = 0;
};

using T = TFramePclPictureTable;

}  // namespace

TEST_F(FramePclPictureTable, AnglesShowInDegreesAndStoreTypedDegreesAsRadians) {
  pclPhotoProxyClass* photo = NewPhoto();
  photo->SetFOV(0.8);
  Attach();
  // 0.8 radians times 180 / pi is 45.8366, shown with three decimals as 45.837.
  EXPECT_EQ(Cell(1, T::colHFov), "45.837");
  EXPECT_EQ(Cell(1, T::colType), "Photo");
  EXPECT_EQ(Cell(1, T::colFile), "photo.jpg");
  frame->VSTree->SetText(Row(1), T::colHFov, "60");
  // 60 degrees is pi/3. The comparison is exact, so the conversion must not lose even the last
  // bit.
  EXPECT_EQ(photo->FOV(), 1.0471975511965976);
  EXPECT_EQ(changes, 1);
  struct {
    TColumnIndex column;
    // Pointers to member functions let one loop check three angle columns, each against the getter
    // that belongs to it.
    double (pclCustomPictureProxyClass::*value)() const;
  } angles[] = {{T::colVFov, &pclCustomPictureProxyClass::vFOV},
                {T::colYaw, &pclCustomPictureProxyClass::Yaw},
                {T::colPitch, &pclCustomPictureProxyClass::Pitch}};
  for (const auto& a : angles) {
    frame->VSTree->SetText(Row(1), a.column, "90");
    EXPECT_DOUBLE_EQ((photo->*a.value)(), M_PI / 2) << a.column;
    EXPECT_EQ(Cell(1, a.column), "90.000");
  }
  // One change from the field of view and one from each of the three angles. The failed edit after
  // this leaves the yaw at pi/2.
  EXPECT_EQ(changes, 4);
  EXPECT_THROW(frame->VSTree->SetText(Row(1), T::colYaw, "east"), EZqError);
  EXPECT_DOUBLE_EQ(photo->Yaw(), M_PI / 2);
}

TEST_F(FramePclPictureTable, TheTagEditorListsTheTagsInOrderAndATagEditRaisesNoChange) {
  pclPhotoProxyClass* photo = NewPhoto();
  model->PictureTags().AddNewTag("front");
  pclCustomPictureTagClass* back = model->PictureTags().AddNewTag("back");
  model->PictureTags().AddNewTag("left");
  Attach();
  // The pick list exists only while a cell is being edited, so the editor is opened to get at it.
  ASSERT_TRUE(frame->VSTree->EditNode(Row(1), T::colTag));
  auto link = std::dynamic_pointer_cast<TComboEditLink>(frame->VSTree->GetEditLink());
  ASSERT_NE(link, nullptr);
  const TStrings& items = link->GetPickList();
  ASSERT_EQ(items.GetCount(), 3);
  EXPECT_EQ(items[0], "front");
  EXPECT_EQ(items[1], "back");
  EXPECT_EQ(items[2], "left");
  frame->VSTree->CancelEditNode();
  // The counter is cleared here so that the check at the end covers the two tag edits alone.
  changes = 0;
  frame->VSTree->SetText(Row(1), T::colTag, "back");
  EXPECT_EQ(photo->Tag(), back);
  EXPECT_EQ(Cell(1, T::colTag), "back");
  // A name that matches no tag clears the picture's tag; it neither creates a tag nor keeps the
  // old one.
  frame->VSTree->SetText(Row(1), T::colTag, "nowhere");
  EXPECT_EQ(photo->Tag(), nullptr);
  EXPECT_EQ(changes, 0);
}

TEST_F(FramePclPictureTable, EachKindOfPictureShowsItsType) {
  // The row numbers below follow this order of creation: GPS photo, photo, street map.
  auto* gps = model->Pictures().AddNew<pclGpsPhotoProxyClass>(NewLocation({0, 0, 0}));
  (void)gps;
  NewPhoto();
  NewStreetMap(1);
  Attach();
  EXPECT_EQ(Cell(1, T::colType), "Photo(GPS)");
  EXPECT_EQ(Cell(2, T::colType), "Photo");
  EXPECT_EQ(Cell(3, T::colType), "Street Map");
  EXPECT_EQ(Cell(3, T::colFile), "");
  EXPECT_EQ(Cell(3, T::colNone), "");
  EXPECT_EQ(Cell(3, T::colDelete), "");
  // The delete column has no text, so its image is all that marks it.
  EXPECT_EQ(frame->VSTree->GetImageIndex(Row(3), ikNormal, T::colDelete), 2);
}

TEST_F(FramePclPictureTable, KeysStartEditingOnlyInTheirColumns) {
  NewPhoto();
  model->PictureTags().AddNewTag("front");
  Attach();
  // Each case gives a column, a key and whether editing should start: digits and a minus for
  // angles, a letter or Enter for tags, and nothing for the file and delete columns.
  struct {
    TColumnIndex column;
    char key;
    bool edits;
  } cases[] = {{T::colHFov, '5', true}, {T::colYaw, '-', true},  {T::colPitch, 'a', false},
               {T::colTag, 'f', true},  {T::colTag, '\r', true}, {T::colFile, '5', false},
               {T::colDelete, '\r', false}};
  for (const auto& c : cases) {
    frame->VSTree->SetFocusedNode(Row(1));
    frame->VSTree->SetFocusedColumn(c.column);
    // The handler takes the key by reference and may change it, so it gets a copy and the table of
    // cases stays as written.
    char key = c.key;
    frame->VSTree->OnKeyPress(frame->VSTree, key);
    EXPECT_EQ(frame->VSTree->IsEditing(), c.edits) << c.column << " " << c.key;
    // Enter on a tag must also open the list, so that the user can choose without typing.
    if (c.column == T::colTag && c.key == '\r') {
      auto link = std::dynamic_pointer_cast<TComboEditLink>(frame->VSTree->GetEditLink());
      EXPECT_TRUE(ZqMust(link.get())->GetDroppedDown());
    }
    // Editing is ended before the next case; otherwise a case that should not start it would find
    // the previous editor still open.
    frame->VSTree->CancelEditNode();
  }
}

TEST_F(FramePclPictureTable, AReleaseInsideTheDeleteImageDeletesTheRowsPictureAndOneBesideItDoesNot) {
  NewPhoto("a.jpg");
  pclPhotoProxyClass* second = NewPhoto("b.jpg");
  Attach();
  // Ten pixels to the right and then ten pixels up both fall outside the image, although the
  // picture's row is the same.
  ReleaseOnDelete(2, 10, 0);
  EXPECT_EQ(model->GetNumberOfPictures(), 2);
  ReleaseOnDelete(2, 0, -10);
  EXPECT_EQ(model->GetNumberOfPictures(), 2);
  EXPECT_EQ(changes, 0);
  // Deleting the first row moves the second picture to number 1, in the model as well as in the
  // tree.
  ReleaseOnDelete(1, 0, 0);
  ASSERT_EQ(model->GetNumberOfPictures(), 1);
  EXPECT_EQ(model->Pictures().GetProxy(1), second);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 1u);
  EXPECT_EQ(Cell(1, T::colFile), "b.jpg");
  EXPECT_EQ(changes, 1);
}

TEST_F(FramePclPictureTable, DeletingTheLastPictureLeavesNoRowNoCurrentPictureAndAnEmptyPreview) {
  NewStreetMap(2)->SetTag(model->PictureTags().GetStreetMapTag());
  Attach();
  // The preview is shown and synchronised before the row gets the focus, so the focus change is
  // what brings the picture into it.
  frame->ActionShowPreviewWindow->Execute();
  frame->ActionSynchronizePreview->Execute();
  frame->VSTree->SetFocusedNode(Row(1));
  EXPECT_EQ(frame->GetCurrentPicture(), model->Pictures().GetProxy(1));
  EXPECT_EQ(frame->FramePclPicturePreview->GetPictureProxy(), model->Pictures().GetProxy(1));
  EXPECT_EQ(frame->FramePclPicturePreview->LabelPreview->GetCaption(), "Street Map");
  ReleaseOnDelete(1, 0, 0);
  EXPECT_EQ(model->GetNumberOfPictures(), 0);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  EXPECT_EQ(frame->GetCurrentPicture(), nullptr);
  // The preview has to release the picture too, since the proxy no longer exists after the
  // deletion.
  EXPECT_EQ(frame->FramePclPicturePreview->GetPictureProxy(), nullptr);
  EXPECT_EQ(frame->FramePclPicturePreview->LabelPreview->GetCaption(), " Preview :");
  // Painting with no picture must work; this would fail if the paint box still reached for the
  // deleted one.
  frame->FramePclPicturePreview->PaintBoxPreview->Repaint();
}

TEST_F(FramePclPictureTable, ThePopupOffersTheStreetMapUpdateDisabledOnceStreetMapsExist) {
  // The cell gives the street map action something to add, which is why it is enabled in the first
  // popup.
  AddCell(0, 0, 20, 10);
  NewPhoto();
  Attach();
  // Opening the popup is what decides which items are shown, so the visible states are read after
  // this call and not before.
  frame->PopupMenu->Popup(0, 0);
  EXPECT_TRUE(frame->ActionAddNewPictureFromStreetMap->GetVisible());
  EXPECT_TRUE(frame->ActionAddNewPictureFromStreetMap->GetEnabled());
  EXPECT_FALSE(frame->ActionUpdatePictureAsStreetMap->GetVisible());
  EXPECT_TRUE(frame->ActionShowPreviewWindow->GetVisible());
  EXPECT_FALSE(frame->ActionPreview->GetVisible());
  // The photo stays in row 1 and the new street map is appended as row 2, already carrying the
  // street map tag.
  frame->ActionAddNewPictureFromStreetMap->Execute();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 2u);
  EXPECT_EQ(Cell(2, T::colType), "Street Map");
  EXPECT_EQ(Cell(2, T::colTag), "Street Map");
  frame->ActionShowPreviewWindow->Execute();
  frame->ActionSynchronizeMovingCamera->Execute();
  frame->PopupMenu->Popup(0, 0);
  // Menu items count from 0, so this is the fourth entry.
  EXPECT_EQ(ZqMust(frame->PopupMenu->GetItems())->GetItem(3)->GetCaption(), "Update picture as StreetMap");
  EXPECT_TRUE(frame->ActionUpdatePictureAsStreetMap->GetVisible());
  // Adding and updating share one place in the menu: with a street map present the update item
  // replaces the add item, shown but disabled. The show and hide items of the preview swap in the
  // same way.
  EXPECT_FALSE(frame->ActionUpdatePictureAsStreetMap->GetEnabled());
  EXPECT_FALSE(frame->ActionAddNewPictureFromStreetMap->GetVisible());
  EXPECT_FALSE(frame->ActionShowPreviewWindow->GetVisible());
  EXPECT_TRUE(frame->ActionHidePreviewWindow->GetVisible());
  EXPECT_TRUE(frame->ActionSynchronizeMovingCamera->GetChecked());
  EXPECT_FALSE(frame->ActionSynchronizePreview->GetChecked());
}

TEST_F(FramePclPictureTable, RebuildingStreetMapsKeepsOneLocationAndPicturePerCell) {
  AddCell(0, 0, 20, 10);
  AddCell(20, 0, 20, 10);
  pclPhotoProxyClass* photo = NewPhoto();
  Attach();
  // Repeating the rebuild shows that it replaces street maps instead of piling them up: one photo
  // and two cells make three pictures and three locations in each round.
  for (int round = 0; round < 3; ++round) {
    frame->UpdateStreetMaps();
    EXPECT_EQ(model->GetNumberOfPictures(), 3) << round;
    EXPECT_EQ(model->GetNumberOfLocations(), 3) << round;
  }
  EXPECT_EQ(model->Pictures().GetProxy(1), photo);
  // The street maps share a single tag, and later rounds do not add another.
  EXPECT_EQ(model->PictureTags().GetNumberOfTags(), 1);
  // Picture 1 is the photo, so cell k belongs to picture k + 1.
  for (int k = 1; k <= 2; ++k)
    EXPECT_EQ(ZqMust(dynamic_cast<pclStreetMapProxyClass*>(model->Pictures().GetProxy(k + 1)))->GetMapCell(),
              host->GetProject()->GetStreetMapCell(k));
  // Each street map sits at its cell's centre.
  auto converter = Create<pclPositionConverterClass>(host->GetProject());
  // The second cell covers x from 20 to 40 and y from 0 to 10, so its centre is (30, 5). The
  // converter turns this plane point into scene axes before the comparison.
  const TPoint3D centre = converter->XYtoDPos(ZqPointType{30, 5}, 0);
  const TPoint3D at = ZqMust(model->Pictures().GetProxy(3)->Location())->Position();
  EXPECT_NEAR(at.x, centre.x, 1e-9);
  EXPECT_NEAR(at.z, centre.z, 1e-9);
  EXPECT_EQ(at.y, 0);
}

TEST_F(FramePclPictureTable, MovingTheCameraPutsTheEyeAtTheOffsetFromTheLocation) {
  pclPhotoProxyClass* photo = NewPhoto();
  pclPhotoProxyClass* other = NewPhoto();
  ZqMust(other->Location())->SetPosition({-40, 3, 8});
  ZqMust(photo->Location())->SetPosition({10, 2, 30});
  // The turn makes the check stricter: an offset or view direction applied without the location's
  // rotation would end up elsewhere.
  ZqMust(photo->Location())->SetYawAngle(M_PI / 2);
  Attach();
  frame->SetCameraOffset({0, 1.5, 0});
  frame->SetCameraPitch(0.25);
  GLCameraClass& camera = *host->View3D().GetOpenGL()->GetCamera();
  // These read the camera anew on each call, so the same helpers serve before and after it moves.
  auto eye = [&] { return TPoint3D{camera.GetEyePoint()->X(), camera.GetEyePoint()->Y(), camera.GetEyePoint()->Z()}; };
  auto at = [&] { return TPoint3D{camera.GetViewPoint()->X(), camera.GetViewPoint()->Y(), camera.GetViewPoint()->Z()}; };
  frame->VSTree->SetFocusedNode(Row(1));
  frame->ActionList->UpdateActions();
  ASSERT_TRUE(frame->ActionMoveCamera->GetEnabled());
  frame->ActionMoveCamera->Execute();
  // The offset is given in the location's own frame, so the expected eye is the transformed offset
  // and not a plain sum.
  const TPoint3D e = photo->Location()->Transform({0, 1.5, 0});
  // The pitch tilts the view direction: from the eye it goes up by sin(0.25) and forward by
  // cos(0.25), which makes a distance of exactly one unit.
  const TPoint3D t = photo->Location()->Transform({0, 1.5 + std::sin(0.25), std::cos(0.25)});
  EXPECT_FLOAT_EQ(static_cast<float>(eye().x), static_cast<float>(e.x));
  EXPECT_FLOAT_EQ(static_cast<float>(eye().y), static_cast<float>(e.y));
  EXPECT_FLOAT_EQ(static_cast<float>(eye().z), static_cast<float>(e.z));
  EXPECT_FLOAT_EQ(static_cast<float>(at().x), static_cast<float>(t.x));
  EXPECT_FLOAT_EQ(static_cast<float>(at().z), static_cast<float>(t.z));
  // Synchronised, the focus carries the camera along.
  frame->ActionSynchronizeMovingCamera->Execute();
  // No move command is given here; changing the focus alone has to carry the camera to the second
  // photo's location.
  frame->VSTree->SetFocusedNode(Row(2));
  const TPoint3D e2 = other->Location()->Transform({0, 1.5, 0});
  EXPECT_FLOAT_EQ(static_cast<float>(eye().x), static_cast<float>(e2.x));
  EXPECT_FLOAT_EQ(static_cast<float>(eye().z), static_cast<float>(e2.z));
  EXPECT_EQ(frame->GetCurrentPicture(), other);
}

// ---------------------------------------------------------------- previews

TEST(FramePclPicturePreview, APictureIsFittedToTheWidthAndCentredVertically) {
  // The full width of 200 at a ratio of 4/3 needs a height of 150. That is 50 more than the box
  // has, so the picture starts at -25 and ends at 125, cut equally at top and bottom.
  const TRect r = pclPreviewRect(200, 100, 4.0 / 3.0);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, -25);
  EXPECT_EQ(r.Right, 200);
  EXPECT_EQ(r.Bottom, 125);
  // At a ratio of 4 the height is only 50, which leaves a band of 25 above and below.
  const TRect wide = pclPreviewRect(200, 100, 4);
  EXPECT_EQ(wide.Top, 25);
  EXPECT_EQ(wide.Bottom, 75);
}

class FramePclPicturePreviewPaint : public PictureFixture {};

TEST_F(FramePclPicturePreviewPaint, ThePictureLiesBetweenBandsOfTheFrameColour) {
  // With a ratio of 4 in a box of 200 by 100 the picture covers y from 25 to 75. The samples at 10
  // and 90 therefore lie in the bands and the one at 50 in the picture.
  pclStreetMapProxyClass* map = NewStreetMap(4, {30, 30, 220, 255});
  auto preview = Create<TFramePclPicturePreview>(nullptr);
  preview->SetColor(clWhite);
  // The label takes part of the frame's height, so it is added here to leave exactly 100 for the
  // paint box.
  preview->SetBounds(0, 0, 200, 100 + preview->LabelPreview->GetHeight());
  ASSERT_EQ(preview->PaintBoxPreview->GetWidth(), 200);
  ASSERT_EQ(preview->PaintBoxPreview->GetHeight(), 100);
  preview->SetPictureProxy(map);
  preview->UpdateEditors(nullptr);
  preview->PaintBoxPreview->Repaint();
  const TBitmap& b = preview->PaintBoxPreview->GetBitmap();
  EXPECT_EQ(b.GetPixel(100, 10).B, 255);
  EXPECT_EQ(b.GetPixel(100, 10).R, 255);
  // Blue above 180 and red below 80 allow for JPEG and scaling differences around the cell's 220
  // and 30. Red tells the picture from the white bands, where it is 255.
  EXPECT_GT(b.GetPixel(100, 50).B, 180);
  EXPECT_LT(b.GetPixel(100, 50).R, 80);
  EXPECT_EQ(b.GetPixel(100, 90).R, 255);
}

class FramePclPreviewWindow : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    window = Create<TFramePclPreviewWindow>(nullptr);
  }
  void TearDown() override {
    // The window is released before the model, whose pictures and location its views may still
    // refer to.
    window.reset();
    PictureFixture::TearDown();
  }
  Owned<TFramePclPreviewWindow> window;
};

TEST_F(FramePclPreviewWindow, ThreeWidePicturesAreLaidOutCentredInTheStrip) {
  pclStreetMapProxyClass* first = NewStreetMap(2);
  auto* location = dynamic_cast<pclPictureLocationClass*>(first->Location());
  // Each new street map starts on its own location and is then moved to the first one, so the
  // window finds three pictures in one place.
  for (int i = 0; i < 2; ++i) MoveTo(NewStreetMap(2), ZqMust(location));
  ASSERT_EQ(ZqMust(location)->GetNumberOfPictures(), 3);
  window->SetBounds(0, 0, 900, 160);
  window->SetLocation(location);
  window->UpdateEditors(nullptr);
  ASSERT_EQ(window->GetNumberOfViews(), 3);
  // The label takes 13 of the 160 pixels, leaving 147 for the picture; at a ratio of 2 a view is
  // 294 wide. Three views take 882 of the 900 pixels, so 9 remain on each side and the views start
  // at 9, 303 and 597.
  const int lefts[] = {9, 303, 597};
  for (int i = 1; i <= 3; ++i) {
    TFramePclPicturePreview* view = window->GetView(i);
    EXPECT_EQ(view->LabelPreview->GetHeight(), 13);
    EXPECT_EQ(view->GetLeft(), lefts[i - 1]) << i;
    EXPECT_EQ(view->GetTop(), 0);
    EXPECT_EQ(view->GetWidth(), 294);
    EXPECT_EQ(view->GetHeight(), 160);
    EXPECT_EQ(view->GetName(), "FramePclPicturePreview" + std::to_string(i));
    // Views and pictures are both numbered from 1 and keep the same order.
    EXPECT_EQ(view->GetPictureProxy(), location->GetPicture(i));
  }
}

TEST_F(FramePclPreviewWindow, SettingTheSameLocationAgainRebuildsNothing) {
  pclStreetMapProxyClass* map = NewStreetMap(2);
  auto* location = dynamic_cast<pclPictureLocationClass*>(map->Location());
  window->SetLocation(location);
  window->UpdateEditors(nullptr);
  EXPECT_EQ(window->GetRebuildCount(), 1);
  // Remembering the view lets the test check that the very same object is still there, not merely
  // an equal count.
  TFramePclPicturePreview* view = window->GetView(1);
  window->SetLocation(location);
  window->UpdateEditors(nullptr);
  EXPECT_EQ(window->GetRebuildCount(), 1);
  EXPECT_EQ(window->GetView(1), view);
  // The cast gives the null a definite location type for the call. A null location empties the
  // strip at the next update.
  window->SetLocation(static_cast<pclPictureLocationClass*>(nullptr));
  window->UpdateEditors(nullptr);
  EXPECT_EQ(window->GetNumberOfViews(), 0);
}

TEST_F(FramePclPreviewWindow, APictureDeletedElsewhereIsDroppedBeforeTheNextPaint) {
  pclStreetMapProxyClass* map = NewStreetMap(2);
  auto* location = dynamic_cast<pclPictureLocationClass*>(map->Location());
  // The second picture is what must remain after the first is deleted, so the window shrinks to
  // one view instead of none.
  MoveTo(NewStreetMap(1), ZqMust(location));
  window->SetBounds(0, 0, 600, 160);
  window->SetLocation(location);
  window->UpdateEditors(nullptr);
  ASSERT_EQ(window->GetNumberOfViews(), 2);
  TFramePclPicturePreview* view = window->GetView(1);
  // The deletion goes through the model, not the window, so the window is not refreshed by the
  // test between this step and the paint.
  model->Pictures().Delete(map);
  // A paint before the next refresh draws nothing rather than the freed picture.
  view->PaintBoxPreview->Repaint();
  EXPECT_EQ(view->GetPictureProxy(), nullptr);
  window->UpdateEditors(nullptr);
  ASSERT_EQ(window->GetNumberOfViews(), 1);
  // The remaining picture has moved up to number 1 on its location, and the rebuilt view has to
  // show that one.
  EXPECT_EQ(window->GetView(1)->GetPictureProxy(), location->GetPicture(1));
}

TEST_F(FramePclPreviewWindow, ThePluginObjectDocksThisFrameForAPictureLocation) {
  // The frame is registered with the plug-in before it is asked to show a preview; the lookup by
  // name below relies on that frame having been docked.
  pclRegisterPreviewWindow();
  Scanfield::LoadPlugin();
  TCloudPointAplugin& plugin = *ZqMust(Aplugin, "Aplugin");
  // The location comes from the plug-in's model, which is separate from the fixture's and goes
  // away with the plug-in.
  PointCloudModelClass& pluginModel = *ZqMust(plugin.GetModel());
  auto* location = dynamic_cast<pclPictureLocationClass*>(pluginModel.Locations().AddNew());
  plugin.ShowPreviewWindow(location);
  ASSERT_TRUE(plugin.isPreviewWindowShowing());
  auto* frame = dynamic_cast<TFramePclPreviewWindow*>(ZqMust(plugin.GetPreviewForm())->FindComponent("FramePclPreviewWindow"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetLocation(), location);
  // A location deleted elsewhere is dropped before the window paints again.
  pluginModel.Locations().Delete(location);
  frame->UpdateEditors(nullptr);
  EXPECT_EQ(frame->GetLocation(), nullptr);
  EXPECT_EQ(frame->GetNumberOfViews(), 0);
  // The window is closed first, while the model and the plug-in object it works with still exist.
  plugin.HidePreviewWindow();
  EXPECT_FALSE(plugin.isPreviewWindowShowing());
  Scanfield::UnloadPlugin();
}
