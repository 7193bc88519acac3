// Actions: one command with its caption, state and shortcut, shared by the
// buttons and menu items linked to it; their update handlers set the state.
#pragma once

#include <string>
#include <vector>

#include "Vcl/Classes.h"
#include "Vcl/ShortCuts.h"

class TAction;
class TActionList;

// A control or menu item that can be linked to an action and then shows
// the action's caption, enabled and visible state (and checked state,
// shortcut and image where it has them).
class ZQ_API TActionClient {
 public:
  TAction* GetAction() const { return p_action; }
  void SetAction(TAction* action);

 protected:
  TActionClient() = default;
  virtual ~TActionClient();
  TActionClient(const TActionClient&) = delete;
  TActionClient& operator=(const TActionClient&) = delete;
  // Takes the action's properties.
  virtual void ApplyAction(const TAction& action) = 0;

 private:
  friend class TAction;
  TAction* p_action = nullptr;
};

using TActionEvent = std::function<void(TAction* action, bool& handled)>;

class ZQ_API TAction : public TComponent {
 public:
  explicit TAction(TComponent* owner);
  ~TAction() override;

  TActionList* GetActionList() const { return p_actionList; }
  void SetActionList(TActionList* list);

  const std::string& GetCaption() const { return p_caption; }
  void SetCaption(const std::string& caption);
  bool GetChecked() const { return p_checked; }
  void SetChecked(bool checked);
  bool GetEnabled() const { return p_enabled; }
  void SetEnabled(bool enabled);
  bool GetVisible() const { return p_visible; }
  void SetVisible(bool visible);
  const std::string& GetHint() const { return p_hint; }
  void SetHint(const std::string& hint);
  int GetImageIndex() const { return p_imageIndex; }
  void SetImageIndex(int index);
  TShortCut GetShortCut() const { return p_shortCut; }
  void SetShortCut(TShortCut shortCut);
  int GetHelpContext() const { return p_helpContext; }
  void SetHelpContext(int context) { p_helpContext = context; }
  // Execute toggles Checked first.
  bool GetAutoCheck() const { return p_autoCheck; }
  void SetAutoCheck(bool value) { p_autoCheck = value; }
  // Checking one action of a group index above 0 unchecks the others of
  // its list.
  int GetGroupIndex() const { return p_groupIndex; }
  void SetGroupIndex(int index) { p_groupIndex = index; }

  // Updates, then, when enabled, runs the list's OnExecute and, unless that
  // handled it, OnExecute. True when a handler ran.
  bool Execute();
  // Runs the list's OnUpdate and, unless that handled it, OnUpdate. True
  // when a handler ran.
  bool Update();
  // Execute on behalf of a control or menu item, which is the action
  // component meanwhile.
  bool ExecuteFrom(TComponent* component);
  // The control or menu item whose click is executing the action.
  TComponent* GetActionComponent() const { return p_actionComponent; }
  void SetActionComponent(TComponent* component) { p_actionComponent = component; }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 private:
  friend class TActionClient;
  TActionList* p_actionList = nullptr;
  std::vector<TActionClient*> p_clients;
  TComponent* p_actionComponent = nullptr;
  std::string p_caption;
  std::string p_hint;
  bool p_checked = false;
  bool p_enabled = true;
  bool p_visible = true;
  bool p_autoCheck = false;
  int p_groupIndex = 0;
  int p_imageIndex = -1;
  int p_helpContext = 0;
  TShortCut p_shortCut = 0;

  void Changed();
};

class TImageList;

class ZQ_API TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* owner);
  ~TActionList() override;

  int GetActionCount() const { return static_cast<int>(p_actions.size()); }
  TAction* GetAction(int index) const;
  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images);
  // Runs every action's update, as the host does when it is idle.
  void UpdateActions();
  // The first action with that shortcut, or nullptr.
  TAction* FindShortCut(TShortCut shortCut) const;

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

 private:
  friend class TAction;
  std::vector<TAction*> p_actions;
  TImageList* p_images = nullptr;
};
