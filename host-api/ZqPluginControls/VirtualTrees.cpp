/*
 * Keeps a tree of nodes under a hidden root and lets a program or user walk, focus, select, check,
 * paint and edit it. Parents own their children, and each node knows its index among its siblings,
 * which is renumbered after an insertion or removal. Rows and cell rectangles are not stored but
 * worked out by walking the visible nodes. Mouse and keys go through the focus change, which may
 * be refused, and then to the selection. An edit is run by a link object that owns the control and
 * hands the new text back through the tree to the owner's handlers, which may themselves change
 * the tree.
 */
#include "ZqPluginControls/VirtualTrees.h"

#include <algorithm>
#include <cstring>

#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqEditLinkEditors.h"

// ---------------------------------------------------------------- TVirtualNode

TVirtualNode::TVirtualNode(TVirtualNode* parent, size_t dataSize)
    : p_parent(parent), p_data(dataSize ? new std::byte[dataSize]() : nullptr) {}

// The hidden root is not shown to callers: a top-level node reports no parent, and climbing by
// this method ends there.
PVirtualNode TVirtualNode::GetParent() const { return p_parent && !p_parent->p_isRoot ? p_parent : nullptr; }

PVirtualNode TVirtualNode::GetFirstChild() const { return p_children.empty() ? nullptr : p_children.front().get(); }

PVirtualNode TVirtualNode::GetLastChild() const { return p_children.empty() ? nullptr : p_children.back().get(); }

PVirtualNode TVirtualNode::GetNextSibling() const {
  // This relies on the index matching the node's place in the parent's list, so a change to the
  // list must be followed by RenumberChildren before anyone walks.
  if (!p_parent || p_index + 1 >= p_parent->p_children.size()) return nullptr;
  return p_parent->p_children[p_index + 1].get();
}

PVirtualNode TVirtualNode::GetPrevSibling() const {
  if (!p_parent || p_index == 0) return nullptr;
  return p_parent->p_children[p_index - 1].get();
}

// ---------------------------------------------------------------- columns

TVirtualTreeColumn::TVirtualTreeColumn(TVirtualTreeColumns* owner, TColumnIndex index)
    : p_owner(owner), p_index(index), p_position(index) {}

void TVirtualTreeColumn::SetWidth(int width) {
  // The maximum is applied last and wins a conflict: with minimum 50 and maximum 30, a width of 40
  // goes to 50 and then to 30. A maximum of 0 means no limit.
  width = std::max(width, p_minWidth);
  if (p_maxWidth > 0) width = std::min(width, p_maxWidth);
  p_width = width;
}

void TVirtualTreeColumn::SetMinWidth(int width) {
  p_minWidth = std::max(width, 0);
  // Applies the limits again, so that a present width below the new minimum grows at once.
  SetWidth(p_width);
}

void TVirtualTreeColumn::SetMaxWidth(int width) {
  p_maxWidth = std::max(width, 0);
  SetWidth(p_width);
}

void TVirtualTreeColumn::SetPosition(int position) { p_owner->MoveColumn(this, position); }

TVirtualTreeColumn* TVirtualTreeColumns::Add() {
  // The count is taken before the column joins the list, so the third column gets index 2 and also
  // starts at position 2.
  p_columns.push_back(std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, GetCount())));
  return p_columns.back().get();
}

TVirtualTreeColumn* TVirtualTreeColumns::GetItem(TColumnIndex index) const {
  if (!IsValidColumn(index))
    throw EZqError("Column " + std::to_string(index) + " does not exist: the header has " +
                   std::to_string(GetCount()) + " columns");
  return p_columns[index].get();
}

void TVirtualTreeColumns::Delete(TColumnIndex index) {
  // Called for its range check, which throws before anything is erased.
  GetItem(index);
  p_columns.erase(p_columns.begin() + index);
  Renumber();
}

void TVirtualTreeColumns::Clear() { p_columns.clear(); }

// Indexes follow the list; positions keep their order and close up.
void TVirtualTreeColumns::Renumber() {
  std::vector<TVirtualTreeColumn*> byPosition;
  for (size_t i = 0; i < p_columns.size(); ++i) {
    p_columns[i]->p_index = static_cast<TColumnIndex>(i);
    byPosition.push_back(p_columns[i].get());
  }
  // Positions 2, 3 and 1, left after the column at 0 was deleted, become 1, 2 and 0.
  std::stable_sort(byPosition.begin(), byPosition.end(),
                   [](auto* a, auto* b) { return a->p_position < b->p_position; });
  for (size_t i = 0; i < byPosition.size(); ++i) byPosition[i]->p_position = static_cast<int>(i);
}

