// The vehicle-dynamics page of the host's 3D model editor: whether a car
// model drives on the host's own dynamics or on the CarSim solver, with
// the solver's simfile, version and height factor, kept as the model's
// plug-in data (id 21). The page stores only what the user edits: showing
// it, or filling it from the model, writes nothing.
#pragma once

#include "Vcl/Forms.h"

class TPanel;
class TRadioButton;
class TGroupBox;
class TLabel;
class TEdit;
class TButton;
class TOpenDialog;
class TTabSheet;
class TPageControl;
class TZqFloatSpinEdit;
struct IZqThreeDeeStudio;
struct IZqApplicationServices;

// The page's texts: its tab, the two dynamics buttons, the simfile label
// and the browse button's hint.
enum : int {
  TEXT_VEHICLE_DYNAMICS = 94,
  TEXT_USE_HOST_DYNAMICS = 129,
  TEXT_USE_CARSIM_DYNAMICS = 130,
  TEXT_CARSIM_SETTING_FILE = 131,
  TEXT_BROWSE_FILES = 132,
};

class TFrameVehicle : public TFrame {
 public:
  // Hooks the editor's events 11, 13, 14 and 15 while it lives.
  explicit TFrameVehicle(TComponent* AOwner);
  ~TFrameVehicle() override;

  // The model being edited; nullptr when none is loaded.
  IZqThreeDeeStudio* GetModel() const { return model; }
  void SetModel(IZqThreeDeeStudio* aModel) { model = aModel; }

  // Fills the page from the model (when there is one), then sets the tab.
  void DoOnShow();
  void DoOnClose() {}
  // The host may call it when the editor turns its pages; it does nothing.
  void PageControlChangeEx(TObject* /*Sender*/, TTabSheet* /*srcTab*/) {}

  // The editor's events.
  void DoModelTypeChange();
  void DoModelChanged(IZqThreeDeeStudio* aModel);
  void DoPageControlChange(TPageControl* pageControl, TTabSheet* tab);
  void DoTestEnabled(bool enabled);

  TPanel* PanelMain;
  TRadioButton* RadioButtonUseTerravox;
  TRadioButton* RadioButtonUseCarSim;
  TGroupBox* GroupBoxCarSim;
  TLabel* LabelCarSimSettingFile;
  TRadioButton* RadioButtonUseCarsim82;
  TRadioButton* RadioButtonUseCarsim2016;
  TEdit* EditCarSimSettingFile;
  TButton* ButonBrowse;
  TLabel* LabelHeightVariation;
  TZqFloatSpinEdit* ZqRealSpinEditHeightVariation;
  TOpenDialog* TntOpenDialog1;

 private:
  IZqThreeDeeStudio* model = nullptr;
  bool p_initialising = false;
  // The host the handlers were added to.
  IZqApplicationServices* p_services;

  // The first tab sheet among the parents; nullptr when none.
  TTabSheet* Tab() const;
  void LoadCaptions();
  void LoadData();
  void EnableCarSimControls();
  void Store(const char* key, const std::string& value);
  void RadioButtonUseClick();
  void RadioButtonUseCarsimClick();
  void EditCarSimSettingFileChange();
  void ZqRealSpinEditHeightVariationChange();
  void ButonBrowseClick();
};
