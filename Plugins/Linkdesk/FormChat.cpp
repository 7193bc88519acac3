/*
 * Runs the chat window through which stations share text, files, camera views and driven cars. The
 * window acts either as host through p_host or as client through p_client, and both report back
 * through the Host and Client methods. FormShow creates these roles and the multimedia timers, and
 * FormClose destroys them, so they are null outside that span. Buttons turn input into protocol
 * lines for the active role, while timers drive repeated sending, the rate display and the car
 * updates. The connect caption and the player labels double as program state.
 */
#include "FormChat.h"

#include <algorithm>

#include "AddressEdit.h"
#include "ConfigForm.h"
#include "DriveShare.h"
#include "LinkdeskClock.h"
#include "LinkdeskTexts.h"
#include "Vcl/Dialogs.h"
#include "WinMM/MMSystem.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int CHAT_HELP_TOPIC = 10188;
// Model group of cars and trucks.
constexpr uint8_t VEHICLE_MODEL_GROUP = 2;
constexpr TColor PLAYER_COLOURS[REMOTE_CAR_PLACES] = {clMaroon, clMenuHighlight, clOlive, clGreen,
                                                      clPurple, clHotLight,      clTeal,  clBlack};

// The timer starts disabled, so it cannot tick before its handler is assigned and a later step
// switches it on. The interval is in milliseconds, and the owner frees the timer.
TTimer* MakeTimer(TComponent* owner, const char* name, unsigned interval) {
  TTimer* timer = CreateComponent<TTimer>(owner);
  timer->SetName(name);
  timer->SetEnabled(false);
  timer->SetInterval(interval);
  return timer;
}

TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name) {
  TMenuItem* item = CreateComponent<TMenuItem>(owner);
  item->SetName(name);
  parent->Add(item);
  return item;
}

}  // namespace

