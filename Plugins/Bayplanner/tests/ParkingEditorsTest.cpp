// The lot list editor and the lot editor in the stand-in host, worked as the
// user works them: opened from the menu, a placed lot's model tool and the
// detail tool's page; loading lot drawings, editing, deleting, the texture
// size ratio, the preview and the thumbnail it gives.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "BayplannerMain.h"
#include "PLFrameReceiveModel.h"
#include "ParkingLotEditor.h"
#include "ParkingLotListEditor.h"
#include "ParkingTestDrawings.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"

namespace {

using TFormWork = TScriptedDialogResponder::TFormWork;

// A 3 m wide, 12 m deep lot with stalls, raised 0.5 m.
Owned<ParkingLotClass> BayLot(const std::string& aName) {
  Owned<ParkingLotClass> lot = LotFromBody(ElementXml("outline", 0, RectangleNodes(0, 0, 3000, 12000)) +
                                           ElementXml("stall", 120, RectangleNodes(200, 200, 2800, 5000)));
  lot->SetName(aName);
  lot->SetElementThickness(pekOutline, 0.5);
  return lot;
}

// Collects the distinct colours of a bitmap. Tests use the size of the set to tell a drawn picture
// from a blank one, which has a single colour.
std::set<uint32_t> ColoursOf(const TBitmap& aBitmap) {
  std::set<uint32_t> colours;
  for (int y = 0; y < aBitmap.GetHeight(); ++y)
    for (int x = 0; x < aBitmap.GetWidth(); ++x) colours.insert(static_cast<uint32_t>(aBitmap.GetPixelColor(x, y)));
  return colours;
}

// Runs the plugin in the test host with every modal form answered by a script. Expectations are
// queued before the call that opens the form, because that call returns only once the form is
// closed. A form's work returns the modal result, or mrNone when a button or key it pressed has
// already closed the form.
class ParkingEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->SetDataRootFolder((host.Folder().Path() / "data").string());
    host->NewProject("bay");
    // Each test gets a fresh plugin, reached through the global APlugin, so definitions, textures
    // and placed lots do not carry over.
    APlugin = Create<TZqBayplanner>();
  }
  void TearDown() override {
    // Freeing the plugin must also take down both editor forms and clear their globals; a pointer
    // left behind would reach into the next test.
    APlugin.reset();
    EXPECT_EQ(ParkingLotListEditorClass, nullptr);
    EXPECT_EQ(ParkingLotEditorClass, nullptr);
    // Fails the test if a queued dialog never came up, so an expectation also proves that its
    // dialog was opened.
    EXPECT_NO_THROW(responder.CheckAllAnswered());
  }

  TZqHostProject& Project() { return *ZqMust(host->Project()); }
  ParkingsClass& Parkings() { return APlugin->parkings; }
  // A picture of that size in the project's ground textures.
  void AddTexture(const std::string& aName, int aWidth, int aHeight) {
    // Tests write the picture before opening the editor, which then finds it here in the data
    // folder set by SetUp.
    const std::filesystem::path folder = host.Folder().Path() / "data" / "Textures" / "Ground";
    std::filesystem::create_directories(folder);
    TBitmap picture(aWidth, aHeight);
    // A colour of its own, which the ratio test counts to see how much of the texture was painted
    // into a row.
    picture.Fill(TRGBA{200, 40, 40, 255});
    picture.SaveToFile((folder / (aName + ".png")).string());
  }
  // The lot editor on aLot, worked by aWork.
  TModalResult EditLot(ParkingLotClass& aLot, TFormWork aWork) {
    // The editor works directly on aLot, so the caller sees the changes whether the form ends in
    // mrOk or mrCancel.
    responder.ExpectForm("ParkingLotEditorClass", std::move(aWork));
    return ParkingLotEditor(Application).ShowModal(aLot);
  }
  // A lot of each definition index placed from the detail tool's page.
  void Place(std::initializer_list<int> aDefinitions) {
    TZqHostDetailTool* tool = host->OpenDetailTool();
    tool->PageControl->SetActivePage(ZqMust(APlugin->TabSheetReceiveModel()));
    // Lots are put 20 m apart along x, at 10, 30, 50 and so on, so that a test can work out each
    // object's position from its index.
    double x = 10;
    for (int index : aDefinitions) {
      APlugin->FrameReceiveModelSheet()->ComboBoxParkingLot->SetItemIndex(index);
      bool placed = false;
      // Stands for the user's click in the project; the plugin's handler reports through placed
      // whether it put a lot there.
      RaiseEvent<ZqEvent::DefaultModelPut>(&host.Host(), x, 10.0, placed);
      // A failed ASSERT leaves only this helper, not the calling test, which goes on with fewer
      // lots.
      ASSERT_TRUE(placed);
      x += 20;
    }
  }
  TZqHostCustomObjectInstance& Object(int aIndex) { return *ZqMust(Project().CustomObjects().Get(aIndex)); }
  bool Busy() { return host->MainForm().IsBusy(); }

  TZqTestHost host;
  TScriptedDialogResponder responder;
  // Declared after the responder it points to, so it is destroyed first and no dialog can reach a
  // responder that is gone.
  TDialogResponderScope answering{&responder};
};

