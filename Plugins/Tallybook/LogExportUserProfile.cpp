/*
 * Builds the driver profile dialog in code and copies its fields into a record owned by the caller
 * when OK is pressed. The constructor creates the controls and installs every handler. Showing the
 * dialog sets its texts, pauses the simulation and starts the timer that keeps it in front; a
 * completed close resumes the simulation and stops the timer. The getters read the record, not the
 * controls, so an edit shows through them only after StoreValues.
 */
#include "LogExportUserProfile.h"

#include <cmath>
#include <cstring>

#include "TallybookMain.h"
#include "TallybookTexts.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int USER_PROFILE_HELP_TOPIC = 10262;
// The user number goes into log file names.
constexpr const char* CHARACTERS_NOT_IN_FILE_NAMES = "/\\:*?\"<>|%";
constexpr int USER_IDENTIFIER_LENGTH = 50;

// Rounds to the nearest whole number before narrowing, so 29.6 becomes 30 where a plain cast would
// give 29. The limits of 0 to 200 set in the constructor keep the result within uint16_t.
uint16_t WholeValue(const TZqFloatSpinEdit& edit) { return static_cast<uint16_t>(std::lround(edit.GetValue())); }

}  // namespace

// The profile is held by reference and must outlive the dialog. Either callback may be empty; both
// are tested before they are called.
TFormLogExportUserProfile::TFormLogExportUserProfile(TComponent* owner, TLogExportDriverInfo& profile,
                                                     std::function<void()> pauseSimulation,
                                                     std::function<void()> resumeSimulation)
    : TForm(owner),
      p_profile(profile),
      p_pauseSimulation(std::move(pauseSimulation)),
      p_resumeSimulation(std::move(resumeSimulation)) {
  SetName("FormLogExportUserProfile");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 330, 230);
  GroupBox1 = CreateControl<TGroupBox>(this, this, "GroupBox1", 8, 8, 306, 150);
  Label1 = CreateControl<TLabel>(this, GroupBox1, "Label1", 10, 24, 120, 16);
  EditUser = CreateControl<TEdit>(this, GroupBox1, "EditUser", 140, 20, 150, 21);
  Label2 = CreateControl<TLabel>(this, GroupBox1, "Label2", 10, 54, 120, 16);
  rbMale = CreateControl<TRadioButton>(this, GroupBox1, "rbMale", 140, 52, 70, 20);
  rbFemale = CreateControl<TRadioButton>(this, GroupBox1, "rbFemale", 215, 52, 80, 20);
  Label3 = CreateControl<TLabel>(this, GroupBox1, "Label3", 10, 84, 120, 16);
  EditAge = CreateControl<TZqFloatSpinEdit>(this, GroupBox1, "EditAge", 140, 80, 150, 21);
  Label4 = CreateControl<TLabel>(this, GroupBox1, "Label4", 10, 114, 120, 16);
  EditDriveYears = CreateControl<TZqFloatSpinEdit>(this, GroupBox1, "EditDriveYears", 140, 110, 150, 21);
  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 70, 168, 75, 25);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 155, 168, 75, 25);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 240, 168, 75, 25);
  EditUser->SetMaxLength(USER_IDENTIFIER_LENGTH);
  // One button of the pair is checked from the start, so a gender is chosen even if the user
  // touches neither.
  rbMale->SetChecked(true);
  for (auto [edit, suffix] : {std::pair{EditAge, " years old"}, std::pair{EditDriveYears, " years"}}) {
    edit->SetMinValue(0);
    edit->SetMaxValue(200);
    edit->SetIncrement(1);
    edit->SetDecimals(0);
    edit->SetSuffix(suffix);
  }
  ButtonOK->SetDefault(true);

  // A key set to '\0' is swallowed. The first test is needed because strchr also finds the
  // string's terminating '\0'.
  EditUser->OnKeyPress = [](TObject*, char& key) {
    if (key != '\0' && std::strchr(CHARACTERS_NOT_IN_FILE_NAMES, key)) key = '\0';
  };
  // The values are stored before the close is asked for, so they are kept even when OnCloseQuery
  // refuses it; the next OK stores them again.
  ButtonOK->OnClick = [this](TObject*) {
    StoreValues();
    Close();
  };
  ButtonCancel->OnClick = [this](TObject*) { Close(); };
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(USER_PROFILE_HELP_TOPIC);
  };
  Timer1 = CreateComponent<TTimer>(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(1000);
  // The two flags leave position and size alone, so a dialog the user has moved stays where it is.
  Timer1->OnTimer = [this](TObject*) { SetWindowPos(GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); };
  OnShow = [this](TObject*) {
    SetFontLanguage(this);
    SetCaption(TallybookText(17));
    GroupBox1->SetCaption(TallybookText(18));
    Label1->SetCaption(TallybookText(19));
    Label2->SetCaption(TallybookText(20));
    rbFemale->SetCaption(TallybookText(21));
    rbMale->SetCaption(TallybookText(22));
    Label3->SetCaption(TallybookText(23));
    Label4->SetCaption(TallybookText(24));
    ButtonOK->SetCaption(TallybookText(25));
    ButtonCancel->SetCaption(TallybookText(26));
    ButtonHelp->SetCaption(TallybookText(27));
    // p_paused keeps pauses and resumes in pairs: a second show without a close between them does
    // not pause again.
    if (!p_paused && p_pauseSimulation) p_pauseSimulation();
    p_paused = true;
    Timer1->SetEnabled(true);
  };
  // Enter on a gender button moves on to the age instead of closing.
  OnCloseQuery = [this](TObject*, bool& canClose) {
    if (rbMale->Focused() || rbFemale->Focused()) {
      canClose = false;
      EditAge->SetFocus();
    }
  };
  OnClose = [this](TObject*, TCloseAction&) {
    // Runs only once OnCloseQuery has let the close through; after a refused close the simulation
    // stays paused and the timer goes on.
    if (p_paused && p_resumeSimulation) p_resumeSimulation();
    p_paused = false;
    Timer1->SetEnabled(false);
  };
}

void TFormLogExportUserProfile::StoreValues() {
  p_profile.UserIdentifier = EditUser->GetText();
  p_profile.age = WholeValue(*EditAge);
  // Stored as a number, 1 for female and 0 for male, which also becomes part of the log file name.
  p_profile.male_female = rbFemale->GetChecked() ? 1 : 0;
  p_profile.driving_years = WholeValue(*EditDriveYears);
}

const std::string& TFormLogExportUserProfile::GetUserIdentifier() const { return p_profile.UserIdentifier; }
uint16_t TFormLogExportUserProfile::GetGender() const { return p_profile.male_female; }
uint16_t TFormLogExportUserProfile::GetAge() const { return p_profile.age; }
uint16_t TFormLogExportUserProfile::GetDriverExperienceYears() const { return p_profile.driving_years; }
