// The chat window: connection controls, chat display, members, message row,
// the landscape and network-driving pages, sounds, layout by chat size, the
// logs and the window's timers. It hosts (TChatHost) or connects as a
// client (TChatClient) and shows what they report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "ChatClient.h"
#include "ChatHost.h"
#include "ChatLogs.h"
#include "LinkdeskSettings.h"
#include "MMTimerClass.h"
#include "ViewShare.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqServices.h"

class TFormAddressEdit;
struct IZqMainForm;
class TConfigForm;

class TFormChat : public TForm, public IChatHostView, public IChatClientView {
 public:
  explicit TFormChat(TComponent* owner);
  ~TFormChat() override;

  // ---- top
  TCheckBox* CheckBoxHost;
  TLabel* LabelIPaddress;
  TEdit* EdtIPaddress;
  TSpeedButton* BtnAddressBook;
  TSpeedButton* BtnPin;
  TLabel* LabelName;
  TEdit* EdtName;
  TButton* BtnConnect;
  // ---- middle
  TPanel* PanelMiddle;
  TLabel* LabelChat;
  TMemo* MemoChat;
  TLabel* LabelMember;
  TMemo* MemoMember;
  TUpDown* UpDownChatSize;
  // ---- message row
  TLabel* LabelMessage;
  TEdit* EdtMessage;
  TButton* BtnSend;
  TButton* BtnClear;
  // ---- pages
  TPageControl* PageControl;
  TTabSheet* TabSheetLandscape;
  TTabSheet* TabSheetNDS;
  // landscape page
  TCheckBox* CheckBoxRecvLandscape;
  TButton* BtnSendOnce;
  TButton* BtnSendContinuously;
  TButton* BtnSuspendSending;
  TLabel* LabelInterval;
  TEdit* EdtInterval;
  TUpDown* UpDownInterval;
  TLabel* LabelRate;
  TButton* BtnRecvOption;
  TPanel* PanelRecvOption;
  // "Angle" (text 100) to "Eye Light" (text 111); only three act.
  static constexpr int RECV_OPTIONS = 12;
  TCheckBox* CheckBoxRecvOption[RECV_OPTIONS];
  TCheckBox* CheckBoxSunPosition;  // text 101
  TCheckBox* CheckBoxAll;          // text 110
  TCheckBox* CheckBoxEyeLight;     // text 111
  TLabel* LabelRecvOption;
  // network DS page
  TLabel* LabelVehicle;
  TComboBox* ComboBoxVehicle;
  TLabel* LabelScenario;
  TComboBox* ComboBoxScenario;
  TButton* BtnRefreshData;
  TButton* BtnNetworkDriving;
  TButton* BtnStartScenario;
  TButton* BtnStopScenario;
  TCheckBox* CheckBoxInterpolate;
  TCheckBox* CheckBoxRecvVehicle;  // hidden: car receiving
  TLabel* LabelPlayer[REMOTE_CAR_PLACES];
  TStatusBar* StatusBar;
  // ---- menu
  TMainMenu* MainMenu;
  TMenuItem *MenuFile, *MenuClose, *MenuTools, *MenuAddressBook, *MenuOptions, *MenuHelp, *MenuHelpItem;
  // ---- window timers
  TTimer* TimerLogOn;
  TTimer* TimerLogOff;
  TTimer* TimerLog;
  TTimer* TimerDSready;
  TTimer* TimerTCPConnectCheck;
  TTimer* TimerScenarioStart;

  // Set by the plug-in object.
  IZqApplicationServices* Services = nullptr;
  TFormAddressEdit* FormAddressEdit = nullptr;
  TConfigForm* ConfigForm = nullptr;

  // ---- actions of the controls
  void BtnConnectClick();
  void BtnSendClick();
  void ChangeChatSize(int size);
  void ShowReceiveOptions(bool shown);
  void SetPinned(bool pinned);
  void PlayLogOnSound();
  void PlayLogOffSound();

  // ---- what the options dialog and the address book use
  TLinkdeskSettings& Settings() { return p_settings; }
  // Takes the options over (the log timer follows "SaveLog").
  void OptionsChanged();
  TAddressList& AddressList() { return p_addressList; }
  std::string AddressBookFolder() const;

  // ---- state, for the plug-in object and tests
  bool Hosting() const { return p_host && p_host->Active(); }
  bool ClientConnected() const { return p_client && p_client->Connected(); }
  const std::string& GetMyName() const { return p_myName; }
  const std::string& GetMyGUID() const { return p_myGUID; }
  TChatHost* Host() { return p_host.get(); }
  TChatClient* Client() { return p_client.get(); }
  // The address the host listens on ("" every interface).
  void SetHostBindIP(const std::string& ip) { p_bindIP = ip; }
  // Where received files go: "Linkdesk/Received" under the host's data
  // folder unless set.
  void SetReceiveFolder(const std::string& folder) { p_receiveFolder = folder; }
  std::string ReceiveFolder() const;
  TChatLog& ChatLog() { return p_SLlog; }
  TChatLog& ClientLog() { return p_SLRecvLog; }
  TMMTimerClass* MMTimerLandscape() const { return p_MMTimerLandscape.get(); }
  TMMTimerClass* MMTimerCPS() const { return p_MMTimerCPS.get(); }
  TMMTimerClass* MMTimerNDS() const { return p_MMTimerNDS.get(); }
  // Car receiving (network driving) switches it; off at each show.
  bool CarReceiving() const { return CheckBoxRecvVehicle->GetChecked(); }
  void SetCarReceiving(bool on);
  bool Interpolating() const { return CheckBoxInterpolate->GetChecked(); }
  // A new moving object of the project's first model resource of that
  // name, made transient; nullptr when there is none (or no project).
  IZqMovingObjectInstance* CreateModel(const std::string& modelName);
  // The remote-car table of the role in force (empty while idle).
  std::vector<TDriverInfRec>* DriverInf();
  // Player label i (0-based) is enabled.
  bool PlayerLabelEnabled(int index) const;

