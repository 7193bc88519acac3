// The integer spin edit, the single dock panel and the image button.
#include <gtest/gtest.h>

#include "Korvan/ZqSingleDockPanel.h"
#include "Korvan/ZqSpinEdit.h"
#include "Korvan/ZqUltimateButton.h"
#include "Vcl/Forms.h"

namespace {

// Gives each test a fresh visible form. Add creates a control that is both owned by the form and
// parented to it.
class KorvanTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  void SetUp() override {
    form->SetBounds(0, 0, 600, 400);
    form->Show();
  }
  template <class T>
  T* Add(const char* name) {
    T* c = CreateComponent<T>(form.get());
    c->SetName(name);
    c->SetParent(form.get());
    return c;
  }
};

TEST_F(KorvanTest, IntegerSpinEditTakesWholeNumbersOnly) {
  auto* edit = Add<TZqSpinEdit>("EditCacheSize");
  edit->SetIncrement(10);
  edit->SetValue(100);
  EXPECT_EQ(edit->GetText(), "100");
  struct Case {
    const char* typed;
    int value;
  };
  // A range of 0 to 0 sets no limits.
  for (Case c : {Case{"42", 42}, Case{" -500 ", -500}, Case{"12.5", 100}, Case{"1e2", 100}, Case{"x", 100},
                 Case{"99999999999", 2147483647}}) {
    SCOPED_TRACE(c.typed);
    // Starts each case from 100, so a rejected text such as "12.5" shows up as the old value kept.
    // The number beyond the int range is not rejected but read as the largest int.
    edit->SetValue(100);
    edit->SetTextAsUser(c.typed);
    EXPECT_EQ(edit->GetValue(), c.value);
  }
  edit->SetValue(100);
  edit->ClickUp();
  EXPECT_EQ(edit->GetValue(), 110);

  // The maximum is still 0 here, so no range applies yet and the value stays 110 until the next
  // call.
  edit->SetMinValue(1);
  edit->SetMaxValue(50);  // now a range: the value moves inside
  EXPECT_EQ(edit->GetValue(), 50);
  // Typing 0 already reads as the minimum of 1, but the text is checked only after Exit, when it
  // has to show 1 as well.
  edit->SetTextAsUser("0");
  EXPECT_EQ(edit->GetValue(), 1);
  edit->Exit();
  EXPECT_EQ(edit->GetText(), "1");
  // A step of 10 down from 1 stops at the minimum.
  edit->ClickDown();
  EXPECT_EQ(edit->GetValue(), 1);
}

TEST_F(KorvanTest, DockPanelHoldsOneFormAtATime) {
  auto* panel = Add<TZqSingleDockPanel>("DockPanel");
  panel->SetBounds(0, 0, 300, 200);
  int changes = 0;
  panel->OnDockChanged = [&](TObject*) { ++changes; };
  TForm* preview = CreateComponent<TForm>(form.get());
  preview->SetCaption("Scanfield: Preview");
  TForm* other = CreateComponent<TForm>(form.get());

  panel->AddDockClient(preview);
  EXPECT_EQ(panel->GetDockClient(), preview);
  EXPECT_EQ(preview->GetParent(), panel);
  EXPECT_TRUE(preview->GetVisible());
  EXPECT_EQ(preview->GetBoundsRect(), Bounds(0, 0, 300, 200));

  // Replacing the form reports two changes: preview undocked, then other docked.
  panel->AddDockClient(other);
  EXPECT_EQ(panel->GetDockClient(), other);
  EXPECT_EQ(preview->GetParent(), nullptr);
  EXPECT_FALSE(preview->GetVisible());

  // A docked form that goes leaves the panel empty.
  other->Free();
  // The panel forgets the form when it is freed, without raising OnDockChanged, which is why the
  // count below stays at 3.
  EXPECT_EQ(panel->GetDockClient(), nullptr);
  EXPECT_EQ(panel->GetDockClientCount(), 0);
  panel->RemoveDockClient(preview);  // not docked: nothing happens
  EXPECT_EQ(changes, 3);  // docked, undocked, docked
}

TEST_F(KorvanTest, UltimateButtonTogglesInItsGroupAndShowsItsLook) {
  auto* play = Add<TZqUltimateButton>("BtPlay");
  auto* pause = Add<TZqUltimateButton>("BtPause");
  // One shared group makes the buttons exclude each other, and AllowAllUp lets a second click
  // release the one that is down.
  for (TZqUltimateButton* b : {play, pause}) {
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
  }
  play->GetPicture(ulUp).SetSize(32, 32);
  play->GetPicture(ulDown).SetSize(32, 32);
  int clicks = 0;
  play->OnClick = [&](TObject*) { ++clicks; };

  EXPECT_EQ(play->GetLook(), ulUp);
  play->Click();
  EXPECT_TRUE(play->GetDown());
  EXPECT_EQ(play->GetShownPicture(), &play->GetPicture(ulDown));
  // Pressing pause releases play without raising play's OnClick, so clicks stays at 1.
  pause->Click();
  EXPECT_FALSE(play->GetDown());
  pause->Click();  // all may be up
  EXPECT_FALSE(pause->GetDown());
  EXPECT_EQ(clicks, 1);

  // The point lies inside the button's default 32 by 32 bounds, so the mouse counts as over it.
  play->MoveMouse(5, 5);
  EXPECT_EQ(play->GetLook(), ulOver);
  EXPECT_EQ(play->GetShownPicture(), &play->GetPicture(ulUp));  // no picture of its own for over
  play->SetEnabled(false);
  EXPECT_EQ(play->GetLook(), ulDisabled);
  // Pause has neither pictures of its own nor an image list, so no fallback is left.
  EXPECT_EQ(pause->GetShownPicture(), nullptr);
}

}  // namespace