void TVirtualTreeColumns::MoveColumn(TVirtualTreeColumn* column, int position) {
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow.
  position = std::clamp(position, 0, std::max(GetCount() - 1, 0));
  int old = column->p_position;
  if (position == old) return;
  // The columns between the old and new place shift by one to fill the gap. Moving from 0 to 2
  // takes those at 1 and 2 to 0 and 1; moving from 2 to 0 takes those at 0 and 1 to 1 and 2.
  // Positions so stay a gapless run without duplicates.
  for (auto& c : p_columns) {
    if (c.get() == column) continue;
    if (position < old && c->p_position >= position && c->p_position < old) ++c->p_position;
    if (position > old && c->p_position > old && c->p_position <= position) --c->p_position;
  }
  column->p_position = position;
}

TColumnIndex TVirtualTreeColumns::ColumnFromPosition(int position) const {
  for (auto& c : p_columns)
    if (c->p_position == position) return c->p_index;
  return NoColumn;
}

// Gives indexes in order of position, left to right. Painting, cell rectangles and hit tests all
// use this list, so they agree on where a column lies.
std::vector<TColumnIndex> TVirtualTreeColumns::GetVisibleColumns() const {
  std::vector<TVirtualTreeColumn*> shown;
  for (auto& c : p_columns)
    if (c->IsVisible()) shown.push_back(c.get());
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->p_position < b->p_position; });
  std::vector<TColumnIndex> result;
  for (auto* c : shown) result.push_back(c->p_index);
  return result;
}

// ---------------------------------------------------------------- TZqCustomEditLink

TZqCustomEditLink::~TZqCustomEditLink() = default;

bool TZqCustomEditLink::PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) {
  p_tree = tree;
  p_node = node;
  p_column = column;
  // The editor starts with the text the cell shows now.
  p_editor = CreateEditor(tree->GetText(node, column));
  if (!p_editor) return false;
  // Hidden before it joins the tree, so that it does not appear until BeginEdit shows it in its
  // final place.
  p_editor->SetVisible(false);
  p_editor->SetParent(tree);
  p_editor->SetBoundsRect(tree->GetDisplayRect(node, column));
  return true;
}

bool TZqCustomEditLink::BeginEdit() {
  if (!p_editor) return false;
  p_editor->Show();
  if (p_editor->CanFocus()) p_editor->SetFocus();
  p_firstKey = true;
  return true;
}

// True once after each BeginEdit, then false until the next one.
bool TZqCustomEditLink::TakeFirstKey() {
  bool first = p_firstKey;
  p_firstKey = false;
  return first;
}

// The control goes out of sight and out of the tree; it lives on with the
// link, since a key that ended the edit may still be running in it.
void TZqCustomEditLink::Retire() {
  // Having a parent is the mark of a running edit, so a second call does nothing.
  if (!p_editor || !p_editor->GetParent()) return;
  TWinControl* editor = p_editor.get();
  // The focus goes to the tree while the editor is still shown and has a parent, so the keyboard
  // stays with the tree once the editor is hidden.
  if (editor->Focused() && p_tree->CanFocus()) p_tree->SetFocus();
  editor->Hide();
  editor->SetParent(nullptr);
}

bool TZqCustomEditLink::EndEdit() {
  if (!p_editor || !p_editor->GetParent()) return true;
  bool changed = false, accept = true;
  std::string text = EditedText(changed, accept);
  // A refusal leaves before anything is touched, and the editor stays in its cell for the user to
  // correct the text.
  if (!accept) return false;
  // The editor goes first because DoNewText runs the owner's handlers, which may start another
  // edit. The text was already taken out of it.
  Retire();
  if (changed) p_tree->DoNewText(p_node, p_column, text);
  return true;
}

bool TZqCustomEditLink::CancelEdit() {
  Retire();
  return true;
}

TRect TZqCustomEditLink::GetBounds() const { return p_editor ? p_editor->GetBoundsRect() : TRect{}; }

void TZqCustomEditLink::SetBounds(const TRect& bounds) {
  if (p_editor) p_editor->SetBoundsRect(bounds);
}

void TZqCustomEditLink::ProcessChar(char key) {
  // Sends the character alone, with no key code. After the edit has ended it is dropped.
  if (p_editor && p_editor->GetParent()) p_editor->PressKey(0, {}, key);
}

void TZqCustomEditLink::EditorKey(uint16_t& key) {
  if (!p_tree || !p_editor || !p_editor->GetParent()) return;
  if (key == VK_RETURN) {
    // Setting the key to zero marks it as used, so the editor does not act on it as well.
    key = 0;
    p_tree->EndEditNode();
  } else if (key == VK_ESCAPE) {
    key = 0;
    p_tree->CancelEditNode();
  }
}

// The tree lets go of its link before it calls EndEdit or CancelEdit. An exit raised while Retire
// moves the focus therefore finds another link or none, and does not end the edit a second time.
void TZqCustomEditLink::EditorExit() {
  // Leaving the cell accepts what was typed, as a click elsewhere does.
  if (p_tree && p_editor && p_editor->GetParent() && p_tree->GetEditLink().get() == this) p_tree->EndEditNode();
}

// ---------------------------------------------------------------- TStringEditLink

