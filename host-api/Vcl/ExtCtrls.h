// Panels, radio groups, splitters, bevels, images and timers.
#pragma once

#include <cstdint>
#include <string>

#include "Vcl/Controls.h"
#include "Vcl/Graphics.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Timers.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class ZQ_API TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  TPanelBevel GetBevelOuter() const { return p_bevelOuter; }
  void SetBevelOuter(TPanelBevel bevel) { p_bevelOuter = bevel; }
  TPanelBevel GetBevelInner() const { return p_bevelInner; }
  void SetBevelInner(TPanelBevel bevel) { p_bevelInner = bevel; }
  TAlignment GetAlignment() const { return p_alignment; }
  void SetAlignment(TAlignment a) { p_alignment = a; }

 private:
  TPanelBevel p_bevelOuter = bvRaised;
  TPanelBevel p_bevelInner = bvNone;
  TAlignment p_alignment = taCenter;
};

// A group of radio buttons, one per item; ItemIndex is the checked one.
class ZQ_API TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(TComponent* owner);
  TStrings& GetItems() { return p_items; }
  const TStrings& GetItems() const { return p_items; }
  int GetItemIndex() const { return p_itemIndex; }
  // Raises OnClick when it changes (as checking a button does).
  void SetItemIndex(int index);
  int GetColumns() const { return p_columns; }
  void SetColumns(int columns) { p_columns = columns < 1 ? 1 : columns; }

  // The user checks the item's button: OnClick when it changes.
  void SelectItem(int index);

 private:
  TControlStrings p_items;
  int p_itemIndex = -1;
  int p_columns = 1;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// Sizes the control aligned next to it on the same side.
class ZQ_API TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* owner);
  int GetMinSize() const { return p_minSize; }
  void SetMinSize(int size) { p_minSize = size < 1 ? 1 : size; }
  TResizeStyle GetResizeStyle() const { return p_resizeStyle; }
  void SetResizeStyle(TResizeStyle style) { p_resizeStyle = style; }
  // The control it sizes: the visible one aligned the same way that
  // touches it on the inner side; nullptr when none.
  TControl* FindSizedControl() const;

  // The user drags the splitter by `delta` pixels (right or down is
  // positive); the sized control keeps at least MinSize and leaves at
  // least MinSize of the parent. OnMoved follows.
  void DragBy(int delta);

  TNotifyEvent OnMoved;

 private:
  int p_minSize = 30;
  TResizeStyle p_resizeStyle = rsPattern;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class ZQ_API TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }
  TBevelShape GetShape() const { return p_shape; }
  void SetShape(TBevelShape shape) { p_shape = shape; }
  TBevelStyle GetStyle() const { return p_style; }
  void SetStyle(TBevelStyle style) { p_style = style; }

 private:
  TBevelShape p_shape = bsBox;
  TBevelStyle p_style = bsLowered;
};

class ZQ_API TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture& GetPicture() { return *p_picture; }
  bool GetStretch() const { return p_stretch; }
  void SetStretch(bool value) { p_stretch = value; }
  bool GetCenter() const { return p_center; }
  void SetCenter(bool value) { p_center = value; }
  bool GetProportional() const { return p_proportional; }
  void SetProportional(bool value) { p_proportional = value; }
  bool GetTransparent() const { return p_transparent; }
  void SetTransparent(bool value) { p_transparent = value; }

 private:
  Owned<TPicture> p_picture;
  bool p_stretch = false;
  bool p_center = false;
  bool p_proportional = false;
  bool p_transparent = false;
};


// ---------------------------------------------------------------- shapes

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// What a shape outlines with; a width of 0 draws no outline.
struct ZQ_API TShapePen {
  TColor Color = clBlack;
  int Width = 1;
  friend bool operator==(const TShapePen&, const TShapePen&) = default;
};

// What a shape fills with; Clear leaves the inside transparent.
struct ZQ_API TShapeBrush {
  TColor Color = clWhite;
  bool Clear = false;
  friend bool operator==(const TShapeBrush&, const TShapeBrush&) = default;
};

// A filled and outlined figure: a rectangle, a rounded rectangle (corners of
// a quarter of the shorter side across) or an ellipse over the whole
// control, or their square and circle forms centred in it.
class ZQ_API TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 65); }
  TShapeType GetShape() const { return p_shape; }
  void SetShape(TShapeType shape);
  TShapePen& GetPen() { return p_pen; }
  const TShapePen& GetPen() const { return p_pen; }
  void SetPen(const TShapePen& pen);
  TShapeBrush& GetBrush() { return p_brush; }
  const TShapeBrush& GetBrush() const { return p_brush; }
  void SetBrush(const TShapeBrush& brush);

  // What the shape shows, drawn in software: a bitmap of the control's size,
  // transparent where the figure does not reach. System colours are
  // resolved as the desktop paints them.
  Owned<TBitmap> Render() const;

 private:
  TShapeType p_shape = stRectangle;
  TShapePen p_pen;
  TShapeBrush p_brush;
};
