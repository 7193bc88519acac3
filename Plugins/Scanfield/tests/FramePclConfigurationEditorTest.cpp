// The configuration list editor and the configuration editor: the update
// set and Apply with its question, edits that wait for Apply, stream
// angles, and deleting configurations from the list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestHost.h"
#include "pclDialogAnswer.h"
#include "Vcl/Dialogs.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclShootingLocation.h"
#include "windows/F_pclConfigurationEditor.h"

namespace {

// These tests drive the configuration list frame and the editor frame inside it against a real
// point cloud model, with no window or user present. Attach hands the model's configurations to
// the list, Select picks a row and refreshes the actions, and Press and Release call the list's
// mouse handlers directly. Message boxes are answered by a TDialogAnswer installed for the length
// of a scope. The counter changes records OnChange of the outer list, so edits made in the inner
// editor are seen there too. List rows count from 0, while configurations and streams count from
// 1.
class FramePclConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Site");
    model = Create<PointCloudModelClass>(nullptr);
    list = Create<TFramePclConfigurationListEditor>(nullptr);
    list->OnChange = [this](TObject*) { ++changes; };
    editor = list->FramePclConfigurationEditor;
  }
  void TearDown() override {
    // The list goes first because it was given the model's configuration collection and must not
    // outlive it.
    list.reset();
    model.reset();
  }
  // A configuration with two streams and one log whose location has a photo.
  pclConfiguratinClass* NewConfiguration(const std::string& aName) {
    pclConfiguratinClass* c = ZqMust(model->Configurations())->AddNew();
    c->SetName(aName);
    for (int i = 0; i < 2; ++i) c->AddNewStream()->SetTagName("cam" + std::to_string(i + 1));
    // AddNew returns the general location type, but AddPicture needs the picture location, hence
    // the checked cast.
    auto* location = ZqMust(dynamic_cast<pclPictureLocationClass*>(model->Locations().AddNew()));
    auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(location);
    location->AddPicture(photo);
    c->AddNewLog()->SetLocation(location);
    photos.push_back(photo);
    return c;
  }
  void Attach() {
    list->SetCollection(model->Configurations());
    list->SetupEditors();
  }
  void Select(int aRow) {
    // Selecting a row does not by itself bring the actions up to date. In a running VCL program
    // that happens when idle, so the tests ask for it by hand before reading an action's enabled
    // state.
    list->ListViewConfiguration->SetItemIndex(aRow);
    editor->ActionList->UpdateActions();
  }
  void Press(int aRow, int dx = 0) {
    // The point is the centre of the row's delete control moved sideways by dx, so 0 hits the
    // image and a large enough dx misses it.
    const TRect r = list->GetControlRect(aRow);
    list->ListViewConfiguration->OnMouseDown(list->ListViewConfiguration, mbLeft, {}, (r.Left + r.Right) / 2 + dx,
                                             (r.Top + r.Bottom) / 2);
  }
  void Release(int aRow, int dx = 0) {
    const TRect r = list->GetControlRect(aRow);
    list->ListViewConfiguration->OnMouseUp(list->ListViewConfiguration, mbLeft, {}, (r.Left + r.Right) / 2 + dx,
                                           (r.Top + r.Bottom) / 2);
  }

  TZqTestHost host;
  Owned<PointCloudModelClass> model;
  Owned<TFramePclConfigurationListEditor> list;
  TFramePclConfigurationEditor* editor = nullptr;
  std::vector<pclPhotoProxyClass*> photos;
  int changes = 0;
};

}  // namespace