using ParkingEditorsLot = ParkingEditorsTest;
using ParkingEditorsList = ParkingEditorsTest;
using ParkingEditorsEntries = ParkingEditorsTest;

}  // namespace

// ---------------------------------------------------------------- lot editor

TEST_F(ParkingEditorsLot, KeepTheRatioFollowsTheTexturesSidesBothWays) {
  // The sides 512 and 256 give a ratio of 2, which makes the length twice the width.
  AddTexture("wide", 512, 256);
  Owned<ParkingLotClass> lot = BayLot("Bay");
  EXPECT_EQ(EditLot(*lot,
                    [&](TCustomForm&) {
                      TParkingLotEditorClass& e = *ParkingLotEditorClass;
                      EXPECT_FALSE(e.CheckBoxRatio->GetEnabled());  // no texture row chosen yet
                      EXPECT_EQ(e.ComboBoxOutlineTexture->GetItems().GetCount(), 1);
                      EXPECT_EQ(e.ComboBoxOutlineTexture->GetItems()[0], "Outline");
                      e.ComboBoxOutlineTexture->SelectItem(0);
                      // The lot refers to the very texture object in the plugin's list, not to a
                      // copy.
                      EXPECT_EQ(lot->GetTexture(), APlugin->textures[0]);
                      // The row shows the texture cut to 58 x 58.
                      TBitmap row(120, 60);
                      row.Fill(TRGBA{255, 255, 255, 255});
                      TZqCanvas canvas(row);
                      e.ComboBoxOutlineTexture->PaintTo(canvas);
                      // Counts the pixels in the texture's colour. A full 58 x 58 square of it,
                      // starting at (1, 1), shows that the large picture was cut to size and not
                      // shrunk into the row, which would leave 58 x 29.
                      int red = 0;
                      for (int y = 0; y < 60; ++y)
                        for (int x = 0; x < 120; ++x) red += row.GetPixel(x, y) == TRGBA{200, 40, 40, 255};
                      EXPECT_EQ(red, PARKING_LOT_THUMBNAIL_SIZE * PARKING_LOT_THUMBNAIL_SIZE);
                      EXPECT_EQ(row.GetPixel(1, 1), (TRGBA{200, 40, 40, 255}));
                      EXPECT_TRUE(e.CheckBoxRatio->GetEnabled());
                      e.CheckBoxRatio->Check(true);
                      EXPECT_TRUE(lot->p_textureRatioOutline);
                      // A typed width sets the length, 10 x 2 = 20. The next edit goes the other
                      // way, and 8 / 2 = 4 becomes the width.
                      e.ZqRealSpinEditTextureWidth->SetTextAsUser("10");
                      EXPECT_DOUBLE_EQ(e.ZqRealSpinEditTextureLength->GetValue(), 20);
                      e.ZqRealSpinEditTextureLength->SetTextAsUser("8");
                      EXPECT_DOUBLE_EQ(e.ZqRealSpinEditTextureWidth->GetValue(), 4);
                      EXPECT_DOUBLE_EQ(lot->p_textureLengthOutline, 8);
                      EXPECT_DOUBLE_EQ(lot->p_textureWidthOutline, 4);
                      // A stretched texture has no repeat size of its own, so the size edits are
                      // switched off.
                      e.rbParkingStretch->Check();
                      EXPECT_TRUE(lot->p_textureSretchedOutline);
                      EXPECT_FALSE(e.ZqRealSpinEditTextureWidth->GetEnabled());
                      return mrCancel;
                    }),
            mrCancel);
}

