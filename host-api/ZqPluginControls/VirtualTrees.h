// The tree and grid views that the plug-in controls supply: nodes carrying
// a block of user data, columns under a header, cell text given by the
// owner's callback, focus, selection, check boxes and radio buttons, and
// cell editing through edit links. Nothing is painted on its own: a test
// reads the cells through the text callback (GetText), acts as a user would
// (ClickCell, ClickCheck, keys, typing into the cell editor) and may have
// the cells drawn onto a canvas (PaintTo) to see the owner's painting.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vcl/Controls.h"
#include "Vcl/ImgList.h"
#include "Vcl/StdCtrls.h"

class TBaseVirtualTree;
class TZqCanvas;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;
using TColumnIndex = int;
constexpr TColumnIndex NoColumn = -1;

enum TCheckType { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
enum TCheckState {
  csUncheckedNormal, csUncheckedPressed, csCheckedNormal, csCheckedPressed, csMixedNormal, csMixedPressed
};
enum TVSTTextType { ttNormal, ttStatic };
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };

// ---------------------------------------------------------------- nodes

// A node: read through these; the tree changes them.
struct ZQ_API TVirtualNode {
  TVirtualNode(const TVirtualNode&) = delete;
  TVirtualNode& operator=(const TVirtualNode&) = delete;

  // Its place among its siblings, from 0.
  unsigned GetIndex() const { return p_index; }
  // nullptr for a top-level node.
  PVirtualNode GetParent() const;
  unsigned GetChildCount() const { return static_cast<unsigned>(p_children.size()); }
  PVirtualNode GetFirstChild() const;
  PVirtualNode GetLastChild() const;
  PVirtualNode GetNextSibling() const;
  PVirtualNode GetPrevSibling() const;
  TCheckType GetCheckType() const { return p_checkType; }
  TCheckState GetCheckState() const { return p_checkState; }
  bool IsSelected() const { return p_selected; }
  bool IsExpanded() const { return p_expanded; }

 private:
  friend class TBaseVirtualTree;
  TVirtualNode(TVirtualNode* parent, size_t dataSize);

  TVirtualNode* p_parent;  // the hidden root for top-level nodes
  unsigned p_index = 0;
  std::vector<std::unique_ptr<TVirtualNode>> p_children;
  std::unique_ptr<std::byte[]> p_data;  // zeroed, NodeDataSize bytes
  TCheckType p_checkType = ctNone;
  TCheckState p_checkState = csUncheckedNormal;
  bool p_selected = false;
  bool p_expanded = false;
  bool p_isRoot = false;
};

// ---------------------------------------------------------------- header

enum TVTColumnOption {
  coAllowClick, coDraggable, coEnabled, coParentColor, coResizable, coVisible, coAutoSpring, coFixed,
  coAllowFocus, coEditable
};
using TVTColumnOptions = TSet<TVTColumnOption>;

enum TVTHeaderOption {
  hoAutoResize, hoColumnResize, hoDblClickResize, hoDrag, hoHotTrack, hoOwnerDraw, hoShowHint, hoShowImages,
  hoShowSortGlyphs, hoVisible, hoAutoSpring
};
using TVTHeaderOptions = TSet<TVTHeaderOption>;

class ZQ_API TVirtualTreeColumn {
 public:
  TColumnIndex GetIndex() const { return p_index; }
  const std::string& GetText() const { return p_text; }
  void SetText(const std::string& text) { p_text = text; }
  int GetWidth() const { return p_width; }
  // Held within MinWidth and MaxWidth (a MaxWidth of 0 sets no limit).
  void SetWidth(int width);
  int GetMinWidth() const { return p_minWidth; }
  void SetMinWidth(int width);
  int GetMaxWidth() const { return p_maxWidth; }
  void SetMaxWidth(int width);
  // Where the column shows, from 0 at the left; setting moves the columns
  // between the old and the new place by one.
  int GetPosition() const { return p_position; }
  void SetPosition(int position);
  TVTColumnOptions GetOptions() const { return p_options; }
  void SetOptions(TVTColumnOptions options) { p_options = options; }
  TAlignment GetAlignment() const { return p_alignment; }
  void SetAlignment(TAlignment alignment) { p_alignment = alignment; }
  TColor GetColor() const { return p_color; }
  void SetColor(TColor color) { p_color = color; }
  const std::string& GetHint() const { return p_hint; }
  void SetHint(const std::string& hint) { p_hint = hint; }
  intptr_t GetTag() const { return p_tag; }
  void SetTag(intptr_t tag) { p_tag = tag; }
  bool IsVisible() const { return p_options.Contains(coVisible); }