// The model has no configurations here, so nothing can be selected. The position box shows that
// checked and enabled are separate states: it starts ticked although it cannot be used.
TEST_F(FramePclConfiguration, CaptionsComeFromTheTextTableAndEveryControlStartsDisabled) {
  Attach();
  EXPECT_EQ(list->LabelConfigurationList->GetCaption(), "Configuration List :");
  EXPECT_EQ(list->ListViewConfiguration->Columns()[1].Caption, "Name");
  EXPECT_EQ(editor->CheckBoxFOV->GetCaption(), "Photo FOV (˚) :");
  EXPECT_EQ(editor->LabelHorizontal->GetCaption(), "Horizontal :");
  EXPECT_EQ(editor->ButtonApply->GetCaption(), "Apply");
  EXPECT_FALSE(editor->EditFOV->GetEnabled());
  EXPECT_FALSE(editor->CheckBoxPosition->GetEnabled());
  EXPECT_TRUE(editor->CheckBoxPosition->GetChecked());
  EXPECT_FALSE(editor->ActionApply->GetEnabled());
}

TEST_F(FramePclConfiguration, UncheckingAllFiveBoxesDisablesApply) {
  NewConfiguration("rig");
  Attach();
  ASSERT_EQ(list->ListViewConfiguration->GetItemCount(), 1);
  EXPECT_EQ(list->ListViewConfiguration->GetItem(0).Caption, "1");
  // The Delete column shows the delete button, image 2 of the list's images.
  EXPECT_EQ(list->ListViewConfiguration->GetSmallImages(), list->ImageList);
  // The two entries are the sub-items after the caption: the name has no image, written as -1, and
  // the delete column has image 2.
  EXPECT_EQ(list->ListViewConfiguration->GetItem(0).SubItemImages, (std::vector<int>{-1, 2}));
  Select(0);
  EXPECT_TRUE(editor->ActionApply->GetEnabled());
  for (TCheckBox* box : {editor->CheckBoxFOV, editor->CheckBoxYaw, editor->CheckBoxPitch, editor->CheckBoxRoll,
                         editor->CheckBoxPosition})
    box->SetChecked(false);
  EXPECT_EQ(editor->GetUpdateParamSet().Bits, 0);
  // Clearing the boxes changes the update set at once, but the action's enabled state follows only
  // after this refresh.
  editor->ActionList->UpdateActions();
  EXPECT_FALSE(editor->ActionApply->GetEnabled());
  // One ticked box is enough to make the set non-empty and Apply available again.
  editor->CheckBoxRoll->SetChecked(true);
  editor->ActionList->UpdateActions();
  EXPECT_TRUE(editor->ActionApply->GetEnabled());
  EXPECT_TRUE(editor->GetUpdateParamSet().Contains(pclUpdateParamType::_euRoll));
  EXPECT_EQ(changes, 0);
}

TEST_F(FramePclConfiguration, AHorizontalFieldOfViewReachesThePhotosOnlyThroughApply) {
  pclConfiguratinClass* c = NewConfiguration("rig");
  Attach();
  Select(0);
  editor->EditFOV->SetValue(90);
  // The field takes degrees and the configuration stores radians: 90 becomes pi/2 straight away,
  // while the photo keeps 0 and no change is raised.
  EXPECT_DOUBLE_EQ(c->SaveData().FOV, M_PI / 2);
  EXPECT_EQ(photos[0]->FOV(), 0);
  EXPECT_EQ(changes, 0);
  {
    // Cancelling the question must leave the photo as it was.
    TDialogAnswer cancel(mrCancel);
    TDialogResponderScope scope(&cancel);
    editor->ActionApply->Execute();
  }
  EXPECT_EQ(photos[0]->FOV(), 0);
  // The answer is declared outside the scope so that the questions it collected can still be read
  // once the scope has ended.
  TDialogAnswer ok(mrOk);
  {
    TDialogResponderScope scope(&ok);
    editor->ActionApply->Execute();
  }
  ASSERT_EQ(ok.Asked.size(), 1u);
  EXPECT_EQ(ok.Asked[0],
            "PhotoLog information is updated according to a Configuration setup.\r\n"
            "The value inputted with the Location tab is overwritten.");
  EXPECT_DOUBLE_EQ(photos[0]->FOV(), M_PI / 2);
  // The count is 1 after two runs of Apply, so the cancelled run raised nothing.
  EXPECT_EQ(changes, 1);
}

