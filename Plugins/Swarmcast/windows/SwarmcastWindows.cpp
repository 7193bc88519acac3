#include "SwarmcastWindows.h"

#include "shell/SwarmcastMain.h"

// When this body ends the members are destroyed in reverse order of declaration, so the editor
// window goes before the play tab whose panel it holds. After FreeEditor the tab is already null
// and the playlist is not freed a second time.
TSwarmcastWindows::~TSwarmcastWindows() {
  // The play tab's playlist leaves the clock before the clock may go.
  if (p_playTab) p_playTab->FreePlayList();
}

TFormInformationWindow& TSwarmcastWindows::Information() {
  if (!p_information) p_information = Create<TFormInformationWindow>(nullptr, p_swarmcast);
  return *p_information;
}

void TSwarmcastWindows::SetInformationBitmap(const TBitmap* aBitmap) { Information().SetCurrentBitmap(aBitmap); }

void TSwarmcastWindows::ShowInformationWindow() {
  if (!Information().GetVisible()) Information().Show();
}

// Tests the pointer instead of calling Information(), so closing never creates the window just to
// close it.
void TSwarmcastWindows::CloseInformationWindow() {
  if (p_information && p_information->GetVisible()) p_information->Close();
}

bool TSwarmcastWindows::IsInformationWindowVisible() { return p_information && p_information->GetVisible(); }

TFormMicroSimObjectTracking& TSwarmcastWindows::ObjectTrackingWindow() {
  if (!p_tracking) p_tracking = Create<TFormMicroSimObjectTracking>(nullptr, p_swarmcast);
  return *p_tracking;
}

// ------------------------------------------------------------ the play tab

void TSwarmcastWindows::AddToPlayList(SimulationClass* aSimulation) {
  Note("AddToPlayList");
  if (p_playTab) p_playTab->AddToPlayList(aSimulation);
}

// Null when there is no play tab, when the tab has no playlist control, or when the search finds
// no item, so callers need just one test.
TPlaylistControlItem* TSwarmcastWindows::ItemOf(const SimulationClass* aSimulation) const {
  return p_playTab && p_playTab->PlayListControl ? p_playTab->PlayListControl->FindControlByData(aSimulation)
                                                 : nullptr;
}

// Zero also stands for a simulation without an item, so the result alone does not tell whether one
// exists.
int TSwarmcastWindows::PlaylistItemColor(const SimulationClass* aSimulation) {
  const TPlaylistControlItem* item = ItemOf(aSimulation);
  return item ? item->GetColorIndex() : 0;
}

void TSwarmcastWindows::SetPlaylistItemColor(const SimulationClass* aSimulation, int aIndex) {
  if (TPlaylistControlItem* item = ItemOf(aSimulation)) item->SetColorIndex(aIndex);
}

void TSwarmcastWindows::SetPlaylistItemDuration(const SimulationClass* aSimulation, int32_t aDuration) {
  if (TPlaylistControlItem* item = ItemOf(aSimulation)) item->SetDuration(aDuration);
}

void TSwarmcastWindows::SetNoTrafficButtonDown(bool aDown) {
  if (p_playTab) p_playTab->btNoTraffic->SetDown(aDown);
}

// The result points at the one p_shownItem, which the next successful call overwrites: copy the
// values before asking about another simulation. It is a snapshot, so later changes to the control
// do not show in it.
const TSwarmcastWindows::TPlaylistItem* TSwarmcastWindows::PlaylistItem(const SimulationClass* aSimulation) const {
  const TPlaylistControlItem* item = ItemOf(aSimulation);
  if (!item) return nullptr;
  p_shownItem = {item->GetColorIndex(), item->GetDuration()};
  return &p_shownItem;
}

void TSwarmcastWindows::UpdatePlaylistPaint() {
  TSwarmcastStandInWindows::UpdatePlaylistPaint();
  if (p_playTab) p_playTab->UpdateFormPaint();
}

// The editor window takes the play tab's panel onto its play page; without
// Swarmcast's own plug-in object the tab is the editor, a window of its own.
void TSwarmcastWindows::CreateEditor() {
  if (p_playTab) return;
  Note("CreateEditor");
  p_playTab = Create<TFormMicroSimPlaylist>(nullptr, p_player);
  // The cast gives null when the plug-in object is of another class. The editor is then not made,
  // and the other editor methods fall back to the tab itself where they can.
  if (auto* swarmcast = dynamic_cast<TZqSwarmcast*>(&p_swarmcast)) {
    p_editor = Create<TFormMicroSimSettings>(nullptr, *swarmcast);
    p_editor->TakePlayTab(p_playTab.get());
  }
}

