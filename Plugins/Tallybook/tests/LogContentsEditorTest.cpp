// The column editor of one output: building the lists, moving names
// between them and in order, and closing.
#include <gtest/gtest.h>

#include "LogExportContentsEditor.h"
#include "TallybookOptions.h"
#include "TallybookTexts.h"
#include "TestFiles.h"
#include "Vcl/ScriptedDialogs.h"

namespace {

// Copies the texts in list order, so that a failed comparison shows the names of both sides.
std::vector<std::string> ListNames(const TListBox& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetItems().GetCount(); ++i) names.push_back(list.GetItems()[i]);
  return names;
}

// Gives the catalogue's entries in the order of the names, not in catalogue order. Every name must
// be in AllContents, which SetUp builds, because the result of the lookup is dereferenced
// directly.
std::vector<LogItemType> Columns(std::initializer_list<const char*> names) {
  std::vector<LogItemType> columns;
  for (const char* name : names) columns.push_back(*AllContents.Find(name));
  return columns;
}

// Editor() makes a form and shows it modelessly, for tests that click its buttons directly. Show()
// runs such a form modally, for tests of the result and of the questions asked on closing.
class LogContentsEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue comes first: both Columns and the editor's lists are made from it.
    BuildAllContents();
    LoadTallybookTexts(1);
  }
  // The forms live here until the test ends, so their references stay good while the vector grows
  // and p_resultContents can be read after closing.
  std::vector<Owned<TFormLogExportContentsEditor>> editors;
  TFormLogExportContentsEditor& Editor(bool master, const std::vector<LogItemType>& contents) {
    TFormLogExportContentsEditor* editor = editors.emplace_back(Create<TFormLogExportContentsEditor>(nullptr)).get();
    editor->p_beMaster = master;
    editor->MakeList(contents);
    editor->Show();  // shown modelessly, for the user's clicks
    return *editor;
  }
  // Shows the editor modally; `work` acts as the user.
  TModalResult Show(TFormLogExportContentsEditor& editor, std::function<void(TFormLogExportContentsEditor&)> work,
                    TScriptedDialogResponder& script) {
    // Two responders work in turn: this one answers the modal form itself, and the caller's
    // script, in force while work runs, answers the messages that its clicks bring up.
    TScriptedDialogResponder outer;
    outer.ExpectForm("FormLogExportContentsEditor", [&](TCustomForm& form) {
      TDialogResponderScope inner(&script);
      work(dynamic_cast<TFormLogExportContentsEditor&>(form));
      // Leaves the modal result to whichever button the work clicked.
      return mrNone;
    });
    TDialogResponderScope scope(&outer);
    // Editor() has already shown the form, and a VCL form that is visible cannot be shown modally.
    editor.Hide();
    TModalResult result = editor.ShowModal();
    // Catches a form that never opened; the next line does the same for messages that were
    // expected but never came.
    outer.CheckAllAnswered();
    script.CheckAllAnswered();
    return result;
  }
};

TEST_F(LogContentsEditor, BuildsBothListsFromTheOutputsColumns) {
  auto& full = Editor(true, AllContents.InGlobalOrder());
  EXPECT_EQ(full.ExportList->GetItems().GetCount(), CATALOGUE_COLUMN_COUNT);
  EXPECT_EQ(full.UnexportList->GetItems().GetCount(), 0);

  // Exported names keep the given order; the rest follow catalogue order.
  auto& some = Editor(true, Columns({"Button1", "Time"}));
  // "Time" is the catalogue's first column, so a sorted list would have it in front.
  EXPECT_EQ(ListNames(*some.ExportList), (std::vector<std::string>{"Button1", "Time"}));
  auto rest = ListNames(*some.UnexportList);
  ASSERT_EQ(rest.size(), size_t(CATALOGUE_COLUMN_COUNT - 2));
  // Neighbours are compared strictly, which rules out duplicates too.
  for (size_t i = 1; i < rest.size(); ++i)
    EXPECT_LT(AllContents.Find(rest[i - 1])->globalIndex, AllContents.Find(rest[i])->globalIndex);
  // Filling the lists does not count as an edit.
  EXPECT_FALSE(some.p_edited);
}

TEST_F(LogContentsEditor, SortRefusesANameOutsideTheCatalogue) {
  auto& editor = Editor(true, {});
  // Put in by hand, past MakeList. Sorting goes by a column's place in the catalogue, and this
  // name has none.
  editor.ExportList->GetItems().Add("NoSuchColumn");
  EXPECT_THROW(TFormLogExportContentsEditor::Sort(*editor.ExportList), EZqError);
}

TEST_F(LogContentsEditor, ExportAppendsForTheMasterAndSortsForAHost) {
  for (bool master : {true, false}) {
    SCOPED_TRACE(master ? "master" : "host");
    auto& editor = Editor(master, Columns({"Time", "var 0"}));
    // Picked out of order: the unexport list's order counts.
    editor.UnexportList->SelectItem(9);
    editor.UnexportList->ToggleItem(2);
    editor.UnexportList->ToggleItem(5);
    // Read before the click, because exporting takes these rows out and shifts the ones after
    // them.
    std::vector<std::string> picked{editor.UnexportList->GetItems()[2], editor.UnexportList->GetItems()[5],
                                    editor.UnexportList->GetItems()[9]};
    ASSERT_TRUE(editor.ButtonExport->GetEnabled());
    EXPECT_FALSE(editor.ButtonUnexport->GetEnabled());
    editor.ButtonExport->Click();
    // The master gets the picked names at the end. For a host the list is sorted, and "var 0"
    // comes last because the picked columns stand before it in the catalogue.
    std::vector<std::string> expected = master ? std::vector<std::string>{"Time", "var 0"}
                                               : std::vector<std::string>{"Time"};
    expected.insert(expected.end(), picked.begin(), picked.end());
    if (!master) expected.push_back("var 0");
    EXPECT_EQ(ListNames(*editor.ExportList), expected);
    // Two columns were exported at the start and three have moved: five are gone from this list.
    EXPECT_EQ(editor.UnexportList->GetItems().GetCount(), CATALOGUE_COLUMN_COUNT - 5);
    EXPECT_TRUE(editor.p_edited);
    // The moved names took the selection with them, so nothing is left to export.
    EXPECT_FALSE(editor.ButtonExport->GetEnabled());
  }
}