TEdit* TStringEditLink::GetEdit() const { return static_cast<TEdit*>(GetEditor()); }

Owned<TWinControl> TStringEditLink::CreateEditor(const std::string& text) {
  // Kept to compare with at the end. The control made here is a kind of TEdit, which is what lets
  // GetEdit cast without a check.
  p_original = text;
  Owned<TZqLinkEditor<TEdit>> edit = Create<TZqLinkEditor<TEdit>>(this);
  edit->SetText(text);
  return edit;
}

std::string TStringEditLink::EditedText(bool& changed, bool& accept) {
  accept = true;
  std::string text = GetEdit()->GetText();
  // Typing a change and undoing it counts as unchanged, and the owner then gets no new text.
  changed = text != p_original;
  return text;
}

// ---------------------------------------------------------------- TBaseVirtualTree

TBaseVirtualTree::TBaseVirtualTree(TComponent* owner)
    : TCustomControl(owner), p_header(this), p_root(new TVirtualNode(nullptr, 0)) {
  // The mark makes parent lookups and walks stop below the root and keeps OnFreeNode from being
  // raised for it. It counts as expanded so that top-level nodes are not hidden.
  p_root->p_isRoot = true;
  p_root->p_expanded = true;
  SetColor(clWindow);
  SetBounds(0, 0, 200, 100);
}

TBaseVirtualTree::~TBaseVirtualTree() {
  // The editor's control is the link's: take it off the tree first.
  if (p_editLink) {
    // The link is called directly and not through CancelEditNode, so no OnEditCancelled reaches
    // the owner during destruction. The local pointer keeps the link alive for the call.
    std::shared_ptr<IVTEditLink> link = std::move(p_editLink);
    link->CancelEdit();
  }
}

// ---- nodes

void TBaseVirtualTree::SetNodeDataSize(int size) {
  size_t wanted = static_cast<size_t>(std::max(size, 0));
  if (wanted == p_dataSize) return;
  // Existing nodes have buffers of the old size, which are not reallocated, so a change is
  // accepted only for an empty tree.
  if (!p_root->p_children.empty())
    throw EZqError("The node data size of " + Describe() + " cannot change while the tree holds nodes");
  p_dataSize = wanted;
}

PVirtualNode TBaseVirtualTree::NewNode(TVirtualNode* parent, size_t position, void* userData) {
  std::unique_ptr<TVirtualNode> made(new TVirtualNode(parent, p_dataSize));
  if (userData) {
    ZQ_ASSERT(p_dataSize >= sizeof(void*));
    // The pointer itself is stored in the first bytes of the node's data, not what it points to,
    // so the data must be large enough for a pointer. The remaining bytes stay zero.
    std::memcpy(made->p_data.get(), &userData, sizeof(void*));
  }
  PVirtualNode node = made.get();
  parent->p_children.insert(parent->p_children.begin() + static_cast<ptrdiff_t>(position), std::move(made));
  // An insertion before other nodes shifts them, and their indexes must follow before the next
  // walk.
  RenumberChildren(parent);
  Invalidate();
  return node;
}

PVirtualNode TBaseVirtualTree::AddChild(PVirtualNode parent, void* userData) {
  TVirtualNode* owner = Owner(parent);
  return NewNode(owner, owner->p_children.size(), userData);
}

PVirtualNode TBaseVirtualTree::InsertNode(PVirtualNode node, bool after, void* userData) {
  ZQ_ASSERT(node != nullptr);
  // For a node at index 2, "after" inserts at 3 and "before" at 2, which moves the node itself to
  // 3.
  return NewNode(node->p_parent, node->p_index + (after ? 1 : 0), userData);
}

void* TBaseVirtualTree::GetNodeData(PVirtualNode node) const {
  ZQ_ASSERT(node != nullptr);
  return node->p_data.get();
}

unsigned TBaseVirtualTree::GetChildCount(PVirtualNode node) const { return Owner(node)->GetChildCount(); }

namespace {

// BeginUpdate and EndUpdate around a block, also when a handler raises.
class TUpdateScope {
 public:
  explicit TUpdateScope(TBaseVirtualTree& tree) : p_tree(tree) { p_tree.BeginUpdate(); }
  ~TUpdateScope() { p_tree.EndUpdate(); }
  // A copy would call EndUpdate a second time for one BeginUpdate.
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TBaseVirtualTree& p_tree;
};

}  // namespace

void TBaseVirtualTree::SetChildCount(PVirtualNode node, unsigned count) {
  // Nodes go from and come to the end of the list, so those that remain keep their index, data and
  // state.
  TVirtualNode* owner = Owner(node);
  TUpdateScope update(*this);
  while (owner->GetChildCount() > count) DeleteNode(owner->p_children.back().get());
  while (owner->GetChildCount() < count) AddChild(node);
}

unsigned TBaseVirtualTree::GetTotalCount() const {
  unsigned n = 0;
  for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) ++n;
  return n;
}

