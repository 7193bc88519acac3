// Layout, reachability, focus, keys and the list-like controls.
#include <gtest/gtest.h>

#include "Vcl/Buttons.h"
#include "Vcl/CheckLst.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

namespace {

// Places a named control on parent and gives it the parent's owner, or the parent itself when that
// has none. A button added to a panel of the form is therefore owned by the form, not by the
// panel. The parent is set before the bounds, so these count in the parent's coordinates.
template <class T>
T* Add(TWinControl* parent, const char* name, int l = 0, int t = 0, int w = 10, int h = 10) {
  T* c = CreateComponent<T>(parent->GetOwner() ? parent->GetOwner() : parent);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  return c;
}

// Gives each test a fresh form of 400 x 300 at (100, 50). It is shown from the start because
// clicks and focus are refused on a hidden form.
class ControlsTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  void SetUp() override {
    form->SetName("FormTest");
    form->SetBounds(100, 50, 400, 300);
    form->Show();
  }
};

TEST_F(ControlsTest, AlignedChildrenShareTheAreaInOrder) {
  auto* top = Add<TPanel>(form.get(), "PanelTop", 0, 0, 10, 34);
  top->SetAlign(alTop);
  auto* bottom = Add<TPanel>(form.get(), "PanelBottom", 0, 0, 10, 20);
  bottom->SetAlign(alBottom);
  auto* left = Add<TPanel>(form.get(), "PanelLeft", 0, 0, 60, 10);
  left->SetAlign(alLeft);
  auto* right = Add<TPanel>(form.get(), "PanelRight", 0, 0, 40, 10);
  right->SetAlign(alRight);
  right->SetAlignWithMargins(true);
  right->SetMargins({4, 2, 4, 2});
  auto* client = Add<TPanel>(form.get(), "PanelClient");
  client->SetAlign(alClient);

  // Top and bottom take the full width first and leave 300 - 34 - 20 = 246 in height. The right
  // panel keeps its margins inside that strip: left 400 - 4 - 40 = 356, top 34 + 2 = 36, height
  // 246 - 4 = 242. The client gets the rest, 400 - 60 - 48 = 292 wide, the 48 being 40 plus both
  // side margins.
  EXPECT_EQ(top->GetBoundsRect(), Bounds(0, 0, 400, 34));
  EXPECT_EQ(bottom->GetBoundsRect(), Bounds(0, 280, 400, 20));
  EXPECT_EQ(left->GetBoundsRect(), Bounds(0, 34, 60, 246));
  EXPECT_EQ(right->GetBoundsRect(), Bounds(356, 36, 40, 242));
  EXPECT_EQ(client->GetBoundsRect(), Bounds(60, 34, 292, 246));

  // Resizing the parent and hiding one lays them out again.
  form->SetBounds(100, 50, 500, 300);
  // 500 - 60 - 48 = 392. Hiding the top panel then gives its 34 back, so the client grows to 300 -
  // 20 = 280 in height.
  EXPECT_EQ(client->GetWidth(), 392);
  top->Hide();
  EXPECT_EQ(left->GetTop(), 0);
  EXPECT_EQ(client->GetBoundsRect(), Bounds(60, 0, 392, 280));
  // Growing an aligned control from code moves its neighbours.
  bottom->SetHeight(50);
  EXPECT_EQ(client->GetHeight(), 250);
}

