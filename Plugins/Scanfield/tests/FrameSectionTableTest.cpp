// The section table worked as a user would: its cells with and without a
// carrying centre line, renaming, editing through the host's section editor
// (confirmed, turned to another section, cancelled) and deleting.
#include <string>

#include "HostEditorForms.h"
#include "Vcl/StdCtrls.h"
#include "pclRoadWindowsTest.h"
#include "roads/pclSectionRoadThing.h"
#include "windows/F_SectionTable.h"

namespace {

// Binds the table to the base fixture's model and records its three notifications: a count of
// changes, a count of changes of the current section, and the host sections reported as edited, in
// order. The tests work the tree by clicks and keys and then compare the model, the host project
// and these records.
class FrameSectionTable : public pclRoadWindowsTest {
 protected:
  void SetUp() override {
    pclRoadWindowsTest::SetUp();
    frame = Create<TFrameSectionTable>(nullptr);
    frame->SetModel(model.get());
    frame->OnChange = [this](TObject*) { ++changes; };
    frame->OnChangeCurrent = [this](TObject*) { ++currentChanges; };
    frame->OnEditSectionInstance = [this](TObject*, IZqSection* aSection) { edited.push_back(aSection); };
  }
  void TearDown() override {
    // The table works on the base fixture's model, so it has to be gone before the base tears that
    // down.
    frame.reset();
    pclRoadWindowsTest::TearDown();
  }
  // Rows count from 1, as the model's sections do, so row 1 shows GetSection(1).
  std::string Cell(int aRow, TColumnIndex aColumn) {
    return frame->VSTree->GetText(Row(*frame->VSTree, aRow), aColumn);
  }
  void Click(int aRow, TColumnIndex aColumn) { frame->VSTree->ClickCell(Row(*frame->VSTree, aRow), aColumn); }

  Owned<TFrameSectionTable> frame;
  int changes = 0, currentChanges = 0;
  std::vector<IZqSection*> edited;
};

}  // namespace

TEST_F(FrameSectionTable, AnEmptyModelShowsNoRows) {
  frame->UpdateEditors(nullptr);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 0u);
  EXPECT_EQ(frame->VSTree->GetHeader().GetColumns()[TFrameSectionTable::colEdit]->GetText(), "Edit");
}

TEST_F(FrameSectionTable, CellsNameTheCarryingCentreLineItsRoadAndThePosition) {
  // This section stays without a thing, which gives the placeholders expected in row 1.
  pclSectionClass* loose = model->AppendNewSection(cloud->GetPlane(3));
  pclSectionClass* carried = model->AppendNewSection(cloud->GetPlane(7));
  PCLRoadClass* road = AddRoad(true);
  road->SetRoadInstance(HostRoad("Main"));
  // The link has two directions, set separately: AddNewThing lets the centre line know the
  // section, and SetThing lets the section know its place on the line. The table starts from the
  // section, so it needs the second.
  carried->SetThing(road->AddNewThing(30, carried));
  frame->UpdateEditors(nullptr);
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 2u);
  EXPECT_EQ(Cell(1, TFrameSectionTable::colName), loose->GetName());
  EXPECT_EQ(Cell(1, TFrameSectionTable::colCenterLine), "<Undefined>");
  EXPECT_EQ(Cell(1, TFrameSectionTable::colRoad), "<Undefined>");
  EXPECT_EQ(Cell(1, TFrameSectionTable::colPosition), "---");
  EXPECT_EQ(Cell(2, TFrameSectionTable::colCenterLine), road->Name());
  EXPECT_EQ(Cell(2, TFrameSectionTable::colRoad), "Main");
  // The position 30 given to AddNewThing, shown with three decimals.
  EXPECT_EQ(Cell(2, TFrameSectionTable::colPosition), "30.000");
  TVirtualStringTree& tree = *frame->VSTree;
  // Edit and delete are pictures in cells, told apart by image index: 0 for edit, 1 for delete,
  // and 4 for the mark of the current row.
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 1), ikNormal, TFrameSectionTable::colEdit), 0);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 1), ikNormal, TFrameSectionTable::colDelete), 1);
  // A double click makes the row current.
  tree.SetFocusedNode(Row(tree, 2));
  tree.DoubleClickCell(Row(tree, 2), TFrameSectionTable::colName);
  EXPECT_EQ(frame->GetCurrentSection(), carried);
  EXPECT_EQ(tree.GetImageIndex(Row(tree, 2), ikNormal, TFrameSectionTable::colCurrent), 4);
  // The focus change before the double click must not count as well; the double click alone
  // reports, and once.
  EXPECT_EQ(currentChanges, 1);
}