 private:
  friend class TVirtualTreeColumns;
  TVirtualTreeColumn(class TVirtualTreeColumns* owner, TColumnIndex index);
  class TVirtualTreeColumns* p_owner;
  TColumnIndex p_index;
  int p_position;
  std::string p_text;
  int p_width = 50;
  int p_minWidth = 10;
  int p_maxWidth = 10000;
  TVTColumnOptions p_options{coAllowClick, coDraggable, coEnabled, coParentColor, coResizable, coVisible,
                             coAllowFocus};
  TAlignment p_alignment = taLeftJustify;
  TColor p_color = clWindow;
  std::string p_hint;
  intptr_t p_tag = 0;
};

class ZQ_API TVirtualTreeColumns {
 public:
  explicit TVirtualTreeColumns(TBaseVirtualTree* tree) : p_tree(tree) {}
  TVirtualTreeColumns(const TVirtualTreeColumns&) = delete;
  TVirtualTreeColumns& operator=(const TVirtualTreeColumns&) = delete;

  // A new column at the right end.
  TVirtualTreeColumn* Add();
  int GetCount() const { return static_cast<int>(p_columns.size()); }
  // Raises EZqError for an index out of range.
  TVirtualTreeColumn* GetItem(TColumnIndex index) const;
  TVirtualTreeColumn* operator[](TColumnIndex index) const { return GetItem(index); }
  // Later columns move down one index; positions close up.
  void Delete(TColumnIndex index);
  void Clear();
  // The column shown at a position; NoColumn when there is none.
  TColumnIndex ColumnFromPosition(int position) const;
  bool IsValidColumn(TColumnIndex column) const { return column >= 0 && column < GetCount(); }
  // Visible columns from left to right.
  std::vector<TColumnIndex> GetVisibleColumns() const;

 private:
  friend class TVirtualTreeColumn;
  TBaseVirtualTree* p_tree;
  std::vector<std::unique_ptr<TVirtualTreeColumn>> p_columns;

  void MoveColumn(TVirtualTreeColumn* column, int position);
  void Renumber();
};

class ZQ_API TVTHeader {
 public:
  explicit TVTHeader(TBaseVirtualTree* tree) : p_columns(tree) {}
  TVirtualTreeColumns& GetColumns() { return p_columns; }
  const TVirtualTreeColumns& GetColumns() const { return p_columns; }
  int GetHeight() const { return p_height; }
  void SetHeight(int height) { p_height = height < 0 ? 0 : height; }
  TVTHeaderOptions GetOptions() const { return p_options; }
  void SetOptions(TVTHeaderOptions options) { p_options = options; }
  // The column that holds the tree lines, check boxes and the node focus
  // without extended focus.
  TColumnIndex GetMainColumn() const { return p_mainColumn; }
  void SetMainColumn(TColumnIndex column) { p_mainColumn = column; }
  TColumnIndex GetAutoSizeIndex() const { return p_autoSizeIndex; }
  void SetAutoSizeIndex(TColumnIndex column) { p_autoSizeIndex = column; }
  bool IsVisible() const { return p_options.Contains(hoVisible); }

 private:
  TVirtualTreeColumns p_columns;
  int p_height = 17;
  TVTHeaderOptions p_options{hoColumnResize, hoDrag, hoShowSortGlyphs};
  TColumnIndex p_mainColumn = 0;
  TColumnIndex p_autoSizeIndex = NoColumn;
};

// ---------------------------------------------------------------- options

enum TVTMiscOption {
  toCheckSupport, toEditable, toGridExtensions, toReportMode, toReadOnly, toToggleOnDblClick, toEditOnClick,
  toEditOnDblClick, toFullRepaintOnResize, toWheelPanning
};
using TVTMiscOptions = TSet<TVTMiscOption>;
enum TVTSelectionOption {
  toDisableDrawSelection, toExtendedFocus, toFullRowSelect, toMultiSelect, toRightClickSelect,
  toAlwaysSelectNode, toLevelSelectConstraint, toSiblingSelectConstraint
};
using TVTSelectionOptions = TSet<TVTSelectionOption>;
enum TVTPaintOption {
  toHideFocusRect, toHideSelection, toHotTrack, toShowButtons, toShowHorzGridLines, toShowRoot, toShowTreeLines,
  toShowVertGridLines, toThemeAware, toFullVertGridLines, toUseExplorerTheme, toAlwaysHideSelection
};
using TVTPaintOptions = TSet<TVTPaintOption>;