TEST_F(FramePclConfiguration, StreamAnglesAreEditedInDegreesAndRaiseAChange) {
  pclConfiguratinClass* c = NewConfiguration("rig");
  Attach();
  Select(0);
  TVirtualStringTree& tree = *editor->VSTree;
  ASSERT_EQ(tree.GetRootNodeCount(), 2u);
  // The second root node stands for stream 2, which GetStream also reaches with the number 2.
  PVirtualNode second = ZqMust(tree.GetNext(ZqMust(tree.GetFirst())));
  EXPECT_EQ(tree.GetText(second, TFramePclConfigurationEditor::colStream), "cam2");
  // Unlike the field of view, a stream angle raises a change as soon as it is typed: 45 degrees is
  // stored as pi/4 and shown back with three decimals.
  tree.SetText(second, TFramePclConfigurationEditor::colYaw, "45");
  EXPECT_DOUBLE_EQ(c->GetStream(2)->Yaw(), M_PI / 4);
  EXPECT_EQ(tree.GetText(second, TFramePclConfigurationEditor::colYaw), "45.000");
  EXPECT_EQ(changes, 1);
  // Text that is no number throws before anything is stored, so the pitch keeps its 0.
  EXPECT_THROW(tree.SetText(second, TFramePclConfigurationEditor::colPitch, "level"), EZqError);
  EXPECT_EQ(c->GetStream(2)->Pitch(), 0);
}

TEST_F(FramePclConfiguration, APressOnOneDeleteImageReleasedElsewhereDeletesNothing) {
  NewConfiguration("first");
  NewConfiguration("second");
  Attach();
  // Two ways to miss: released on another row, then released on the same row but 30 pixels to the
  // side. A deletion needs both halves of the click on one image.
  Press(0);
  Release(1);
  Press(0);
  Release(0, 30);
  EXPECT_EQ(ZqMust(model->Configurations())->GetNumberOfConfiguratins(), 2);
  TDialogAnswer cancel(mrCancel);
  {
    // A complete click does ask, and the answer alone decides. Cancel keeps both configurations
    // and raises no change.
    TDialogResponderScope scope(&cancel);
    Press(1);
    Release(1);
  }
  EXPECT_EQ(cancel.Asked, std::vector<std::string>{"Do you delete configuration?"});
  EXPECT_EQ(ZqMust(model->Configurations())->GetNumberOfConfiguratins(), 2);
  EXPECT_EQ(changes, 0);
}

TEST_F(FramePclConfiguration, DeletingTheSelectedConfigurationEmptiesAndDisablesTheEditor) {
  NewConfiguration("first");
  pclConfiguratinClass* second = NewConfiguration("second");
  Attach();
  Select(0);
  ASSERT_NE(editor->GetConfiguratin(), nullptr);
  EXPECT_TRUE(editor->EditFOV->GetEnabled());
  TDialogAnswer ok(mrOk);
  {
    TDialogResponderScope scope(&ok);
    Press(0);
    Release(0);
  }
  ASSERT_EQ(ZqMust(model->Configurations())->GetNumberOfConfiguratins(), 1);
  // The survivor moves up to number 1, and the list must be rebuilt to show its name in the first
  // row.
  EXPECT_EQ(model->Configurations()->GetConfiguratin(1), second);
  ASSERT_EQ(list->ListViewConfiguration->GetItemCount(), 1);
  EXPECT_EQ(list->ListViewConfiguration->GetItem(0).SubItems.at(0), "second");
  // The editor must let go of the deleted configuration, otherwise its fields and stream tree
  // would go on using a freed object.
  EXPECT_EQ(editor->GetConfiguratin(), nullptr);
  EXPECT_FALSE(editor->EditFOV->GetEnabled());
  EXPECT_FALSE(editor->CheckBoxFOV->GetEnabled());
  EXPECT_EQ(editor->VSTree->GetRootNodeCount(), 0u);
  EXPECT_EQ(changes, 1);
}