TEST_F(ControlsTest, AnchoredChildrenFollowTheSidesTheyAreAnchoredTo) {
  auto* stretch = Add<TEdit>(form.get(), "EditStretch", 10, 10, 100, 21);
  stretch->SetAnchors({akLeft, akTop, akRight});
  auto* corner = Add<TButton>(form.get(), "ButtonCorner", 300, 260, 75, 25);
  corner->SetAnchors({akRight, akBottom});
  auto* fixed = Add<TLabel>(form.get(), "LabelFixed", 10, 40, 50, 13);
  // The form grows by 50 in width and 40 in height. An edit held left and right widens by 50, a
  // button held right and bottom moves by (50, 40), and the label with the default anchors stays
  // put.
  form->SetBounds(100, 50, 450, 340);
  EXPECT_EQ(stretch->GetBoundsRect(), Bounds(10, 10, 150, 21));
  EXPECT_EQ(corner->GetBoundsRect(), Bounds(350, 300, 75, 25));
  EXPECT_EQ(fixed->GetBoundsRect(), Bounds(10, 40, 50, 13));
}

TEST_F(ControlsTest, ConstraintsHoldTheSizeAndScreenPointsAddUp) {
  // The first two values are the least width and height; the zeros set no upper limit. The smaller
  // bounds asked for next are raised to 1067 x 361.
  form->SetConstraints({1067, 361, 0, 0});
  form->SetBounds(100, 50, 300, 200);
  EXPECT_EQ(form->GetWidth(), 1067);
  EXPECT_EQ(form->GetHeight(), 361);
  auto* panel = Add<TPanel>(form.get(), "PanelBar", 5, 7, 200, 34);
  auto* button = Add<TButton>(panel, "ButtonGo", 20, 4, 60, 26);
  // Takes the button's lower left corner up through panel and form to (125, 87). The form adds
  // only its own position, no border or caption.
  TPoint p = button->ClientToScreen({0, button->GetHeight()});
  EXPECT_EQ(p, (TPoint{100 + 5 + 20, 50 + 7 + 4 + 26}));
  EXPECT_EQ(button->ScreenToClient(p), (TPoint{0, 26}));
}

TEST_F(ControlsTest, UserActionsRefuseWhatAUserCouldNotReach) {
  auto* panel = Add<TPanel>(form.get(), "PanelOptions");
  auto* button = Add<TButton>(panel, "ButtonApply");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };

  // Each case breaks one condition, on the button, its parent or its form, and names the part of
  // the message that must tell which one it was.
  struct TCase {
    std::function<void()> setup;
    const char* why;
  };
  const TCase cases[] = {
      {[&] { button->SetEnabled(false); }, "Cannot click TButton \"ButtonApply\": it is disabled"},
      {[&] { button->Hide(); }, "Cannot click TButton \"ButtonApply\": it is hidden"},
      {[&] { panel->SetEnabled(false); }, "its parent TPanel \"PanelOptions\" is disabled"},
      {[&] { panel->Hide(); }, "its parent TPanel \"PanelOptions\" is hidden"},
      {[&] { form->Hide(); }, "its form TForm \"FormTest\" is not shown"},
  };
  for (const TCase& c : cases) {
    c.setup();
    try {
      button->Click();
      // Records the failure without leaving the test, so the state is restored and the remaining
      // cases still run.
      ADD_FAILURE() << "clicked although " << c.why;
    } catch (const EControlUnavailable& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    // Undoes every possible setup, so the next case can fail only for its own reason.
    button->SetEnabled(true);
    button->Show();
    panel->SetEnabled(true);
    panel->Show();
    form->Show();
  }
  EXPECT_EQ(clicks, 0);
  // With everything restored the same click must work, which shows that the refusals came from the
  // setups alone.
  button->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, FocusMovesWithExitBeforeEnterAndAnExitMayRefuse) {
  auto* a = Add<TEdit>(form.get(), "EditA");
  auto* b = Add<TEdit>(form.get(), "EditB");
  auto* ok = Add<TButton>(form.get(), "ButtonOK");
  std::vector<std::string> log;
  for (TEdit* e : {a, b}) {
    e->OnEnter = [&log, e](TObject*) { log.push_back("enter " + e->GetName()); };
    e->OnExit = [&log, e](TObject*) { log.push_back("exit " + e->GetName()); };
  }
  // Typing as a user focuses the control first. The first edit has nothing to leave, so only the
  // second logs an exit, and it comes before the enter.
  a->SetTextAsUser("1");
  b->SetTextAsUser("2");
  EXPECT_EQ(log, (std::vector<std::string>{"enter EditA", "exit EditA", "enter EditB"}));
  EXPECT_EQ(form->GetActiveControl(), b);

  // Validation that keeps the focus where the bad input is.
  b->OnExit = [&](TObject*) {
    if (b->GetText() == "bad") b->SetFocus();
  };
  b->SetTextAsUser("bad");
  ok->Click();
  EXPECT_EQ(form->GetActiveControl(), b);
  b->SetTextAsUser("good");
  ok->Click();
  EXPECT_EQ(form->GetActiveControl(), ok);

  b->Exit();
  EXPECT_EQ(form->GetActiveControl(), nullptr);
  form->Hide();
  EXPECT_THROW(a->SetFocus(), EInvalidOperation);
}

