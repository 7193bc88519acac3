// Controls that draw into a 32-bit buffer at their client size: the image,
// which paints its bitmap and layers in stages, and the paint box, which
// leaves the painting to its handler. Snapshots show the buffer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Graphics32/GR32.h"
#include "Graphics32/GR32_Layers.h"
#include "Vcl/Controls.h"

// What a paint stage does.
constexpr int PST_CUSTOM = 1;
constexpr int PST_CLEAR_BUFFER = 2;
constexpr int PST_CLEAR_BACKGND = 3;
constexpr int PST_DRAW_BITMAP = 4;
constexpr int PST_DRAW_LAYERS = 5;
constexpr int PST_CONTROL_FRAME = 6;

struct ZQ_API TPaintStage {
  bool DsgnTime = false;
  bool RunTime = true;
  int Stage = PST_CUSTOM;
  // For layer stages: whether this stage draws the layers (the overlay
  // stage draws none here).
  bool Parameter = true;
};

enum TBitmapAlign { baTopLeft, baCenter, baTile };
enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };

using TImgMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y, TCustomLayer* layer)>;
using TImgMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y, TCustomLayer* layer)>;
using TPaintStageEvent = std::function<void(TObject* sender, TBitmap32& buffer, unsigned stageNum)>;

class ZQ_API TImage32 : public TCustomControl {
 public:
  explicit TImage32(TComponent* owner);
  ~TImage32() override;

  TBitmap32& GetBitmap() { return p_bitmap; }
  TBitmap32& GetBuffer() { return p_buffer; }
  TLayerCollection& GetLayers() { return *p_layers; }
  TBitmapAlign GetBitmapAlign() const { return p_bitmapAlign; }
  void SetBitmapAlign(TBitmapAlign value) { p_bitmapAlign = value; Changed(); }
  double GetScale() const { return p_scale; }
  void SetScale(double value) { p_scale = value; Changed(); }
  TScaleMode GetScaleMode() const { return p_scaleMode; }
  void SetScaleMode(TScaleMode value) { p_scaleMode = value; Changed(); }
  // The background colour cleared at stage PST_CLEAR_BACKGND.
  TColor32 GetBackgroundColor() const;

  // Made by the image (five stages: clear background, bitmap, layers,
  // frame, overlay layers), then handed to OnInitStages.
  std::vector<TPaintStage>& GetPaintStages() { return p_stages; }

  // Runs the stages into the buffer at the client size.
  void PaintBuffer();
  // A layer or the bitmap changed: repaint and raise OnChange.
  void Changed();

  std::function<void(TObject* sender)> OnInitStages;
  TPaintStageEvent OnPaintStage;
  TImgMouseEvent OnMouseDownLayer;
  TImgMouseMoveEvent OnMouseMoveLayer;
  TImgMouseEvent OnMouseUpLayer;

 protected:
  void Paint() override;
  void SizeChanged(int oldWidth, int oldHeight) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TBitmap32 p_bitmap;
  TBitmap32 p_buffer;
  std::unique_ptr<TLayerCollection> p_layers;
  TBitmapAlign p_bitmapAlign = baTopLeft;
  double p_scale = 1;
  TScaleMode p_scaleMode = smNormal;
  std::vector<TPaintStage> p_stages;
  bool p_stagesReady = false;
  bool p_painting = false;

  void InitStages();
  TRect BitmapRect() const;
};

class ZQ_API TPaintBox32 : public TCustomControl {
 public:
  explicit TPaintBox32(TComponent* owner);

  TBitmap32& GetBuffer() { return p_buffer; }
  // Raises OnPaintBuffer on the buffer at the client size.
  void PaintBuffer();

  std::function<void(TObject* sender)> OnPaintBuffer;

 protected:
  void Paint() override { PaintBuffer(); }
  void SizeChanged(int oldWidth, int oldHeight) override;

 private:
  TBitmap32 p_buffer;
};
