// Menus, actions with their linked controls, and shortcuts.
#include <gtest/gtest.h>

#include "Vcl/ActnList.h"
#include "Vcl/Buttons.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"

namespace {

// Menus, actions and shortcuts are driven through the calls a user's click or key would end in,
// with handlers that count what ran. The fixture's form is shown and owns nearly every component,
// and Item makes menu items that join a menu only when a test adds them. The tests follow two
// relations that are easily confused: the owner, which frees a component, and the parent item,
// which only places it in a menu. Actions pass their caption, enabled and checked state on to
// linked controls and items, and links must be cleared when either end is freed.
class MenusActionsTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  void SetUp() override {
    form->SetName("FormTable");
    form->Show();
  }
  TMenuItem* Item(const char* caption) {
    auto* item = CreateComponent<TMenuItem>(form.get());
    item->SetCaption(caption);
    return item;
  }
};

TEST_F(MenusActionsTest, ItemsAreInsertedRemovedAndFreedWithTheirMenu) {
  auto* popup = CreateComponent<TPopupMenu>(form.get());
  TMenuItem* root = popup->GetItems();
  root->Add(Item("&Show All"));
  root->Add(Item("-"));
  TMenuItem* positioning = Item("Positioning Method");
  root->Add(positioning);
  positioning->Add(Item("Local"));
  positioning->Add(Item("X - Y"));
  // The host's menu with items a plug-in made and keeps itself.
  Owned<TMenuItem> pluginItem = Create<TMenuItem>(nullptr);
  pluginItem->SetName("PopupMenuAddSection");
  pluginItem->SetCaption("Define Section");
  // Going in at index 0 moves the other items down by one, which the indexes below rely on. The
  // item has no owner; pluginItem keeps holding it.
  root->Insert(0, pluginItem.get());

  EXPECT_EQ(root->GetCount(), 4);
  // Find ignores case and the ampersand of the access key, so "show all" matches "&Show All".
  EXPECT_EQ(root->Find("show all"), root->GetItem(1));
  EXPECT_TRUE(root->GetItem(2)->IsLine());
  // The index counts within the item's own parent, here the submenu and not the popup's root.
  EXPECT_EQ(positioning->Find("X - Y")->GetMenuIndex(), 1);
  // The form does not own this item, so it is found through the menu it sits in.
  EXPECT_EQ(form->FindNamed<TMenuItem>("PopupMenuAddSection"), pluginItem.get());
  // An item that already has a parent is refused; it would otherwise be in a menu twice.
  EXPECT_THROW(root->Add(pluginItem.get()), EComponentError);

  popup->Free();  // frees its items but the one held elsewhere
  EXPECT_EQ(pluginItem->GetParent(), nullptr);
  // The popup and the items made by Item have also left the form's component list, so the form
  // will not free them again.
  EXPECT_EQ(form->GetComponentCount(), 0);
}

TEST_F(MenusActionsTest, DeleteTakesAnItemOutWithoutFreeingIt) {
  auto* menu = CreateComponent<TMainMenu>(form.get());
  TMenuItem* item = Item("Scanfield");
  menu->GetItems()->Add(item);
  menu->GetItems()->Delete(0);
  EXPECT_EQ(item->GetParent(), nullptr);
  EXPECT_EQ(menu->GetItems()->GetCount(), 0);
  // Delete only undid the parent link, so the item is still there to be freed here.
  item->Free();
}

TEST_F(MenusActionsTest, ClicksReachOnlyUsableItemsAndCheckRadioGroups) {
  auto* popup = CreateComponent<TPopupMenu>(form.get());
  TMenuItem* sub = Item("Positioning Method");
  popup->GetItems()->Add(sub);
  std::vector<TMenuItem*> methods;
  int clicks = 0;
  for (const char* c : {"Local", "X - Y", "TKY"}) {
    TMenuItem* m = Item(c);
    // Radio item, group index and auto-check work together: a click checks the item and unchecks
    // the others with the same index under this parent.
    m->SetRadioItem(true);
    m->SetGroupIndex(1);
    m->SetAutoCheck(true);
    m->OnClick = [&](TObject*) { ++clicks; };
    sub->Add(m);
    methods.push_back(m);
  }
  methods[0]->SetChecked(true);
  methods[1]->Click();
  EXPECT_FALSE(methods[0]->GetChecked());
  EXPECT_TRUE(methods[1]->GetChecked());

  methods[2]->SetEnabled(false);
  EXPECT_THROW(methods[2]->Click(), EControlUnavailable);
  // methods[0] itself is still enabled and visible; the hidden parent is enough to make it
  // unreachable, and the message has to say so.
  sub->SetVisible(false);
  try {
    methods[0]->Click();
    FAIL();
  } catch (const EControlUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("its parent item"), std::string::npos) << e.what();
  }
  // Only the click on methods[1] got through; the refused ones did not call the handler.
  EXPECT_EQ(clicks, 1);
  TMenuItem* line = Item("-");
  popup->GetItems()->Add(line);
  EXPECT_THROW(line->Click(), EControlUnavailable);
}

TEST_F(MenusActionsTest, PopupRunsItsHandlerWhichSetsTheItemStates) {
  auto* popup = CreateComponent<TPopupMenu>(form.get());
  TMenuItem* preview = Item("Preview");
  popup->GetItems()->Add(preview);
  bool previewShown = false;
  // Captures previewShown by reference, so the handler sees the new value at the second popup. It
  // has run by the time Popup returns.
  popup->OnPopup = [&](TObject*) { preview->SetVisible(previewShown); };
  popup->Popup(640, 480);
  EXPECT_FALSE(preview->GetVisible());
  EXPECT_EQ(popup->GetPopupPoint(), (TPoint{640, 480}));
  previewShown = true;
  popup->Popup(10, 10);
  EXPECT_TRUE(preview->GetVisible());
  EXPECT_EQ(popup->GetPopupCount(), 2);
}