TEST_F(ParkingEditorsLot, ATextureWithoutASideGivesNoRatioAndTheSizesStay) {
  // A texture whose picture is gone reports 0 x 0; the test owns it, past the lot that uses it.
  IZqTexture* empty = Project().CreateEmptyTexture();
  Owned<TObject> emptyOwner(empty->GetSelf());
  Owned<ParkingLotClass> lot = BayLot("Bay");
  EditLot(*lot, [&](TCustomForm&) {
    TParkingLotEditorClass& e = *ParkingLotEditorClass;
    // Put straight into the plugin's list, as no file gives such a texture. The combo box must be
    // updated afterwards to get a row for it.
    APlugin->textures.push_back(empty);
    e.UpdateComboBoxOutline();
    e.ComboBoxOutlineTexture->SelectItem(0);
    e.ZqRealSpinEditTextureWidth->SetTextAsUser("3");
    e.ZqRealSpinEditTextureLength->SetTextAsUser("7");
    e.CheckBoxRatio->Check(true);
    // Zero stands for no usable ratio. The sizes must then stay independent even with the box
    // checked: typing 5 as the width leaves the length at 7, where multiplying by the ratio would
    // wipe it out.
    EXPECT_EQ(e.GetTextureRatio(), 0);
    e.ZqRealSpinEditTextureWidth->SetTextAsUser("5");
    EXPECT_DOUBLE_EQ(e.ZqRealSpinEditTextureLength->GetValue(), 7);
    EXPECT_DOUBLE_EQ(lot->p_textureLengthOutline, 7);
    EXPECT_DOUBLE_EQ(lot->p_textureWidthOutline, 5);
    return mrCancel;
  });
}

TEST_F(ParkingEditorsLot, WithoutGroundTexturesTheTextureControlsStayDisabledAndTheLotKeepsNone) {
  Owned<ParkingLotClass> lot = BayLot("Bay");
  EditLot(*lot, [&](TCustomForm&) {
    TParkingLotEditorClass& e = *ParkingLotEditorClass;
    EXPECT_EQ(e.ComboBoxOutlineTexture->GetItems().GetCount(), 0);
    // Without a texture none of these settings has anything to act on.
    for (TControl* c : std::initializer_list<TControl*>{e.rbParkingRepeat, e.rbParkingStretch, e.CheckBoxRatio,
                                                         e.ZqRealSpinEditTextureWidth, e.ZqRealSpinEditTextureLength})
      EXPECT_FALSE(c->GetEnabled()) << c->GetName();
    EXPECT_TRUE(e.rbParkingRepeat->GetChecked());
    // Refreshing finds no textures either and must not enable the controls as a side effect.
    e.ButtonRefresh->Click();
    EXPECT_FALSE(e.rbParkingRepeat->GetEnabled());
    return mrCancel;
  });
  EXPECT_EQ(lot->GetTexture(), nullptr);
}

TEST_F(ParkingEditorsLot, TheControlsShowTheLotAndSetItAtOnce) {
  Owned<ParkingLotClass> lot = BayLot("Bay");
  // These values are set before the editor opens, so the checks below show that the controls are
  // filled from the lot and not from defaults.
  lot->SetElementLineWidth(pekStall, 0.15);
  lot->SetElementColor(pekStop, 0x00C0FF);
  lot->SetElementVisible(pekArrow, false);
  EditLot(*lot, [&](TCustomForm& form) {
    TParkingLotEditorClass& e = *ParkingLotEditorClass;
    EXPECT_EQ(form.GetCaption(), "Parking Lot Editor");
    EXPECT_EQ(e.TabSheetHandicapped->GetCaption(), "Handicapped parking space");
    EXPECT_EQ(e.ButtonRefresh->GetCaption(), "Refresh ");
    EXPECT_EQ(e.ButtonSpin->GetHint(), "Spin");
    EXPECT_EQ(e.EditName->GetText(), "Bay");
    // The edit shows the value with its unit, while a number typed without one, as below, is
    // accepted too.
    EXPECT_EQ(e.ZqRealSpinEditStall->GetText(), "0.15 m");
    EXPECT_EQ(e.dfsColorButtonStop->GetSelectedColor(), 0x00C0FF);
    EXPECT_FALSE(e.CheckBoxArrow->GetChecked());
    // Values outside an edit's range come back held in it.
    EXPECT_DOUBLE_EQ(lot->p_lineWidthLane, 0.05);
    e.EditName->SetTextAsUser("Bay 2");
    // The stall edit is on a page of its own, so the page is brought to the front first, as a user
    // would do.
    e.PageControlParkingLot->SwitchPage(e.TabSheetStall);
    e.ZqRealSpinEditStall->SetTextAsUser("0.3");
    e.PageControlParkingLot->SwitchPage(e.TabSheetHandicapped);
    e.dfsColorButtonHandicapped->PickPaletteColor(12);  // blue
    e.CheckBoxHandicapped->Check(false);
    return mrCancel;
  });
  // Cancel leaves the changes on the lot, which is the caller's to drop.
  EXPECT_EQ(lot->GetName(), "Bay 2");
  EXPECT_DOUBLE_EQ(lot->GetLineWidth(pekStall), 0.3);
  // Blue is 0xFF0000 because red is in the low byte. The handicapped page has one colour button
  // and one check box for two kinds, so both disability and boarding must follow each of them.
  EXPECT_EQ(lot->GetColor(pekDisability), 0xFF0000u);
  EXPECT_EQ(lot->GetColor(pekBoarding), 0xFF0000u);
  EXPECT_FALSE(lot->GetVisible(pekDisability));
  EXPECT_FALSE(lot->GetVisible(pekBoarding));
  EXPECT_EQ(lot->GetThumbnail(), nullptr);
}

