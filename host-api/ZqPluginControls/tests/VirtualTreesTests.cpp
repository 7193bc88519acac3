// The string tree: nodes and their data, text by callback, focus,
// selection, check boxes and cell editing with the host's edit links.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Vcl/Forms.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqEditLinks.h"

namespace {

// Lives in the data block inside a node. Nodes added without AddRow read as zeros, so their number
// is 0.
struct Row {
  int number;
  double value;
};

// Gives the tests a shown tree with three columns of 100 pixels, a header of 21 and rows of 23;
// the position checks depend on these sizes. The handlers append to events, so a test can compare
// which callbacks came and in what order.
class TreeTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  TVirtualStringTree* tree = nullptr;
  std::vector<std::string> events;

  void SetUp() override {
    form->Show();
    tree = CreateComponent<TVirtualStringTree>(form.get());
    tree->SetName("VSTree");
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 400, 300);
    // Must come before the first node, because changing the size while nodes exist throws.
    tree->SetNodeDataSize(sizeof(Row));
    tree->GetHeader().SetOptions({hoColumnResize, hoVisible});
    tree->GetHeader().SetHeight(21);
    tree->SetDefaultNodeHeight(23);
    for (const char* title : {"Name", "Value", "Note"}) {
      TVirtualTreeColumn* column = tree->GetHeader().GetColumns().Add();
      column->SetText(title);
      column->SetWidth(100);
    }
    // Column 1 drops the fraction, so a value of 2.7 would read "2 s". Columns after it show the
    // depth, which is 0 for root nodes.
    tree->OnGetText = [](TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column, TVSTTextType,
                         std::string& text) {
      Row* row = sender->GetNodeData<Row>(node);
      switch (column) {
        case 0: text = "row " + std::to_string(row->number); break;
        case 1: text = std::to_string(static_cast<int>(row->value)) + " s"; break;
        default: text = "level " + std::to_string(sender->GetNodeLevel(node)); break;
      }
    };
    // Logs the new text without storing it in the Row. The cell therefore shows its old text again
    // after an edit, and a later edit starts from the same value.
    tree->OnNewText = [this](TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                             const std::string& text) {
      events.push_back("new " + std::to_string(sender->GetNodeData<Row>(node)->number) + "/" +
                       std::to_string(column) + " " + text);
    };
    tree->OnEdited = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex column) {
      events.push_back("edited " + std::to_string(column));
    };
    tree->OnEditCancelled = [this](TBaseVirtualTree*, TColumnIndex column) {
      events.push_back("cancelled " + std::to_string(column));
    };
    tree->GetTreeOptions().MiscOptions.Include(toEditable);
    // Lets cells outside the main column take the focus, which the tests need for columns 1 and 2.
    tree->GetTreeOptions().SelectionOptions.Include(toExtendedFocus);
  }

  // A null parent adds the node at the root. The row is written straight into the node's memory,
  // which relies on the data size set in SetUp.
  PVirtualNode AddRow(PVirtualNode parent, int number, double value = 0) {
    PVirtualNode node = tree->AddChild(parent);
    *tree->GetNodeData<Row>(node) = {number, value};
    return node;
  }

  // Gives null when there is no edit link and also when its editor is not a T, so tests check the
  // result where the type is in question.
  template <class T>
  T* Editor() {
    auto link = tree->GetEditLink();
    return link ? dynamic_cast<T*>(link->GetEditor()) : nullptr;
  }
};

TEST_F(TreeTest, CellsComeFromTheTextCallback) {
  PVirtualNode a = AddRow(nullptr, 1, 10);
  PVirtualNode b = AddRow(nullptr, 2, 20);
  // The only child here, so it is the one cell row that reads "level 1".
  PVirtualNode b1 = AddRow(b, 21, 5);
  struct Cell {
    PVirtualNode node;
    TColumnIndex column;
    const char* text;
  };
  const Cell cells[] = {{a, 0, "row 1"},   {a, 1, "10 s"},  {a, 2, "level 0"},
                        {b, 0, "row 2"},   {b1, 0, "row 21"}, {b1, 1, "5 s"},
                        {b1, 2, "level 1"}};
  for (const Cell& c : cells) EXPECT_EQ(tree->GetText(c.node, c.column), c.text);
  // Without a handler a cell is empty.
  tree->OnGetText = nullptr;
  EXPECT_EQ(tree->GetText(a, 0), "");
}

