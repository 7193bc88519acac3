/*
 * Connects actions with the clients that present them and the lists that group them, using
 * pointers in both directions and no ownership. A changed property runs through Changed to
 * ApplyAction of each client, while a setter given the present value stops early. Execute
 * refreshes the action first, then offers it to the list's handler and, if that does not handle
 * it, to the action's own. Destructors undo the links from their side.
 */
#include "Vcl/ActnList.h"

#include <algorithm>

#include "ZqCore/ZqScopeExit.h"
#include "Vcl/ImgList.h"  // SetReference needs the complete type

// ---------------------------------------------------------------- TActionClient

TActionClient::~TActionClient() { SetAction(nullptr); }

// The old action's client list is left before the new one is joined. A new action is applied at
// once; with nullptr nothing is applied, so the client keeps what it last took over.
void TActionClient::SetAction(TAction* action) {
  if (action == p_action) return;
  if (p_action) {
    auto& clients = p_action->p_clients;
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  }
  p_action = action;
  if (p_action) {
    p_action->p_clients.push_back(this);
    ApplyAction(*p_action);
  }
}

// ---------------------------------------------------------------- TAction

TAction::TAction(TComponent* owner) : TComponent(owner) {}

TAction::~TAction() {
  const std::vector<TActionClient*> clients = p_clients;  // a client may leave meanwhile
  // The pointers are cleared directly because SetAction(nullptr) would search and edit p_clients
  // for each client.
  for (TActionClient* client : clients) client->p_action = nullptr;
  p_clients.clear();
  SetActionList(nullptr);
}

void TAction::SetActionList(TActionList* list) {
  if (list == p_actionList) return;
  if (p_actionList) {
    auto& actions = p_actionList->p_actions;
    actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
  }
  p_actionList = list;
  if (p_actionList) p_actionList->p_actions.push_back(this);
}

void TAction::Changed() {
  // ApplyAction may make clients join or leave, so the loop walks a copy.
  const std::vector<TActionClient*> clients = p_clients;
  for (TActionClient* client : clients) client->ApplyAction(*this);
}

void TAction::SetCaption(const std::string& caption) {
  if (caption == p_caption) return;
  p_caption = caption;
  Changed();
}

void TAction::SetChecked(bool checked) {
  if (checked == p_checked) return;
  p_checked = checked;
  // Checking one action of a group unchecks the rest: if A is checked and B gets checked, A's
  // clients hear first, then B's. The nested calls pass false and so do not enter this branch
  // again. Group 0 excludes nothing, and unchecking may leave a group with none checked.
  if (checked && p_groupIndex > 0 && p_actionList)
    for (TAction* other : p_actionList->p_actions)
      if (other != this && other->p_groupIndex == p_groupIndex) other->SetChecked(false);
  Changed();
}

void TAction::SetEnabled(bool enabled) {
  if (enabled == p_enabled) return;
  p_enabled = enabled;
  Changed();
}

void TAction::SetVisible(bool visible) {
  if (visible == p_visible) return;
  p_visible = visible;
  Changed();
}

void TAction::SetHint(const std::string& hint) {
  if (hint == p_hint) return;
  p_hint = hint;
  Changed();
}

void TAction::SetImageIndex(int index) {
  if (index == p_imageIndex) return;
  p_imageIndex = index;
  Changed();
}

void TAction::SetShortCut(TShortCut shortCut) {
  if (shortCut == p_shortCut) return;
  p_shortCut = shortCut;
  Changed();
}

bool TAction::Update() {
  bool handled = false;
  // The list's handler goes first and can keep the action's own from running by setting handled.
  if (p_actionList && p_actionList->OnUpdate) p_actionList->OnUpdate(this, handled);
  if (handled) return true;
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool TAction::Execute() {
  // An update handler may change p_enabled, so it has to run before the test below.
  Update();
  if (!p_enabled) return false;
  // Toggled before the handlers run, so they see the new state; it stays toggled even if no
  // handler takes the action.
  if (p_autoCheck) SetChecked(!p_checked);
  bool handled = false;
  if (p_actionList && p_actionList->OnExecute) p_actionList->OnExecute(this, handled);
  if (handled) return true;
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TAction::ExecuteFrom(TComponent* component) {
  TComponent* previous = p_actionComponent;
  p_actionComponent = component;
  // Puts back the previous component rather than nullptr, so a nested call returns the outer one's
  // value, also when a handler throws.
  TZqScopeExit restore([this, previous] { p_actionComponent = previous; });
  return Execute();
}

// ---------------------------------------------------------------- TActionList

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TActionList::~TActionList() {
  // SetActionList(nullptr) erases from p_actions, so the loop needs a copy.
  const std::vector<TAction*> actions = p_actions;  // each leaves the list
  for (TAction* action : actions) action->SetActionList(nullptr);
}

TAction* TActionList::GetAction(int index) const {
  if (index < 0 || index >= GetActionCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_actions[static_cast<size_t>(index)];
}

void TActionList::SetImages(TImageList* images) { SetReference(p_images, images); }

void TActionList::UpdateActions() {
  // An update handler may move actions between lists, which would upset a loop over p_actions
  // itself.
  const std::vector<TAction*> actions = p_actions;
  for (TAction* action : actions) action->Update();
}

TAction* TActionList::FindShortCut(TShortCut shortCut) const {
  // Without this, 0 would find the first action whose short cut is 0. For other values the
  // earliest action in the list wins, enabled or not.
  if (shortCut == 0) return nullptr;
  for (TAction* action : p_actions)
    if (action->GetShortCut() == shortCut) return action;
  return nullptr;
}