  // Refills the vehicle and scenario lists (network driving).
  void RefreshVehicleLists();
  // 1-based project index of the chosen vehicle; -1 for none.
  int VehicleIndex() const { return GlbVehicleIndex; }
  bool NetworkDriving() const { return p_MMTimerNDS && p_MMTimerNDS->GetEnabled(); }
  void BtnNetworkDrivingClick();
  void BtnStartScenarioClick();
  // One send-timer tick: the own "<Drive>" datagram (the host's own entry).
  void NetworkDrivingTick();
  // One staleness tick of the remote cars.
  void DSreadyTick();
  // The own car's state for the datagrams, none without a car.
  void SetMyDriverInf(const TDriverInfRec* car) { p_myCar = car; }

  // ---- view sharing
  bool ViewReceipt() const { return CheckBoxRecvLandscape->GetChecked(); }
  void SetViewReceipt(bool on);
  void BtnSendOnceClick();
  void BtnSendContinuouslyClick();
  void BtnSuspendSendingClick();
  void LandscapeTick();
  void RateTick();
  // The per-frame view step: applies a received view, or captures the own.
  void ViewStep(TZqOpenGL& view, IZqProjectForRoad* project);
  const TViewRecords& MyView() const { return p_myView; }
  const TViewRecords& RemoteView() const { return p_remoteView; }
  // What a view line does (host and client); false when it does not read.
  bool ViewLineReceived(const TChatLine& line);

  // Writes the chat log now (the rollover and closing do).
  void LogSave();
  void RecvLogSave();

 private:
  // ---- IChatHostView
  void HostMemberJoined(const std::string& name) override;
  void HostChatText(const std::string& nickname, const std::string& text) override;
  void HostMemberLeft(int index, const std::string& name) override;
  void HostMembersChanged() override;
  // ---- IChatClientView
  void ClientLineReceived(const std::string& raw) override;
  void ClientChatText(const std::string& nickname, const std::string& text) override;
  void ClientMemberJoined(const std::string& name) override;
  void ClientMemberLeft(int index, const std::string& name) override;
  void ClientMembersChanged() override;
  void ClientHostClosedChat() override;
  void ClientViewLine(const TChatLine& line) override { ViewLineReceived(line); }
  void ClientScenarioStart(const std::string& name) override;
  bool ClientTakesDrives() override;
  void ClientDrivesUpdated() override;
  bool HostViewLine(const TChatLine& line) override { return ViewLineReceived(line); }
  void HostScenarioStart(const std::string& name) override;
  void HostFileText(const std::string& text) override;
  void ClientFileText(const std::string& text) override;

  void FormShow();
  void FormDropFiles(const std::vector<std::string>& files);
  // The chat, file and DS ports of the options; false (said) when one is bad.
  bool ReadPorts(uint16_t& chat, uint16_t& file, uint16_t& ds);
  void FormCloseQuery(bool& canClose);
  void FormClose();
  void SetTexts();
  void ApplyLayout();
  // A line in the chat display and the chat log.
  void AddChatLine(const std::string& text);
  void AddEventLine(const char* what, const std::string& name);
  void RefreshMembers(const std::vector<std::string>& names);
  void StartHosting();
  void StopHosting();
  void ConnectClient();
  void DisconnectClient();
  void SetIdleControls();
  void TimerLogTick();
  IZqMainForm* MainForm() const;
  bool Connected() const { return Hosting() || ClientConnected(); }
  // To every client (host) or to the host (client).
  void SendToOthers(const std::string& line);
  void RecvOptionChanged(bool all);
  void ViewReceiptChanged();
  void UpdateOptionLabel();
  TViewReceipt Receipt() const;
  void StartSyncReceipt();
  void StopNetworkDriving();
  // The entries' model index and name from their vehicle id; the model made
  // where one is missing.
  void ResolveDriveModels(std::vector<TDriverInfRec>& cars);
  // Starts this station's scenario, its steps in the order of `how`.
  enum class TScenarioStart { HostButton, HostOnClient, Client };
  void StartLocalScenario(TScenarioStart how);
  void CreateDriveModels();

  TLinkdeskSettings p_settings;
  std::string p_myGUID;
  std::string p_myName;
  std::string p_bindIP;
  std::string p_receiveFolder;
  bool p_receiveOptionsShown = false;
  const TDriverInfRec* p_myCar = nullptr;
  int GlbVehicleIndex = -1;
  bool p_loadingOptions = false;
  TViewRecords p_myView, p_remoteView;
  double nowTime = 0, LastTime = 0;
  bool p_hostAskedDisconnect = false;
  int LogOnSndCnt = 0, LogOffSndCnt = 0;
  int GlbLogOnSnd = 3, GlbLogOffSnd = 2;
  TChatLog p_SLlog{"ChatLog_"};
  TChatLog p_SLRecvLog{"ClientLog_"};
  TLogRollover p_rollover;
  TAddressList p_addressList;
  std::unique_ptr<TChatHost> p_host;
  std::unique_ptr<TChatClient> p_client;
  Owned<TMMTimerClass> p_MMTimerLandscape, p_MMTimerCPS, p_MMTimerNDS;
};
