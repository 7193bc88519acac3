#include "SwarmcastStandInWindows.h"

#include "Vcl/Dialogs.h"

TSwarmcastStandInWindows::~TSwarmcastStandInWindows() = default;

void TSwarmcastStandInWindows::ShowMessage(const std::string& aText, TMicroSimMessage aKind) {
  const TMsgDlgType type = aKind == TMicroSimMessage::Warning ? mtWarning
                           : aKind == TMicroSimMessage::Error ? mtError
                                                              : mtInformation;
  MessageDlg(aText, type, TMsgDlgButtons{mbOK}, 0);
}

void TSwarmcastStandInWindows::CreateEditor() {
  if (p_editor) return;
  p_editor = true;
  p_editorPage = 0;
  Note("CreateEditor");
}

void TSwarmcastStandInWindows::ShowEditor() {
  p_editorShowing = true;
  Note("ShowEditor");
}

void TSwarmcastStandInWindows::SetEditorPage(int aPage) {
  p_editorPage = aPage;
  Note("SetEditorPage " + std::to_string(aPage));
}

void TSwarmcastStandInWindows::CloseEditor() {
  p_editorShowing = false;
  Note("CloseEditor");
}

void TSwarmcastStandInWindows::FreeEditor() {
  p_editor = p_editorShowing = false;
  Note("FreeEditor");
}

void TSwarmcastStandInWindows::CreateRecorderDialog() {
  if (p_recorder) return;
  p_recorder = true;
  Note("CreateRecorderDialog");
}

void TSwarmcastStandInWindows::FreeRecorderDialog() {
  p_recorder = false;
  Note("FreeRecorderDialog");
}

void TSwarmcastStandInWindows::CreateToolbar() {
  if (p_toolbar) return;
  p_toolbar = Create<TForm>(nullptr);
  p_toolbar->SetName("FormMicroSimToolbar");
  p_toolbar->SetBounds(0, 0, 640, 48);
  p_toolbarPanel = CreateComponent<TPanel>(p_toolbar.get());
  p_toolbarPanel->SetName("ToolbarPanel");
  p_toolbarPanel->SetParent(p_toolbar.get());
  p_toolbarPanel->SetBounds(0, 0, 640, 40);
  p_speedEdit = CreateComponent<TEdit>(p_toolbar.get());
  p_speedEdit->SetName("EditSpeed");
  p_speedEdit->SetParent(p_toolbarPanel);
  p_speedEdit->SetBounds(560, 8, 60, 24);
  Note("CreateToolbar");
}

void TSwarmcastStandInWindows::FreeToolbar() {
  p_toolbarPanel = nullptr;
  p_speedEdit = nullptr;
  p_toolbar.reset();
  Note("FreeToolbar");
}
