// The centre-line table worked as a user would: its rows and cells, the
// keys by column, the road column's binding by name, the reverse flag, the
// colour dialog, deleting (the current one too) and the double click.
#include <functional>
#include <string>
#include <tuple>

#include "Vcl/Dialogs.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "pclRoadWindowsTest.h"
#include "windows/F_RoadTable.h"

namespace {

// Counts the two events apart: OnChange for edits to the roads, OnChangeCurrent for a move of the
// current marker.
class FrameRoadTable : public pclRoadWindowsTest {
 protected:
  void SetUp() override {
    pclRoadWindowsTest::SetUp();
    frame = Create<TFrameRoadTable>(nullptr);
    frame->SetPointCloudModel(model.get());
    frame->OnChange = [this](TObject*) { ++changes; };
    // Rows and roads are counted inside the event, because after the call a test could no longer
    // see whether the marker was cleared before or after the deletion. The starting value -1 means
    // the event has not fired.
    frame->OnChangeCurrent = [this](TObject*) {
      ++currentChanges;
      rowsAtCurrentChange = static_cast<int>(frame->VSTree->GetRootNodeCount());
      roadsAtCurrentChange = model->GetNumberofRoads();
    };
  }
  void TearDown() override {
    // The frame was given a bare pointer to the model, so it is destroyed before the base fixture
    // is taken down.
    frame.reset();
    pclRoadWindowsTest::TearDown();
  }
  std::string Cell(int aRow, TColumnIndex aColumn) { return frame->VSTree->GetText(Row(*frame->VSTree, aRow), aColumn); }
  // Keys go to the focused cell, so the tree, the node and the column are all set. It always uses
  // row 1, so the table must have been refreshed with at least one road.
  void Focus(TColumnIndex aColumn) {
    TVirtualStringTree& tree = *frame->VSTree;
    tree.SetFocus();
    tree.SetFocusedNode(Row(tree, 1));
    tree.SetFocusedColumn(aColumn);
  }
  // A click in the middle of the cell, where its image is.
  void ClickImage(int aRow, TColumnIndex aColumn) { frame->VSTree->ClickCell(Row(*frame->VSTree, aRow), aColumn); }

  Owned<TFrameRoadTable> frame;
  int changes = 0, currentChanges = 0, rowsAtCurrentChange = -1, roadsAtCurrentChange = -1;
};

}  // namespace

TEST_F(FrameRoadTable, AnEmptyModelShowsNoRowsAndTheCaptionsComeFromTheTexts) {
  frame->UpdateEditors(nullptr);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  // Entry c is compared with column c, so the list must follow the column order and hold at least
  // ColumnCount entries.
  const char* captions[] = {"", "Name", "Point Cloud", "Road", "Reverse", "Offset", "Length", "Colour", "Delete"};
  for (TColumnIndex c = 0; c < TFrameRoadTable::ColumnCount; ++c)
    EXPECT_EQ(frame->VSTree->GetHeader().GetColumns()[c]->GetText(), captions[c]) << c;
  // A null model is accepted and gives an empty table, just like a model without roads.
  frame->SetPointCloudModel(nullptr);
  frame->UpdateEditors(nullptr);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
}

TEST_F(FrameRoadTable, RowsShowTheCentreLinesInModelOrder) {
  // The traced road supplies a length of 300.000 and the untraced one 0.000, so the two rows cover
  // both cases. Row numbers count from 1.
  PCLRoadClass* first = AddRoad(true);
  PCLRoadClass* second = AddRoad(false);
  second->SetName("Second");
  second->SetOffset(12.5);
  second->SetReverse(true);
  frame->UpdateEditors(nullptr);
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 2u);
  EXPECT_EQ(frame->NodeRoad(Row(*frame->VSTree, 1)), first);
  EXPECT_EQ(Cell(1, TFrameRoadTable::colName), first->Name());
  EXPECT_EQ(Cell(1, TFrameRoadTable::colPointCloud), "scan");
  EXPECT_EQ(Cell(1, TFrameRoadTable::colRoad), "<Undefined>");
  EXPECT_EQ(Cell(1, TFrameRoadTable::colLength), "300.000");
  EXPECT_EQ(Cell(2, TFrameRoadTable::colName), "Second");
  EXPECT_EQ(Cell(2, TFrameRoadTable::colOffset), "12.500");
  EXPECT_EQ(Cell(2, TFrameRoadTable::colLength), "0.000");
  TVirtualStringTree& tree = *frame->VSTree;
  // The reverse flag picks the image: 13 for the second road, where it was set, and 9 for the
  // first. The current column gives -1, no image, as no road has been made current.
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 1), ikNormal, TFrameRoadTable::colReverse), 9);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 2), ikNormal, TFrameRoadTable::colReverse), 13);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 1), ikNormal, TFrameRoadTable::colDelete), 2);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 1), ikNormal, TFrameRoadTable::colCurrent), -1);
  // Surplus rows go when the model shrinks.
  model->DeleteRoad(second);
  frame->UpdateEditors(nullptr);
  EXPECT_EQ(tree.GetRootNodeCount(), 1u);
}