TEST_F(MenusActionsTest, ActionStatePropagatesToLinkedControlsAndItems) {
  auto* list = CreateComponent<TActionList>(form.get());
  auto* action = CreateComponent<TAction>(form.get());
  action->SetActionList(list);
  action->SetCaption("Hide All");
  int executed = 0;
  action->OnExecute = [&](TObject* sender) {
    // The sender is the action itself, whether the button or the menu item was clicked.
    EXPECT_EQ(sender, action);
    ++executed;
  };
  bool haveClouds = false;
  // The action's state is pulled from haveClouds when an update runs; changing the variable alone
  // does nothing to the linked controls.
  action->OnUpdate = [&](TObject*) { action->SetEnabled(haveClouds); };

  auto* button = CreateComponent<TButton>(form.get());
  button->SetParent(form.get());
  button->SetAction(action);
  auto* popup = CreateComponent<TPopupMenu>(form.get());
  TMenuItem* item = Item("");
  popup->GetItems()->Add(item);
  item->SetAction(action);
  auto* check = CreateComponent<TCheckBox>(form.get());
  check->SetParent(form.get());
  auto* toggle = CreateComponent<TAction>(form.get());
  int checkClicks = 0;
  check->OnClick = [&](TObject*) { ++checkClicks; };
  check->SetAction(toggle);

  EXPECT_EQ(button->GetCaption(), "Hide All");
  EXPECT_EQ(item->GetCaption(), "Hide All");
  // Runs OnUpdate, which disables the action, and that reaches the button and the item at once.
  form->UpdateActions();
  EXPECT_FALSE(button->GetEnabled());
  EXPECT_FALSE(item->GetEnabled());
  EXPECT_THROW(button->Click(), EControlUnavailable);

  haveClouds = true;
  Application->Idle();  // the host's idle pass updates the shown forms' actions
  EXPECT_TRUE(button->GetEnabled());
  button->Click();
  item->Click();
  EXPECT_EQ(executed, 2);
  // Execute updates first: a disabled action does not run.
  haveClouds = false;
  // The action is still enabled from the idle pass. Execute runs OnUpdate, finds it disabled and
  // returns false without calling OnExecute.
  EXPECT_FALSE(action->Execute());
  EXPECT_EQ(executed, 2);

  toggle->SetChecked(true);  // the link sets the box without a click
  EXPECT_TRUE(check->GetChecked());
  EXPECT_EQ(checkClicks, 0);

  // Freed while still linked: the check box has to drop its pointer, or it would be left dangling.
  toggle->Free();
  EXPECT_EQ(check->GetAction(), nullptr);
  // The action belongs to the form, not to the list, so it outlives the list and only loses its
  // link.
  list->Free();
  EXPECT_EQ(action->GetActionList(), nullptr);
}

TEST_F(MenusActionsTest, ShortcutsRunTheFormsActionsAndMenuItems) {
  auto* list = CreateComponent<TActionList>(form.get());
  auto* exportIt = CreateComponent<TAction>(form.get());
  exportIt->SetActionList(list);
  exportIt->SetShortCut(TextToShortCut("Ctrl+Shift+S"));
  int exports = 0;
  exportIt->OnExecute = [&](TObject*) { ++exports; };
  auto* edit = CreateComponent<TEdit>(form.get());
  edit->SetParent(form.get());
  auto* popup = CreateComponent<TPopupMenu>(form.get());
  // This link is how Shift+Del pressed in the edit finds the Delete item.
  edit->SetPopupMenu(popup);
  TMenuItem* del = Item("Delete");
  del->SetShortCut(ShortCut(VK_DELETE, {ssShift}));
  int deletes = 0;
  del->OnClick = [&](TObject*) { ++deletes; };
  popup->GetItems()->Add(del);
  std::string typed;
  edit->OnKeyPress = [&](TObject*, char& c) { typed += c; };

  // No control is linked to this action; the key reaches it through the action list on the form.
  edit->PressKey('S', {ssCtrl, ssShift});
  edit->PressKey(VK_DELETE, {ssShift});
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(typed, "");  // the shortcut took the keys
  del->SetEnabled(false);
  edit->PressKey(VK_DELETE, {ssShift});
  // A disabled item does not run from its shortcut, so the count stays at 1.
  EXPECT_EQ(deletes, 1);
}

struct TShortCutCase {
  const char* text;
  TShortCut shortCut;
};

TEST(ShortCutTest, TextAndShortcutsMatch) {
  // Each pair is checked in both directions, so the text must be spelled exactly as ShortCutToText
  // writes it. The modifiers are flag bits added to the key code.
  const TShortCutCase cases[] = {
      {"F7", VK_F7},
      {"Del", VK_DELETE},
      {"Shift+Del", static_cast<TShortCut>(VK_DELETE | scShift)},
      {"Ctrl+Shift+S", static_cast<TShortCut>('S' | scCtrl | scShift)},
      {"Ctrl+I", static_cast<TShortCut>('I' | scCtrl)},
      {"Alt+F4", static_cast<TShortCut>(VK_F4 | scAlt)},
      {"Ctrl+Num +", static_cast<TShortCut>(VK_ADD | scCtrl)},
  };
  for (const TShortCutCase& c : cases) {
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
  }
  // Parsing ignores case, though the text written back has one fixed spelling.
  EXPECT_EQ(TextToShortCut("ctrl+shift+s"), TextToShortCut("Ctrl+Shift+S"));
  // An unknown modifier makes the whole text invalid, which gives 0, not the bare Q.
  EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
  EXPECT_EQ(ShortCut(VK_F5, {}), VK_F5);
}

}  // namespace
