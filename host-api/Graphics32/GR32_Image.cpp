/*
 * Composes a bitmap and a stack of layers into an off-screen buffer and passes mouse input on to
 * the layers. A paint walks a stage list, made at the first paint, so a stage draws over what
 * earlier ones left. Setters and layers report through Changed, which invalidates the control
 * unless a paint is running. A press stores the layer it hit as the capture, moves follow that
 * layer, and the release ends it. The paint box has just a buffer and a handler.
 */
#include "Graphics32/GR32_Image.h"

#include <algorithm>
#include <cmath>

TImage32::TImage32(TComponent* owner)
    : TCustomControl(owner), p_layers(std::make_unique<TLayerCollection>()) {
  p_bitmap.SetDrawMode(dmBlend);
  p_layers->OnChange = [this] { Changed(); };
}

TImage32::~TImage32() {
  // The layers may reach the image as they go; nothing repaints then.
  p_layers->OnChange = nullptr;
  // Freed here rather than with the members, so that layer destructors still find the bitmap and
  // buffer alive.
  p_layers.reset();
}

TColor32 TImage32::GetBackgroundColor() const { return Color32(GetColor()); }

// Runs once. The flag goes up before the handler, so a handler that leads back here doesn't
// rebuild the list it is editing.
void TImage32::InitStages() {
  if (p_stagesReady) return;
  p_stagesReady = true;
  // The frame entry is off at run time and the last entry has Parameter false, so as made neither
  // draws. A handler can turn entry 4 into a custom stage by changing its Stage alone; entry 3
  // needs RunTime as well.
  p_stages = {{false, true, PST_CLEAR_BACKGND, true},
              {false, true, PST_DRAW_BITMAP, true},
              {false, true, PST_DRAW_LAYERS, true},
              {true, false, PST_CONTROL_FRAME, true},
              {false, true, PST_DRAW_LAYERS, false}};
  if (OnInitStages) OnInitStages(this);
}

TRect TImage32::BitmapRect() const {
  const int cw = GetClientWidth(), ch = GetClientHeight();
  const int bw = p_bitmap.GetWidth(), bh = p_bitmap.GetHeight();
  double w = bw * p_scale, h = bh * p_scale;
  switch (p_scaleMode) {
    case smStretch:
      return {0, 0, cw, ch};
    case smOptimal:
    case smOptimalScaled:
      // Shrinks only when the scaled size overflows the client, and the factor then starts from
      // the unscaled size: 200 × 100 in a 100 × 100 client gives k = 0.5, so 100 × 50. The zero
      // tests guard the divisions.
      if (bw > 0 && bh > 0 && (w > cw || h > ch)) {
        const double k = std::min(static_cast<double>(cw) / bw, static_cast<double>(ch) / bh);
        w = bw * k, h = bh * k;
      }
      break;
    default:
      break;
  }
  const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
  // A 2-pixel bitmap in an 8-pixel client starts at 3 and ends at 5. A larger bitmap gets a
  // negative start and is cut on both sides.
  if (p_bitmapAlign == baCenter) {
    const int left = (cw - iw) / 2, top = (ch - ih) / 2;
    return {left, top, left + iw, top + ih};
  }
  return {0, 0, iw, ih};
}

void TImage32::PaintBuffer() {
  if (p_painting) return;
  p_painting = true;
  InitStages();
  p_buffer.SetSize(GetClientWidth(), GetClientHeight());
  // Skipped stages still count, so OnPaintStage receives the entry's place in the list.
  for (size_t i = 0; i < p_stages.size(); ++i) {
    const TPaintStage& stage = p_stages[i];
    if (!stage.RunTime) continue;
    switch (stage.Stage) {
      case PST_CLEAR_BUFFER:
      case PST_CLEAR_BACKGND:
        p_buffer.Clear(GetBackgroundColor());
        break;
      case PST_DRAW_BITMAP:
        p_bitmap.DrawTo(p_buffer, BitmapRect());
        break;
      case PST_DRAW_LAYERS:
        if (stage.Parameter) p_layers->PaintTo(p_buffer);
        break;
      case PST_CUSTOM:
        if (OnPaintStage) OnPaintStage(this, p_buffer, static_cast<unsigned>(i));
        break;
      default:
        break;
    }
  }
  p_painting = false;
}

void TImage32::Paint() { PaintBuffer(); }

void TImage32::Changed() {
  // A paint handler that alters a layer would otherwise request a new paint from within each
  // paint.
  if (p_painting) return;
  Invalidate();
  DoChange();
}

void TImage32::SizeChanged(int oldWidth, int oldHeight) {
  TCustomControl::SizeChanged(oldWidth, oldHeight);
  p_buffer.SetSize(GetClientWidth(), GetClientHeight());
}

void TImage32::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomLayer* layer = p_layers->FindLayerAtPos(x, y);
  // Set on each press, to null on a miss, so an older capture never survives a new press.
  p_layers->SetMouseCapture(layer);
  if (layer && layer->OnMouseDown) layer->OnMouseDown(layer, button, shift, x, y);
  if (OnMouseDownLayer) OnMouseDownLayer(this, button, shift, x, y, layer);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TImage32::MouseMove(TShiftState shift, int x, int y) {
  TCustomLayer* layer = p_layers->GetMouseCapture();
  if (!layer) layer = p_layers->FindLayerAtPos(x, y);
  if (layer && layer->OnMouseMove) layer->OnMouseMove(layer, shift, x, y);
  if (OnMouseMoveLayer) OnMouseMoveLayer(this, shift, x, y, layer);
  TCustomControl::MouseMove(shift, x, y);
}

void TImage32::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomLayer* layer = p_layers->GetMouseCapture();
  // With no layer captured, the one under the pointer gets the release, even if it never saw the
  // press.
  if (!layer) layer = p_layers->FindLayerAtPos(x, y);
  // Dropped before the handlers run, so they already see the mouse as free; the local pointer
  // keeps the target.
  p_layers->SetMouseCapture(nullptr);
  if (layer && layer->OnMouseUp) layer->OnMouseUp(layer, button, shift, x, y);
  if (OnMouseUpLayer) OnMouseUpLayer(this, button, shift, x, y, layer);
  TCustomControl::MouseUp(button, shift, x, y);
}

TPaintBox32::TPaintBox32(TComponent* owner) : TCustomControl(owner) {}

void TPaintBox32::PaintBuffer() {
  p_buffer.SetSize(GetClientWidth(), GetClientHeight());
  if (OnPaintBuffer) OnPaintBuffer(this);
}

void TPaintBox32::SizeChanged(int oldWidth, int oldHeight) {
  TCustomControl::SizeChanged(oldWidth, oldHeight);
  p_buffer.SetSize(GetClientWidth(), GetClientHeight());
}

namespace {

// Both show their buffer, painted now.
[[maybe_unused]] const bool registered = [] {
  // Runs during static initialisation; the constant exists just to trigger it.
  RegisterControlPainter<TImage32>([](TImage32& image, TBitmap& bitmap) {
    image.PaintBuffer();
    image.GetBuffer().AssignTo(bitmap);
  });
  RegisterControlPainter<TPaintBox32>([](TPaintBox32& box, TBitmap& bitmap) {
    box.PaintBuffer();
    box.GetBuffer().AssignTo(bitmap);
  });
  return true;
}();

}  // namespace