struct ZQ_API TVirtualTreeOptions {
  TVTMiscOptions MiscOptions{toCheckSupport, toEditable, toToggleOnDblClick, toWheelPanning};
  TVTSelectionOptions SelectionOptions;
  TVTPaintOptions PaintOptions{toShowButtons, toShowRoot, toShowTreeLines, toThemeAware};
};

// ---------------------------------------------------------------- edit links

// A cell editor. The tree takes the link from OnCreateEditor, lets it
// prepare its control, starts it, and at the end asks it to end (it hands
// a changed text to the tree's DoNewText and may refuse to end) or to
// cancel. An owner may keep the link while it edits.
struct ZQ_API IVTEditLink {
  virtual ~IVTEditLink() = default;
  virtual bool PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) = 0;
  virtual bool BeginEdit() = 0;
  virtual bool EndEdit() = 0;
  virtual bool CancelEdit() = 0;
  virtual TRect GetBounds() const = 0;
  virtual void SetBounds(const TRect& bounds) = 0;
  // A character handed to the editor as the user's first key (as the
  // character message a tree passes on when a key starts the editing).
  virtual void ProcessChar(char key) = 0;
  // The control the user types into; nullptr when the link has none.
  virtual TWinControl* GetEditor() const = 0;
};

// The base of the edit links below: a control of the link's own, laid
// over the cell and taking the focus while editing. Enter in it ends the
// editing, Esc cancels it.
class ZQ_API TZqCustomEditLink : public IVTEditLink {
 public:
  ~TZqCustomEditLink() override;
  bool PrepareEdit(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column) override;
  bool BeginEdit() override;
  bool EndEdit() override;
  bool CancelEdit() override;
  TRect GetBounds() const override;
  void SetBounds(const TRect& bounds) override;
  void ProcessChar(char key) override;
  TWinControl* GetEditor() const override { return p_editor.get(); }

  TBaseVirtualTree* GetTree() const { return p_tree; }
  PVirtualNode GetNode() const { return p_node; }
  TColumnIndex GetColumn() const { return p_column; }

  // Used by the editor controls of the links: Enter and Esc, the focus
  // leaving the editor, and whether a typed key is the first (which
  // replaces the text shown when the editing began).
  void EditorKey(uint16_t& key);
  void EditorExit();
  bool TakeFirstKey();

 protected:
  // The control, made for the cell that the cell's text (`text`) fills.
  virtual Owned<TWinControl> CreateEditor(const std::string& text) = 0;
  // The text to hand to the tree at the end, and whether it is a change;
  // false in `accept` keeps the editor open.
  virtual std::string EditedText(bool& changed, bool& accept) = 0;

 private:
  TBaseVirtualTree* p_tree = nullptr;
  PVirtualNode p_node = nullptr;
  TColumnIndex p_column = NoColumn;
  Owned<TWinControl> p_editor;
  bool p_firstKey = true;

  void Retire();
};

// The tree's own text editor: a plain edit holding the cell's text.
class ZQ_API TStringEditLink : public TZqCustomEditLink {
 public:
  TEdit* GetEdit() const;

 protected:
  Owned<TWinControl> CreateEditor(const std::string& text) override;
  std::string EditedText(bool& changed, bool& accept) override;

 private:
  std::string p_original;
};

// ---------------------------------------------------------------- trees

using TVTGetTextEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                                           TVSTTextType textType, std::string& cellText)>;
using TVTNewTextEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column, const std::string& newText)>;
using TVTEditChangingEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column, bool& allowed)>;
using TVTCreateEditorEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                                                std::shared_ptr<IVTEditLink>& editLink)>;
using TVTEditChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
using TVTEditCancelEvent = std::function<void(TBaseVirtualTree* sender, TColumnIndex column)>;
using TVTFocusChangingEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode oldNode, PVirtualNode newNode, TColumnIndex oldColumn,
                       TColumnIndex newColumn, bool& allowed)>;
using TVTFocusChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
using TVTChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVTCheckChangingEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TCheckState& newState, bool& allowed)>;
using TVTGetImageEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TVTImageKind kind,
                                            TColumnIndex column, bool& ghosted, int& imageIndex)>;
// A cell about to be painted (its background, drawn before the text) or
// just painted (drawn over the text); cellRect is on the canvas.
using TVTCellPaintEvent = std::function<void(TBaseVirtualTree* sender, TZqCanvas& canvas, PVirtualNode node,
                                             TColumnIndex column, const TRect& cellRect)>;

class ZQ_API TBaseVirtualTree : public TCustomControl {
 public:
  explicit TBaseVirtualTree(TComponent* owner);
  // A running edit is cancelled; the nodes go without OnFreeNode (call
  // Clear first where their data must be let go).
  ~TBaseVirtualTree() override;

  TVTHeader& GetHeader() { return p_header; }
  const TVTHeader& GetHeader() const { return p_header; }
  TVirtualTreeOptions& GetTreeOptions() { return p_options; }
  const TVirtualTreeOptions& GetTreeOptions() const { return p_options; }
  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images) { SetReference(p_images, images); }
  int GetDefaultNodeHeight() const { return p_nodeHeight; }
  void SetDefaultNodeHeight(int height) { p_nodeHeight = height < 1 ? 1 : height; }

  // ---- nodes
  // Bytes of user data each node carries (zeroed when the node is made).
  // Raises EZqError when changed while the tree holds nodes.
  int GetNodeDataSize() const { return static_cast<int>(p_dataSize); }
  void SetNodeDataSize(int size);
  // A new last child of `parent` (nullptr: a top-level node). A non-null
  // userData pointer is stored at the start of its data.
  PVirtualNode AddChild(PVirtualNode parent, void* userData = nullptr);
  // A new node before (or after) `node`, under the same parent.
  PVirtualNode InsertNode(PVirtualNode node, bool after, void* userData = nullptr);
  void* GetNodeData(PVirtualNode node) const;
  // The data as a T: the data must be large enough for it.
  template <class T>
  T* GetNodeData(PVirtualNode node) const {
    ZQ_ASSERT(sizeof(T) <= p_dataSize);
    return static_cast<T*>(GetNodeData(node));
  }
  unsigned GetRootNodeCount() const { return GetChildCount(nullptr); }
  // Adds or deletes top-level nodes at the end.
  void SetRootNodeCount(unsigned count) { SetChildCount(nullptr, count); }
  unsigned GetChildCount(PVirtualNode node) const;
  void SetChildCount(PVirtualNode node, unsigned count);
  // All nodes of the tree.
  unsigned GetTotalCount() const;
  // The node and its subtree (OnFreeNode for each, children first). The
  // focus, selection and an editor on it go with it.
  void DeleteNode(PVirtualNode node);
  void DeleteChildren(PVirtualNode node);
  void Clear();
  // Groups changes; nothing is drawn until the last EndUpdate.
  void BeginUpdate() { ++p_updateCount; }
  void EndUpdate();
  bool IsUpdating() const { return p_updateCount > 0; }

  // ---- walking, in tree order (a node, then its subtree)
  PVirtualNode GetFirst() const;
  PVirtualNode GetNext(PVirtualNode node) const { return Following(node, false); }
  PVirtualNode GetPrevious(PVirtualNode node) const { return Preceding(node, false); }
  PVirtualNode GetLast() const;
  PVirtualNode GetFirstChild(PVirtualNode node) const;  // nullptr: the first top-level node
  PVirtualNode GetLastChild(PVirtualNode node) const;
  PVirtualNode GetNextSibling(PVirtualNode node) const { return node ? node->GetNextSibling() : nullptr; }
  PVirtualNode GetPrevSibling(PVirtualNode node) const { return node ? node->GetPrevSibling() : nullptr; }
  // Only nodes whose parents are all expanded (top-level nodes always).
  PVirtualNode GetFirstVisible() const { return GetFirst(); }
  PVirtualNode GetNextVisible(PVirtualNode node) const { return Following(node, true); }
  PVirtualNode GetPreviousVisible(PVirtualNode node) const { return Preceding(node, true); }
  // 0 for top-level nodes.
  unsigned GetNodeLevel(PVirtualNode node) const;
  bool GetExpanded(PVirtualNode node) const { return node && node->p_expanded; }
  void SetExpanded(PVirtualNode node, bool expanded);
  void FullExpand(PVirtualNode node = nullptr);
  void FullCollapse(PVirtualNode node = nullptr);

  // ---- focus and selection
  PVirtualNode GetFocusedNode() const { return p_focusedNode; }
  // OnFocusChanging may refuse; OnFocusChanged follows a change.
  void SetFocusedNode(PVirtualNode node) { ChangeFocus(node, p_focusedColumn); }
  TColumnIndex GetFocusedColumn() const { return p_focusedColumn; }
  void SetFocusedColumn(TColumnIndex column) { ChangeFocus(p_focusedNode, column); }
  bool GetSelected(PVirtualNode node) const { return node && node->p_selected; }
  // Without multi-select, selecting a node clears the others. OnChange
  // follows a change.
  void SetSelected(PVirtualNode node, bool selected);
  unsigned GetSelectedCount() const;
  PVirtualNode GetFirstSelected() const;
  PVirtualNode GetNextSelected(PVirtualNode node) const;
  void ClearSelection() { SelectEvery(false); }
  // With multi-select only.
  void SelectAll();
  // Nothing scrolls headless: answers whether the node exists.
  bool ScrollIntoView(PVirtualNode node, bool /*center*/ = false) { return node != nullptr; }

  // ---- check boxes and radio buttons; setting from code raises nothing
  TCheckType GetCheckType(PVirtualNode node) const { return node ? node->p_checkType : ctNone; }
  void SetCheckType(PVirtualNode node, TCheckType type);
  TCheckState GetCheckState(PVirtualNode node) const { return node ? node->p_checkState : csUncheckedNormal; }
  void SetCheckState(PVirtualNode node, TCheckState state);
  bool IsChecked(PVirtualNode node) const { return GetCheckState(node) == csCheckedNormal; }
  PVirtualNode GetFirstChecked() const;
  PVirtualNode GetNextChecked(PVirtualNode node) const;

  // ---- cell text and images
  // The control's own text stays reachable beside the cells'.
  using TCustomControl::GetText;
  using TCustomControl::SetText;
  // The cell's text from OnGetText ("" without a handler).
  std::string GetText(PVirtualNode node, TColumnIndex column) const;
  // As an accepted edit: OnNewText.
  void SetText(PVirtualNode node, TColumnIndex column, const std::string& text) { DoNewText(node, column, text); }
  // From OnGetImageIndex; -1 for none.
  int GetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column) const;

  // ---- editing
  // Starts the cell editor when the tree is editable (not read-only),
  // OnEditing allows it and the link (OnCreateEditor's, else a plain text
  // link) prepares and begins; the cell takes the focus. A running edit
  // is ended first. Answers whether editing runs.
  bool EditNode(PVirtualNode node, TColumnIndex column);
  // Ends the running edit: the link hands a changed text to OnNewText and
  // may refuse (the edit then goes on), then OnEdited. Answers whether the
  // edit ended (false when none ran or the link refused).
  bool EndEditNode();
  // Drops the running edit: OnEditCancelled.
  bool CancelEditNode();
  bool IsEditing() const { return p_editLink != nullptr; }
  std::shared_ptr<IVTEditLink> GetEditLink() const { return p_editLink; }
  PVirtualNode GetEditNode() const { return p_editNode; }
  TColumnIndex GetEditColumn() const { return p_editColumn; }
  // Where an edit link hands its text: OnNewText.
  void DoNewText(PVirtualNode node, TColumnIndex column, const std::string& text);
  // Nothing is drawn: these count as requests to paint.
  void InvalidateNode(PVirtualNode) { Invalidate(); }
  void RepaintNode(PVirtualNode) { Repaint(); }

  // ---- layout: rows DefaultNodeHeight high under the header (when shown),
  // columns side by side in position order; nothing scrolls
  TRect GetDisplayRect(PVirtualNode node, TColumnIndex column) const;
  PVirtualNode GetNodeAt(int x, int y) const;
  TColumnIndex GetColumnAt(int x) const;

  // ---- painting
  // Draws the rows onto the canvas at their display rectangles: each
  // visible cell filled with its column's colour, then OnBeforeCellPaint,
  // its text, then OnAfterCellPaint.
  void PaintTo(TZqCanvas& canvas);

  // ---- what a user does
  // A left click in the middle of the cell: the row takes the focus and
  // the selection (Ctrl toggles it with multi-select), then OnMouseDown,
  // OnMouseUp and OnClick; with toEditOnClick the cell starts editing.
  void ClickCell(PVirtualNode node, TColumnIndex column, TShiftState shift = {});
  void DoubleClickCell(PVirtualNode node, TColumnIndex column);
  // The user clicks the node's check box or radio button: OnChecking may
  // refuse or change the new state, then OnChecked. A radio button clears
  // the checked radio buttons among its siblings; a checked one stays.
  void ClickCheck(PVirtualNode node);

  TVTEditChangingEvent OnEditing;
  TVTCreateEditorEvent OnCreateEditor;
  TVTEditChangeEvent OnEdited;
  TVTEditCancelEvent OnEditCancelled;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  // Selection changed (node nullptr when several changed).
  TVTChangeEvent OnChange;
  TVTCheckChangingEvent OnChecking;
  TVTChangeEvent OnChecked;
  TVTChangeEvent OnFreeNode;
  TVTChangeEvent OnExpanded;
  TVTChangeEvent OnCollapsed;
  TVTGetImageEvent OnGetImageIndex;
  TVTCellPaintEvent OnBeforeCellPaint;
  TVTCellPaintEvent OnAfterCellPaint;

 protected:
  virtual std::string DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType) const;
  virtual void DoNewTextEvent(PVirtualNode node, TColumnIndex column, const std::string& text);
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TVTHeader p_header;
  TVirtualTreeOptions p_options;
  TImageList* p_images = nullptr;
  int p_nodeHeight = 18;
  size_t p_dataSize = sizeof(void*);
  std::unique_ptr<TVirtualNode> p_root;
  int p_updateCount = 0;
  PVirtualNode p_focusedNode = nullptr;
  TColumnIndex p_focusedColumn = NoColumn;
  std::shared_ptr<IVTEditLink> p_editLink;
  // The last link's control may still be inside its own key handling.
  std::shared_ptr<IVTEditLink> p_retiredLink;
  PVirtualNode p_editNode = nullptr;
  TColumnIndex p_editColumn = NoColumn;
  PVirtualNode p_endingNode = nullptr;  // the node whose edit is handing over its text
  bool p_endingNodeDeleted = false;

  TVirtualNode* Owner(PVirtualNode node) const { return node ? node : p_root.get(); }
  PVirtualNode NewNode(TVirtualNode* parent, size_t position, void* userData);
  PVirtualNode Following(PVirtualNode node, bool visibleOnly) const;
  PVirtualNode Preceding(PVirtualNode node, bool visibleOnly) const;
  // The first node from `node` on (itself included) that is wanted.
  PVirtualNode FindFrom(PVirtualNode node, bool (*wanted)(PVirtualNode)) const;
  void SelectEvery(bool selected);
  bool Contains(PVirtualNode subtree, PVirtualNode node) const;
  void FreeSubtree(TVirtualNode* node);
  void ChangeFocus(PVirtualNode node, TColumnIndex column);
  void RenumberChildren(TVirtualNode* parent);
  int VisibleRow(PVirtualNode node) const;
  void UserSelect(PVirtualNode node, TShiftState shift);
};

// The string tree: its cell texts come from OnGetText and accepted edits
// go to OnNewText.
class ZQ_API TVirtualStringTree : public TBaseVirtualTree {
 public:
  explicit TVirtualStringTree(TComponent* owner) : TBaseVirtualTree(owner) {}

  TVTGetTextEvent OnGetText;
  TVTNewTextEvent OnNewText;

 protected:
  std::string DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType) const override;
  void DoNewTextEvent(PVirtualNode node, TColumnIndex column, const std::string& text) override;
};

// The host's grid of rows whose cells the owner paints and edits: a string
// tree (cells from OnGetText, edits to OnNewText).
class ZQ_API TVirtualButtonTree : public TVirtualStringTree {
 public:
  explicit TVirtualButtonTree(TComponent* owner) : TVirtualStringTree(owner) {}
};