TEST_F(TreeTest, NodesKeepTheirDataOrderAndIndexes) {
  int dummy = 0;
  tree->SetNodeDataSize(sizeof(Row));
  PVirtualNode first = AddRow(nullptr, 1);
  PVirtualNode second = AddRow(nullptr, 2);
  PVirtualNode child = AddRow(first, 11);
  PVirtualNode third = AddRow(nullptr, 3);
  EXPECT_EQ(tree->GetRootNodeCount(), 3u);
  EXPECT_EQ(tree->GetChildCount(first), 1u);
  EXPECT_EQ(tree->GetTotalCount(), 4u);
  std::vector<int> order;
  // The walk visits a node, then its children, then its next sibling, so 11 comes between 1 and 2.
  // Walking back from the last node gives the exact reverse.
  for (PVirtualNode p = tree->GetFirst(); p; p = tree->GetNext(p)) order.push_back(tree->GetNodeData<Row>(p)->number);
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
  std::vector<int> back;
  for (PVirtualNode p = tree->GetLast(); p; p = tree->GetPrevious(p)) back.push_back(tree->GetNodeData<Row>(p)->number);
  EXPECT_EQ(back, (std::vector<int>{3, 2, 11, 1}));
  EXPECT_EQ(child->GetParent(), first);
  // Root nodes answer null, not some hidden root node.
  EXPECT_EQ(first->GetParent(), nullptr);

  std::vector<int> freed;
  tree->OnFreeNode = [&](TBaseVirtualTree* sender, PVirtualNode node) {
    freed.push_back(sender->GetNodeData<Row>(node)->number);
  };
  tree->DeleteNode(first);
  // Children are freed before their parent, and the data is still readable inside the callback.
  EXPECT_EQ(freed, (std::vector<int>{11, 1}));
  // The remaining siblings move up: row 2 goes from index 1 to 0 and row 3 from 2 to 1.
  EXPECT_EQ(second->GetIndex(), 0u);
  EXPECT_EQ(third->GetIndex(), 1u);

  // The count setters add empty nodes and drop them from the end.
  tree->SetRootNodeCount(4);
  EXPECT_EQ(tree->GetRootNodeCount(), 4u);
  // Rows 2 and 3 were left, so a count of 4 adds two nodes with zeroed data. Going down to 1 then
  // leaves row 2.
  EXPECT_EQ(tree->GetNodeData<Row>(tree->GetLastChild(nullptr))->number, 0);
  tree->SetRootNodeCount(1);
  EXPECT_EQ(tree->GetNodeData<Row>(tree->GetFirst())->number, 2);
  // Refused because a node still exists with the old size.
  EXPECT_THROW(tree->SetNodeDataSize(64), EZqError);

  tree->Clear();
  EXPECT_EQ(tree->GetTotalCount(), 0u);
  EXPECT_EQ(tree->GetFirst(), nullptr);

  // A pointer handed to AddChild is the start of the node's data.
  tree->OnFreeNode = nullptr;
  // Allowed again since Clear left no nodes. The free handler had to go first: it reads a Row, and
  // the block now has room for just a pointer.
  tree->SetNodeDataSize(sizeof(void*));
  PVirtualNode p = tree->AddChild(nullptr, &dummy);
  // The pointer itself is stored in the block, not the int it points to, hence the read as int*.
  EXPECT_EQ(*tree->GetNodeData<int*>(p), &dummy);
}

