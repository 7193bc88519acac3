// The plug-in controls' paint box: a canvas kept in a bitmap (so what was
// drawn stays until drawn over, and can be written as PNG), a background
// colour, and a world rectangle that world-unit drawing maps onto the box.
#pragma once

#include <memory>
#include <string>

#include "Vcl/Controls.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqPlanCanvas.h"

class TTimer;
class TZqRuler;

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
  // The rulers follow it.
  void SetWorldRect(const TDoubleRect& rect);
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
  // The canvas' Arc between world points: the ellipse inside (x1, y1),
  // (x2, y2), from the ray through (x3, y3) anticlockwise to the ray
  // through (x4, y4).
  void DArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

  // ---- zooming. Each step shrinks (in) or grows (out) the world rectangle
  // by ZOOM_STEP about a point; zooming in stops where the rectangle's
  // smaller side would fall below the zoom limit (world units).
  static constexpr double ZOOM_STEP = 1.25;
  double GetZoomLimit() const { return p_zoomLimit; }
  void SetZoomLimit(double limit) { p_zoomLimit = limit; }
  // About the canvas point under the mouse.
  void MouseWheelZoomIn(TPoint at);
  void MouseWheelZoomOut(TPoint at);
  // Zooms about the centre by one step every DYNAMIC_ZOOM_INTERVAL ms of
  // the host clock until stopped.
  static constexpr unsigned DYNAMIC_ZOOM_INTERVAL = 50;
  void StartDynamicZoomIn() { StartDynamicZoom(true); }
  void StartDynamicZoomOut() { StartDynamicZoom(false); }
  void StopDynamicZoom();
  bool IsDynamicZooming() const;

  // The rulers that show the world rectangle's range (nullptr for none);
  // each goes back to none when it is freed first.
  void SetRulers(TZqRuler* horizontal, TZqRuler* vertical);
  TZqRuler* GetHorizontalRuler() const { return p_horizontalRuler; }
  TZqRuler* GetVerticalRuler() const { return p_verticalRuler; }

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
  double p_zoomLimit = 0;
  TTimer* p_zoomTimer = nullptr;  // owned as a component of the box
  bool p_zoomingIn = false;
  TZqRuler* p_horizontalRuler = nullptr;
  TZqRuler* p_verticalRuler = nullptr;

  void StartDynamicZoom(bool in);
  // Scales the world rectangle by aFactor about the world point (x, y).
  void ZoomAbout(double x, double y, double aFactor);
  void UpdateRulers();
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