// Builds the controls in code, wires their handlers and leaves the connection roles to FormShow.
// The GUID is made once per window object, so closing, reopening or reconnecting keeps the same
// identity. SetTexts and ApplyLayout come last because they use controls created throughout the
// constructor.
TFormChat::TFormChat(TComponent* owner) : TForm(owner), p_myGUID(NewChatGUID()) {
  SetName("FormChat");
  SetBorderStyle(bsSingle);
  SetBounds(0, 0, 440, 600);

  CheckBoxHost = CreateControl<TCheckBox>(this, this, "CheckBoxHost", 8, 8, 60, 20);
  LabelIPaddress = CreateControl<TLabel>(this, this, "LabelIPaddress", 76, 10, 100, 16);
  EdtIPaddress = CreateControl<TEdit>(this, this, "EdtIPaddress", 180, 8, 120, 21);
  BtnAddressBook = CreateControl<TSpeedButton>(this, this, "BtnAddressBook", 304, 8, 23, 22);
  BtnPin = CreateControl<TSpeedButton>(this, this, "BtnPin", 408, 8, 23, 22);
  // A nonzero group with all-up allowed makes a lone speed button stay down after one click and
  // come up on the next; SetPinned gets that state from GetDown.
  BtnPin->SetGroupIndex(1);
  BtnPin->SetAllowAllUp(true);
  LabelName = CreateControl<TLabel>(this, this, "LabelName", 8, 40, 60, 16);
  EdtName = CreateControl<TEdit>(this, this, "EdtName", 76, 38, 224, 21);
  BtnConnect = CreateControl<TButton>(this, this, "BtnConnect", 304, 36, 127, 25);

  PanelMiddle = CreateControl<TPanel>(this, this, "PanelMiddle", 0, 70, 440, 240);
  PanelMiddle->SetBevelOuter(bvNone);
  LabelChat = CreateControl<TLabel>(this, PanelMiddle, "LabelChat", 8, 0, 100, 16);
  MemoChat = CreateControl<TMemo>(this, PanelMiddle, "MemoChat", 8, 18, 300, 210);
  MemoChat->SetReadOnly(true);
  MemoChat->SetScrollBars(ssVertical);
  LabelMember = CreateControl<TLabel>(this, PanelMiddle, "LabelMember", 312, 0, 100, 16);
  MemoMember = CreateControl<TMemo>(this, PanelMiddle, "MemoMember", 312, 18, 100, 210);
  MemoMember->SetReadOnly(true);
  UpDownChatSize = CreateControl<TUpDown>(this, PanelMiddle, "UpDownChatSize", 414, 18, 17, 40);
  // The up arrow makes the panel smaller.
  UpDownChatSize->SetMin(3);
  // With Min above Max the arrows work in reverse, while the positions still run from 0 to 3, the
  // range ApplyLayout accepts.
  UpDownChatSize->SetMax(0);
  UpDownChatSize->OnArrowClick = [this](TObject*, TUDBtnType) { ChangeChatSize(UpDownChatSize->GetPosition()); };

  LabelMessage = CreateControl<TLabel>(this, this, "LabelMessage", 8, 0, 60, 16);
  EdtMessage = CreateControl<TEdit>(this, this, "EdtMessage", 76, 0, 224, 21);
  EdtMessage->OnKeyPress = [this](TObject*, char& key) {
    // Enter sends the message as the button would. Zeroing the key swallows it, so the edit does
    // not handle it as well, and a disabled button, as without a connection, blocks the send.
    if (key != '\r') return;
    key = '\0';
    if (BtnSend->GetEnabled()) BtnSendClick();
  };
  BtnSend = CreateControl<TButton>(this, this, "BtnSend", 304, 0, 62, 25);
  BtnClear = CreateControl<TButton>(this, this, "BtnClear", 370, 0, 62, 25);

  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 0, 0, 440, 170);
  TabSheetLandscape = CreateComponent<TTabSheet>(this);
  TabSheetLandscape->SetName("TabSheetLandscape");
  TabSheetLandscape->SetPageControl(PageControl);
  TabSheetNDS = CreateComponent<TTabSheet>(this);
  TabSheetNDS->SetName("TabSheetNDS");
  TabSheetNDS->SetPageControl(PageControl);
  PageControl->SetActivePage(TabSheetLandscape);
  CheckBoxRecvLandscape = CreateControl<TCheckBox>(this, TabSheetLandscape, "CheckBoxRecvLandscape", 8, 8, 140, 20);
  BtnSendOnce = CreateControl<TButton>(this, TabSheetLandscape, "BtnSendOnce", 8, 32, 100, 25);
  BtnSendContinuously = CreateControl<TButton>(this, TabSheetLandscape, "BtnSendContinuously", 112, 32, 120, 25);
  BtnSuspendSending = CreateControl<TButton>(this, TabSheetLandscape, "BtnSuspendSending", 236, 32, 110, 25);
  LabelInterval = CreateControl<TLabel>(this, TabSheetLandscape, "LabelInterval", 8, 66, 100, 16);
  EdtInterval = CreateControl<TEdit>(this, TabSheetLandscape, "EdtInterval", 112, 64, 60, 21);
  UpDownInterval = CreateControl<TUpDown>(this, TabSheetLandscape, "UpDownInterval", 172, 64, 17, 21);
  UpDownInterval->SetMin(1);
  UpDownInterval->SetMax(1000);
  UpDownInterval->SetAssociate(EdtInterval);
  UpDownInterval->SetPosition(100);
  LabelRate = CreateControl<TLabel>(this, TabSheetLandscape, "LabelRate", 236, 66, 120, 16);
  BtnRecvOption = CreateControl<TButton>(this, TabSheetLandscape, "BtnRecvOption", 8, 92, 140, 25);
  LabelRecvOption = CreateControl<TLabel>(this, TabSheetLandscape, "LabelRecvOption", 156, 96, 270, 16);
  PanelRecvOption = CreateControl<TPanel>(this, TabSheetLandscape, "PanelRecvOption", 8, 120, 420, 50);
  // Six boxes to a row: box 7 sits in column 1 of row 1, at left 4 + 69 = 73 and top 4 + 22 = 26.
  // The number 100 + i in the name is also the text number that SetTexts uses for the caption.
  for (int i = 0; i < RECV_OPTIONS; ++i) {
    std::string name = "CheckBoxRecvOption" + std::to_string(100 + i);
    CheckBoxRecvOption[i] = CreateControl<TCheckBox>(this, PanelRecvOption, name.c_str(), 4 + (i % 6) * 69,
                                                     4 + (i / 6) * 22, 68, 20);
  }
  CheckBoxSunPosition = CheckBoxRecvOption[1];
  CheckBoxAll = CheckBoxRecvOption[10];
  CheckBoxEyeLight = CheckBoxRecvOption[11];
  CheckBoxSunPosition->OnClick = [this](TObject*) { RecvOptionChanged(false); };
  CheckBoxEyeLight->OnClick = [this](TObject*) { RecvOptionChanged(false); };
  // The master box copies its state to the other two before the settings are written, so
  // RecvOptionChanged stores the new values. This handler passes true, which also stores the state
  // of the master box itself.
  CheckBoxAll->OnClick = [this](TObject*) {
    CheckBoxSunPosition->SetChecked(CheckBoxAll->GetChecked());
    CheckBoxEyeLight->SetChecked(CheckBoxAll->GetChecked());
    RecvOptionChanged(true);
  };
  CheckBoxRecvLandscape->OnClick = [this](TObject*) { ViewReceiptChanged(); };
  BtnSendOnce->OnClick = [this](TObject*) { BtnSendOnceClick(); };
  BtnSendContinuously->OnClick = [this](TObject*) { BtnSendContinuouslyClick(); };
  BtnSuspendSending->OnClick = [this](TObject*) { BtnSuspendSendingClick(); };

  LabelVehicle = CreateControl<TLabel>(this, TabSheetNDS, "LabelVehicle", 8, 10, 60, 16);
  ComboBoxVehicle = CreateControl<TComboBox>(this, TabSheetNDS, "ComboBoxVehicle", 72, 8, 150, 21);
  ComboBoxVehicle->SetText(LinkdeskText(30));
  LabelScenario = CreateControl<TLabel>(this, TabSheetNDS, "LabelScenario", 8, 36, 60, 16);
  ComboBoxScenario = CreateControl<TComboBox>(this, TabSheetNDS, "ComboBoxScenario", 72, 34, 150, 21);
  ComboBoxScenario->SetText(LinkdeskText(30));
  BtnRefreshData = CreateControl<TButton>(this, TabSheetNDS, "BtnRefreshData", 230, 6, 100, 25);
  BtnNetworkDriving = CreateControl<TButton>(this, TabSheetNDS, "BtnNetworkDriving", 334, 6, 90, 25);
  BtnStartScenario = CreateControl<TButton>(this, TabSheetNDS, "BtnStartScenario", 230, 32, 100, 25);
  BtnStopScenario = CreateControl<TButton>(this, TabSheetNDS, "BtnStopScenario", 334, 32, 90, 25);
  CheckBoxRecvVehicle = CreateControl<TCheckBox>(this, TabSheetNDS, "CheckBoxRecvVehicle", 230, 60, 140, 20);
  // The box stays hidden and serves as a switch: SetCarReceiving sets it from code, and its click
  // handler below starts or stops the simulation together with TimerDSready.
  CheckBoxRecvVehicle->SetVisible(false);
  CheckBoxRecvVehicle->OnClick = [this](TObject*) {
    IZqMainForm* mainForm = MainForm();
    if (CheckBoxRecvVehicle->GetChecked()) {
      if (mainForm) mainForm->StartSimulation();
      TimerDSready->SetEnabled(true);
    } else {
      if (mainForm) mainForm->StopSimulation();
      TimerDSready->SetEnabled(false);
    }
  };
  // GlbVehicleIndex holds the 1-based instance number in the project, not the row of the list,
  // because the list leaves out models that are not vehicles. It stays -1 without a project or a
  // match, and when several instances share the name the last one wins.
  ComboBoxVehicle->OnChange = [this](TObject*) {
    GlbVehicleIndex = -1;
    IZqProjectForRoad* project = ZqOpenProject(Services);
    if (!project) return;
    const std::string chosen = ComboBoxVehicle->GetText();
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i)
      if (IZqModelInstance* instance = project->GetModelInstance(i); instance && instance->GetName() == chosen)
        GlbVehicleIndex = i;
  };
  BtnRefreshData->OnClick = [this](TObject*) { RefreshVehicleLists(); };
  BtnNetworkDriving->OnClick = [this](TObject*) { BtnNetworkDrivingClick(); };
  BtnStartScenario->OnClick = [this](TObject*) { BtnStartScenarioClick(); };
  BtnStopScenario->OnClick = [this](TObject*) {
    if (IZqMainForm* mainForm = MainForm()) mainForm->StopScenario();
  };
  CheckBoxInterpolate = CreateControl<TCheckBox>(this, TabSheetNDS, "CheckBoxInterpolate", 8, 60, 140, 20);
  CheckBoxInterpolate->OnClick = [this](TObject*) {
    p_settings.Interpolate = CheckBoxInterpolate->GetChecked();
    p_settings.WriteInterpolate();
  };
  // Four labels to a row: index 5 lands at left 8 + 105 = 113 and top 84 + 20 = 104. The enabled
  // state of a label is the stored flag for that place, which PlayerLabelEnabled and DSreadyTick
  // read back.
  for (int i = 0; i < REMOTE_CAR_PLACES; ++i) {
    std::string name = "LabelPlayer" + std::to_string(i + 1);
    LabelPlayer[i] = CreateControl<TLabel>(this, TabSheetNDS, name.c_str(), 8 + (i % 4) * 105, 84 + (i / 4) * 20, 100, 16);
    LabelPlayer[i]->SetCaption("Player" + std::to_string(i + 1));
    TFont font = LabelPlayer[i]->GetFont();
    font.Color = PLAYER_COLOURS[i];
    LabelPlayer[i]->SetFont(font);
    LabelPlayer[i]->SetEnabled(false);
  }
  StatusBar = CreateControl<TStatusBar>(this, this, "StatusBar", 0, 0, 440, 19);
  StatusBar->SetAlign(alBottom);
  StatusBar->AddPanel().Width = 120;
  StatusBar->AddPanel();

  MainMenu = CreateComponent<TMainMenu>(this);
  MainMenu->SetName("MainMenu");
  SetMenu(MainMenu);
  MenuFile = MakeItem(this, MainMenu->GetItems(), "MenuFile");
  MenuClose = MakeItem(this, MenuFile, "MenuClose");
  MenuTools = MakeItem(this, MainMenu->GetItems(), "MenuTools");
  MenuAddressBook = MakeItem(this, MenuTools, "MenuAddressBook");
  MenuOptions = MakeItem(this, MenuTools, "MenuOptions");
  MenuHelp = MakeItem(this, MainMenu->GetItems(), "MenuHelp");
  MenuHelpItem = MakeItem(this, MenuHelp, "MenuHelpItem");

  TimerLogOn = MakeTimer(this, "TimerLogOn", 100);
  TimerLogOff = MakeTimer(this, "TimerLogOff", 100);
  TimerLog = MakeTimer(this, "TimerLog", 1000);
  TimerDSready = MakeTimer(this, "TimerDSready", 1000);
  TimerTCPConnectCheck = MakeTimer(this, "TimerTCPConnectCheck", 1000);
  TimerScenarioStart = MakeTimer(this, "TimerScenarioStart", 1);

  // Gives one beep per tick until GlbLogOnSnd is reached: a value of 3 beeps on ticks 1, 2 and 3,
  // and the third tick switches the timer off. The test at the top covers a limit that was lowered
  // while the beeps are running.
  TimerLogOn->OnTimer = [this](TObject*) {
    if (LogOnSndCnt >= GlbLogOnSnd) {
      TimerLogOn->SetEnabled(false);
      return;
    }
    MessageBeep(MB_OK);
    if (++LogOnSndCnt >= GlbLogOnSnd) TimerLogOn->SetEnabled(false);
  };
  TimerLogOff->OnTimer = [this](TObject*) {
    if (LogOffSndCnt >= GlbLogOffSnd) {
      TimerLogOff->SetEnabled(false);
      return;
    }
    MessageBeep(MB_OK);
    if (++LogOffSndCnt >= GlbLogOffSnd) TimerLogOff->SetEnabled(false);
  };
  TimerLog->OnTimer = [this](TObject*) { TimerLogTick(); };
  // A connection that closed stops the keep-alive.
  TimerTCPConnectCheck->OnTimer = [this](TObject*) {
    if (p_client && p_client->Connected())
      p_client->Send(NoneLine());
    else
      TimerTCPConnectCheck->SetEnabled(false);
  };
  // Fires once: the timer is switched off before the start, so a slow start cannot be followed by
  // a second one. HostScenarioStart arms it, which moves the start out of the host's callback and
  // into a timer event of the form.
  TimerScenarioStart->OnTimer = [this](TObject*) {
    TimerScenarioStart->SetEnabled(false);
    StartLocalScenario(TScenarioStart::HostOnClient);
  };
  TimerDSready->OnTimer = [this](TObject*) { DSreadyTick(); };

  CheckBoxHost->OnClick = [this](TObject*) {
    bool host = CheckBoxHost->GetChecked();
    EdtIPaddress->SetEnabled(!host);
    LabelIPaddress->SetEnabled(!host);
  };
  BtnConnect->OnClick = [this](TObject*) { BtnConnectClick(); };
  BtnSend->OnClick = [this](TObject*) { BtnSendClick(); };
  BtnClear->OnClick = [this](TObject*) { MemoChat->GetLines().Clear(); };
  BtnPin->OnClick = [this](TObject*) { SetPinned(BtnPin->GetDown()); };
  BtnRecvOption->OnClick = [this](TObject*) { ShowReceiveOptions(!p_receiveOptionsShown); };
  auto toggleAddressBook = [this](TObject*) {
    if (FormAddressEdit) FormAddressEdit->SetVisible(!FormAddressEdit->GetVisible());
  };
  BtnAddressBook->OnClick = toggleAddressBook;
  MenuAddressBook->OnClick = toggleAddressBook;
  MenuOptions->OnClick = [this](TObject*) {
    if (ConfigForm) ConfigForm->ShowModal();
  };
  MenuClose->OnClick = [this](TObject*) { Close(); };
  MenuHelpItem->OnClick = [this](TObject*) {
    if (Services) Services->ShowHelp(CHAT_HELP_TOPIC);
  };

  OnShow = [this](TObject*) { FormShow(); };
  // A file dropped on the window is offered to the others.
  DragAcceptFiles(true);
  OnDropFiles = [this](const std::vector<std::string>& files) { FormDropFiles(files); };
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  SetTexts();
  ApplyLayout();
}

