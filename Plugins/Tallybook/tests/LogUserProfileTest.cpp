// The driver profile dialog: what may be typed, what OK stores, and the
// simulation paused while it is shown.
#include <gtest/gtest.h>

#include "LogExportUserProfile.h"
#include "TallybookMain.h"
#include "TallybookTexts.h"
#include "Vcl/HostClock.h"
#include "Vcl/VclTypes.h"

namespace {

// The form stores into this fixture's profile and its callbacks bump the two counters, so it is
// declared last and destroyed first.
class LogUserProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTallybookTexts(1);
    profile.UserIdentifier = "before";
    form = Create<TFormLogExportUserProfile>(nullptr, profile, [this] { ++pauses; }, [this] { ++resumes; });
    // Shown once here, so each test begins with pauses at 1.
    form->Show();
  }
  TLogExportDriverInfo profile;
  int pauses = 0, resumes = 0;
  Owned<TFormLogExportUserProfile> form;
};

TEST_F(LogUserProfile, UserNumberDropsFileNameCharacters) {
  // Letters, digits and the space stay; slash, colon, percent, backslash, star, question mark,
  // quote, angle brackets and bar go.
  form->EditUser->TypeText("T0/1:a%b c\\*?\"<>|");
  EXPECT_EQ(form->EditUser->GetText(), "T01ab c");
  form->EditUser->SetText("");
  // Ten characters over the limit: typing past 50 is dropped, while the first 50 stay.
  form->EditUser->TypeText(std::string(60, 'x'));
  EXPECT_EQ(form->EditUser->GetText(), std::string(50, 'x'));
}

TEST_F(LogUserProfile, OkStoresTheValuesAndCancelKeepsThem) {
  EXPECT_EQ(form->GetCaption(), TallybookText(17));
  form->EditUser->TypeText("T0/1");
  form->rbFemale->Check();
  form->EditAge->SetValue(30);
  form->EditDriveYears->SetValue(5);
  form->ButtonCancel->Click();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(profile.UserIdentifier, "before");

  form->Show();  // the typed values wait for the next show
  EXPECT_EQ(form->EditUser->GetText(), "T01");
  form->ButtonOK->Click();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(profile.UserIdentifier, "T01");
  // 1 stands for female and 0 for male, as the second round below shows.
  EXPECT_EQ(profile.male_female, 1);
  EXPECT_EQ(profile.age, 30);
  EXPECT_EQ(profile.driving_years, 5);
  EXPECT_EQ(form->GetGender(), 1);

  form->Show();
  form->rbMale->Check();
  form->ButtonOK->Click();
  EXPECT_EQ(profile.male_female, 0);
}

TEST_F(LogUserProfile, EnterOnAGenderButtonStoresAndMovesToTheAge) {
  form->rbFemale->Click();
  ASSERT_TRUE(form->rbFemale->Focused());
  form->EditAge->SetValue(41);
  // Enter stores the age as well as the gender but leaves the form open, so nothing resumes yet.
  form->rbFemale->PressKey(VK_RETURN);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_TRUE(form->EditAge->Focused());
  EXPECT_EQ(profile.male_female, 1);
  EXPECT_EQ(profile.age, 41);
  EXPECT_EQ(resumes, 0);
}

TEST_F(LogUserProfile, EachShowPausesAndEachCloseResumesOnce) {
  EXPECT_EQ(pauses, 1);
  form->Show();  // already shown
  EXPECT_EQ(pauses, 1);
  form->Close();
  EXPECT_EQ(resumes, 1);
  form->Show();
  form->ButtonOK->Click();
  form->Show();
  form->Close();
  // Three openings count: SetUp's and the two here that followed a close. The repeated Show adds
  // none.
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(resumes, 3);
}

TEST_F(LogUserProfile, AFormRaisedAboveItIsBelowItAfterTheNextTick) {
  Owned<TForm> other = Create<TForm>(nullptr);
  other->Show();
  ASSERT_EQ(Screen->GetZOrderForm(0), other.get());
  TRect place = form->GetBoundsRect();
  // The form comes back to the front on a timer tick, so time must pass first. The bounds were
  // kept to show that this doesn't move or resize it.
  VclAdvanceClock(1.0);
  EXPECT_EQ(Screen->GetZOrderForm(0), form.get());
  EXPECT_TRUE(form->IsTopMost());
  EXPECT_EQ(form->GetBoundsRect(), place);
  other->SetFocus();
  EXPECT_EQ(Screen->GetZOrderForm(0), form.get());  // topmost: stays in front
  form->Close();
  EXPECT_EQ(VclRunningTimerCount(), 0);  // no ticks while hidden
}

}  // namespace