void TSwarmcastWindows::ShowEditor() {
  TSwarmcastStandInWindows::ShowEditor();
  if (p_editor)
    p_editor->Show();
  else if (p_playTab)
    p_playTab->Show();
}

bool TSwarmcastWindows::EditorShowing() {
  // Once the editor exists it alone decides: the tab's own visibility is not asked, because its
  // panel sits in the editor.
  if (p_editor) return p_editor->GetVisible();
  return p_playTab && p_playTab->GetVisible();
}

void TSwarmcastWindows::SetEditorPage(int aPage) {
  TSwarmcastStandInWindows::SetEditorPage(aPage);
  if (p_editor) p_editor->SimulationPageControl->SetActivePageIndex(aPage);
}

void TSwarmcastWindows::CloseEditor() {
  TSwarmcastStandInWindows::CloseEditor();
  if (p_editor)
    p_editor->Close();
  else if (p_playTab)
    p_playTab->Close();
}

void TSwarmcastWindows::FreeEditor() {
  // The order matters: the editor gives the panel back while the tab still exists, then the
  // playlist is released, and the tab is destroyed last.
  p_editor.reset();
  if (p_playTab) p_playTab->FreePlayList();
  p_playTab.reset();
  TSwarmcastStandInWindows::FreeEditor();
}

void TSwarmcastWindows::EnabledEdit() {
  if (p_editor) p_editor->EnabledEdit();
}

void TSwarmcastWindows::UpdateSimulationList(IZqUnknown* aRemovedHostObject) {
  TSwarmcastStandInWindows::UpdateSimulationList(aRemovedHostObject);
  if (p_editor) p_editor->UpdateSimulationList(aRemovedHostObject);
}

void TSwarmcastWindows::UpdateLists(IZqUnknown* aRemovedHostObject) {
  TSwarmcastStandInWindows::UpdateLists(aRemovedHostObject);
  if (p_editor) p_editor->UpdateLists(aRemovedHostObject);
}

void TSwarmcastWindows::TrafficStarted() {
  TSwarmcastStandInWindows::TrafficStarted();
  if (p_editor) p_editor->TrafficStarted();
}

void TSwarmcastWindows::TrafficStopped() {
  TSwarmcastStandInWindows::TrafficStopped();
  if (p_editor) p_editor->TrafficStopped();
}

// ------------------------------------------------------------ the toolbar

void TSwarmcastWindows::CreateToolbar() {
  // A repeated call keeps the existing toolbar and leaves no second note.
  if (p_toolbar) return;
  p_toolbar = Create<TFormMicroSimToolbar>(nullptr, p_player);
  Note("CreateToolbar");
}

void TSwarmcastWindows::UpdateToolbarControls() {
  TSwarmcastStandInWindows::UpdateToolbarControls();
  if (p_toolbar) p_toolbar->UpdateControls();
}

void TSwarmcastWindows::FreeToolbar() {
  p_toolbar.reset();
  Note("FreeToolbar");
}

// ------------------------------------------------------------ the recorder dialog

void TSwarmcastWindows::CreateRecorderDialog() {
  // The base class is told on each call, but an existing dialog is kept together with the choices
  // made in it.
  TSwarmcastStandInWindows::CreateRecorderDialog();
  if (!p_recorder) p_recorder = Create<TFormTrafficRecorderSettings>(nullptr, p_player);
}

void TSwarmcastWindows::ShowRecorderDialog() {
  TSwarmcastStandInWindows::ShowRecorderDialog();
  if (p_recorder) p_recorder->Show();
}

void TSwarmcastWindows::HideRecorderDialog() {
  TSwarmcastStandInWindows::HideRecorderDialog();
  if (p_recorder) p_recorder->Hide();
}

void TSwarmcastWindows::FreeRecorderDialog() {
  p_recorder.reset();
  TSwarmcastStandInWindows::FreeRecorderDialog();
}

void TSwarmcastWindows::UpdateRecorderControls() {
  TSwarmcastStandInWindows::UpdateRecorderControls();
  if (p_recorder) p_recorder->UpdateControls();
}
