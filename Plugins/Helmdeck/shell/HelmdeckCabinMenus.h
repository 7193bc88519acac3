// The cabin menus: small always-on-top forms that the rig's buttons (or a
// standing rig's steering wheel) work, for a driver without keyboard or
// mouse. Each borrows the rig from the plug-in object while it is open.
#pragma once

#include <string>

#include "HalvarDSIO.h"
#include "HelmdeckMain.h"
#include "NerevoSimulation.h"
#include "Vcl/Forms.h"
#include "Vcl/Grids.h"

class TLabel;
class TTimer;
class TPicture;
struct IZqProjectForRoad;
struct IZqModelResource;
struct IZqScenarioClass;
struct IZqThreeDeeStudio;

// What the pause menu gives: 0 Resume, 1 Menu, 2 Exit, 3 Restart.
enum PauseMenuResultType : int32_t { _pmrResume = 0, _pmrMenu = 1, _pmrExit = 2, _pmrRestart = 3 };

// The layout and drawing that differ between the menus.
struct TCabinMenuLayout {
  const char* name;
  int clientWidth, clientHeight;
  int titleText, titleHeight;
  int rowHeight, colWidth, gridWidth, gridHeight;
  bool scrollBar;
  int fontSize;
  int focusMargin;  // the sky-blue mark's distance from the row's edges
};

class TCabinMenuForm : public TForm {
 public:
  TCabinMenuForm(TComponent* owner, const TCabinMenuLayout& layout);

  TLabel* LabelTitle;
  TDrawGrid* DrawGrid1;

  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void DrawGrid1DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  void DrawGrid1KeyPress(char& key);
  void ZqNerevoSimulation1ButtonUp(NerevoSimButtonType button);
  void ZqNerevoSimulation1SteeringMoveMenu(NerevoSimSteeringMenuType position);
  void ZqHalvarSimulation1ButtonUp(HalvarDSButtonType button);

  TZqNerevoSimulation* GetOwnController() const { return ZqNerevoSimulation1.get(); }
  TTimer* GetNerevoSimTimer() const { return nerevoSimTimer.get(); }
  TTimer* GetHalvarSimTimer() const { return halvarSimTimer.get(); }
  NerevoSimSteeringMenuType GetLastSteeringPos() const { return lastSteeringPos; }

 protected:
  // Step 3 of showing for this menu: rows, sizes, the result cleared.
  virtual void ShowRows() {}
  virtual std::string RowText(int row) = 0;
  virtual bool RowGrey(int) { return false; }
  // What follows the row's text.
  virtual void DrawAfterText(int, const TRect&, TGridDrawState) {}
  // Draws the whole row instead of the text (a scenario's picture).
  virtual bool DrawInstead(int, const TRect&) { return false; }
  virtual bool CanChoose() { return true; }
  virtual void SetResult(bool ok) = 0;
  // The simulation-kind menu leaves the I/O thread's input as it is.
  virtual bool ResetsInputOnClose() const { return true; }
  // The pause and simulation-kind menus also clear the Halvar timer's handler.
  virtual bool ClearsHalvarHandler() const { return false; }
  // Whether the keys reach the menu now.
  virtual bool TakesKeys() const { return true; }
  static IZqProjectForRoad* Project();

  void Choose();
  void Cancel();
  void Previous();
  void Next();

 private:
  TCabinMenuLayout p_layout;
  bool mainTimer = false;
  Owned<TTimer> nerevoSimTimer;
  Owned<TTimer> halvarSimTimer;
  Owned<TZqNerevoSimulation> ZqNerevoSimulation1;
  NerevoSimSteeringMenuType lastSteeringPos = nerevo_middle;
};

class TFormSimSelect : public TCabinMenuForm {
 public:
  explicit TFormSimSelect(TComponent* owner);
  ~TFormSimSelect() override;
  SimulationModeType SelectedMode = _smtNone;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  bool RowGrey(int row) override;
  bool CanChoose() override;
  void SetResult(bool ok) override;
  bool ResetsInputOnClose() const override { return false; }
  bool ClearsHalvarHandler() const override { return true; }
};

class TFormScenarioListSelection : public TCabinMenuForm {
 public:
  explicit TFormScenarioListSelection(TComponent* owner);
  ~TFormScenarioListSelection() override;
  const void* SelectedScenario = nullptr;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  bool DrawInstead(int row, const TRect& rect) override;
  void DrawAfterText(int row, const TRect& rect, TGridDrawState state) override;
  void SetResult(bool ok) override;

 private:
  IZqScenarioClass* Scenario(int row);
};

class TFormRoadSelect : public TCabinMenuForm {
 public:
  explicit TFormRoadSelect(TComponent* owner);
  ~TFormRoadSelect() override;
  const void* selectedRoad = nullptr;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  void SetResult(bool ok) override;
};

class TFormDriveDirSelect : public TCabinMenuForm {
 public:
  explicit TFormDriveDirSelect(TComponent* owner);
  ~TFormDriveDirSelect() override;
  bool driveForwards = true;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  void SetResult(bool ok) override;
};

class TFormCarSelect : public TCabinMenuForm {
 public:
  explicit TFormCarSelect(TComponent* owner);
  ~TFormCarSelect() override;
  IZqModelResource* selectedModel = nullptr;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  void DrawAfterText(int row, const TRect& rect, TGridDrawState state) override;
  void SetResult(bool ok) override;

 private:
  IZqThreeDeeStudio* Model(int row);
  bool showing = false;
};

class TFormPauseMenu : public TCabinMenuForm {
 public:
  explicit TFormPauseMenu(TComponent* owner);
  ~TFormPauseMenu() override;
  PauseMenuResultType selection = _pmrResume;

 protected:
  void ShowRows() override;
  std::string RowText(int row) override;
  void SetResult(bool ok) override;
  bool ClearsHalvarHandler() const override { return true; }
  bool TakesKeys() const override { return GetVisible(); }
};

// The project's vehicle models the car menu lists: kinds 2 and 4, in
// project order.
std::vector<IZqThreeDeeStudio*> CabinMenuVehicleModels(IZqProjectForRoad* project);

// The unit globals; none until first used, cleared when each is freed.
extern TFormSimSelect* FormSimSelect;
extern TFormScenarioListSelection* FormScenarioListSelection;
extern TFormRoadSelect* FormRoadSelect;
extern TFormDriveDirSelect* FormDriveDirSelect;
extern TFormCarSelect* FormCarSelect;
extern TFormPauseMenu* FormPauseMenu;

// Frees a menu through its global (which its destruction clears).
template <class T>
void FreeCabinMenu(T*& form) {
  Owned<T> gone(form);
  form = nullptr;
}