TEST_F(ControlsTest, TypingKeysEditsTheTextAndEnterPressesTheDefaultButton) {
  auto* edit = Add<TEdit>(form.get(), "EditHeight");
  edit->SetMaxLength(4);
  auto* ok = Add<TButton>(form.get(), "ButtonOK");
  ok->SetDefault(true);
  auto* cancel = Add<TButton>(form.get(), "ButtonCancel");
  cancel->SetCancel(true);
  std::string pressed;
  ok->OnClick = [&](TObject*) { pressed += "ok;"; };
  cancel->OnClick = [&](TObject*) { pressed += "cancel;"; };
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  std::string keys;
  // Sees each key as a character before the edit takes it; setting it to zero drops the key.
  edit->OnKeyPress = [&](TObject*, char& key) {
    keys += key;
    if (key == 'x') key = '\0';  // refused
  };

  // Letters are passed as upper-case key codes and arrive as lower case without Shift, so 'X' is
  // refused as 'x'. The text reaches its limit of 4 with "1257", and '9' finds no room.
  for (uint16_t k : {uint16_t('1'), uint16_t('2'), uint16_t('X'), uint16_t('5'), uint16_t('7'), uint16_t('9')})
    edit->PressKey(k);
  EXPECT_EQ(edit->GetText(), "1257");  // 'x' refused, '9' beyond the limit
  edit->PressKey(VK_BACK);
  EXPECT_EQ(edit->GetText(), "125");
  // The handler also sees the '9' that did not fit and the backspace. The 5 changes are four
  // characters taken and one deleted; refused keys report none.
  EXPECT_EQ(keys, "12x579\b");
  EXPECT_EQ(changes, 5);

  // The edit has no use for Enter or Escape, so they go to the default and the cancel button.
  edit->PressKey(VK_RETURN);
  EXPECT_TRUE(edit->Focused());  // the key pressed the button; the focus stays
  edit->PressKey(VK_ESCAPE);
  EXPECT_EQ(pressed, "ok;cancel;");
  // A focused button takes Enter itself.
  cancel->PressKey(VK_RETURN);
  EXPECT_EQ(pressed, "ok;cancel;cancel;");

  edit->SetReadOnly(true);
  EXPECT_THROW(edit->SetTextAsUser("9"), EControlUnavailable);
  auto* label = Add<TLabel>(form.get(), "LabelHint");
  // A label cannot take the focus, so it cannot receive keys either.
  EXPECT_THROW(label->PressKey('A'), EControlUnavailable);
}

TEST_F(ControlsTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  auto* edit = Add<TEdit>(form.get(), "EditName");
  form->SetKeyPreview(true);
  std::string order;
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
    order += "form;";
    // A key set to zero by the form goes no further: F5 is logged by form and edit, F7 by the form
    // alone.
    if (key == VK_F7) key = 0;
  };
  edit->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { order += "edit;"; };
  edit->PressKey(VK_F5);
  edit->PressKey(VK_F7);
  EXPECT_EQ(order, "form;edit;form;");
}