TEST_F(ParkingEditorsLot, ThePreviewLooksAtTheLotSpinningAndPaintsWhileShown) {
  Owned<ParkingLotClass> lot = BayLot("Bay");
  // Half the lot's extents, from which the camera is placed. With the 0.5 m slab h.y is 0.25, so
  // the view point and the eye are both at 5 x 0.25 = 1.25 m.
  const GLPointType h{lot->GetMaximums().x / 2, lot->GetMaximums().y / 2, lot->GetMaximums().z / 2, 1};
  EditLot(*lot, [&](TCustomForm&) {
    TParkingLotEditorClass& e = *ParkingLotEditorClass;
    GLCameraClass& camera = *e.OpenGL->GetCamera();
    EXPECT_FLOAT_EQ(camera.ViewPoint().X(), h.x);
    EXPECT_FLOAT_EQ(camera.ViewPoint().Y(), 5 * h.y);
    EXPECT_FLOAT_EQ(camera.ViewPoint().Z(), 0);
    EXPECT_FLOAT_EQ(camera.EyePoint().X(), h.x);
    EXPECT_FLOAT_EQ(camera.EyePoint().Y(), 5 * h.y);
    // The eye differs from the view point only in z, so the preview looks level along that axis,
    // from a distance that grows with the lot.
    EXPECT_FLOAT_EQ(camera.EyePoint().Z(), 3 * h.z);
    EXPECT_EQ(camera.GetNearDistance(), 0.1);
    EXPECT_EQ(camera.GetFarDistance(), 1000);
    EXPECT_EQ(camera.GetMoveMode(), 1);
    EXPECT_TRUE(e.ButtonSpin->GetDown());
    // Each button selects one camera mode. Spin comes last, so the loop ends in the mode the
    // editor opened with.
    for (auto [button, mode] : {std::pair{e.ButtonLook, 2}, std::pair{e.ButtonInOut, 4}, std::pair{e.ButtonUpDown, 3},
                                std::pair{e.ButtonSpin, 1}}) {
      button->Click();
      EXPECT_EQ(camera.GetMoveMode(), mode);
    }
    EXPECT_TRUE(e.TimerOpenGl->GetEnabled());
    // In milliseconds: the preview is repainted about ten times a second.
    EXPECT_EQ(e.TimerOpenGl->GetInterval(), 100u);
    return mrCancel;
  });
  // The form object outlives ShowModal and can still be asked here. Its timer must have stopped,
  // or it would go on painting a preview nobody sees.
  EXPECT_FALSE(ParkingLotEditorClass->TimerOpenGl->GetEnabled());
}

TEST_F(ParkingEditorsLot, OkStoresAThumbnailOfThePreviewAndCancelMakesNone) {
  Owned<ParkingLotClass> lot = BayLot("Bay");
  // Cancelled first on the same lot, so the thumbnail found later can only come from the confirmed
  // edit.
  EXPECT_EQ(EditLot(*lot, [](TCustomForm&) { return mrCancel; }), mrCancel);
  EXPECT_EQ(lot->GetThumbnail(), nullptr);
  EXPECT_EQ(EditLot(*lot,
                    [&](TCustomForm&) {
                      ParkingLotEditorClass->ButtonOk->Click();
                      // The click on OK has already set the result; mrNone lets it stand, and
                      // EditLot returns mrOk.
                      return mrNone;
                    }),
            mrOk);
  const TBitmap& thumbnail = *ZqMust(lot->GetThumbnail());
  EXPECT_EQ(thumbnail.GetWidth(), PARKING_LOT_THUMBNAIL_SIZE);
  EXPECT_EQ(thumbnail.GetHeight(), PARKING_LOT_THUMBNAIL_SIZE);
  // More than one colour means the lot was drawn and the thumbnail is not just background.
  EXPECT_GT(ColoursOf(thumbnail).size(), 1u);
}