TEST_F(TreeTest, FocusCanBeRefusedAndGoesWithItsNode) {
  PVirtualNode a = AddRow(nullptr, 1), b = AddRow(nullptr, 2);
  tree->OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column) {
    // The node may be null when nothing is focused; 99 then stands in for the index.
    events.push_back("focus " + std::to_string(node ? node->GetIndex() : 99) + "/" + std::to_string(column));
  };
  tree->SetFocusedNode(a);
  tree->SetFocusedColumn(2);
  // Setting the same column again raises no event, so "focus 0/2" is expected once.
  tree->SetFocusedColumn(2);
  bool allow = false;
  // Reads allow by reference, so this one handler first refuses the move to b and later lets it
  // through. A refused move leaves the focus on a and raises no OnFocusChanged.
  tree->OnFocusChanging = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, TColumnIndex,
                              bool& allowed) { allowed = allow; };
  tree->SetFocusedNode(b);
  EXPECT_EQ(tree->GetFocusedNode(), a);
  allow = true;
  tree->SetFocusedNode(b);
  // The first entry has column -1 because no column was focused yet. The move to b keeps column 2.
  // This is compared before the deletion below, which may add to the log.
  EXPECT_EQ(events, (std::vector<std::string>{"focus 0/-1", "focus 0/2", "focus 1/2"}));
  tree->DeleteNode(b);
  EXPECT_EQ(tree->GetFocusedNode(), nullptr);
  // The columns are 0 to 2, so 7 is an error and not a silent no-op.
  EXPECT_THROW(tree->SetFocusedColumn(7), EZqError);
}

TEST_F(TreeTest, ClicksFocusAndSelectRows) {
  PVirtualNode a = AddRow(nullptr, 1), b = AddRow(nullptr, 2), c = AddRow(nullptr, 3);
  int changes = 0;
  tree->OnChange = [&](TBaseVirtualTree*, PVirtualNode) { ++changes; };
  // The second row lies 21 + 23 pixels down, the third column 200 across.
  EXPECT_EQ(tree->GetDisplayRect(b, 2), Bounds(200, 44, 100, 23));
  // Row b covers 44 to 66 downwards and the third column 200 to 299 across, so the point (250, 50)
  // lies inside that cell.
  EXPECT_EQ(tree->GetNodeAt(250, 50), b);
  EXPECT_EQ(tree->GetColumnAt(250), 2);

  tree->ClickCell(b, 2);
  EXPECT_EQ(tree->GetFocusedNode(), b);
  EXPECT_EQ(tree->GetFocusedColumn(), 2);
  EXPECT_TRUE(tree->GetSelected(b));
  tree->ClickCell(c, 0, {ssCtrl});  // no multi-select: Ctrl changes nothing
  EXPECT_FALSE(tree->GetSelected(b));
  EXPECT_EQ(tree->GetSelectedCount(), 1u);

  tree->GetTreeOptions().SelectionOptions.Include(toMultiSelect);
  tree->ClickCell(a, 0, {ssCtrl});
  EXPECT_EQ(tree->GetSelectedCount(), 2u);
  // Selected nodes come in tree order, not in the order of the clicks: c was selected before a.
  EXPECT_EQ(tree->GetFirstSelected(), a);
  EXPECT_EQ(tree->GetNextSelected(a), c);
  tree->ClickCell(a, 0, {ssCtrl});
  EXPECT_EQ(tree->GetSelectedCount(), 1u);
  // The four are b selected, c replacing b, a added and a removed. Replacing one row by another
  // counts once, not twice.
  EXPECT_EQ(changes, 4);
  // A selected row that goes tells the owner.
  tree->DeleteNode(c);
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(tree->GetSelectedCount(), 0u);

  tree->PressKey(VK_DOWN);
  EXPECT_NE(tree->GetFocusedNode(), nullptr);
}

TEST_F(TreeTest, CheckBoxesAndRadioButtons) {
  PVirtualNode box = AddRow(nullptr, 1);
  tree->SetCheckType(box, ctCheckBox);
  PVirtualNode group = AddRow(nullptr, 2);
  PVirtualNode r1 = AddRow(group, 21), r2 = AddRow(group, 22);
  tree->SetCheckType(r1, ctRadioButton);
  tree->SetCheckType(r2, ctRadioButton);
  tree->OnChecked = [&](TBaseVirtualTree* sender, PVirtualNode node) {
    // The state is logged as its number, 2 for checked and 0 for unchecked.
    events.push_back("checked " + std::to_string(sender->GetNodeData<Row>(node)->number) + " " +
                     std::to_string(sender->GetCheckState(node)));
  };

  tree->ClickCheck(box);
  tree->ClickCheck(box);
  tree->ClickCheck(r1);
  tree->ClickCheck(r2);
  tree->ClickCheck(r2);  // a checked radio button stays
  // The box toggles on and off. Checking 22 clears 21 without an event for 21, and the second
  // click on 22 adds nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"checked 1 2", "checked 1 0", "checked 21 2", "checked 22 2"}));
  EXPECT_EQ(tree->GetCheckState(r1), csUncheckedNormal);
  EXPECT_EQ(tree->GetFirstChecked(), r2);

  // A refusal by the owner is silent and leaves the box as it was. The throws below are for nodes
  // that have no check box to click: the group was given no check type, and later check support is
  // off for the whole tree.
  tree->OnChecking = [](TBaseVirtualTree*, PVirtualNode, TCheckState&, bool& allowed) { allowed = false; };
  tree->ClickCheck(box);
  EXPECT_EQ(tree->GetCheckState(box), csUncheckedNormal);
  EXPECT_THROW(tree->ClickCheck(group), EControlUnavailable);
  tree->GetTreeOptions().MiscOptions.Exclude(toCheckSupport);
  EXPECT_THROW(tree->ClickCheck(box), EControlUnavailable);
}