// Climbs from the node to the root, so the cost is the node's depth. A node counts as part of its
// own subtree.
bool TBaseVirtualTree::Contains(PVirtualNode subtree, PVirtualNode node) const {
  for (TVirtualNode* p = node; p; p = p->p_parent)
    if (p == subtree) return true;
  return false;
}

void TBaseVirtualTree::RenumberChildren(TVirtualNode* parent) {
  for (size_t i = 0; i < parent->p_children.size(); ++i) parent->p_children[i]->p_index = static_cast<unsigned>(i);
}

// Children go before their parent and the last before the first. The handler is called while the
// node and its data still exist; the node itself is then freed by whoever holds it in a list.
void TBaseVirtualTree::FreeSubtree(TVirtualNode* node) {
  while (!node->p_children.empty()) {
    FreeSubtree(node->p_children.back().get());
    node->p_children.pop_back();
  }
  if (OnFreeNode && !node->p_isRoot) OnFreeNode(this, node);
}

void TBaseVirtualTree::DeleteNode(PVirtualNode node) {
  if (!node) return;
  // A node whose edit is ending goes quietly; one being edited ends its edit.
  if (p_endingNode && Contains(node, p_endingNode)) {
    p_endingNodeDeleted = true;
    p_endingNode = nullptr;
  }
  // The edit must end while its node is still there, as the link works on that node.
  if (p_editNode && Contains(node, p_editNode)) CancelEditNode();
  // The focus is dropped without raising the focus events.
  if (p_focusedNode && Contains(node, p_focusedNode)) p_focusedNode = nullptr;
  bool selectionGoes = false;
  // Looked up now, since the selection marks vanish with the nodes. The walk stops at the first
  // node outside the subtree.
  for (PVirtualNode p = node; p && Contains(node, p); p = GetNext(p)) selectionGoes |= p->p_selected;
  FreeSubtree(node);
  TVirtualNode* parent = node->p_parent;
  // Erasing the list entry destroys the node, so from here on the pointer may not be used.
  parent->p_children.erase(parent->p_children.begin() + node->p_index);
  RenumberChildren(parent);
  // Raised after the removal and with no node, because the one that lost its selection is gone.
  if (selectionGoes && OnChange) OnChange(this, nullptr);
  Invalidate();
}

void TBaseVirtualTree::DeleteChildren(PVirtualNode node) {
  TVirtualNode* owner = Owner(node);
  TUpdateScope update(*this);
  while (!owner->p_children.empty()) DeleteNode(owner->p_children.back().get());
}

void TBaseVirtualTree::Clear() { DeleteChildren(nullptr); }

void TBaseVirtualTree::EndUpdate() {
  // Calls nest: from 2 to 1 nothing happens, and from 1 to 0 the tree is repainted. A call without
  // a matching BeginUpdate is ignored.
  if (p_updateCount > 0 && --p_updateCount == 0) Invalidate();
}

// ---- walking

PVirtualNode TBaseVirtualTree::GetFirst() const { return p_root->GetFirstChild(); }

// The node after or before in tree order; with visibleOnly, the subtrees
// of collapsed nodes are passed over.
PVirtualNode TBaseVirtualTree::Following(PVirtualNode node, bool visibleOnly) const {
  if (!node) return nullptr;
  // Children come first, then the next sibling of the nearest node on the way up that has one.
  // With A holding A1 and A2, followed by B, the order is A, A1, A2, B; if A is collapsed, the
  // visible walk goes from A to B.
  if ((node->p_expanded || !visibleOnly) && !node->p_children.empty()) return node->p_children.front().get();
  for (TVirtualNode* p = node; p && !p->p_isRoot; p = p->p_parent)
    if (PVirtualNode next = p->GetNextSibling()) return next;
  return nullptr;
}

PVirtualNode TBaseVirtualTree::Preceding(PVirtualNode node, bool visibleOnly) const {
  if (!node) return nullptr;
  PVirtualNode p = node->GetPrevSibling();
  // A first child is preceded by its parent. Otherwise it is the last node, at any depth, below
  // the previous sibling: in A (A1, A2), B the node before B is A2, or A when A is collapsed and
  // the walk is visible only.
  if (!p) return node->GetParent();
  while ((p->p_expanded || !visibleOnly) && !p->p_children.empty()) p = p->p_children.back().get();
  return p;
}

PVirtualNode TBaseVirtualTree::GetLast() const {
  PVirtualNode p = p_root->GetLastChild();
  while (p && !p->p_children.empty()) p = p->p_children.back().get();
  return p;
}

PVirtualNode TBaseVirtualTree::GetFirstChild(PVirtualNode node) const { return Owner(node)->GetFirstChild(); }

PVirtualNode TBaseVirtualTree::GetLastChild(PVirtualNode node) const { return Owner(node)->GetLastChild(); }