TFormChat::~TFormChat() {
  // The roles go before the controls they report to.
  p_client.reset();
  p_host.reset();
}

// Captions that depend on state are chosen from that state, so this can run again while connected.
// BtnConnectClick compares the caption with text 9, so the button must show text 10 during a
// connection or a click would try to connect again.
void TFormChat::SetTexts() {
  SetCaption(LinkdeskText(0));
  CheckBoxHost->SetCaption(LinkdeskText(7));
  LabelIPaddress->SetCaption(LinkdeskText(1));
  BtnAddressBook->SetHint(LinkdeskText(5));
  LabelName->SetCaption(LinkdeskText(8));
  BtnConnect->SetCaption(LinkdeskText(Hosting() || ClientConnected() ? 10 : 9));
  LabelChat->SetCaption(LinkdeskText(11));
  LabelMember->SetCaption(LinkdeskText(12));
  UpDownChatSize->SetHint(LinkdeskText(13));
  LabelMessage->SetCaption(LinkdeskText(15));
  BtnSend->SetCaption(LinkdeskText(16));
  BtnClear->SetCaption(LinkdeskText(14));
  TabSheetLandscape->SetCaption(LinkdeskText(17));
  TabSheetNDS->SetCaption(LinkdeskText(27));
  CheckBoxInterpolate->SetCaption(LinkdeskText(61));
  CheckBoxRecvLandscape->SetCaption(LinkdeskText(18));
  BtnSendOnce->SetCaption(LinkdeskText(19));
  BtnSendContinuously->SetCaption(LinkdeskText(p_MMTimerLandscape && p_MMTimerLandscape->GetEnabled() ? 21 : 20));
  BtnSuspendSending->SetCaption(LinkdeskText(22));
  LabelInterval->SetCaption(LinkdeskText(23));
  for (int i = 0; i < RECV_OPTIONS; ++i) CheckBoxRecvOption[i]->SetCaption(LinkdeskText(100 + i));
  CheckBoxRecvVehicle->SetCaption(LinkdeskText(28));
  BtnRefreshData->SetCaption(LinkdeskText(29));
  LabelVehicle->SetCaption(LinkdeskText(31));
  LabelScenario->SetCaption(LinkdeskText(34));
  BtnNetworkDriving->SetCaption(LinkdeskText(NetworkDriving() ? 38 : 37));
  BtnStartScenario->SetCaption(LinkdeskText(39));
  BtnStopScenario->SetCaption(LinkdeskText(40));
  BtnRecvOption->SetCaption(p_receiveOptionsShown ? "<<" + LinkdeskText(24) : LinkdeskText(24) + ">>");
  MenuFile->SetCaption(LinkdeskText(2));
  MenuClose->SetCaption(LinkdeskText(3));
  MenuTools->SetCaption(LinkdeskText(4));
  MenuAddressBook->SetCaption(LinkdeskText(5));
  MenuOptions->SetCaption(LinkdeskText(6));
  MenuHelp->SetCaption(LinkdeskText(60));
  MenuHelpItem->SetCaption(LinkdeskText(60));
}

// ------------------------------------------------------------ layout

void TFormChat::ApplyLayout() {
  // Each size step adds 50 pixels. At 0 the panel is 90 high and the pages start at 210; at 3
  // these become 240 and 360, and the form is 600 high with the options folded. The clamp keeps a
  // stored size outside 0 to 3 from distorting the layout.
  const int s = std::clamp(p_settings.ChatSize, 0, 3);
  PanelMiddle->SetHeight(50 * s + 90);
  MemoChat->SetHeight(50 * s + 60);
  MemoMember->SetHeight(50 * s + 60);
  // The message row follows the panel: with the panel top at 70 it lies at 70 + 90 + 8 = 168 for
  // size 0 and at 318 for size 3, in both cases 42 pixels above the pages.
  const int messageTop = PanelMiddle->GetTop() + PanelMiddle->GetHeight() + 8;
  for (TControl* c : {static_cast<TControl*>(LabelMessage), static_cast<TControl*>(EdtMessage),
                      static_cast<TControl*>(BtnSend), static_cast<TControl*>(BtnClear)})
    c->SetTop(messageTop);
  PageControl->SetTop(50 * s + 210);
  PageControl->SetHeight(p_receiveOptionsShown ? 200 : 170);
  PanelRecvOption->SetVisible(p_receiveOptionsShown);
  SetHeight(50 * s + (p_receiveOptionsShown ? 480 : 450));
}

void TFormChat::ChangeChatSize(int size) {
  p_settings.ChatSize = std::clamp(size, 0, 3);
  UpDownChatSize->SetPosition(p_settings.ChatSize);
  ApplyLayout();
}