TEST_F(ParkingEditorsLot, TheThumbnailResamplerComesFromTheSettings) {
  // Nearest pixels keep only colours the preview has; averaging makes new ones.
  std::map<int, size_t> colours;
  for (int resampler : {ZQ_RESAMPLER_NEAREST, ZQ_RESAMPLER_AREA}) {
    // Written before the editor opens, so the thumbnail made on OK uses this resampler.
    globalEnvironment->WriteIntegerTo("Bayplanner", "Settings", "thumbnailResampler", resampler);
    Owned<ParkingLotClass> lot = BayLot("Bay");
    TBitmap preview;
    EditLot(*lot, [&](TCustomForm&) {
      // The preview is repainted and copied right before OK, so that the copy and the thumbnail
      // are of the same view.
      ParkingLotEditorClass->OpenGL->Refresh();
      ParkingLotEditorClass->OpenGL->DumpToBitmap(preview);
      ParkingLotEditorClass->ButtonOk->Click();
      return mrNone;
    });
    const std::set<uint32_t> shown = ColoursOf(preview), made = ColoursOf(*ZqMust(lot->GetThumbnail()));
    // Counts the thumbnail's colours that the preview does not have: none when pixels are only
    // picked, some when neighbours are averaged across an edge.
    colours[resampler] = std::count_if(made.begin(), made.end(), [&](uint32_t c) { return !shown.count(c); });
  }
  // Removed again so that the setting does not reach beyond this test.
  globalEnvironment->DeleteValue("Bayplanner", "Settings", "thumbnailResampler");
  EXPECT_EQ(colours[ZQ_RESAMPLER_NEAREST], 0u);
  EXPECT_GT(colours[ZQ_RESAMPLER_AREA], 0u);
}

// ---------------------------------------------------------------- list editor

TEST_F(ParkingEditorsList, LoadingADrawingAddsItOnOkOnlyAndListsItWithItsThumbnail) {
  Parkings().push_back(BayLot("Visitors"));
  const std::string file = FixturePath("lot.pfr");
  // Queued first because the list is the outermost form. The clicks in its work open the dialogs
  // queued below, which are used up in that order: file, editor, file, editor.
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm& form) {
    TParkingLotListEditorClass& list = *ParkingLotListEditorClass;
    EXPECT_EQ(form.GetCaption(), "Parking Lot List Editor");
    EXPECT_EQ(list.ButtonNew->GetCaption(), "Load");
    // A definition exists but no row is selected, so there is nothing to edit or delete.
    EXPECT_FALSE(list.ButtonEdit->GetEnabled());
    EXPECT_FALSE(list.ButtonDelete->GetEnabled());
    // The loaded lot joins the definitions only once its editor is confirmed; after a cancel both
    // the array and the list are as before.
    list.ButtonNew->Click();  // cancelled in the lot editor
    EXPECT_EQ(Parkings().size(), 1u);
    EXPECT_EQ(list.ListBoxParkingLot->GetItems().GetCount(), 1);
    EXPECT_FALSE(Busy());
    list.ButtonNew->Click();  // confirmed
    EXPECT_EQ(list.OpenDialogFile->GetInitialDir(), (host.Folder().Path() / "data" / "Save").string());
    EXPECT_EQ(list.OpenDialogFile->GetFilter(), "Pavix Parking files (*.pfr)|*.pfr");
    return mrCancel;
  });
  responder.ExpectOpenFile(file);
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    // The main form is held busy while the lot editor is open and must be free again after either
    // ending.
    EXPECT_TRUE(Busy());
    return mrCancel;
  });
  responder.ExpectOpenFile(file);
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    ParkingLotEditorClass->EditName->SetTextAsUser("Bay 2");
    ParkingLotEditorClass->ButtonOk->Click();
    return mrNone;
  });
  ShowParkingLotListEditor();
  ASSERT_EQ(Parkings().size(), 2u);
  EXPECT_EQ(Parkings()[1]->GetName(), "Bay 2");
  // The first definition was made by the test without an editor; only the loaded one went through
  // OK and so got a thumbnail.
  EXPECT_EQ(ZqMust(Parkings()[1]->GetThumbnail())->GetWidth(), PARKING_LOT_THUMBNAIL_SIZE);
  EXPECT_FALSE(Busy());

  // Each row: the thumbnail scaled into the row, the name below it.
  TParkingLotListEditorClass& list = *ParkingLotListEditorClass;
  ASSERT_EQ(list.ListBoxParkingLot->GetItems().GetCount(), 2);
  // Two rows of 74 pixels each.
  TBitmap rows(300, 2 * 74);
  rows.Fill(TRGBA{255, 255, 255, 255});
  TZqCanvas canvas(rows);
  list.ListBoxParkingLot->PaintTo(canvas);
  std::set<uint32_t> secondRow;
  // The second row covers y = 74 to 147. Two pixels at its top and 20 at its bottom are left out,
  // so that only the thumbnail is looked at and not the name.
  for (int y = 76; y < 2 * 74 - 20; ++y)
    for (int x = 0; x < 300; ++x) secondRow.insert(static_cast<uint32_t>(rows.GetPixelColor(x, y)));
  // A background and one flat colour would give two; more than that shows that a picture was
  // painted.
  EXPECT_GT(secondRow.size(), 2u);
  ASSERT_FALSE(canvas.GetTexts().empty());
  EXPECT_EQ(canvas.GetTexts().back().Text, "Bay 2");
}