unsigned TBaseVirtualTree::GetNodeLevel(PVirtualNode node) const {
  unsigned level = 0;
  // A top-level node is at level 0, and so is null.
  for (PVirtualNode p = node ? node->GetParent() : nullptr; p; p = p->GetParent()) ++level;
  return level;
}

void TBaseVirtualTree::SetExpanded(PVirtualNode node, bool expanded) {
  // Setting the state a node already has raises no event.
  if (!node || node->p_expanded == expanded) return;
  node->p_expanded = expanded;
  if (expanded && OnExpanded) OnExpanded(this, node);
  if (!expanded && OnCollapsed) OnCollapsed(this, node);
  Invalidate();
}

void TBaseVirtualTree::FullExpand(PVirtualNode node) {
  // Without a node the whole tree is taken. With one, the loop can stop at the first node outside
  // it, because tree order keeps a subtree together.
  for (PVirtualNode p = node ? node : GetFirst(); p && (!node || Contains(node, p)); p = GetNext(p))
    SetExpanded(p, true);
}

void TBaseVirtualTree::FullCollapse(PVirtualNode node) {
  for (PVirtualNode p = node ? node : GetFirst(); p && (!node || Contains(node, p)); p = GetNext(p))
    SetExpanded(p, false);
}

// ---- focus and selection

void TBaseVirtualTree::ChangeFocus(PVirtualNode node, TColumnIndex column) {
  if (column != NoColumn && !p_header.GetColumns().IsValidColumn(column))
    throw EZqError("Column " + std::to_string(column) + " of " + Describe() + " does not exist");
  // The same cell again raises no event and does not end a running edit.
  if (node == p_focusedNode && column == p_focusedColumn) return;
  bool allowed = true;
  if (OnFocusChanging) OnFocusChanging(this, p_focusedNode, node, p_focusedColumn, column, allowed);
  if (!allowed) return;
  // An edit in another cell must end before the focus leaves it. If the link refuses the text, the
  // focus stays where it was.
  if (IsEditing() && (node != p_editNode || column != p_editColumn) && !EndEditNode()) return;
  p_focusedNode = node;
  p_focusedColumn = column;
  if (OnFocusChanged) OnFocusChanged(this, node, column);
  Invalidate();
}

void TBaseVirtualTree::SetSelected(PVirtualNode node, bool selected) {
  if (!node || node->p_selected == selected) return;
  // In single selection the others are cleared without an event of their own, so one OnChange
  // covers the whole switch.
  if (selected && !p_options.SelectionOptions.Contains(toMultiSelect))
    for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) p->p_selected = false;
  node->p_selected = selected;
  if (OnChange) OnChange(this, node);
  Invalidate();
}

namespace {

bool IsSelectedNode(PVirtualNode node) { return node->IsSelected(); }
bool IsCheckedNode(PVirtualNode node) { return node->GetCheckState() == csCheckedNormal; }

}  // namespace

PVirtualNode TBaseVirtualTree::FindFrom(PVirtualNode node, bool (*wanted)(PVirtualNode)) const {
  // The start node itself is tested, which is why the "next" methods pass the node after theirs.
  for (PVirtualNode p = node; p; p = GetNext(p))
    if (wanted(p)) return p;
  return nullptr;
}

unsigned TBaseVirtualTree::GetSelectedCount() const {
  unsigned n = 0;
  for (PVirtualNode p = GetFirstSelected(); p; p = GetNextSelected(p)) ++n;
  return n;
}

PVirtualNode TBaseVirtualTree::GetFirstSelected() const { return FindFrom(GetFirst(), IsSelectedNode); }

PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode node) const {
  return FindFrom(GetNext(node), IsSelectedNode);
}

void TBaseVirtualTree::SelectEvery(bool selected) {
  bool changed = false;
  for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) {
    changed |= p->p_selected != selected;
    p->p_selected = selected;
  }
  // One event with no node stands for the whole change, and none is raised when all nodes already
  // had the state.
  if (changed && OnChange) OnChange(this, nullptr);
}

void TBaseVirtualTree::SelectAll() {
  if (p_options.SelectionOptions.Contains(toMultiSelect)) SelectEvery(true);
}

// ---- checks

void TBaseVirtualTree::SetCheckType(PVirtualNode node, TCheckType type) {
  if (node) node->p_checkType = type;
}

void TBaseVirtualTree::SetCheckState(PVirtualNode node, TCheckState state) {
  // A change made by the program raises neither OnChecking nor OnChecked and leaves sibling radio
  // buttons alone; ClickCheck does all that for the user.
  if (!node || node->p_checkState == state) return;
  node->p_checkState = state;
  Invalidate();
}

PVirtualNode TBaseVirtualTree::GetFirstChecked() const { return FindFrom(GetFirst(), IsCheckedNode); }

PVirtualNode TBaseVirtualTree::GetNextChecked(PVirtualNode node) const {
  return FindFrom(GetNext(node), IsCheckedNode);
}