TEST_F(TreeTest, PlainTextEditReachesOnNewText) {
  PVirtualNode a = AddRow(nullptr, 1);
  ASSERT_TRUE(tree->EditNode(a, 0));
  EXPECT_TRUE(tree->IsEditing());
  // With no OnCreateEditor handler the tree supplies a plain text editor, placed exactly over the
  // cell.
  TEdit* edit = Editor<TEdit>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetText(), "row 1");
  EXPECT_EQ(edit->GetBoundsRect(), tree->GetDisplayRect(a, 0));
  EXPECT_TRUE(edit->Focused());
  edit->SetTextAsUser("renamed");
  edit->PressKey(VK_RETURN);
  EXPECT_FALSE(tree->IsEditing());
  // Ending the edit hides the editor, and the pointer taken before Return can still be asked here.
  EXPECT_FALSE(edit->GetVisible());
  // The new text is handed over before the edit is reported as finished.
  EXPECT_EQ(events, (std::vector<std::string>{"new 1/0 renamed", "edited 0"}));

  // Esc drops the edit; an unchanged text is no new text.
  events.clear();
  ASSERT_TRUE(tree->EditNode(a, 0));
  Editor<TEdit>()->SetTextAsUser("dropped");
  Editor<TEdit>()->PressKey(VK_ESCAPE);
  // Nothing is typed this time, so the edit ends with OnEdited alone.
  ASSERT_TRUE(tree->EditNode(a, 2));
  EXPECT_TRUE(tree->EndEditNode());
  EXPECT_EQ(events, (std::vector<std::string>{"cancelled 0", "edited 2"}));
}

TEST_F(TreeTest, EditingNeedsAnEditableTreeAndTheOwnersConsent) {
  PVirtualNode a = AddRow(nullptr, 1);
  tree->OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex column, bool& allowed) {
    allowed = column == 1;
  };
  // The owner's handler refuses column 0, and 9 is no column at all. Both answer false instead of
  // throwing.
  EXPECT_FALSE(tree->EditNode(a, 0));
  EXPECT_FALSE(tree->EditNode(a, 9));
  EXPECT_TRUE(tree->EditNode(a, 1));
  EXPECT_TRUE(tree->CancelEditNode());
  tree->GetTreeOptions().MiscOptions.Include(toReadOnly);
  // Read-only outweighs both toEditable and the handler's consent for column 1.
  EXPECT_FALSE(tree->EditNode(a, 1));
  // With no edit running, ending and cancelling answer false.
  EXPECT_FALSE(tree->EndEditNode());
  EXPECT_FALSE(tree->CancelEditNode());
}

TEST_F(TreeTest, KeyThatStartsTheEditIsItsFirstCharacter) {
  PVirtualNode a = AddRow(nullptr, 1, 12);
  tree->OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, std::shared_ptr<IVTEditLink>& link) {
    link = std::make_shared<TEditEditLink>();
  };
  ASSERT_TRUE(tree->EditNode(a, 1));
  // The first character replaces the cell's "12 s"; the second is appended, which gives "73".
  tree->GetEditLink()->ProcessChar('7');
  EXPECT_EQ(Editor<TEdit>()->GetText(), "7");
  tree->GetEditLink()->ProcessChar('3');
  EXPECT_EQ(Editor<TEdit>()->GetText(), "73");
  tree->EndEditNode();
  EXPECT_EQ(events.front(), "new 1/1 73");
}