TEST_F(ParkingEditorsList, AnUnreadableDrawingIsReportedOnceAndAddsNothing) {
  const std::string bad = host.Folder().File("bad.pfr");
  // The XML breaks off inside a tag, so the file opens but cannot be parsed.
  WriteBytes(bad, "<Parking><Element name=\"outline\"");
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    ParkingLotListEditorClass->ButtonNew->Click();
    EXPECT_EQ(ParkingLotListEditorClass->ListBoxParkingLot->GetItems().GetCount(), 0);
    return mrCancel;
  });
  responder.ExpectOpenFile(bad);
  // One message naming the file is expected and no lot editor, as there is no lot to show.
  responder.ExpectMessage("bad.pfr", mrOk);
  ShowParkingLotListEditor();
  EXPECT_TRUE(Parkings().empty());
  // The failed load must release the main form just like a successful one.
  EXPECT_FALSE(Busy());
}

TEST_F(ParkingEditorsList, ADefinitionAPlacedLotUsesCannotBeDeletedUntilTheLotIsGone) {
  for (const char* name : {"A", "B", "C"}) Parkings().push_back(BayLot(name));
  // Places one lot of definition B; A and C stay unused.
  Place({1});
  // C's address is kept to show that deleting B moves C up to index 1 without replacing the
  // object.
  ParkingLotClass* c = Parkings()[2].get();
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    TParkingLotListEditorClass& list = *ParkingLotListEditorClass;
    list.ListBoxParkingLot->SelectItem(1);
    EXPECT_EQ(list.GetCurrentParkingLot(), Parkings()[1].get());
    EXPECT_TRUE(list.ButtonEdit->GetEnabled());
    // Use by a placed lot blocks deleting only; the definition can still be edited.
    EXPECT_FALSE(list.ButtonDelete->GetEnabled());
    Project().DeleteCustomObjectInstance(&static_cast<IZqCustomObjectInstance&>(Object(0)));
    // The row is selected again so that the buttons are set anew, now that the only placed lot is
    // gone.
    list.ListBoxParkingLot->SelectItem(1);
    EXPECT_TRUE(list.ButtonDelete->GetEnabled());
    list.ButtonDelete->Click();
    // The deleted definition must not stay behind as the current one, since it no longer exists.
    EXPECT_EQ(list.GetCurrentParkingLot(), nullptr);
    EXPECT_FALSE(list.ButtonDelete->GetEnabled());
    EXPECT_EQ(list.ListBoxParkingLot->GetItems().GetCount(), 2);
    // Escape in the list closes the editor.
    list.ListBoxParkingLot->PressKey(27);
    // The key press has closed the form already, so the work adds no result of its own.
    return mrNone;
  });
  ShowParkingLotListEditor();
  ASSERT_EQ(Parkings().size(), 2u);
  EXPECT_EQ(Parkings()[0]->GetName(), "A");
  EXPECT_EQ(Parkings()[1].get(), c);
  EXPECT_FALSE(ParkingLotListEditorClass->GetVisible());
}

TEST_F(ParkingEditorsList, EditConfirmedReplacesTheDefinitionInItsPlace) {
  for (const char* name : {"A", "B", "C"}) Parkings().push_back(BayLot(name));
  // Compared only after the cancelled edit. The confirmed one puts another object in the array,
  // after which this pointer must not be used.
  ParkingLotClass* b = Parkings()[1].get();
  const TGUID bGuid = b->GetGuid();
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    TParkingLotListEditorClass& list = *ParkingLotListEditorClass;
    list.ListBoxParkingLot->SelectItem(1);
    list.ButtonEdit->Click();  // cancelled
    // The cancelled editor had renamed its lot to "changed"; the definition is untouched because
    // the list hands out a copy for editing.
    EXPECT_EQ(Parkings()[1].get(), b);
    list.ButtonEdit->Click();
    // The selection moves on to the replacement, so the list does not hold on to the old object.
    EXPECT_EQ(list.GetCurrentParkingLot(), Parkings()[1].get());
    EXPECT_EQ(list.ListBoxParkingLot->GetItems()[1], "B2");
    list.ButtonHelp->Click();
    return mrCancel;
  });
  // Queued for the first click on Edit; the next expectation answers the second.
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    ParkingLotEditorClass->EditName->SetTextAsUser("changed");
    return mrCancel;
  });
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    ParkingLotEditorClass->EditName->SetTextAsUser("B2");
    ParkingLotEditorClass->ButtonHelp->Click();
    ParkingLotEditorClass->ButtonOk->Click();
    return mrNone;
  });
  ShowParkingLotListEditor();
  ASSERT_EQ(Parkings().size(), 3u);
  EXPECT_EQ(Parkings()[1]->GetName(), "B2");
  // The replacement takes over the old GUID, so the definition keeps its identity although the
  // object is new.
  EXPECT_EQ(Parkings()[1]->GetGuid(), bGuid);
  // What was the editor's working copy is now a definition in its own right and must not be marked
  // as a clone.
  EXPECT_FALSE(Parkings()[1]->GetIsClone());
  EXPECT_EQ(Parkings()[2]->GetName(), "C");
  // The two help buttons, one in each editor, lead to different topics, and the host's log shows
  // that both were opened.
  EXPECT_NE(host.LogText().find("help: topic 10247"), std::string::npos);
  EXPECT_NE(host.LogText().find("help: topic 10246"), std::string::npos);
}