void TBaseVirtualTree::ClickCheck(PVirtualNode node) {
  CheckUserCanReach("click a check box of");
  if (!node) throw EControlUnavailable("Cannot click a check box of " + Describe() + ": no node given");
  std::string why;
  if (!p_options.MiscOptions.Contains(toCheckSupport)) why = "it has no check support";
  else if (p_options.MiscOptions.Contains(toReadOnly)) why = "it is read-only";
  else if (node->p_checkType == ctNone || node->p_checkType == ctButton) why = "the node has no check box";
  if (!why.empty()) throw EControlUnavailable("Cannot click a check box of " + Describe() + ": " + why);

  TCheckState next;
  switch (node->p_checkType) {
    case ctRadioButton:
      // Clicking a radio button that is already set changes nothing, but still finishes as a user
      // action.
      if (node->p_checkState == csCheckedNormal) {
        AfterUserAction();
        return;
      }
      next = csCheckedNormal;
      break;
    default:
      // Any state other than checked turns into checked.
      next = node->p_checkState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
      break;
  }
  bool allowed = true;
  if (OnChecking) OnChecking(this, node, next, allowed);
  if (allowed) {
    // Radio buttons under the same parent form a group. The others are cleared after the handler
    // has agreed, so a refusal leaves the group as it was, and they get no events of their own.
    if (node->p_checkType == ctRadioButton && next == csCheckedNormal)
      for (auto& sibling : node->p_parent->p_children)
        if (sibling.get() != node && sibling->p_checkType == ctRadioButton) sibling->p_checkState = csUncheckedNormal;
    node->p_checkState = next;
    if (OnChecked) OnChecked(this, node);
    Invalidate();
  }
  AfterUserAction();
}

// ---- text and images

std::string TBaseVirtualTree::GetText(PVirtualNode node, TColumnIndex column) const {
  ZQ_ASSERT(node != nullptr);
  return DoGetText(node, column, ttNormal);
}

std::string TBaseVirtualTree::DoGetText(PVirtualNode, TColumnIndex, TVSTTextType) const { return {}; }

void TBaseVirtualTree::DoNewText(PVirtualNode node, TColumnIndex column, const std::string& text) {
  ZQ_ASSERT(node != nullptr);
  // The tree itself stores no text: a derived class passes it on, and repainting the node fetches
  // the text again.
  DoNewTextEvent(node, column, text);
  InvalidateNode(node);
}

void TBaseVirtualTree::DoNewTextEvent(PVirtualNode, TColumnIndex, const std::string&) {}

int TBaseVirtualTree::GetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column) const {
  // Stays -1 when no handler sets an image. The ghosted answer is asked for but not passed on.
  int index = -1;
  bool ghosted = false;
  if (OnGetImageIndex)
    OnGetImageIndex(const_cast<TBaseVirtualTree*>(this), node, kind, column, ghosted, index);
  return index;
}

// ---- editing

bool TBaseVirtualTree::EditNode(PVirtualNode node, TColumnIndex column) {
  if (!node) return false;
  // A refused ending keeps the old edit, and the new one does not start.
  if (IsEditing() && !EndEditNode()) return false;
  p_retiredLink.reset();
  const TVTMiscOptions misc = p_options.MiscOptions;
  if (!misc.Contains(toEditable) || misc.Contains(toReadOnly)) return false;
  if (column != NoColumn && !p_header.GetColumns().IsValidColumn(column)) return false;
  bool allowed = true;
  if (OnEditing) OnEditing(this, node, column, allowed);
  if (!allowed) return false;
  std::shared_ptr<IVTEditLink> link;
  if (OnCreateEditor) OnCreateEditor(this, node, column, link);
  if (!link) link = std::make_shared<TStringEditLink>();
  ChangeFocus(node, column);
  // ChangeFocus returns nothing, so a refusal shows only in the focused cell not being the wanted
  // one.
  if (p_focusedNode != node || p_focusedColumn != column) return false;
  // The link is stored in the tree only once it is prepared, so a failure here leaves the tree not
  // editing.
  if (!link->PrepareEdit(this, node, column)) return false;
  p_editLink = link;
  p_editNode = node;
  p_editColumn = column;
  if (!link->BeginEdit()) {
    // The tree's fields are cleared before the link is told, so it counts as not editing by the
    // time the link takes its control away.
    p_editLink.reset();
    p_editNode = nullptr;
    p_editColumn = NoColumn;
    link->CancelEdit();
    return false;
  }
  return true;
}