void TFormChat::ShowReceiveOptions(bool shown) {
  p_receiveOptionsShown = shown;
  BtnRecvOption->SetCaption(shown ? "<<" + LinkdeskText(24) : LinkdeskText(24) + ">>");
  ApplyLayout();
}

void TFormChat::SetPinned(bool pinned) {
  p_settings.ChatPinned = pinned;
  BtnPin->SetDown(pinned);
  SetFormStyle(pinned ? fsStayOnTop : fsNormal);
}

// ------------------------------------------------------------ sounds

void TFormChat::PlayLogOnSound() {
  LogOnSndCnt = 0;
  TimerLogOn->SetEnabled(GlbLogOnSnd > 0);
}

void TFormChat::PlayLogOffSound() {
  LogOffSndCnt = 0;
  TimerLogOff->SetEnabled(GlbLogOffSnd > 0);
}

// ------------------------------------------------------------ show and close

void TFormChat::FormShow() {
  p_settings = TLinkdeskSettings::Read();
  p_receiveOptionsShown = false;
  SetTexts();
  EdtName->SetText(p_settings.Name);
  EdtIPaddress->SetText(p_settings.IPaddress);
  CheckBoxHost->SetChecked(p_settings.Server);
  OptionsChanged();
  UpDownChatSize->SetPosition(std::clamp(p_settings.ChatSize, 0, 3));
  ApplyLayout();
  SetPinned(p_settings.ChatPinned);
  CheckBoxInterpolate->SetChecked(p_settings.Interpolate);
  EdtIPaddress->SetEnabled(!p_settings.Server);
  LabelIPaddress->SetEnabled(!p_settings.Server);

  // The timers are created anew on each show and disabled at once. Their handlers work with p_host
  // and p_client, which are created further down, so none of them should run yet.
  p_MMTimerLandscape = Create<TMMTimerClass>();
  p_MMTimerCPS = Create<TMMTimerClass>();
  p_MMTimerNDS = Create<TMMTimerClass>();
  for (TMMTimerClass* timer : {p_MMTimerLandscape.get(), p_MMTimerCPS.get(), p_MMTimerNDS.get()})
    timer->SetEnabled(false);
  p_MMTimerLandscape->SetInterval(static_cast<uint32_t>(std::clamp(p_settings.IntervalofLandscape, 1, 1000)));
  p_MMTimerCPS->SetInterval(100);
  p_MMTimerNDS->SetInterval(100);
  p_MMTimerLandscape->OnTimer = [this](TObject*) { LandscapeTick(); };
  p_MMTimerCPS->OnTimer = [this](TObject*) { RateTick(); };
  p_MMTimerNDS->OnTimer = [this](TObject*) { NetworkDrivingTick(); };
  UpDownInterval->SetPosition(std::clamp(p_settings.IntervalofLandscape, 1, 1000));
  EdtInterval->SetText(std::to_string(UpDownInterval->GetPosition()));
  // Setting the boxes can run their click handlers. The flag makes RecvOptionChanged return at
  // once, so loading does not write half-loaded options back to the settings.
  p_loadingOptions = true;
  CheckBoxSunPosition->SetChecked(p_settings.RecvOption_SunPosition);
  CheckBoxEyeLight->SetChecked(p_settings.RecvOption_EyeLight);
  CheckBoxAll->SetChecked(p_settings.RecvOption_All);
  p_loadingOptions = false;
  UpdateOptionLabel();
  LabelRate->SetCaption("0 send/sec");
  // Clearing the time stamps and the update flag keeps a rate or a received view of the last
  // session out of this one.
  nowTime = LastTime = 0;
  p_remoteView.Camera.isUpdated = false;

  p_host = std::make_unique<TChatHost>(*this);
  p_host->SetBindIP(p_bindIP);
  p_client = std::make_unique<TChatClient>(*this);
  p_SLlog.Clear();
  p_SLRecvLog.Clear();
  p_addressList.Load(AddressBookFolder());

  for (TButton* button : {BtnSendOnce, BtnSendContinuously, BtnSuspendSending}) button->SetEnabled(true);
  CheckBoxRecvLandscape->SetChecked(false);
  CheckBoxRecvVehicle->SetChecked(false);
  ComboBoxVehicle->SetEnabled(true);
  BtnSend->SetEnabled(false);
  EdtName->SetReadOnly(false);
  EdtIPaddress->SetReadOnly(false);
  RefreshVehicleLists();
  RefreshMembers({});
}

void TFormChat::OptionsChanged() {
  GlbLogOnSnd = p_settings.LogOnSound;
  GlbLogOffSnd = p_settings.LogOffSound;
  p_SLlog.SetEnabled(p_settings.SaveLog);
  p_SLRecvLog.SetEnabled(p_settings.SaveLog);
  p_SLlog.SetBaseFolder(p_settings.DataPath);
  p_SLRecvLog.SetBaseFolder(p_settings.DataPath);
  TimerLog->SetEnabled(p_settings.SaveLog);
}

std::string TFormChat::AddressBookFolder() const {
  std::string root = Services ? Services->GetDataRootFolder() : std::string();
  // The leading :: selects the free function; without it the call would find this member, which
  // takes no arguments.
  return ::AddressBookFolder(GetTerravoxDataDir(), root);
}

// Leaves canClose alone unless this station hosts with at least one open connection; then closing
// needs the user's consent, and Cancel is the preselected answer.
void TFormChat::FormCloseQuery(bool& canClose) {
  if (Hosting() && p_host->OpenConnectionCount() > 0) {
    canClose = MessageDlg(LinkdeskText(200) + "\r\n" + LinkdeskText(202), mtWarning, mbOKCancel, 0, mbCancel) == mrOk;
  }
}

void TFormChat::FormClose() {
  // Network driving ends first, while the role still holds the cars that StopNetworkDriving resets
  // through DriverInf. The timers follow, because their ticks use the roles that are destroyed
  // further down.
  StopNetworkDriving();
  if (p_MMTimerLandscape) p_MMTimerLandscape->SetEnabled(false);
  if (p_MMTimerCPS) p_MMTimerCPS->SetEnabled(false);
  // A member list that is not empty counts too: if the link has already dropped, the client is
  // still cleaned up and the departure still reaches the chat log.
  if (ClientConnected() || (p_client && !p_client->MemberList().empty())) {
    p_client->Disconnect();
    AddEventLine(" Disconnection from ", EdtName->GetText());
  }
  if (Hosting()) {
    p_host->Broadcast(DisConnectFrmSvrLine(), false, true);
    p_host->Stop();
  }
  TimerTCPConnectCheck->SetEnabled(false);
  TimerLog->SetEnabled(false);
  // Neither log loses what it holds when the window closes.
  LogSave();
  RecvLogSave();
  // The name, address and role are taken from the controls before those are reset below; after the
  // reset CheckBoxHost would store false.
  p_settings.Name = EdtName->GetText();
  p_settings.IPaddress = EdtIPaddress->GetText();
  p_settings.Server = CheckBoxHost->GetChecked();
  p_settings.WriteWindow();
  p_host.reset();
  p_client.reset();
  MemoChat->GetLines().Clear();
  MemoMember->GetLines().Clear();
  CheckBoxHost->SetChecked(false);
  CheckBoxHost->SetEnabled(true);
  BtnConnect->SetCaption(LinkdeskText(9));
  p_MMTimerLandscape.reset();
  p_MMTimerCPS.reset();
  p_MMTimerNDS.reset();
  p_addressList.Clear();
  if (FormAddressEdit) FormAddressEdit->Hide();
  EdtName->SetReadOnly(false);
  p_SLlog.Clear();
  p_SLRecvLog.Clear();
}