TEST_F(ControlsTest, CheckBoxAndRadioButtonsRaiseClicksFromCodeAndUser) {
  auto* check = Add<TCheckBox>(form.get(), "CheckBoxCSV");
  int checkClicks = 0;
  check->OnClick = [&](TObject*) { ++checkClicks; };
  check->SetChecked(true);   // from code: a click, as in Delphi
  check->Check(true);        // already: nothing
  check->Click();            // user toggles
  EXPECT_FALSE(check->GetChecked());
  // One click from SetChecked and one from the toggle; the repeated Check(true) changes nothing
  // and stays silent.
  EXPECT_EQ(checkClicks, 2);

  auto* group = Add<TGroupBox>(form.get(), "GroupFrustum");
  auto* current = Add<TRadioButton>(group, "RadioCurrent");
  auto* all = Add<TRadioButton>(group, "RadioAll");
  std::string clicked;
  current->OnClick = [&](TObject*) { clicked += "current;"; };
  all->OnClick = [&](TObject*) { clicked += "all;"; };
  // Both buttons sit in one group box, so checking the second clears the first. The log has no
  // third entry: the button that is cleared raises no click.
  current->SetChecked(true);
  all->Check();
  all->Click();  // already checked: nothing
  EXPECT_FALSE(current->GetChecked());
  EXPECT_TRUE(all->GetChecked());
  EXPECT_EQ(clicked, "current;all;");
  // A user can leave a radio button only by choosing another, so unchecking it is refused.
  EXPECT_THROW(all->Check(false), EControlUnavailable);
}

TEST_F(ControlsTest, ComboBoxSelectionAndTyping) {
  auto* combo = Add<TComboBox>(form.get(), "ComboRig");
  for (const char* s : {"Halvar", "Nerevo", "Kivra"}) combo->GetItems().Add(s);
  std::string events;
  combo->OnClick = [&](TObject*) { events += "click;"; };
  combo->OnChange = [&](TObject*) { events += "change;"; };

  combo->SetItemIndex(1);  // from code: silent
  EXPECT_EQ(combo->GetText(), "Nerevo");
  combo->SelectItem(2);
  EXPECT_EQ(events, "click;change;");
  // Once OnSelect is assigned it is raised in place of OnChange, so the second choice logs
  // "click;select;" and no "change;".
  combo->OnSelect = [&](TObject*) { events += "select;"; };
  combo->SelectItem("halvar");
  EXPECT_EQ(events, "click;change;click;select;");
  EXPECT_EQ(combo->GetItemIndex(), 0);

  events.clear();
  // The text matches no item, so the index falls to -1 while the text stays as typed.
  combo->SetTextAsUser("Custom");
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_EQ(combo->GetText(), "Custom");
  EXPECT_EQ(events, "change;");

  // In this style only listed items can be entered: "Kivra" selects index 2, an unknown text is
  // refused, and so is index 3 with three items.
  combo->SetStyle(csDropDownList);
  combo->SetTextAsUser("Kivra");
  EXPECT_EQ(combo->GetItemIndex(), 2);
  EXPECT_THROW(combo->SetTextAsUser("Unknown"), EControlUnavailable);
  EXPECT_THROW(combo->SelectItem(3), EControlUnavailable);

  // The selection follows the items.
  combo->GetItems().Insert(0, "First");
  EXPECT_EQ(combo->GetText(), "Kivra");
  combo->GetItems().Delete(3);
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_EQ(combo->GetText(), "");
}