bool TBaseVirtualTree::EndEditNode() {
  if (!p_editLink) return false;
  std::shared_ptr<IVTEditLink> link = p_editLink;
  PVirtualNode node = p_editNode;
  TColumnIndex column = p_editColumn;
  // While the link hands over its text the edit counts as over, so that
  // the owner's handlers may start another one.
  p_editLink.reset();
  p_editNode = nullptr;
  p_editColumn = NoColumn;
  // A handler may start and end another edit inside this call, so the outer values are saved and
  // put back.
  PVirtualNode outerEnding = p_endingNode;
  bool outerDeleted = p_endingNodeDeleted;
  p_endingNode = node;
  // If an OnNewText handler deletes the edited node, DeleteNode finds it as the ending node and
  // sets this flag. OnEdited is then skipped, as it would get a node that no longer exists.
  p_endingNodeDeleted = false;
  bool ended = false;
  try {
    ended = link->EndEdit();
  } catch (...) {
    p_endingNode = outerEnding;
    p_endingNodeDeleted = outerDeleted;
    // When a handler throws, the edit stays ended, but the link is kept because its control may
    // still be handling the key that led here.
    p_retiredLink = link;
    throw;
  }
  bool deleted = p_endingNodeDeleted;
  p_endingNode = outerEnding;
  p_endingNodeDeleted = outerDeleted;
  if (!ended) {
    // Refused: the edit goes on.
    p_editLink = link;
    p_editNode = node;
    p_editColumn = column;
    return false;
  }
  p_retiredLink = link;
  if (!deleted && OnEdited) OnEdited(this, node, column);
  return true;
}

bool TBaseVirtualTree::CancelEditNode() {
  if (!p_editLink) return false;
  std::shared_ptr<IVTEditLink> link = std::move(p_editLink);
  TColumnIndex column = p_editColumn;
  // Cleared before the link is called, so that IsEditing no longer reports this edit while the
  // link and the handler run.
  p_editNode = nullptr;
  p_editColumn = NoColumn;
  p_retiredLink = link;
  link->CancelEdit();
  if (OnEditCancelled) OnEditCancelled(this, column);
  return true;
}

// ---- layout

int TBaseVirtualTree::VisibleRow(PVirtualNode node) const {
  // Counts by walking from the top, so the cost grows with the row. A node inside a collapsed one
  // is not met and gives -1.
  int row = 0;
  for (PVirtualNode p = GetFirstVisible(); p; p = GetNextVisible(p), ++row)
    if (p == node) return row;
  return -1;
}

void TBaseVirtualTree::PaintTo(TZqCanvas& canvas) {
  const TVirtualTreeColumns& columns = p_header.GetColumns();
  std::vector<TColumnIndex> shown = columns.GetVisibleColumns();
  // Without visible columns each row is painted as one cell of full width.
  if (shown.empty()) shown.push_back(NoColumn);
  for (PVirtualNode node = GetFirstVisible(); node; node = GetNextVisible(node)) {
    for (TColumnIndex column : shown) {
      TRect cell = GetDisplayRect(node, column);
      // Set again for each cell, since a paint handler may have changed the brush. The text comes
      // between the two handlers, so the first draws under it and the second over it.
      canvas.GetBrush().Color = column == NoColumn ? GetColor() : columns.GetItem(column)->GetColor();
      canvas.GetBrush().Style = bsSolid;
      canvas.FillRect(cell);
      if (OnBeforeCellPaint) OnBeforeCellPaint(this, canvas, node, column, cell);
      canvas.TextRect(cell, cell.Left + 2, cell.Top + 1, DoGetText(node, column, ttNormal));
      if (OnAfterCellPaint) OnAfterCellPaint(this, canvas, node, column, cell);
    }
  }
}

TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode node, TColumnIndex column) const {
  int row = VisibleRow(node);
  if (row < 0) return {};
  // With a header of 20 and rows of 18, row 3 starts at 20 + 3 * 18 = 74.
  int top = (p_header.IsVisible() ? p_header.GetHeight() : 0) + row * p_nodeHeight;
  const TVirtualTreeColumns& columns = p_header.GetColumns();
  if (column == NoColumn || columns.GetCount() == 0) return Bounds(0, top, GetClientWidth(), p_nodeHeight);
  int left = 0;
  for (TColumnIndex c : columns.GetVisibleColumns()) {
    int width = columns.GetItem(c)->GetWidth();
    // Left is the sum of the visible widths before the column: after widths 100 and 50 the third
    // starts at 150. A hidden column is not met and gives an empty rectangle.
    if (c == column) return Bounds(left, top, width, p_nodeHeight);
    left += width;
  }
  return {};
}

PVirtualNode TBaseVirtualTree::GetNodeAt(int x, int y) const {
  (void)x;
  y -= p_header.IsVisible() ? p_header.GetHeight() : 0;
  // Must come before the division, which rounds toward zero: -5 / 18 is 0, and a click on the
  // header would hit the first row.
  if (y < 0) return nullptr;
  int row = y / p_nodeHeight;
  PVirtualNode p = GetFirstVisible();
  for (; p && row > 0; --row) p = GetNextVisible(p);
  return p;
}

TColumnIndex TBaseVirtualTree::GetColumnAt(int x) const {
  const TVirtualTreeColumns& columns = p_header.GetColumns();
  int left = 0;
  for (TColumnIndex c : columns.GetVisibleColumns()) {
    int width = columns.GetItem(c)->GetWidth();
    // The right edge belongs to the next column, so neighbours do not overlap.
    if (x >= left && x < left + width) return c;
    left += width;
  }
  return NoColumn;
}

