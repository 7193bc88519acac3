// Layers of an image: drawn over its bitmap in collection order, the last
// on top, and asked for the mouse from the top down.
#pragma once

#include <functional>
#include <vector>

#include "Graphics32/GR32.h"
#include "Vcl/Controls.h"

class TLayerCollection;
class TCustomLayer;

using TPaintLayerEvent = std::function<void(TObject* sender, TBitmap32& buffer)>;
using THitTestEvent = std::function<void(TObject* sender, int x, int y, bool& passed)>;

// Where a layer is drawn and which mouse events reach it.
class ZQ_API TCustomLayer : public TObject {
 public:
  // Appended to the collection, which owns it from now on.
  explicit TCustomLayer(TLayerCollection& collection);
  // Leaves the collection.
  ~TCustomLayer() override;

  TLayerCollection& GetLayerCollection() const { return *p_collection; }
  // The place in the collection, 0 at the bottom.
  int GetIndex() const;
  void SetIndex(int index);
  void BringToFront();
  void SendToBack();

  bool GetVisible() const { return p_visible; }
  void SetVisible(bool value);
  bool GetMouseEvents() const { return p_mouseEvents; }
  void SetMouseEvents(bool value) { p_mouseEvents = value; }
  TCursor GetCursor() const { return p_cursor; }
  void SetCursor(TCursor cursor) { p_cursor = cursor; }

  // Asks the image to paint again.
  void Changed();
  // Whether the point (image pixels) is on the layer: OnHitTest when set,
  // else DoHitTest.
  bool HitTest(int x, int y);
  // Paint, then OnPaint.
  void PaintTo(TBitmap32& buffer);

  TPaintLayerEvent OnPaint;
  THitTestEvent OnHitTest;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  // Everywhere, by default.
  virtual bool DoHitTest(int, int) { return true; }
  virtual void Paint(TBitmap32&) {}

 private:
  TLayerCollection* p_collection;
  bool p_visible = true;
  bool p_mouseEvents = false;
  TCursor p_cursor = crDefault;
};

class ZQ_API TLayerCollection {
 public:
  TLayerCollection() = default;
  TLayerCollection(const TLayerCollection&) = delete;
  TLayerCollection& operator=(const TLayerCollection&) = delete;
  // Frees the layers, the top one first.
  ~TLayerCollection();

  int GetCount() const { return static_cast<int>(p_items.size()); }
  TCustomLayer* GetItem(int index) const;
  // Frees every layer.
  void Clear();
  // The topmost visible layer with mouse events that the point hits.
  TCustomLayer* FindLayerAtPos(int x, int y) const;
  void PaintTo(TBitmap32& buffer) const;

  // Raised when a layer asks for a repaint or the order changes.
  std::function<void()> OnChange;
  // The layer under a press keeps the mouse until the release.
  TCustomLayer* GetMouseCapture() const { return p_capture; }
  void SetMouseCapture(TCustomLayer* layer) { p_capture = layer; }

 private:
  friend class TCustomLayer;
  std::vector<TCustomLayer*> p_items;
  TCustomLayer* p_capture = nullptr;
  bool p_clearing = false;

  void Changed() const;
};