TEST_F(ParkingEditorsList, ADefinitionReplacedWhileTheListWasClosedIsNoLongerSelected) {
  for (const char* name : {"A", "B"}) Parkings().push_back(BayLot(name));
  Place({1});
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    // Leaves B selected when the list closes. The form is kept between showings, and so is its
    // selection.
    ParkingLotListEditorClass->ListBoxParkingLot->SelectItem(1);
    return mrCancel;
  });
  ShowParkingLotListEditor();
  EXPECT_EQ(ParkingLotListEditorClass->GetCurrentParkingLot(), Parkings()[1].get());
  // The placed lot's edit frees the definition the list had selected.
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    ParkingLotEditorClass->ButtonOk->Click();
    return mrNone;
  });
  // Opens the lot editor from the placed lot, without the list, which therefore takes no part in
  // replacing the definition.
  Object(0).Edit();
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    // On reopening, the list must notice that its remembered definition is gone; otherwise Edit
    // and Delete would work on a freed lot.
    EXPECT_EQ(ParkingLotListEditorClass->GetCurrentParkingLot(), nullptr);
    EXPECT_FALSE(ParkingLotListEditorClass->ButtonEdit->GetEnabled());
    EXPECT_FALSE(ParkingLotListEditorClass->ButtonDelete->GetEnabled());
    return mrCancel;
  });
  ShowParkingLotListEditor();
}

// ---------------------------------------------------------------- the ways in

TEST_F(ParkingEditorsEntries, TheMenuItemShowsTheListEditor) {
  // No work is given, so the form simply closes with mrCancel.
  responder.ExpectForm("ParkingLotListEditorClass", mrCancel);
  EXPECT_TRUE(host->MainForm().ClickMenuItem("Load Parking Lot"));
  EXPECT_NE(ParkingLotListEditorClass, nullptr);
  EXPECT_EQ(ParkingLotListEditorClass->GetOwner(), Application);
}

TEST_F(ParkingEditorsEntries, APlacedLotsEditRestylesEveryLotOfItsDefinitionAndKeepsItsPlace) {
  for (const char* name : {"A", "B", "C"}) Parkings().push_back(BayLot(name));
  const TGUID bGuid = Parkings()[1]->GetGuid();
  // Objects 0, 2 and 3 are lots of B and object 1 is a lot of A, which must stay as it is.
  Place({1, 0, 1, 1});
  // Notes the main form's state once inside the editor and once after it, which gives {true,
  // false}.
  std::vector<bool> busy;
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    busy.push_back(Busy());
    EXPECT_EQ(ParkingLotEditorClass->GetParking()->GetName(), "B");
    ParkingLotEditorClass->PageControlParkingLot->SwitchPage(ParkingLotEditorClass->TabSheetStall);
    ParkingLotEditorClass->dfsColorButtonStall->PickPaletteColor(9);  // red
    ParkingLotEditorClass->ButtonOk->Click();
    return mrNone;
  });
  // Goes in through object 2, neither the first object nor the first lot of B, so the right
  // definition has to be found from the lot itself.
  TZqHostModelTool& tool = *ZqMust(host->OpenModelTool(&static_cast<IZqCustomObjectInstance&>(Object(2))));
  tool.ButtonEdit->Click();
  busy.push_back(Busy());
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  ASSERT_EQ(Parkings().size(), 3u);
  EXPECT_EQ(Parkings()[1]->GetGuid(), bGuid);
  EXPECT_EQ(Parkings()[1]->GetColor(pekStall), 0x0000FFu);
  EXPECT_EQ(ParkingLotEditorClass->GetOwner(), Application);
  for (int i : {0, 2, 3}) {
    // Each placed object has its own copy of the lot, found by the object's GUID. Changing the
    // definition alone would not restyle these copies.
    ParkingLotClass* copy = ZqMust(GetParkingLot(APlugin->parkingInstances, Object(i).GetGUID()));
    EXPECT_EQ(copy->GetColor(pekStall), 0x0000FFu) << i;
    // The x positions given by Place: 10, 50 and 70 for objects 0, 2 and 3. Restyling must not
    // move them.
    EXPECT_EQ(Object(i).GetPosition().x, 10.0f + 20 * i);
  }
  // The lot of A keeps its white stalls.
  EXPECT_EQ(ZqMust(GetParkingLot(APlugin->parkingInstances, Object(1).GetGUID()))->GetColor(pekStall), 0xFFFFFFu);

  // An edit that fails still leaves the main form free.
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) -> TModalResult {
    EXPECT_TRUE(Busy());
    throw EZqError("the editor broke");
  });
  // The exception must pass through the edit to the caller, with the busy state undone on the way.
  EXPECT_THROW(Object(0).Edit(), EZqError);
  EXPECT_FALSE(Busy());
}

