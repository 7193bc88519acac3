// The plug-in controls' paint box: a canvas kept in a bitmap (so what was
// drawn stays until drawn over, and can be written as PNG), a background
// colour, and a world rectangle that world-unit drawing maps onto the box.
#pragma once

#include <string>

#include "Vcl/Controls.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqPlanCanvas.h"

// World to canvas: the world rectangle (its smaller and larger x and y,
// whichever fields hold them; world y grows upwards) is laid over the
// canvas pixels so that its left edge falls on pixel column 0 and its top
// on row 0. With independent axes it fills the box, x and y scaled apart;
// otherwise both axes take the smaller scale and the rectangle is centred
// along the other axis. Canvas points are rounded to the nearest pixel.
class ZQ_API TZqPaintBox : public TGraphicControl, public IZqPlanCanvas {
 public:
  explicit TZqPaintBox(TComponent* owner);

  TZqCanvas* GetCanvas() override { return &p_canvas; }
  TBitmap& GetBitmap() { return p_bitmap; }
  const TBitmap& GetBitmap() const { return p_bitmap; }
  TColor GetBackgroundColor() const override { return p_background; }
  void SetBackgroundColor(TColor color) { p_background = color; }
  // Fills the whole box with the background colour.
  void Clear();

  const TDoubleRect& GetWorldRect() const { return p_world; }
  void SetWorldRect(const TDoubleRect& rect) { p_world = rect; }
  bool GetIndependentAxes() const { return p_independentAxes; }
  void SetIndependentAxes(bool value) { p_independentAxes = value; }
  TPoint WorldToCanvas(double x, double y) const override;
  TPoint WorldToCanvas(const TDoublePoint& p) const { return WorldToCanvas(p.x, p.y); }
  TDoublePoint CanvasToWorld(int x, int y) const;
  TDoublePoint CanvasToWorld(TPoint p) const { return CanvasToWorld(p.X, p.Y); }
  // Pixels per world unit along each axis.
  double GetScaleX() const { return Mapping().sx; }
  double GetScaleY() const { return Mapping().sy; }

  // Drawing in world units, with the canvas' pen and brush.
  void DMoveTo(double x, double y) override;
  void DLineTo(double x, double y) override;
  // The rectangle or the ellipse inside it, between two world corners.
  void DRectangle(double x1, double y1, double x2, double y2);
  void DRectangle(const TDoubleRect& r) { DRectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void DEllipse(double x1, double y1, double x2, double y2);

  // Off-screen drawing: the box has a single buffer, so these only count.
  bool GetDoubleBuffer() const { return p_doubleBuffer; }
  void SetDoubleBuffer(bool value) { p_doubleBuffer = value; }
  void UpdateScreen() { ++p_screenUpdates; }
  int GetScreenUpdateCount() const { return p_screenUpdates; }

  // Writes what the box holds as PNG.
  void SaveToFile(const std::string& fileName) const { p_bitmap.SaveToFile(fileName); }

  // Raised by every paint, after the texts of the last paint were dropped.
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  void SizeChanged(int oldWidth, int oldHeight) override;

 private:
  struct TMapping {
    double xmin, ymax, sx, sy, ox, oy;
  };
  TBitmap p_bitmap;
  TZqCanvas p_canvas{p_bitmap};
  TColor p_background = clWhite;
  TDoubleRect p_world{1, 0, 0, 1};  // top, left, bottom, right
  bool p_independentAxes = false;
  bool p_doubleBuffer = false;
  int p_screenUpdates = 0;

  TMapping Mapping() const;
  // The canvas rectangle between two world corners, right and bottom
  // exclusive as the canvas takes them.
  TRect CanvasRect(double x1, double y1, double x2, double y2) const;
};