TEST_F(ControlsTest, ListBoxesSelectAndCheckListBoxesKeepTicksPerItem) {
  auto* list = Add<TListBox>(form.get(), "ExportList");
  list->SetMultiSelect(true);
  for (const char* s : {"Time", "Speed", "Brake", "Throttle"}) list->GetItems().Add(s);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  // Selects 1, adds 3, then takes 1 off again, so only 3 remains selected. The item index still
  // names the item touched last, and each of the three actions counts as a click.
  list->SelectItem(1);
  list->ToggleItem(3);
  list->ToggleItem(1);
  EXPECT_EQ(list->GetSelCount(), 1);
  EXPECT_TRUE(list->GetSelected(3));
  EXPECT_EQ(list->GetItemIndex(), 1);
  EXPECT_EQ(clicks, 3);
  // Selection belongs to the item, not to its position: removing index 0 moves the selected
  // "Throttle" from 3 to 2.
  list->GetItems().Delete(0);
  EXPECT_TRUE(list->GetSelected(2));

  auto* checks = Add<TCheckListBox>(form.get(), "CheckListBoxOptions");
  for (const char* s : {"User's Vehicle", "Vehicle in Front", "Pedestrians flux"}) checks->GetItems().Add(s);
  int clickChecks = 0;
  checks->OnClickCheck = [&](TObject*) { ++clickChecks; };
  checks->SetChecked(0, true);  // from code: silent
  checks->CheckItem(2, true);
  checks->CheckItem(2, true);   // unchanged: silent
  // The new item comes in unticked and pushes the tick of the last one from 2 to 3. The single
  // click counted below is the first CheckItem(2), as setting from code and repeating a state are
  // silent.
  checks->GetItems().Insert(1, "Surrounding");
  EXPECT_TRUE(checks->GetChecked(0));
  EXPECT_FALSE(checks->GetChecked(1));
  EXPECT_TRUE(checks->GetChecked(3));
  EXPECT_EQ(clickChecks, 1);
  checks->SetItemEnabled(1, false);
  EXPECT_THROW(checks->CheckItem(1, true), EControlUnavailable);
  // There are four items after the insertion, so index 4 is the first one out of range.
  EXPECT_THROW(checks->GetChecked(4), EStringListError);
}

TEST_F(ControlsTest, PageControlSwitchesOnlyToVisibleTabsAndAsksFirst) {
  auto* pages = Add<TPageControl>(form.get(), "PageControlMain", 0, 0, 300, 200);
  std::vector<TTabSheet*> sheet;
  for (const char* name : {"TabSheetPointCloud", "TabSheetRoad", "TabSheetPicture"}) {
    auto* s = CreateComponent<TTabSheet>(form.get());
    s->SetName(name);
    s->SetPageControl(pages);
    sheet.push_back(s);
  }
  sheet[2]->SetTabVisible(false);
  auto* onRoad = Add<TButton>(sheet[1], "ButtonNewRoad");
  EXPECT_EQ(pages->GetPageCount(), 3);
  // Adding pages activates none of them. The sheets are laid out all the same, below a tab strip
  // of 21: 200 - 21 = 179.
  EXPECT_EQ(pages->GetActivePage(), nullptr);
  EXPECT_EQ(sheet[0]->GetBoundsRect(), Bounds(0, 21, 300, 179));

  int changes = 0;
  bool allow = true;
  pages->OnChange = [&](TObject*) { ++changes; };
  // Asked before a user's switch; answering false keeps the current page.
  pages->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
  pages->SetActivePageIndex(0);  // from code: silent
  // The button itself is visible and enabled, but its page is not the active one.
  EXPECT_THROW(onRoad->Click(), EControlUnavailable);  // on a page not shown
  pages->SwitchPage(1);
  EXPECT_EQ(pages->GetActivePageIndex(), 1);
  EXPECT_FALSE(sheet[0]->GetVisible());
  onRoad->Click();
  allow = false;
  // Refused by OnChanging, which is not an error: nothing is thrown, the page stays and OnChange
  // keeps its count of 1.
  pages->SwitchPage(sheet[0]);
  EXPECT_EQ(pages->GetActivePage(), sheet[1]);
  EXPECT_EQ(changes, 1);
  try {
    pages->SwitchPage(2);
    FAIL();
  } catch (const EControlUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("its tab is hidden"), std::string::npos) << e.what();
  }
  pages->SetActivePage(sheet[2]);  // code may show it
  EXPECT_TRUE(sheet[2]->GetVisible());

  // Freeing the active page makes the next visible-tab page active.
  pages->SetActivePage(sheet[1]);
  // The third sheet is still on the control, but its tab is hidden, so the first one becomes
  // active.
  sheet[1]->Free();
  EXPECT_EQ(pages->GetActivePage(), sheet[0]);
  EXPECT_EQ(pages->GetPageCount(), 2);
}

