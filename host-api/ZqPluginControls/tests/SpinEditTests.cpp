// Float spin edits: what typing, the arrows and code do to value and text.
#include <gtest/gtest.h>

#include "Vcl/Forms.h"
#include "ZqPluginControls/ZqSpinEdits.h"

namespace {

// Tests start from a shown field reading "40.00 m", with 100 as the enforced upper limit. No lower
// limit is set here, yet the cases below are held at 0.
class FloatSpinEditTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  TZqFloatSpinEdit* edit = nullptr;
  int changes = 0;

  void SetUp() override {
    form->Show();
    edit = CreateComponent<TZqFloatSpinEdit>(form.get());
    edit->SetName("SpinEdit");
    edit->SetParent(form.get());
    edit->SetMaxValue(100);
    edit->SetEnforceRange(true);
    edit->SetSuffix(" m");
    edit->SetValue(40);
    // Attached after the setup calls, so the counter is still 0 when a test body begins.
    edit->OnChange = [this](TObject*) { ++changes; };
  }
};

TEST_F(FloatSpinEditTest, TypedTextBecomesTheValueHeldInTheRange) {
  struct Case {
    const char* typed;
    double value;      // at once, while the text is still as typed
    const char* text;  // after the focus left
  };
  // "1.234" is rounded to two decimals, "250" falls to 100 and "-3" rises to 0. Text that gives no
  // finite number, such as "12,5" or the overflowing "1e400", leaves the 40 in place.
  const Case cases[] = {
      {"12.5", 12.5, "12.50 m"},   {"12.5 m", 12.5, "12.50 m"}, {" 7 ", 7, "7.00 m"},
      {"1e1", 10, "10.00 m"},      {"1.234", 1.23, "1.23 m"},   {"250", 100, "100.00 m"},
      {"-3", 0, "0.00 m"},         {"abc", 40, "40.00 m"},      {"", 40, "40.00 m"},
      {"12,5", 40, "40.00 m"},     {"nan", 40, "40.00 m"},      {"1e400", 40, "40.00 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Restores the 40 that rejected text must keep. The counter is cleared afterwards because this
    // call can change the text itself.
    edit->SetValue(40);
    changes = 0;
    edit->SetTextAsUser(c.typed);
    EXPECT_EQ(edit->GetText(), c.typed);
    EXPECT_DOUBLE_EQ(edit->GetValue(), c.value);
    // The event follows the text, not the value: "abc" counts once although the value stays 40.
    EXPECT_EQ(changes, std::string(c.typed) == "40.00 m" ? 0 : 1);
    // Leaving the field rewrites the text from the value, so "250" turns into "100.00 m" only
    // here.
    edit->Exit();
    EXPECT_EQ(edit->GetText(), c.text);
    EXPECT_DOUBLE_EQ(edit->GetValue(), c.value);
  }
}

TEST_F(FloatSpinEditTest, WithoutAnEnforcedRangeTypedNumbersStandAsTheyAre) {
  edit->SetEnforceRange(false);
  edit->SetTextAsUser("250");
  EXPECT_DOUBLE_EQ(edit->GetValue(), 250);
  // Code may pass the lower limit too once the range is not enforced.
  edit->SetValue(-7.5);
  EXPECT_EQ(edit->GetText(), "-7.50 m");
}

TEST_F(FloatSpinEditTest, EnterShowsTheValueAgain) {
  edit->SetTextAsUser("123");
  edit->PressKey(VK_RETURN);
  EXPECT_EQ(edit->GetText(), "100.00 m");
}

TEST_F(FloatSpinEditTest, CodeRaisesOnChangeOnlyWhenTheTextChanges) {
  edit->SetValue(40);
  EXPECT_EQ(changes, 0);
  edit->SetValue(41);
  EXPECT_EQ(changes, 1);
  edit->SetValue(1000);  // held at the limit
  EXPECT_EQ(edit->GetValue(), 100);
  EXPECT_EQ(changes, 2);
  // A lower limit moves the value inside.
  edit->SetMaxValue(50);
  EXPECT_EQ(edit->GetValue(), 50);
  EXPECT_EQ(edit->GetText(), "50.00 m");
  // Not a number: the field keeps its own.
  edit->SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(edit->GetValue(), 50);
}

TEST_F(FloatSpinEditTest, ArrowsStepByTheIncrementAndStopAtTheLimits) {
  // The steps are 60 to 85, then 110 cut to 100, then down to 75. From 10 a step down would give
  // -15 and stops at 0.
  edit->SetIncrement(25);
  edit->SetValue(60);
  edit->ClickUp();
  EXPECT_EQ(edit->GetValue(), 85);
  edit->ClickUp();
  EXPECT_EQ(edit->GetValue(), 100);
  edit->PressKey(VK_DOWN);
  EXPECT_EQ(edit->GetValue(), 75);
  edit->SetValue(10);
  edit->ClickDown();
  EXPECT_EQ(edit->GetValue(), 0);
}

TEST_F(FloatSpinEditTest, DecimalsRoundTheValueAsShown) {
  edit->SetDecimals(0);
  edit->SetSuffix("%");
  // Rounding reaches the stored value, not just the display: 12.6 becomes 13.
  edit->SetValue(12.6);
  EXPECT_EQ(edit->GetText(), "13%");
  EXPECT_EQ(edit->GetValue(), 13);
  edit->SetDecimals(3);
  edit->SetValue(0.025);
  EXPECT_EQ(edit->GetText(), "0.025%");
  edit->SetTextAsUser("99%");
  EXPECT_EQ(edit->GetValue(), 99);
}

TEST_F(FloatSpinEditTest, EmptiedFieldKeepsItsValue) {
  edit->Clear();
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_EQ(edit->GetValue(), 40);
}

TEST_F(FloatSpinEditTest, UsersCannotTypeIntoAHiddenOrReadOnlyField) {
  edit->SetReadOnly(true);
  EXPECT_THROW(edit->SetTextAsUser("5"), EControlUnavailable);
  // A read-only field ignores the arrow without an error, while typing into it throws. Once
  // hidden, the arrow throws as well.
  edit->ClickUp();
  EXPECT_EQ(edit->GetValue(), 40);
  edit->SetReadOnly(false);
  edit->Hide();
  EXPECT_THROW(edit->ClickUp(), EControlUnavailable);
}

}  // namespace
