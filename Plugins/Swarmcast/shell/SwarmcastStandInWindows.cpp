/*
 * Records the window calls the plug-in makes and keeps just enough state to answer its queries.
 * Making the editor also makes a playlist and, when the plug-in object supplies a clock, makes it
 * active there; freeing the editor undoes both. Simulations added in between go into that playlist
 * and get a colour and duration in a map keyed by their pointer. The toolbar is built from real
 * controls, while the editor and recorder exist only as flags.
 */
#include "SwarmcastStandInWindows.h"

#include <algorithm>

#include "Vcl/Dialogs.h"

TSwarmcastStandInWindows::~TSwarmcastStandInWindows() = default;

void TSwarmcastStandInWindows::ShowMessage(const std::string& aText, TMicroSimMessage aKind) {
  // Kinds other than Warning and Error are shown as information.
  const TMsgDlgType type = aKind == TMicroSimMessage::Warning ? mtWarning
                           : aKind == TMicroSimMessage::Error ? mtError
                                                              : mtInformation;
  MessageDlg(aText, type, TMsgDlgButtons{mbOK}, 0);
}

void TSwarmcastStandInWindows::CreateEditor() {
  // A repeated call is not noted and leaves the page and playlist as they are.
  if (p_editor) return;
  p_editor = true;
  p_editorPage = 0;
  Note("CreateEditor");
  MakePlayList();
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
  FreePlayList();
}

// ------------------------------------------------------------ the play tab

void TSwarmcastStandInWindows::MakePlayList() {
  p_playList = Create<PlayListClass>();
  p_items.clear();
  p_animation = p_swarmcastObject ? p_swarmcastObject->PlayClock() : nullptr;
  // Without a clock the playlist still exists and accepts simulations; only the clock's steps are
  // left out.
  if (!p_animation) return;
  p_animation->AddPlayList(p_playList.get());
  p_animation->SetActivePlayList(p_playList.get());
  p_animation->UpdatePlayStatus(AnimationClass::Stopped);
  p_animation->p_Length = p_playList->p_Length;
}

// The clock forgets the playlist before it goes.
void TSwarmcastStandInWindows::FreePlayList() {
  if (!p_playList) return;
  if (AnimationClass* clock = p_animation) {
    // Playback stops only if this playlist is the active one; another active playlist plays on.
    if (clock->GetActivePlayList() == p_playList.get()) {
      clock->UpdatePlayStatus(AnimationClass::Stopped);
      clock->SetActivePlayList(nullptr);
    }
    auto& lists = clock->p_Playlists;
    lists.erase(std::remove(lists.begin(), lists.end(), p_playList.get()), lists.end());
  }
  p_animation = nullptr;
  p_items.clear();
  // Reset comes last because the steps above compare against the playlist's address.
  p_playList.reset();
}

void TSwarmcastStandInWindows::AddToPlayList(SimulationClass* aSimulation) {
  Note("AddToPlayList");
  // The call is already noted by now, so refused calls, such as a duplicate or null simulation,
  // show up too.
  if (!p_playList || !aSimulation || p_playList->Contains(aSimulation)) return;
  AnimationClass* clock = p_animation;
  const int status = clock ? clock->GetPlayStatus() : AnimationClass::Stopped;
  // A running clock is paused while the playlist and its length change; the last line restores the
  // earlier status.
  if (clock && status == AnimationClass::Playing) clock->UpdatePlayStatus(AnimationClass::Paused);
  p_playList->AddSimulation(aSimulation);
  // The timeline's colours go round eight.
  p_items[aSimulation] = {(p_playList->Count() - 1) % 8,
                          TimelineValue(aSimulation->ToTimeUnit(aSimulation->GetDuration()))};
  if (clock) clock->p_Length = p_playList->p_Length;
  if (p_swarmcastObject) {
    p_swarmcastObject->UpdatePlayForms();
    p_swarmcastObject->MarkProjectChanged();
  }
  if (clock && clock->GetPlayStatus() != status) clock->UpdatePlayStatus(status);
}

const TSwarmcastStandInWindows::TPlaylistItem* TSwarmcastStandInWindows::PlaylistItem(
    const SimulationClass* aSimulation) const {
  const auto found = p_items.find(aSimulation);
  return found == p_items.end() ? nullptr : &found->second;
}

int TSwarmcastStandInWindows::PlaylistItemColor(const SimulationClass* aSimulation) {
  const TPlaylistItem* item = PlaylistItem(aSimulation);
  // An unknown simulation also yields 0, the first item's colour; PlaylistItem tells the two
  // apart.
  return item ? item->color : 0;
}

void TSwarmcastStandInWindows::SetPlaylistItemColor(const SimulationClass* aSimulation, int aIndex) {
  // Uses find rather than operator[], so an unknown simulation gets no entry.
  if (auto found = p_items.find(aSimulation); found != p_items.end()) found->second.color = aIndex;
}

void TSwarmcastStandInWindows::SetPlaylistItemDuration(const SimulationClass* aSimulation, int32_t aDuration) {
  if (auto found = p_items.find(aSimulation); found != p_items.end()) found->second.duration = aDuration;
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
  // Relative to the panel: the edit ends at 560 + 60 = 620 of its 640 width.
  p_speedEdit->SetBounds(560, 8, 60, 24);
  Note("CreateToolbar");
}

void TSwarmcastStandInWindows::FreeToolbar() {
  // Both are plain pointers to controls created with the form as owner, so they are cleared before
  // it goes.
  p_toolbarPanel = nullptr;
  p_speedEdit = nullptr;
  p_toolbar.reset();
  Note("FreeToolbar");
}