TEST_F(TreeTest, DropDownListHandsOverThePickedItem) {
  PVirtualNode a = AddRow(nullptr, 1);
  TObject first, second, third;
  // Kept outside the handlers because OnNewText has to ask the link for the picked object; the
  // text alone does not carry it.
  std::shared_ptr<TComboEditLink> combo;
  // The cell always reads "beta", so each edit opens on item 1 whatever was picked before.
  tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, std::string& text) {
    text = "beta";
  };
  tree->OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, std::shared_ptr<IVTEditLink>& link) {
    // A fresh link with a filled list is made for each edit, before the tree takes it over.
    combo = std::make_shared<TComboEditLink>();
    combo->GetPickList().AddObject("alpha", &first);
    combo->GetPickList().AddObject("beta", &second);
    combo->GetPickList().AddObject("gamma", &third);
    link = combo;
  };
  TObject* picked = nullptr;
  tree->OnNewText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, const std::string& text) {
    events.push_back("new " + text);
    picked = combo->GetSelectedObject();
  };

  ASSERT_TRUE(tree->EditNode(a, 0));
  TComboBox* box = Editor<TComboBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetItemIndex(), 1);
  EXPECT_EQ(box->GetStyle(), csDropDownList);
  EXPECT_THROW(box->SetTextAsUser("delta"), EControlUnavailable);  // no free typing
  box->SelectItem("gamma");
  box->PressKey(VK_RETURN);
  EXPECT_EQ(picked, &third);

  // Keeping the item that was there is no new text; a letter picks an item.
  ASSERT_TRUE(tree->EditNode(a, 0));
  tree->EndEditNode();
  ASSERT_TRUE(tree->EditNode(a, 0));
  tree->GetEditLink()->ProcessChar('a');
  tree->EndEditNode();
  // Three edits took place: gamma picked, beta left alone, then alpha by its letter. The middle
  // one adds just "edited 0".
  EXPECT_EQ(events, (std::vector<std::string>{"new gamma", "edited 0", "edited 0", "new alpha", "edited 0"}));
  EXPECT_EQ(picked, &first);
}

TEST_F(TreeTest, NumberEditIsHeldInItsEnforcedRange) {
  PVirtualNode a = AddRow(nullptr, 1, 2);
  std::shared_ptr<TZqRealEditLink> real;
  // Hands over whatever link real holds at that moment, so the loop can change the editor without
  // replacing the handler.
  tree->OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, std::shared_ptr<IVTEditLink>& link) {
    link = real;
  };
  struct Case {
    bool enforce;
    const char* typed;
    const char* handed;  // "" for no new text
  };
  // The text handed over has three decimals and no suffix: "4 s" gives "4.000". With the range
  // enforced 25 becomes 10.000, otherwise it passes as 25.000. "abc" keeps the old 2 and "2"
  // equals it, so neither is a new text.
  const Case cases[] = {
      {true, "25", "10.000"},      {true, "-1", "0.000"},     {true, "3.14159", "3.142"}, {true, "4 s", "4.000"},
      {true, "abc", ""},           {true, "2", ""},           {false, "25", "25.000"},   {false, "1e3", "1000.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    events.clear();
    real = std::make_shared<TZqRealEditLink>(3, 0, 10, c.enforce, 0.5, " s");
    // Every row begins at 2 again, because the fixture's OnNewText does not write back to the Row.
    ASSERT_TRUE(tree->EditNode(a, 1));
    auto* spin = Editor<TZqFloatSpinEdit>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetText(), "2.000 s");  // the cell's "2 s" with its decimals
    spin->SetTextAsUser(c.typed);
    spin->PressKey(VK_RETURN);
    std::vector<std::string> expected;
    if (*c.handed) expected.push_back(std::string("new 1/1 ") + c.handed);
    // OnEdited is expected with or without a new text.
    expected.push_back("edited 1");
    EXPECT_EQ(events, expected);
  }
  // The arrows step by the increment.
  real = std::make_shared<TZqRealEditLink>(1, 0, 10, true, 0.5, " s");
  ASSERT_TRUE(tree->EditNode(a, 1));
  // One decimal and a step of 0.5 take the cell's 2 to "2.5 s".
  Editor<TZqFloatSpinEdit>()->PressKey(VK_UP);
  EXPECT_EQ(Editor<TZqFloatSpinEdit>()->GetText(), "2.5 s");
}