// What each key does on each column: opening the editor with the key in
// it, running the column's action, or nothing.
TEST_F(FrameRoadTable, KeysWorkByColumnAsTheTableSays) {
  // Start means an editor opens. Act is the column's own action: the road column opens its editor
  // with the list dropped down, the reverse column flips the flag and the colour column shows the
  // dialog. Nothing means no editor and no change.
  enum What { Nothing, Start, Act };
  using T = TFrameRoadTable;
  const std::vector<std::tuple<TColumnIndex, char, What>> cases = {
      {T::colName, '\r', Start},   {T::colName, ' ', Start},    {T::colName, '-', Start},
      {T::colName, '5', Start},    {T::colName, '?', Start},    {T::colName, 'k', Start},
      {T::colRoad, '\r', Act},     {T::colRoad, ' ', Start},    {T::colRoad, '7', Start},
      {T::colRoad, 'K', Start},    {T::colReverse, '\r', Nothing}, {T::colReverse, ' ', Act},
      {T::colReverse, '1', Nothing}, {T::colReverse, 'x', Nothing}, {T::colOffset, '\r', Start},
      {T::colOffset, ' ', Start},  {T::colOffset, '-', Start},  {T::colOffset, '3', Start},
      {T::colOffset, '?', Start},  {T::colOffset, 'x', Nothing}, {T::colOffset, '.', Nothing},
      {T::colColour, '\r', Act},   {T::colColour, ' ', Nothing}, {T::colColour, '4', Nothing},
      {T::colColour, 'c', Nothing}, {T::colLength, '\r', Nothing}, {T::colDelete, ' ', Nothing},
  };
  // All cases share this one road, so each compares the flag and the counter with their values
  // just before the key.
  PCLRoadClass* road = AddRoad(true);
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  for (const auto& [column, key, what] : cases) {
    SCOPED_TRACE(testing::Message() << "column " << column << ", key " << static_cast<int>(key));
    Focus(column);
    const bool reverse = road->Reverse();
    const int before = changes;
    // The answer must be queued before the key that opens the dialog. Cancelling keeps the change
    // counter still, and the pending count of 0 at the end of the case shows that the dialog
    // really came up.
    if (column == T::colColour && what == Act) responder.ExpectCancel(TZqDialogKind::Colour);
    // Return is sent as a virtual key and the others as characters with key code 0, so both ways
    // into the key handling are used.
    if (key == '\r')
      tree.PressKey(VK_RETURN);
    else
      tree.PressKey(0, {}, key);
    const bool editing = tree.IsEditing();
    if (what == Start) {
      ASSERT_TRUE(editing);
      // The road column's list takes the key as a search, not as text.
      if (key != '\r' && column != T::colRoad) {
        // The typed character replaces the old cell text: '5' on the name column leaves just "5"
        // in the editor.
        EXPECT_EQ(ZqMust(tree.GetEditLink()->GetEditor())->GetText(), std::string(1, key));
      }
    } else if (what == Act && column == T::colRoad) {
      ASSERT_TRUE(editing);
      EXPECT_TRUE(ZqMust(std::dynamic_pointer_cast<TComboEditLink>(tree.GetEditLink()).get())->GetDroppedDown());
    } else {
      EXPECT_FALSE(editing);
    }
    // Cancelling stores nothing, so opening an editor adds no change, and the next case starts
    // without one open.
    if (editing) tree.CancelEditNode();
    // Only a space on the reverse column may flip the flag, and that same key must add exactly one
    // change.
    EXPECT_EQ(road->Reverse() != reverse, column == T::colReverse && what == Act);
    EXPECT_EQ(changes - before, column == T::colReverse && what == Act ? 1 : 0);
    EXPECT_EQ(responder.GetPendingCount(), 0);
  }
}

TEST_F(FrameRoadTable, ADigitInTheOffsetColumnOpensTheEditorHoldingItAndTheNumberGoesToTheOffset) {
  PCLRoadClass* road = AddRoad(true);
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  Focus(TFrameRoadTable::colOffset);
  // A point does not open the offset editor, while a digit does and becomes its first character.
  tree.PressKey(0, {}, '.');
  EXPECT_FALSE(tree.IsEditing());
  tree.PressKey('4', {}, '4');
  ASSERT_TRUE(tree.IsEditing());
  auto& edit = *ZqMust(dynamic_cast<TEdit*>(tree.GetEditLink()->GetEditor()));
  EXPECT_EQ(edit.GetText(), "4");
  // The new text replaces the "4", and ending the edit stores it and fires OnChange once. 42.25
  // has an exact binary value, so comparing for equality works.
  edit.SetTextAsUser("42.25");
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_EQ(road->Offset(), 42.25);
  EXPECT_EQ(changes, 1);
  // A text that is no number keeps the offset.
  ASSERT_TRUE(tree.EditNode(Row(tree, 1), TFrameRoadTable::colOffset));
  ZqMust(dynamic_cast<TEdit*>(tree.GetEditLink()->GetEditor()))->SetTextAsUser("abc");
  // Ending the edit with "abc" throws, which may leave the editor open, so it is cancelled before
  // the offset is read again.
  EXPECT_ANY_THROW(tree.EndEditNode());
  if (tree.IsEditing()) tree.CancelEditNode();
  EXPECT_EQ(road->Offset(), 42.25);
}

