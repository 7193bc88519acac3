/*
 * Keeps the layers of an image as an ordered list of pointers. A layer joins the list in its
 * constructor and leaves it in its destructor, so deleting one is enough to remove it. Painting
 * walks the list forwards and hit testing walks it backwards, which puts the last layer on top for
 * both. Changes reach the image through the collection's OnChange.
 */
#include "Graphics32/GR32_Layers.h"

#include <algorithm>

TCustomLayer::TCustomLayer(TLayerCollection& collection) : p_collection(&collection) {
  collection.p_items.push_back(this);
}

TCustomLayer::~TCustomLayer() {
  auto& items = p_collection->p_items;
  items.erase(std::remove(items.begin(), items.end(), this), items.end());
  // Otherwise the next mouse move would go to a freed layer.
  if (p_collection->p_capture == this) p_collection->p_capture = nullptr;
  if (!p_collection->p_clearing) p_collection->Changed();
}

int TCustomLayer::GetIndex() const {
  const auto& items = p_collection->p_items;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCustomLayer::SetIndex(int index) {
  auto& items = p_collection->p_items;
  items.erase(items.begin() + GetIndex());
  // Clamped after the removal: with three layers, BringToFront passes 3, two remain, and the layer
  // goes in at 2, the top.
  index = std::clamp(index, 0, static_cast<int>(items.size()));
  items.insert(items.begin() + index, this);
  p_collection->Changed();
}

void TCustomLayer::BringToFront() { SetIndex(p_collection->GetCount()); }
void TCustomLayer::SendToBack() { SetIndex(0); }

void TCustomLayer::SetVisible(bool value) {
  if (value == p_visible) return;
  p_visible = value;
  Changed();
}

void TCustomLayer::Changed() { p_collection->Changed(); }

bool TCustomLayer::HitTest(int x, int y) {
  bool passed = DoHitTest(x, y);
  // The handler receives DoHitTest's answer in passed and may overrule it or let it stand.
  if (OnHitTest) OnHitTest(this, x, y, passed);
  return passed;
}

void TCustomLayer::PaintTo(TBitmap32& buffer) {
  Paint(buffer);
  if (OnPaint) OnPaint(this, buffer);
}

TLayerCollection::~TLayerCollection() { Clear(); }

TCustomLayer* TLayerCollection::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return p_items[index];
}

void TLayerCollection::Clear() {
  // Each destructor shortens the list, which ends the loop; the flag merges their notifications
  // into the single one below.
  p_clearing = true;
  while (!p_items.empty()) TObjectFree{}(p_items.back());
  p_clearing = false;
  Changed();
}

TCustomLayer* TLayerCollection::FindLayerAtPos(int x, int y) const {
  for (auto it = p_items.rbegin(); it != p_items.rend(); ++it)
    if ((*it)->GetVisible() && (*it)->GetMouseEvents() && (*it)->HitTest(x, y)) return *it;
  return nullptr;
}

void TLayerCollection::PaintTo(TBitmap32& buffer) const {
  // A paint handler may not change the collection; paint a snapshot.
  const std::vector<TCustomLayer*> layers = p_items;
  for (TCustomLayer* layer : layers)
    if (layer->GetVisible()) layer->PaintTo(buffer);
}

void TLayerCollection::Changed() const {
  if (OnChange) OnChange();
}