TEST_F(FrameSectionTable, RenamingRenamesTheHostSection) {
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(3));
  frame->UpdateEditors(nullptr);
  TVirtualStringTree& tree = *frame->VSTree;
  // EditNode opens the in-place editor, the text is typed into its control, and EndEditNode
  // commits it. Nothing reaches the section before that last step.
  ASSERT_TRUE(tree.EditNode(Row(tree, 1), TFrameSectionTable::colName));
  // ZqMust stops the test if the name column ever gets an editor other than a plain text box.
  ZqMust(dynamic_cast<TEdit*>(tree.GetEditLink()->GetEditor()))->SetTextAsUser("Kerb");
  ASSERT_TRUE(tree.EndEditNode());
  EXPECT_EQ(section->SectionInstance()->GetName(), "Kerb");
  EXPECT_EQ(changes, 1);
}

TEST_F(FrameSectionTable, EditOpensTheHostsSectionEditorAndBindsTheConfirmedSection) {
  pclSectionClass* section = model->AppendNewSection(cloud->GetPlane(3));
  IZqSection* own = section->SectionInstance();
  // A host section that belongs to no section of the model, to be chosen in the editor later.
  IZqSection* other = project->AddNewSection();
  frame->UpdateEditors(nullptr);
  // Confirmed as it stands.
  responder.ExpectForm("FormSectionEditor", [own](TCustomForm& aForm) {
    // The editor must open on the host section that the row is bound to.
    EXPECT_EQ(dynamic_cast<TZqHostSectionEditor&>(aForm).GetSection(), own);
    return mrOk;
  });
  // The editor form is answered while the click is being handled, so its answer has to be queued
  // before the click.
  Click(1, TFrameSectionTable::colEdit);
  EXPECT_EQ(section->SectionInstance(), own);
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0], own);
  // Confirming counts as a change even when the section stays the same, because its contents may
  // have been edited in the form.
  EXPECT_EQ(changes, 1);
  // Turned to another section by the user, then confirmed, by the keys.
  responder.ExpectForm("FormSectionEditor", [other](TCustomForm& aForm) {
    dynamic_cast<TZqHostSectionEditor&>(aForm).SetSection(other);
    return mrOk;
  });
  TVirtualStringTree& tree = *frame->VSTree;
  // The keyboard route needs the tree focused and both row and column set before the space bar can
  // act on the edit cell.
  tree.SetFocus();
  tree.SetFocusedNode(Row(tree, 1));
  tree.SetFocusedColumn(TFrameSectionTable::colEdit);
  tree.PressKey(VK_SPACE);
  EXPECT_EQ(section->SectionInstance(), other);
  ASSERT_EQ(edited.size(), 2u);
  // The notification carries the section bound after the dialog, not the one it opened with.
  EXPECT_EQ(edited[1], other);
  EXPECT_EQ(changes, 2);
  // Cancelled: nothing changes.
  responder.ExpectForm("FormSectionEditor", [own](TCustomForm& aForm) {
    dynamic_cast<TZqHostSectionEditor&>(aForm).SetSection(own);
    return mrCancel;
  });
  Click(1, TFrameSectionTable::colEdit);
  // The form had been turned to `own` before the cancel; the binding and both records stay as they
  // were.
  EXPECT_EQ(section->SectionInstance(), other);
  EXPECT_EQ(edited.size(), 2u);
  EXPECT_EQ(changes, 2);
}

TEST_F(FrameSectionTable, DeleteRemovesTheSectionsOwnHostSectionThenTheSection) {
  pclSectionClass* first = model->AppendNewSection(cloud->GetPlane(3));
  pclSectionClass* second = model->AppendNewSection(cloud->GetPlane(5));
  IZqSection* kept = first->SectionInstance();
  // Counted after both sections exist, since each brings its own host section with it.
  const int hostSections = project->GetNumberOfSections();
  // The section to be deleted is made current, so the test can see that the table lets go of it.
  frame->SetCurrentSection(second);
  frame->UpdateEditors(nullptr);
  Click(2, TFrameSectionTable::colDelete);
  EXPECT_EQ(model->GetNumberOfSections(), 1);
  EXPECT_EQ(model->GetSection(1), first);
  // Exactly one host section goes with the deleted section.
  EXPECT_EQ(project->GetNumberOfSections(), hostSections - 1);
  bool keptThere = false;
  // The count alone would also fit if the wrong host section had been removed, so the remaining
  // one is looked up by its pointer.
  for (int i = 1; i <= project->GetNumberOfSections(); ++i) keptThere = keptThere || project->GetSection(i) == kept;
  EXPECT_TRUE(keptThere);
  // The current section would otherwise point at a deleted object.
  EXPECT_EQ(frame->GetCurrentSection(), nullptr);
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 1u);
  EXPECT_EQ(changes, 1);
  // Not editable: no clicks.
  frame->SetEditable(false);
  Click(1, TFrameSectionTable::colDelete);
  // The click on the delete cell of the remaining row has no effect while the table is not
  // editable.
  EXPECT_EQ(model->GetNumberOfSections(), 1);
}