// ---- the user

void TBaseVirtualTree::UserSelect(PVirtualNode node, TShiftState shift) {
  if (!node) return;
  // With Ctrl the one node is toggled and the rest keep their state. Otherwise the node becomes
  // the sole selected one, with at most one OnChange for all of it.
  if (p_options.SelectionOptions.Contains(toMultiSelect) && shift.Contains(ssCtrl)) {
    SetSelected(node, !node->p_selected);
    return;
  }
  bool changed = !node->p_selected;
  for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) {
    bool wanted = p == node;
    changed |= p->p_selected != wanted;
    p->p_selected = wanted;
  }
  if (changed && OnChange) OnChange(this, node);
}

void TBaseVirtualTree::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  PVirtualNode node = GetNodeAt(x, y);
  TColumnIndex column = GetColumnAt(x);
  if (IsEditing() && (node != p_editNode || column != p_editColumn)) EndEditNode();
  if (node && (button == mbLeft || p_options.SelectionOptions.Contains(toRightClickSelect))) {
    // A click beside the columns keeps the focused column and changes the node alone.
    ChangeFocus(node, column == NoColumn ? p_focusedColumn : column);
    // Selection follows the focus, so a refused focus change also leaves the selection as it was.
    if (p_focusedNode == node) UserSelect(node, shift);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TBaseVirtualTree::ClickCell(PVirtualNode node, TColumnIndex column, TShiftState shift) {
  CheckUserCanReach("click");
  TRect r = GetDisplayRect(node, column);
  // A hidden node or column has an empty rectangle, and a user could not click it.
  if (r.Width() <= 0 || r.Height() <= 0)
    throw EControlUnavailable("Cannot click a cell of " + Describe() + ": it is not shown");
  // The middle of the cell is pressed, so the node and column are found again from the
  // coordinates, as with a real mouse.
  int x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
  PressMouse(mbLeft, x, y, shift);
  // Handlers of the press may have hidden or disabled the tree, so it is checked again before the
  // release.
  CheckUserCanReach("click");
  MouseUp(mbLeft, shift, x, y);
  if (CanUserReach()) UserClick();
  if (p_options.MiscOptions.Contains(toEditOnClick) && p_focusedNode == node && !IsEditing())
    EditNode(node, column);
  AfterUserAction();
}

void TBaseVirtualTree::DoubleClickCell(PVirtualNode node, TColumnIndex column) {
  // A double click begins with a full click, which may already have opened an editor; then no
  // second edit is started.
  ClickCell(node, column);
  DoubleClick();
  if (p_options.MiscOptions.Contains(toEditOnDblClick) && p_focusedNode == node && !IsEditing())
    EditNode(node, column);
}

void TBaseVirtualTree::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // Read after the base class has run, since its handlers may move the focus. They also share the
  // key by reference, and the switch acts on whatever value they leave.
  PVirtualNode focused = p_focusedNode;
  PVirtualNode target = nullptr;
  switch (key) {
    case VK_DOWN: target = focused ? GetNextVisible(focused) : GetFirstVisible(); break;
    case VK_UP: target = focused ? GetPreviousVisible(focused) : GetFirstVisible(); break;
    case VK_HOME: target = GetFirstVisible(); break;
    case VK_END:
      for (PVirtualNode p = GetFirstVisible(); p; p = GetNextVisible(p)) target = p;
      break;
    case VK_RIGHT:
      if (focused) SetExpanded(focused, true);
      return;
    case VK_LEFT:
      if (focused) SetExpanded(focused, false);
      return;
    case VK_F2:
      if (focused) EditNode(focused, p_focusedColumn);
      return;
    case VK_SPACE:
      // The same conditions under which ClickCheck would throw are tested first, so the space key
      // does nothing on a node without a usable check box.
      if (focused && focused->p_checkType != ctNone && focused->p_checkType != ctButton &&
          p_options.MiscOptions.Contains(toCheckSupport) && !p_options.MiscOptions.Contains(toReadOnly))
        ClickCheck(focused);
      return;
    default:
      return;
  }
  // At the last visible row the down key finds no target, and focus and selection stay.
  if (!target) return;
  ChangeFocus(target, p_focusedColumn);
  if (p_focusedNode == target) UserSelect(target, {});
}

// ---------------------------------------------------------------- TVirtualStringTree

std::string TVirtualStringTree::DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType) const {
  std::string text;
  // The event takes a sender it may change, while painting and reading text are const, hence the
  // cast. Without a handler the text is empty.
  if (OnGetText) OnGetText(const_cast<TVirtualStringTree*>(this), node, column, textType, text);
  return text;
}

void TVirtualStringTree::DoNewTextEvent(PVirtualNode node, TColumnIndex column, const std::string& text) {
  if (OnNewText) OnNewText(this, node, column, text);
}
