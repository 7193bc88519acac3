// The driver profile dialog: who drives the logged run. Modeless; the host
// simulation stays paused while it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

struct TLogExportDriverInfo;

class TFormLogExportUserProfile : public TForm {
 public:
  // `profile` receives the values on OK; `pauseSimulation` runs at each
  // show and `resumeSimulation` at each completed close.
  TFormLogExportUserProfile(TComponent* owner, TLogExportDriverInfo& profile,
                            std::function<void()> pauseSimulation, std::function<void()> resumeSimulation);

  TGroupBox* GroupBox1;
  TLabel *Label1, *Label2, *Label3, *Label4;
  TEdit* EditUser;
  TRadioButton *rbMale, *rbFemale;
  TZqFloatSpinEdit *EditAge, *EditDriveYears;
  TButton *ButtonOK, *ButtonCancel, *ButtonHelp;
  // Runs while shown: each tick puts the dialog in front again, topmost.
  TTimer* Timer1;

  const std::string& GetUserIdentifier() const;
  uint16_t GetGender() const;
  uint16_t GetAge() const;
  uint16_t GetDriverExperienceYears() const;

 private:
  TLogExportDriverInfo& p_profile;
  std::function<void()> p_pauseSimulation, p_resumeSimulation;
  bool p_paused = false;

  void StoreValues();
};