TEST_F(FrameRoadTable, TheRoadColumnBindsTheFirstHostRoadOfTheChosenNameAndAnUnknownNameUnbinds) {
  // Two host roads share the name "West". The list keeps both, giving 3 entries, but the binding
  // looks the name up and takes the first match, whichever of the two was picked.
  IZqRoad* west = HostRoad("West");
  HostRoad("East");
  HostRoad("West");
  PCLRoadClass* road = AddRoad(true);
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  ASSERT_TRUE(tree.EditNode(Row(tree, 1), TFrameRoadTable::colRoad));
  auto link = std::dynamic_pointer_cast<TComboEditLink>(tree.GetEditLink());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->GetPickList().GetCount(), 3);
  link->GetComboBox()->SelectItem(2);
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_EQ(road->RoadInstance(), west);
  EXPECT_EQ(Cell(1, TFrameRoadTable::colRoad), "West");
  EXPECT_EQ(changes, 1);
  // A name no road has, as the node's text would bring it.
  tree.OnNewText(&tree, Row(tree, 1), TFrameRoadTable::colRoad, "North");
  EXPECT_EQ(road->RoadInstance(), nullptr);
  EXPECT_EQ(Cell(1, TFrameRoadTable::colRoad), "<Undefined>");
}

TEST_F(FrameRoadTable, TheColourChangesOnlyWhenTheDialogAnswersOK) {
  PCLRoadClass* road = AddRoad(true);
  frame->UpdateEditors(nullptr);
  const uint32_t green = road->Colour();
  // The cancelled round runs first, so the colour is still the original when the second dialog is
  // checked for its preset.
  responder.ExpectCancel(TZqDialogKind::Colour);
  ClickImage(1, TFrameRoadTable::colColour);
  EXPECT_EQ(road->Colour(), green);
  EXPECT_EQ(changes, 0);
  // The callback plays the user: it checks the preset, then sets the result and the new colour,
  // which the table reads once the dialog closes.
  responder.Expect(TZqDialogKind::Colour, "", [green](TZqDialog& d) {
    EXPECT_EQ(static_cast<uint32_t>(d.Color), green);  // preset with the colour
    d.Result = mrOk;
    d.Color = 0x0000FF;
  });
  ClickImage(1, TFrameRoadTable::colColour);
  EXPECT_EQ(road->Colour(), 0x0000FFu);
  EXPECT_EQ(changes, 1);
}

TEST_F(FrameRoadTable, DeletingTheCurrentCentreLineClearsTheMarkerFirstAndFiresOnChangeCurrent) {
  AddRoad(true);
  PCLRoadClass* second = AddRoad(false);
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  tree.SetFocusedNode(Row(tree, 2));
  // The double click makes the road of row 2 current, which shows image 4 in the marker column and
  // fires OnChangeCurrent once.
  tree.DoubleClickCell(Row(tree, 2), TFrameRoadTable::colName);
  EXPECT_EQ(frame->GetCurrentRoad(), second);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 2), ikNormal, TFrameRoadTable::colCurrent), 4);
  EXPECT_EQ(currentChanges, 1);
  // Deleting the current road fires OnChangeCurrent a second time, with no current road left, and
  // only then removes the road and its row.
  ClickImage(2, TFrameRoadTable::colDelete);
  EXPECT_EQ(frame->GetCurrentRoad(), nullptr);
  EXPECT_EQ(currentChanges, 2);
  // The marker went while the row and the centre line were still there.
  EXPECT_EQ(rowsAtCurrentChange, 2);
  EXPECT_EQ(roadsAtCurrentChange, 2);
  EXPECT_EQ(model->GetNumberofRoads(), 1);
  EXPECT_EQ(tree.GetRootNodeCount(), 1u);
  // The deletion counts as one change to the data; making a road current by double click adds
  // none.
  EXPECT_EQ(changes, 1);
}

TEST_F(FrameRoadTable, AReadOnlyTableTakesNoKeysNoClicksAndNoEdits) {
  PCLRoadClass* road = AddRoad(true);
  frame->SetEditable(false);
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  Focus(TFrameRoadTable::colReverse);
  tree.PressKey(VK_SPACE);
  EXPECT_FALSE(road->Reverse());
  Focus(TFrameRoadTable::colName);
  tree.PressKey(0, {}, 'a');
  EXPECT_FALSE(tree.IsEditing());
  // Asking the tree directly for an editor is refused too, so the lock does not rest on the key
  // handling alone.
  EXPECT_FALSE(tree.EditNode(Row(tree, 1), TFrameRoadTable::colName));
  ClickImage(1, TFrameRoadTable::colDelete);
  EXPECT_EQ(model->GetNumberofRoads(), 1);
  EXPECT_EQ(changes, 0);
}