TEST_F(TreeTest, OwnerMayRebuildTheTreeOrFailWhileTakingTheText) {
  PVirtualNode a = AddRow(nullptr, 1);
  AddRow(nullptr, 2);
  tree->OnNewText = [&](TBaseVirtualTree* sender, PVirtualNode, TColumnIndex, const std::string& text) {
    if (text == "bad") throw std::runtime_error("'bad' is not a valid floating point value");
    // This deletes the very node being edited while the tree is still inside the callback, so the
    // tree must not use that node afterwards.
    sender->Clear();  // a refresh that rebuilds every row
    events.push_back("rebuilt");
  };
  ASSERT_TRUE(tree->EditNode(a, 0));
  Editor<TEdit>()->SetTextAsUser("x");
  // The edit counts as ended successfully even though its node is gone.
  EXPECT_TRUE(tree->EndEditNode());
  EXPECT_EQ(events, (std::vector<std::string>{"rebuilt"}));  // no OnEdited for a node that went
  EXPECT_EQ(tree->GetTotalCount(), 0u);

  PVirtualNode b = AddRow(nullptr, 3);
  ASSERT_TRUE(tree->EditNode(b, 0));
  Editor<TEdit>()->SetTextAsUser("bad");
  // The owner's exception passes through the key press to the caller. The edit is closed all the
  // same, so the node can be edited again.
  EXPECT_THROW(Editor<TEdit>()->PressKey(VK_RETURN), std::runtime_error);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_TRUE(tree->EditNode(b, 0));
}

TEST_F(TreeTest, OwnerMayStartTheNextEditFromTheNewText) {
  PVirtualNode a = AddRow(nullptr, 1);
  tree->OnNewText = [&](TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column, const std::string& text) {
    events.push_back(std::to_string(column) + " " + text);
    if (column == 0) {
      // Starts a second edit while the first is still being finished. The tree has to leave the
      // new edit open when it completes the old one.
      EXPECT_TRUE(sender->EditNode(node, 1));
    }
  };
  ASSERT_TRUE(tree->EditNode(a, 0));
  Editor<TEdit>()->SetTextAsUser("first");
  Editor<TEdit>()->PressKey(VK_RETURN);
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_EQ(tree->GetEditColumn(), 1);
  Editor<TEdit>()->SetTextAsUser("second");
  // Clicking another cell ends the edit and keeps what was typed.
  tree->ClickCell(a, 2);
  EXPECT_FALSE(tree->IsEditing());
  // "edited 0" still names the first column, although the edit in column 1 had begun by then.
  EXPECT_EQ(events, (std::vector<std::string>{"0 first", "edited 0", "1 second", "edited 1"}));
}

TEST_F(TreeTest, ColumnsMoveByPosition) {
  TVirtualTreeColumns& columns = tree->GetHeader().GetColumns();
  // Moving changes a column's position, not its index, so the order on screen becomes 2, 0, 1.
  columns[2]->SetPosition(0);
  EXPECT_EQ(columns.GetVisibleColumns(), (std::vector<TColumnIndex>{2, 0, 1}));
  EXPECT_EQ(columns.ColumnFromPosition(1), 0);
  // The options are a copy, so the change takes effect only when they are set back.
  TVTColumnOptions hidden = columns[0]->GetOptions();
  hidden.Exclude(coVisible);
  columns[0]->SetOptions(hidden);
  // With column 0 hidden, column 2 covers 0 to 99 and column 1 covers 100 to 199.
  EXPECT_EQ(tree->GetColumnAt(150), 1);
  columns.Delete(2);
  EXPECT_EQ(columns.GetCount(), 2);
  EXPECT_EQ(columns[1]->GetIndex(), 1);
  // Column 0 was at position 1 behind the deleted column and moves up; hidden columns keep a
  // position too.
  EXPECT_EQ(columns[0]->GetPosition(), 0);
  EXPECT_THROW(columns.GetItem(5), EZqError);
}

}  // namespace