// A failed save ends in a message box rather than an exception, so FormClose still goes on to
// release the roles and timers after it.
void TFormChat::LogSave() {
  try {
    p_SLlog.Save();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TFormChat::RecvLogSave() {
  try {
    p_SLRecvLog.Save();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TFormChat::TimerLogTick() {
  // p_rollover decides from the local minute and second whether a save is due on this tick. The
  // receive log is not saved here; FormClose does that.
  TLocalDateTime now = ToLocal(LinkdeskNow());
  if (p_rollover.Tick(now.Minute, now.Second)) LogSave();
}

// ------------------------------------------------------------ lines and members

void TFormChat::AddChatLine(const std::string& text) {
  // The line goes to the window first, so it shows even when the log throws. The error ends here
  // instead of reaching the role that reported the line.
  MemoChat->GetLines().Add(text);
  try {
    p_SLlog.Add(text);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TFormChat::AddEventLine(const char* what, const std::string& name) {
  AddChatLine(LongTimeText(ToLocal(LinkdeskNow())) + what + "\"" + name + "\"");
}

void TFormChat::RefreshMembers(const std::vector<std::string>& names) {
  // BeginUpdate and EndUpdate hold back repainting while the list is rebuilt. Members are numbered
  // from 1, so the names a and b give "1:a" and "2:b", and the status bar shows a count of 2.
  MemoMember->GetLines().BeginUpdate();
  MemoMember->GetLines().Clear();
  for (size_t i = 0; i < names.size(); ++i) MemoMember->GetLines().Add(std::to_string(i + 1) + ":" + names[i]);
  MemoMember->GetLines().EndUpdate();
  StatusBar->GetPanel(0).Text = LinkdeskText(12) + ":" + std::to_string(names.size());
}

// Hosting is tested first because p_client exists as well while the window is open. The result
// points into the role's own list, so it must not be kept beyond FormClose, and it is null when no
// role exists.
std::vector<TDriverInfRec>* TFormChat::DriverInf() {
  if (Hosting()) return &p_host->DriverInf();
  if (p_client) return &p_client->DriverInf();
  return nullptr;
}

// Resources are numbered from 1 and the name must match exactly; the first match is used. Null
// comes back without a project or a matching resource, and the callers test for it.
IZqMovingObjectInstance* TFormChat::CreateModel(const std::string& modelName) {
  IZqProjectForRoad* project = ZqOpenProject(Services);
  if (!project) return nullptr;
  for (int i = 1; i <= project->GetModelResourceCount(); ++i) {
    IZqModelResource* resource = project->GetModelResource(i);
    if (resource && resource->GetName() == modelName) return project->CreateMovingObject(resource, true);
  }
  return nullptr;
}

bool TFormChat::PlayerLabelEnabled(int index) const {
  return index >= 0 && index < REMOTE_CAR_PLACES && LabelPlayer[index]->GetEnabled();
}

// ------------------------------------------------------------ connecting

void TFormChat::BtnConnectClick() {
  // The caption tells the two uses of the button apart: text 9 means idle and leads to connecting,
  // anything else to disconnecting. Code that changes the connection state must therefore change
  // the caption with it.
  if (BtnConnect->GetCaption() == LinkdeskText(9)) {
    const std::string nickname = EdtName->GetText();
    // Names travel as fields of comma-separated lines, so a comma in one would shift the fields
    // after it. A refused name returns before any connection is tried.
    switch (CheckName(nickname)) {
      case TNameCheck::Empty:
        ShowMessage(LinkdeskText(204));
        return;
      case TNameCheck::CommaOrBlank:
        ShowMessage(LinkdeskText(205));
        return;
      case TNameCheck::Ok:
        break;
    }
    if (CheckBoxHost->GetChecked())
      StartHosting();
    else
      ConnectClient();
    return;
  }
  if (Hosting()) {
    // Asks when somebody would lose the connection. Cancel leaves everything running; otherwise
    // the members are told before StopHosting ends the server.
    if (p_host->OpenConnectionCount() > 0) {
      if (MessageDlg(LinkdeskText(200) + "\r\n" + LinkdeskText(201), mtWarning, mbOKCancel, 0, mbCancel) != mrOk)
        return;
      p_host->Broadcast(DisConnectFrmSvrLine(), false, true);
    }
    StopHosting();
    BtnConnect->SetCaption(LinkdeskText(9));
  } else {
    DisconnectClient();
  }
}

std::string TFormChat::ReceiveFolder() const {
  if (!p_receiveFolder.empty()) return p_receiveFolder;
  return (std::filesystem::path(Services ? Services->GetDataRootFolder() : std::string()) / "Linkdesk" / "Received")
      .string();
}

void TFormChat::FormDropFiles(const std::vector<std::string>& files) {
  // One file at a time, and only to stations that are there.
  if (files.size() != 1) return;
  if (Hosting()) {
    p_host->OfferFile(files[0]);
  } else if (ClientConnected()) {
    p_client->OfferFile(files[0]);
  }
}

void TFormChat::HostFileText(const std::string& text) { AddChatLine(text); }
void TFormChat::ClientFileText(const std::string& text) { AddChatLine(text); }

bool TFormChat::ReadPorts(uint16_t& chat, uint16_t& file, uint16_t& ds) {
  // Pairs each setting text with the output it fills. The first bad text ends the loop with a
  // message, and the ports before it are already set by then, so callers give up on false instead
  // of using the values.
  for (const auto& [text, port] : {std::pair{&p_settings.ChatPort, &chat}, std::pair{&p_settings.FilePort, &file},
                                    std::pair{&p_settings.DSPort, &ds}}) {
    std::optional<uint16_t> value = ParsePort(*text);
    if (!value) {
      MessageDlg("Invalid port number: \"" + *text + "\"", mtError, {mbOK}, 0);
      return false;
    }
    *port = *value;
  }
  return true;
}

void TFormChat::StartHosting() {
  const std::string nickname = EdtName->GetText();
  uint16_t port = 0, filePort = 0, dsPort = 0;
  if (!ReadPorts(port, filePort, dsPort)) return;
  p_host->SetFiles(filePort, ReceiveFolder());
  try {
    p_host->Start(port, "*" + nickname, p_myGUID, dsPort);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return;
  }
  BtnConnect->SetCaption(LinkdeskText(10));
  RefreshMembers(p_host->MemberNames());
  AddEventLine(" Connection from ", nickname);
  BtnSend->SetEnabled(true);
  EdtName->SetReadOnly(true);
  // The asterisk marks the host and must match the name given to Start: NetworkDrivingTick
  // compares the name in the datagram, built from p_myName, with the name of the member.
  p_myName = "*" + nickname;
  CheckBoxHost->SetEnabled(false);
}

void TFormChat::StopHosting() {
  // Runs before Stop, because DriverInf returns the host's cars as long as Hosting() holds.
  StopNetworkDriving();
  p_host->Stop();
  RefreshMembers({});
  AddEventLine(" Disconnection from ", EdtName->GetText());
  for (TLabel* label : LabelPlayer) label->SetEnabled(false);
  BtnSend->SetEnabled(false);
  EdtName->SetReadOnly(false);
  CheckBoxHost->SetEnabled(true);
}

void TFormChat::ConnectClient() {
  const std::string nickname = EdtName->GetText();
  uint16_t port = 0, filePort = 0, dsPort = 0;
  if (!ReadPorts(port, filePort, dsPort)) return;
  p_client->SetReceiveFolder(ReceiveFolder());
  // Set before Connect, since ClientHostClosedChat takes text 9 together with no connection to
  // mean that there is nothing to end. The catch branch below puts the caption back.
  BtnConnect->SetCaption(LinkdeskText(10));
  p_hostAskedDisconnect = false;
  try {
    p_client->Connect(EdtIPaddress->GetText(), port, p_myGUID, nickname, dsPort, filePort);
  } catch (const std::exception& e) {
    MessageDlg(std::string("Error while connecting:") + "\r" + e.what(), mtError, {mbOK}, 0);
    TimerTCPConnectCheck->SetEnabled(false);
    BtnConnect->SetCaption(LinkdeskText(9));
    return;
  }
  TimerTCPConnectCheck->SetEnabled(true);
  AddEventLine(" Connection from ", nickname);
  BtnSend->SetEnabled(true);
  CheckBoxHost->SetEnabled(false);
  EdtName->SetReadOnly(true);
  EdtIPaddress->SetReadOnly(true);
  p_myName = nickname;
}

void TFormChat::DisconnectClient() {
  TimerTCPConnectCheck->SetEnabled(false);
  StopNetworkDriving();
  p_client->Disconnect();
  // The flag comes from ClientHostClosedChat and changes the logged text alone. It is cleared
  // afterwards, so the next disconnection made by the user is logged under the user's name.
  if (p_hostAskedDisconnect) {
    AddChatLine(LongTimeText(ToLocal(LinkdeskNow())) + " Disconnection from Host");
  } else {
    AddEventLine(" Disconnection from ", EdtName->GetText());
  }
  p_hostAskedDisconnect = false;
  RefreshMembers({});
  for (TLabel* label : LabelPlayer) label->SetEnabled(false);
  BtnSend->SetEnabled(false);
  CheckBoxHost->SetEnabled(true);
  EdtName->SetReadOnly(false);
  EdtIPaddress->SetReadOnly(false);
  BtnConnect->SetCaption(LinkdeskText(9));
}

void TFormChat::BtnSendClick() {
  const std::string text = EdtMessage->GetText();
  if (text.empty()) return;
  const std::string nickname = EdtName->GetText();
  if (Hosting()) {
    AddChatLine(nickname + ":" + text);
    p_host->Broadcast(MessageLine(nickname, text), true);
  } else if (ClientConnected()) {
    p_client->Send(MessageLine(nickname, text));
  }
  EdtMessage->SetText("");
}

// ------------------------------------------------------------ the host reports

void TFormChat::HostMemberJoined(const std::string& name) { AddEventLine(" Connection from ", name); }

void TFormChat::HostChatText(const std::string& nickname, const std::string& text) {
  AddChatLine(nickname + ":" + text);
}

void TFormChat::HostMemberLeft(int, const std::string&) {
  // Labels belong to places in the list, not to names, so all are switched off here; while
  // TimerDSready runs, DSreadyTick writes them again from the current cars.
  for (TLabel* label : LabelPlayer) label->SetEnabled(false);
}

void TFormChat::HostMembersChanged() { RefreshMembers(p_host->MemberNames()); }

// ------------------------------------------------------------ the client reports

void TFormChat::ClientLineReceived(const std::string& raw) {
  try {
    p_SLRecvLog.Add(raw);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TFormChat::ClientChatText(const std::string& nickname, const std::string& text) {
  AddChatLine(nickname + ":" + text);
}

void TFormChat::ClientMemberJoined(const std::string& name) {
  PlayLogOnSound();
  AddEventLine(" Connection from ", name);
}

void TFormChat::ClientMemberLeft(int index, const std::string& name) {
  PlayLogOffSound();
  AddEventLine(" Disconnection from ", name);
  if (index >= 0 && index < REMOTE_CAR_PLACES) LabelPlayer[index]->SetEnabled(false);
}

void TFormChat::ClientMembersChanged() { RefreshMembers(p_client->MemberList()); }

void TFormChat::ClientHostClosedChat() {
  // Returns when the window is already idle, so a repeated report after DisconnectClient does
  // nothing. If the link is down but the caption still shows a connection, the clean-up goes ahead
  // and restores the controls.
  if (!ClientConnected() && BtnConnect->GetCaption() == LinkdeskText(9)) return;
  p_hostAskedDisconnect = true;
  DisconnectClient();
}

IZqMainForm* TFormChat::MainForm() const { return Services ? Services->GetMainForm() : nullptr; }

void TFormChat::SendToOthers(const std::string& line) {
  if (Hosting())
    p_host->Broadcast(line, true);
  else if (ClientConnected())
    p_client->Send(line);
}

// ------------------------------------------------------------ view sharing

void TFormChat::SetViewReceipt(bool on) { CheckBoxRecvLandscape->SetChecked(on); }

void TFormChat::ViewReceiptChanged() {
  IZqMainForm* mainForm = MainForm();
  if (CheckBoxRecvLandscape->GetChecked()) {
    if (mainForm) mainForm->StartSimulation();
    return;
  }
  // Ending the receipt also undoes StartSyncReceipt: the rate timer stops and the send buttons
  // become usable again.
  if (mainForm) mainForm->StopSimulation();
  if (p_MMTimerCPS) p_MMTimerCPS->SetEnabled(false);
  BtnSendContinuously->SetEnabled(true);
  BtnSuspendSending->SetEnabled(true);
  // A view that came in is no longer applied: the own view is captured again.
  p_remoteView.Camera.isUpdated = false;
}

TViewReceipt TFormChat::Receipt() const {
  return {CheckBoxSunPosition->GetChecked(), CheckBoxEyeLight->GetChecked()};
}

void TFormChat::RecvOptionChanged(bool all) {
  if (p_loadingOptions) return;
  UpdateOptionLabel();
  p_settings.RecvOption_SunPosition = CheckBoxSunPosition->GetChecked();
  p_settings.RecvOption_EyeLight = CheckBoxEyeLight->GetChecked();
  if (all) p_settings.RecvOption_All = CheckBoxAll->GetChecked();
  p_settings.WriteRecvOptions(all);
}

void TFormChat::UpdateOptionLabel() {
  std::string options;
  for (TCheckBox* box : {CheckBoxSunPosition, CheckBoxEyeLight}) {
    if (!box->GetChecked()) continue;
    if (!options.empty()) options += ",";
    options += box->GetCaption();
  }
  LabelRecvOption->SetCaption(LinkdeskText(25) + (options.empty() ? LinkdeskText(26) : options));
}

void TFormChat::BtnSendOnceClick() {
  // Sends p_myView as ViewStep last captured it. A client adds its GUID and name, while the host's
  // line is built from the view alone.
  if (Hosting())
    p_host->Broadcast(HostCameraLine(p_myView), true);
  else if (ClientConnected())
    p_client->Send(CameraLine(p_myView, p_myGUID, EdtName->GetText()));
}

void TFormChat::BtnSendContinuouslyClick() {
  if (!Connected() || !p_MMTimerLandscape) return;
  int32_t interval = 0;
  // Text that is not a whole number leaves everything as it was. The timer gets the value clamped
  // to 1 to 1000, while the setting keeps the typed one, which FormShow clamps in turn: 5000 runs
  // as 1000 now and after the next show.
  if (!TryStrToInt(EdtInterval->GetText(), interval)) return;
  BtnSendContinuously->SetCaption(LinkdeskText(21));
  LastTime = ToDateTime(LinkdeskNow());
  p_MMTimerLandscape->SetInterval(static_cast<uint32_t>(std::clamp(interval, 1, 1000)));
  p_MMTimerLandscape->SetEnabled(true);
  p_MMTimerCPS->SetEnabled(true);
  p_settings.IntervalofLandscape = interval;
  p_settings.WriteLandscapeInterval();
  SendToOthers(SyncStartLine(EdtName->GetText()));
}

void TFormChat::BtnSuspendSendingClick() {
  if (!Connected() || !p_MMTimerLandscape) return;
  BtnSendContinuously->SetCaption(LinkdeskText(20));
  p_MMTimerLandscape->SetEnabled(false);
  p_MMTimerCPS->SetEnabled(false);
  // The closing line lets receivers unlock their send buttons; without it these stay disabled
  // until receipt is switched off there.
  SendToOthers(SyncEndLine(EdtName->GetText()));
}

void TFormChat::LandscapeTick() {
  if (!Connected()) return;
  if (p_MMTimerCPS && p_MMTimerCPS->GetEnabled()) {
    LastTime = nowTime;
    nowTime = ToDateTime(LinkdeskNow());
  }
  SendToOthers(SyncLine(p_myView, p_myGUID, EdtName->GetText()));
}

void TFormChat::RateTick() {
  if (!Connected()) return;
  const std::string rate = ViewRateText(nowTime, LastTime);
  if (rate == "0.00") return;
  // One label serves both directions: a running send timer means that the stamps come from
  // LandscapeTick, otherwise they come from ViewLineReceived.
  const bool sending = p_MMTimerLandscape && p_MMTimerLandscape->GetEnabled();
  LabelRate->SetCaption(rate + (sending ? " send/sec" : " receive/sec"));
}

void TFormChat::StartSyncReceipt() {
  // Both directions share the time stamps and the rate label, so the send buttons are locked while
  // a series comes in.
  if (p_MMTimerCPS) p_MMTimerCPS->SetEnabled(true);
  BtnSendContinuously->SetEnabled(false);
  BtnSuspendSending->SetEnabled(false);
}

// Handles the start and end marks first, then the views. The result is false for a line that is
// too short or has an unreadable payload, and true for one that was used or passed over because
// receipt is off.
bool TFormChat::ViewLineReceived(const TChatLine& line) {
  const std::string& tag = line.Tag();
  if (tag == ChatTag::SyncStart || tag == ChatTag::SyncEnd) {
    if (!line.Has(2)) return false;
    // The end mark is obeyed even with receipt off, so the buttons cannot stay locked; the start
    // mark has an effect just while receipt is on.
    if (tag == ChatTag::SyncEnd) {
      if (p_MMTimerCPS) p_MMTimerCPS->SetEnabled(false);
      BtnSendContinuously->SetEnabled(true);
      BtnSuspendSending->SetEnabled(true);
      AddChatLine(line.Field(1) + " stop synchronizing.");
    } else if (ViewReceipt()) {
      StartSyncReceipt();
      AddChatLine(line.Field(1) + " start synchronizing.");
    }
    return true;
  }
  if (!ViewReceipt()) return true;
  // The payload is read into a copy, so a line that fails halfway leaves the last good view in
  // p_remoteView.
  TViewRecords view = p_remoteView;
  if (!ReadViewPayload(line.Items, 1, Receipt(), view)) return false;
  if (tag == ChatTag::Sync) {
    // Receipt may be ticked in the middle of a series, after the start mark was passed over; the
    // first view then does the work of that mark.
    if (!p_MMTimerCPS || !p_MMTimerCPS->GetEnabled()) StartSyncReceipt();
    LastTime = nowTime;
    nowTime = ToDateTime(LinkdeskNow());
  }
  p_remoteView = view;
  p_remoteView.Camera.isUpdated = true;
  return true;
}

void TFormChat::ViewStep(TZqOpenGL& view, IZqProjectForRoad* project) {
  // isUpdated works as a one-shot signal from ViewLineReceived to this step. While it is clear,
  // the own view is captured for sending. Once set, the received view is applied a single time and
  // the flag is cleared, so the next step captures again until another view comes in.
  if (!p_remoteView.Camera.isUpdated) {
    CaptureView(view, project, p_myView);
    return;
  }
  if (!ViewReceipt()) return;
  p_remoteView.Camera.isUpdated = false;
  ApplyView(view, project, p_remoteView, Receipt());
}

// ------------------------------------------------------------ network driving

void TFormChat::SetCarReceiving(bool on) { CheckBoxRecvVehicle->SetChecked(on); }

void TFormChat::RefreshVehicleLists() {
  ComboBoxVehicle->GetItems().Clear();
  ComboBoxScenario->GetItems().Clear();
  ComboBoxVehicle->SetText(LinkdeskText(32));
  ComboBoxScenario->SetText(LinkdeskText(35));
  GlbVehicleIndex = -1;
  const TLinkdeskSettings saved = TLinkdeskSettings::Read();
  IZqProjectForRoad* project = ZqOpenProject(Services);
  int vehicle = -1, scenario = -1;
  const int instances = project ? project->GetModelInstanceCount() : 0;
  for (int i = 1; i <= instances; ++i) {
    IZqModelInstance* instance = project->GetModelInstance(i);
    IZqModelResource* resource = instance ? instance->GetResource() : nullptr;
    // Rows hold vehicles alone, so row and instance number differ: with vehicles at instances 2
    // and 5, the latter has row 1 while GlbVehicleIndex becomes 5.
    if (!resource || resource->GetModelGroup() != VEHICLE_MODEL_GROUP) continue;
    const std::string name = instance->GetName();
    ComboBoxVehicle->GetItems().Add(name);
    if (SameText(name, saved.DefaultVehicle)) {
      vehicle = ComboBoxVehicle->GetItems().GetCount() - 1;
      GlbVehicleIndex = i;
    }
  }
  const int scenarios = project ? project->GetScenarioCount() : 0;
  // Every scenario gets a row, with an empty name for a null pointer, so row + 1 is the scenario
  // number. StartLocalScenario relies on this; leaving an entry out would make it start the wrong
  // one.
  for (int i = 1; i <= scenarios; ++i) {
    IZqScenarioClass* s = project->GetScenario(i);
    const std::string name = s ? s->GetName() : std::string();
    ComboBoxScenario->GetItems().Add(name);
    if (SameText(name, saved.DefaultScenario)) scenario = i - 1;
  }
  if (instances == 0) ComboBoxVehicle->SetText(LinkdeskText(33));
  if (scenarios == 0) ComboBoxScenario->SetText(LinkdeskText(36));
  if (vehicle >= 0) ComboBoxVehicle->SetItemIndex(vehicle);
  if (scenario >= 0) ComboBoxScenario->SetItemIndex(scenario);
}

void TFormChat::BtnNetworkDrivingClick() {
  if (!Connected() || !p_MMTimerNDS) return;
  if (NetworkDriving()) {
    StopNetworkDriving();
    return;
  }
  if (GlbVehicleIndex == -1) {
    ShowMessage(LinkdeskText(32));
    return;
  }
  SetCarReceiving(true);
  p_MMTimerNDS->SetEnabled(true);
  BtnNetworkDriving->SetCaption(LinkdeskText(38));
  // Vehicle choice and refresh are locked while driving, because a refresh resets GlbVehicleIndex,
  // which NetworkDrivingTick reads while it sends.
  ComboBoxVehicle->SetEnabled(false);
  BtnRefreshData->SetEnabled(false);
  // Stored so that RefreshVehicleLists, which StopNetworkDriving calls, can select the same
  // vehicle and scenario again.
  p_settings.DefaultVehicle = ComboBoxVehicle->GetText();
  p_settings.DefaultScenario = ComboBoxScenario->GetText();
  p_settings.WriteDefaults();
}

void TFormChat::StopNetworkDriving() {
  // Does nothing when driving is already off, so the closing and disconnecting paths can call it
  // without a test.
  if (!NetworkDriving()) return;
  p_MMTimerNDS->SetEnabled(false);
  BtnNetworkDriving->SetCaption(LinkdeskText(37));
  ComboBoxVehicle->SetEnabled(true);
  BtnRefreshData->SetEnabled(true);
  for (TLabel* label : LabelPlayer) label->SetEnabled(false);
  if (std::vector<TDriverInfRec>* cars = DriverInf())
    for (TDriverInfRec& car : *cars)
      if (car.ModelIndex != -1) {
        // Puts each resolved car back at the origin with no turn and keeps w. Marking it as
        // updated presents the zeroed position as new data to the next reader.
        car.isUpdated = true;
        car.position = {0, 0, 0, car.position.w};
        car.yawAngle = 0;
      }
  RefreshVehicleLists();
}

void TFormChat::NetworkDrivingTick() {
  // Datagrams go out just while the application is in its driving state; the timer keeps running
  // and takes up the work again when that state returns.
  if (!Connected() || !Services || Services->GetApplicationState() != ZQ_APP_STATE_DRIVING) return;
  IZqProjectForRoad* project = ZqOpenProject(Services);
  IZqModelInstance* vehicle = project && GlbVehicleIndex > 0 ? project->GetModelInstance(GlbVehicleIndex) : nullptr;
  const int32_t vehicleID = vehicle ? vehicle->GetID() : 0;
  const double now = ToDateTime(LinkdeskNow());
  if (ClientConnected()) {
    p_client->SendDrive(DriveDatagram(p_myGUID, p_myName, p_myCar, now, vehicleID));
    return;
  }
  // The host puts its own datagram into its player entry as if it had arrived over the network, so
  // the loop below treats the own car like the others.
  std::vector<TPlayerData>& players = p_host->PlayerDatas();
  for (TPlayerData& player : players)
    if (player.GUID == p_myGUID) {
      player.Data = DriveDatagram(p_myGUID, p_myName, p_myCar, now, vehicleID);
      player.Fresh = true;
      player.UpdateTime = now;
    }
  std::vector<TDriverInfRec>& cars = p_host->DriverInf();
  const std::vector<TChatMember>& members = p_host->MemberListSrv();
  // Members, players and cars are parallel lists matched by place. The loop ends with the
  // shortest, and the name in the datagram must equal that of the member at the same place, so
  // data that is out of step after a change of members is not applied to the wrong car.
  for (size_t j = 0; j < members.size() && j < players.size() && j < cars.size(); ++j) {
    if (players[j].Data.empty() || !players[j].Fresh) continue;
    const std::vector<std::string> items = DriveGroups(players[j].Data);
    // Stamped with its arrival, so a station that fell silent goes stale
    // 1.728 s after its last datagram, not after the host's last tick.
    if (!items.empty() && members[j].Name == items[2]) ApplyDriveGroup(cars[j], items, 0, players[j].UpdateTime);
  }
  ResolveDriveModels(cars);
}

void TFormChat::ResolveDriveModels(std::vector<TDriverInfRec>& cars) {
  IZqProjectForRoad* project = ZqOpenProject(Services);
  if (!project) return;
  for (TDriverInfRec& car : cars) {
    // Cars without new data keep their earlier result. For the others the ID is looked up among
    // the instances and the 1-based index is stored; -1 means that this project has no such model.
    if (!car.isUpdated) continue;
    car.ModelIndex = -1;
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i) {
      IZqModelInstance* instance = project->GetModelInstance(i);
      if (!instance || instance->GetID() != car.ModelID) continue;
      car.ModelIndex = i;
      if (IZqModelResource* resource = instance->GetResource()) car.ModelName = resource->GetName();
      break;
    }
    // The own car is the one the user drives: it needs no second model.
    if (car.ModelIndex == -1 || car.DrivingModel || car.PlayerName == p_myName || car.ModelName.empty()) continue;
    if (IZqMovingObjectInstance* model = CreateModel(car.ModelName)) {
      car.DrivingModel = model;
      model->SetBodyMotion(true);
      model->SetMoving(true);
    }
  }
}

bool TFormChat::ClientTakesDrives() {
  return Services && Services->GetApplicationState() == ZQ_APP_STATE_DRIVING;
}

void TFormChat::ClientDrivesUpdated() {
  // Counterpart of the last step in NetworkDrivingTick: that method returns early on a client, so
  // a client's models are resolved when the role reports new car data.
  if (p_client) ResolveDriveModels(p_client->DriverInf());
}

void TFormChat::DSreadyTick() {
  const double now = ToDateTime(LinkdeskNow());
  if (Hosting()) MarkStaleDrives(p_host->PlayerDatas(), now);
  std::vector<TDriverInfRec>* cars = DriverInf();
  if (!cars) return;
  // The labels hold the state between ticks. It is copied into a plain vector, changed by
  // DriveStalenessTick and written back, so that function needs no access to the controls.
  std::vector<bool> labels(REMOTE_CAR_PLACES);
  for (int i = 0; i < REMOTE_CAR_PLACES; ++i) labels[static_cast<size_t>(i)] = LabelPlayer[i]->GetEnabled();
  DriveStalenessTick(*cars, labels, now);
  for (int i = 0; i < REMOTE_CAR_PLACES; ++i) LabelPlayer[i]->SetEnabled(labels[static_cast<size_t>(i)]);
}

// ------------------------------------------------------------ scenario start

void TFormChat::BtnStartScenarioClick() {
  if (!Connected()) return;
  // A chosen row is required even on a client that just sends the request. The line carries the
  // sender's name but no scenario; StartLocalScenario uses the one selected in the station's own
  // list.
  if (ComboBoxScenario->GetItemIndex() < 0) {
    ShowMessage(LinkdeskText(35));
    return;
  }
  const std::string line = std::string(ChatTag::ScenarioStart) + "," + EdtName->GetText();
  // A client sends the request and starts nothing yet; its own start comes through
  // ClientScenarioStart. The host tells the others and starts at once.
  if (ClientConnected()) {
    p_client->Send(line);
    return;
  }
  p_host->Broadcast(line, true);
  StartLocalScenario(TScenarioStart::HostButton);
}

void TFormChat::HostScenarioStart(const std::string&) { TimerScenarioStart->SetEnabled(true); }

void TFormChat::ClientScenarioStart(const std::string&) { StartLocalScenario(TScenarioStart::Client); }

void TFormChat::CreateDriveModels() {
  std::vector<TDriverInfRec>* cars = DriverInf();
  if (!cars) return;
  // Cars without a model name and the user's own car are passed over. A null result is stored too,
  // which lets ResolveDriveModels try again when new data arrives.
  for (TDriverInfRec& car : *cars) {
    if (car.ModelName.empty() || car.PlayerName == p_myName) continue;
    IZqMovingObjectInstance* model = CreateModel(car.ModelName);
    car.DrivingModel = model;
    if (!model) continue;
    model->SetBodyMotion(true);
    model->SetMoving(true);
  }
}

void TFormChat::StartLocalScenario(TScenarioStart how) {
  IZqMainForm* mainForm = MainForm();
  if (!mainForm) return;
  IZqProjectForRoad* project = ZqOpenProject(Services);
  const int chosen = ComboBoxScenario->GetItemIndex();
  // List rows count from 0 and scenarios from 1. With nothing chosen the pointer is null: the
  // reset and stop steps below still run, but start() does nothing.
  IZqScenarioClass* scenario = project && chosen >= 0 ? project->GetScenario(chosen + 1) : nullptr;
  auto focus = [&] {
    if (TCustomForm* window = mainForm->GetMainWindow()) window->SetFocus();
  };
  auto start = [&] {
    if (scenario) mainForm->StartScenario(scenario);
  };
  // The cases share their steps but not the order. HostButton also stops the simulation first.
  // HostOnClient starts the scenario before it creates the models and sets the focus last, while
  // the other two set the focus and create the models before the start.
  switch (how) {
    case TScenarioStart::HostButton:
      mainForm->StopSimulation();
      mainForm->ResetSimulation();
      mainForm->StopScenario();
      focus();
      CreateDriveModels();
      start();
      break;
    case TScenarioStart::HostOnClient:
      mainForm->ResetSimulation();
      mainForm->StopScenario();
      start();
      CreateDriveModels();
      focus();
      break;
    case TScenarioStart::Client:
      mainForm->ResetSimulation();
      mainForm->StopScenario();
      focus();
      CreateDriveModels();
      start();
      break;
  }
}