TEST_F(ParkingEditorsEntries, TheDetailToolsButtonListsANewDefinitionLastAndSelectsTheFirstRow) {
  Parkings().push_back(BayLot("Visitors"));
  host->OpenDetailTool()->PageControl->SwitchPage(ZqMust(APlugin->TabSheetReceiveModel()));
  TParkingLotFrameReceiveModel& frame = *ZqMust(APlugin->FrameReceiveModelSheet());
  // Nothing is selected beforehand, so the index 0 found at the end can only have been set by the
  // button.
  frame.ComboBoxParkingLot->SetItemIndex(-1);
  responder.ExpectForm("ParkingLotListEditorClass", [&](TCustomForm&) {
    ParkingLotListEditorClass->ButtonNew->Click();
    return mrCancel;
  });
  responder.ExpectOpenFile(FixturePath("lot.pfr"));
  responder.ExpectForm("ParkingLotEditorClass", [&](TCustomForm&) {
    ParkingLotEditorClass->EditName->SetTextAsUser("Bay 2");
    ParkingLotEditorClass->ButtonOk->Click();
    return mrNone;
  });
  // Runs the whole chain queued above: the list, the file dialog and the lot editor. The combo box
  // is filled again when the list closes.
  frame.ButtonEditParkingLot->Click();
  ASSERT_EQ(frame.ComboBoxParkingLot->GetItems().GetCount(), 2);
  EXPECT_EQ(frame.ComboBoxParkingLot->GetItems()[1], "Bay 2");
  EXPECT_EQ(frame.ComboBoxParkingLot->GetItemIndex(), 0);
}

TEST_F(ParkingEditorsEntries, TheTourLoadsAndStylesALotAndSavesItWithItsThumbnail) {
  // The script names the drawing without a path, so it is copied into the folder the tour is
  // given.
  std::filesystem::copy_file(FixturePath("lot.pfr"), host.Folder().File("lot.pfr"));
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // As in the tests above, the expect lines come before the menu command that sets them off. Steps
  // within a form's work are separated by semicolons.
  std::istringstream script(
      "expect form ParkingLotListEditorClass do click ButtonNew; click ButtonClose\n"
      "expect open lot.pfr\n"
      "expect form ParkingLotEditorClass do set EditName Bay 2; page TabSheetStall; set ZqRealSpinEditStall 0.3; "
      "snapshot OpenGL bay-preview.png; click ButtonOk\n"
      "menu Load Parking Lot\n"
      "project save bay2.tvp\n");
  // A result of 0 means that every step went through; otherwise the host's log is printed to show
  // where it stopped.
  ASSERT_EQ(tour.Run(script, "bay"), 0) << host.LogText();
  ASSERT_EQ(Parkings().size(), 1u);
  EXPECT_DOUBLE_EQ(Parkings()[0]->GetLineWidth(pekStall), 0.3);
  TBitmap preview;
  preview.LoadFromFile(host.Folder().File("bay-preview.png"));
  EXPECT_GT(ColoursOf(preview).size(), 1u);
  const std::string saved = ZqReadFileBytes(host.Folder().File("bay2.tvp"));
  // Both the lot and its picture must be in the saved project, each under an entry of its own.
  EXPECT_NE(saved.find("ParkingLotClass_0"), std::string::npos);
  EXPECT_NE(saved.find("Thumbnail_0"), std::string::npos);
  std::string bytes;
  ASSERT_TRUE(Project().GetPluginDataStream("Thumbnail_0", bytes));
  // BM are the first two bytes of a BMP file, the format in which the thumbnail is stored.
  ASSERT_TRUE(bytes.starts_with("BM"));
  TBitmap thumbnail;
  // Decoding the stored bytes shows that a whole picture was written and not just its header.
  thumbnail.LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(thumbnail.GetWidth(), PARKING_LOT_THUMBNAIL_SIZE);
  EXPECT_EQ(thumbnail.GetHeight(), PARKING_LOT_THUMBNAIL_SIZE);
}