TEST_F(ControlsTest, TrackBarAndRadioGroupRaiseChangesFromCodeAsDelphiDoes) {
  auto* bar = Add<TTrackBar>(form.get(), "TrackBarTransparency");
  std::vector<int> positions;
  bar->OnChange = [&](TObject*) { positions.push_back(bar->GetPosition()); };
  bar->SetRange(0, 100);
  bar->SetPosition(35);
  bar->SetPositionAsUser(250);
  bar->SetMax(60);
  // SetRange leaves the position alone and reports nothing. The user's 250 is cut to the maximum
  // of 100, and lowering the maximum to 60 pulls the position down with it, which is reported as a
  // change.
  EXPECT_EQ(positions, (std::vector<int>{35, 100, 60}));

  auto* group = Add<TRadioGroup>(form.get(), "RadioGroupGear");
  for (const char* s : {"P", "R", "N", "D"}) group->GetItems().Add(s);
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  group->SetItemIndex(0);
  group->SelectItem(3);
  group->SelectItem(3);
  EXPECT_EQ(group->GetItemIndex(), 3);
  // Index 0 from code and 3 from the user count; choosing 3 again does not. An index beyond the
  // four items, as set next, is ignored.
  EXPECT_EQ(clicks, 2);
  group->SetItemIndex(9);
  EXPECT_EQ(group->GetItemIndex(), 3);
}

TEST_F(ControlsTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
  auto* start = Add<TSpeedButton>(form.get(), "SpeedButtonS");
  auto* end = Add<TSpeedButton>(form.get(), "SpeedButtonE");
  for (TSpeedButton* b : {start, end}) b->SetGroupIndex(1);
  end->SetDown(true);
  // Pressing one button of a group releases the other, even if that was put down from code.
  start->Click();
  EXPECT_TRUE(start->GetDown());
  EXPECT_FALSE(end->GetDown());
  start->Click();  // stays down without AllowAllUp
  EXPECT_TRUE(start->GetDown());
  // From here the pressed button may be released by its own click, leaving the whole group up.
  start->SetAllowAllUp(true);
  start->Click();
  EXPECT_FALSE(start->GetDown());

  auto* plain = Add<TSpeedButton>(form.get(), "SpeedButtonPlain");
  plain->SetDown(true);  // group 0 never stays down
  EXPECT_FALSE(plain->GetDown());
}

TEST_F(ControlsTest, ToolBarLaysOutButtonsAndChecksGroupedOnes) {
  auto* bar = CreateComponent<TToolBar>(form.get());
  bar->SetParent(form.get());
  std::vector<TToolButton*> b;
  for (int i = 0; i < 4; ++i) {
    auto* button = CreateComponent<TToolButton>(form.get());
    button->SetParent(bar);
    b.push_back(button);
  }
  b[1]->SetStyle(tbsSeparator);
  for (int i : {2, 3}) {
    b[i]->SetStyle(tbsCheck);
    b[i]->SetGrouped(true);
  }
  EXPECT_EQ(bar->GetBoundsRect(), Bounds(0, 0, 400, 29));
  // A button is 23 wide and the separator 8, which puts the third button at 31 and the fourth at
  // 54.
  EXPECT_EQ(b[2]->GetLeft(), 23 + 8);
  EXPECT_EQ(b[3]->GetLeft(), 23 + 8 + 23);
  // Neighbouring check buttons marked as grouped act like radio buttons: clicking the second
  // releases the first.
  b[2]->Click();
  b[3]->Click();
  EXPECT_FALSE(b[2]->GetDown());
  EXPECT_TRUE(b[3]->GetDown());
  // A hidden separator gives up its 8, so the buttons behind it move left.
  b[1]->Hide();
  EXPECT_EQ(b[2]->GetLeft(), 23);
}

