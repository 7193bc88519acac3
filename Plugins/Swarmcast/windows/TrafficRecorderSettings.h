// The traffic recorder dialog: before a recording it offers the new
// simulation's name and the kinds of models to record, while recording it
// shows the recording time and running statistics, and Start becomes Stop.
// The options and the statistics live in the plug-in's recorder.
#pragma once

#include <string>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "shell/SwarmcastPlayerForWindows.h"

class TrafficRecorderClass;

class TFormTrafficRecorderSettings : public TForm {
 public:
  static constexpr int HELP_TOPIC = 10171;

  // aSwarmcast nullptr: Stop and Help do nothing.
  TFormTrafficRecorderSettings(TComponent* aOwner, TSwarmcastPlayerForWindows* aSwarmcast);
  ~TFormTrafficRecorderSettings() override;

  // The panel and the buttons as the recorder's state asks.
  void UpdateControls();
  // "h:mm:ss" of a recording time in seconds.
  static std::string RecordingTimeText(double aSeconds);

  TPanel* Panel1;
  TButton* ButtonStart;
  TButton* ButtonClose;
  TButton* ButtonHelp;
  TPanel* SettingsPanel;
  TGroupBox* NameGroupBox;
  TRadioButton* AutomaticNameRadioButton;
  TRadioButton* UserDefinedRadioButton;
  TLabel* NameLabel;
  TEdit* NameEdit;
  TGroupBox* GroupBoxModel;
  TCheckBox* CheckVehicle;
  TCheckBox* CheckSignal;
  TCheckBox* CheckCharacter;
  TCheckBox* CheckBoxSubSampling;
  TPanel* StatsPanel;
  TGroupBox* RecordingTimeGroupBox;
  TLabel* TimeLabel;
  TGroupBox* StatisticsGroupBox;
  TLabel* VehiclesLabel;
  TLabel* PedestriansLabel;
  TLabel* TrafficlightsLabel;
  TLabel* RecordingLabel;
  TLabel* ElementsLabel;
  TLabel* StatesLabel;
  TLabel* VehiclesRecordingLabel;
  TLabel* PedestriansRecordingLabel;
  TLabel* TrafficlightsRecordingLabel;
  TLabel* VehiclesCountLabel;
  TLabel* PedestriansCountLabel;
  TLabel* TrafficlightsCountLabel;
  TLabel* VehiclesStateCountLabel;
  TLabel* PedestriansStateCountLabel;
  TLabel* TrafficlightsStateCountLabel;

 private:
  TSwarmcastPlayerForWindows* p_swarmcast;

  void ButtonStartClick();
  void NameChoiceClick();
  void ModelKindClick();
  void UpdateStatistics();
};