TEST_F(LogContentsEditor, UpAndDownFollowTheSelectionAndMoveBlocks) {
  auto& editor = Editor(true, Columns({"Time", "Button1", "Button2", "var 0"}));
  editor.ExportList->SelectItem(0);
  EXPECT_FALSE(editor.ButtonUP->GetEnabled());
  EXPECT_TRUE(editor.ButtonDOWN->GetEnabled());
  EXPECT_TRUE(editor.ButtonUnexport->GetEnabled());
  editor.ExportList->SelectItem(3);
  EXPECT_TRUE(editor.ButtonUP->GetEnabled());
  EXPECT_FALSE(editor.ButtonDOWN->GetEnabled());

  editor.ExportList->SelectItem(1);
  editor.ExportList->ToggleItem(2);
  editor.ButtonUP->Click();
  // Rows 1 and 2 move up as a block and "Time" slips below them. The selection goes along, so a
  // second click would move the same names.
  EXPECT_EQ(ListNames(*editor.ExportList), (std::vector<std::string>{"Button1", "Button2", "Time", "var 0"}));
  EXPECT_TRUE(editor.ExportList->GetSelected(0));
  EXPECT_TRUE(editor.ExportList->GetSelected(1));
  EXPECT_FALSE(editor.ExportList->GetSelected(2));
  EXPECT_FALSE(editor.ButtonUP->GetEnabled());
  editor.ButtonDOWN->Click();
  editor.ButtonDOWN->Click();
  // The first click brings "Time" back to the top, the second takes the block past "var 0" to the
  // end.
  EXPECT_EQ(ListNames(*editor.ExportList), (std::vector<std::string>{"Time", "var 0", "Button1", "Button2"}));
  EXPECT_FALSE(editor.ButtonDOWN->GetEnabled());
  EXPECT_TRUE(editor.p_edited);

  // A host keeps catalogue order: no moving at all.
  auto& host = Editor(false, Columns({"Time", "Button1"}));
  host.ExportList->SelectItem(1);
  EXPECT_FALSE(host.ButtonUP->GetEnabled());
  EXPECT_FALSE(host.ButtonDOWN->GetEnabled());
}

TEST_F(LogContentsEditor, OkNeedsANameAndAChange) {
  auto& unchanged = Editor(true, Columns({"Time"}));
  TScriptedDialogResponder none;
  // OK without a change gives mrCancel, so the caller has nothing to store; the empty script means
  // that no question may appear.
  EXPECT_EQ(Show(unchanged, [](TFormLogExportContentsEditor& e) { e.ButtonOK->Click(); }, none), mrCancel);

  auto& emptied = Editor(true, Columns({"Time", "Button1"}));
  TScriptedDialogResponder yes;
  yes.ExpectMessage(TallybookText(41), mrYes);
  EXPECT_EQ(Show(emptied,
                 [](TFormLogExportContentsEditor& e) {
                   EXPECT_TRUE(e.ButtonOK->GetEnabled());
                   e.ExportList->SelectItem(0);
                   e.ExportList->ToggleItem(1);
                   e.ButtonUnexport->Click();
                   EXPECT_FALSE(e.ButtonOK->GetEnabled());
                   // A click made in code does not get round the empty list either.
                   EXPECT_THROW(e.ButtonOK->Click(), EZqError);
                   // Taking names out was an edit, so Cancel asks and the scripted yes closes the
                   // form.
                   e.ButtonCancel->Click();
                 },
                 yes),
            mrCancel);

  auto& changed = Editor(false, Columns({"Time"}));
  EXPECT_EQ(Show(changed,
                 [](TFormLogExportContentsEditor& e) {
                   e.UnexportList->SelectItem(0);
                   e.ButtonExport->Click();
                   e.ButtonOK->Click();
                 },
                 none),
            mrOk);
  // With "Time" exported, the first name left is the catalogue's second column, and sorting puts
  // it after "Time".
  EXPECT_EQ(Names(changed.p_resultContents), (std::vector<std::string>{"Time", AllContents.InGlobalOrder()[1].name}));
}

TEST_F(LogContentsEditor, CancelAfterAnEditAsks) {
  auto& editor = Editor(true, Columns({"Time"}));
  TScriptedDialogResponder script;
  // The answers are used in order, one for each click on Cancel.
  script.ExpectMessage(TallybookText(41), mrNo).ExpectMessage(TallybookText(41), mrYes);
  EXPECT_EQ(Show(editor,
                 [](TFormLogExportContentsEditor& e) {
                   e.UnexportList->SelectItem(3);
                   e.ButtonExport->Click();
                   e.ButtonCancel->Click();
                   EXPECT_TRUE(e.GetVisible());  // "No" keeps it open
                   // The edit still counts after the "No", so the same question comes again.
                   e.ButtonCancel->Click();
                 },
                 script),
            mrCancel);
}

}  // namespace