TEST_F(ControlsTest, SplitterSizesItsNeighbourWithinTheMinimum) {
  auto* left = Add<TPanel>(form.get(), "PanelLeft", 0, 0, 100, 10);
  left->SetAlign(alLeft);
  auto* split = CreateComponent<TSplitter>(form.get());
  split->SetParent(form.get());
  // A position to the right of the panel puts the splitter after it in the order of left-aligned
  // controls; the layout then draws it up to the panel's edge at 100.
  split->SetLeft(150);
  auto* client = Add<TPanel>(form.get(), "PanelClient");
  client->SetAlign(alClient);
  EXPECT_EQ(split->GetLeft(), 100);
  EXPECT_EQ(split->FindSizedControl(), left);
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };
  // Dragging changes the width of the neighbour, and the layout moves the rest: the client starts
  // at 150 + 3, the 3 being the splitter's own width.
  split->DragBy(50);
  EXPECT_EQ(left->GetWidth(), 150);
  EXPECT_EQ(client->GetLeft(), 153);
  // Both directions stop at a minimum of 30: the panel never gets narrower, and at the other end
  // 400 - 3 - 30 = 367 leaves 30 for the client. A drag cut short still reports a move.
  split->DragBy(-500);
  EXPECT_EQ(left->GetWidth(), 30);
  split->DragBy(1000);
  EXPECT_EQ(left->GetWidth(), 400 - 3 - 30);
  EXPECT_EQ(moved, 3);
}

TEST_F(ControlsTest, MemoLinesAreItsTextAndEveryChangeIsReported) {
  auto* memo = Add<TMemo>(form.get(), "MemoChat");
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  memo->GetLines().Add("hello");
  memo->GetLines().Add("world");
  EXPECT_EQ(memo->GetText(), "hello\r\nworld");
  memo->SetText("a\r\nb\r\nc");
  EXPECT_EQ(memo->GetLines().GetCount(), 3);
  // Two lines added and one text set make three changes, whichever way the text was altered.
  EXPECT_EQ(changes, 3);
  // Typed keys go to the end of the text: Enter opens a fourth line, and Shift keeps the letter
  // upper case.
  memo->PressKey(VK_RETURN);
  memo->PressKey('D', {ssShift});
  EXPECT_EQ(memo->GetLines().ToVector(), (std::vector<std::string>{"a", "b", "c", "D"}));
}

TEST_F(ControlsTest, UpDownStepsTheAssociatedTextEvenReversed) {
  auto* edit = Add<TEdit>(form.get(), "EditChatSize");
  auto* updown = Add<TUpDown>(form.get(), "UpDownChatSize");
  // The minimum lies above the maximum, which turns the direction round. The up arrow steps
  // towards the maximum, from 1 to 0, and stops there; the down arrow goes back to 1, and the
  // edit's text follows.
  updown->SetMin(3);
  updown->SetMax(0);
  updown->SetAssociate(edit);
  updown->SetPosition(1);
  EXPECT_EQ(edit->GetText(), "1");
  updown->ClickArrow(btNext);  // the up arrow lowers it
  EXPECT_EQ(updown->GetPosition(), 0);
  updown->ClickArrow(btNext);
  EXPECT_EQ(updown->GetPosition(), 0);
  updown->ClickArrow(btPrev);
  EXPECT_EQ(edit->GetText(), "1");
}

}  // namespace
