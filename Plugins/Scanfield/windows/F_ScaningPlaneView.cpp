/*
 * Draws the points of one plane as small coloured squares, using the plane's own x and y.
 * Assigning a different plane just empties the cache. The next getter call refills it through
 * CheckCache and FillCache, so later paints reuse the transformed points. PaintBoxPaint hands the
 * cached extent to the paint box before it maps points to pixels. Assigning a plane does not
 * repaint, so UpdateEditors has to follow.
 */
#include "windows/F_ScaningPlaneView.h"

#include <algorithm>

#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqPanel.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"

// ---------------------------------------------------------------- the cache

TFrameScaningPlaneView::ViewDataCacheClass::ViewDataCacheClass(TComponent* aOwner) : p_Owner(aOwner) {
  ZQ_ASSERT(dynamic_cast<TFrameScaningPlaneView*>(aOwner) != nullptr);
}

void TFrameScaningPlaneView::ViewDataCacheClass::SetPointsPlane(PointsPlaneClass* aPlane) {
  // Changes made inside the same plane are not noticed here. A caller that alters its points has
  // to call ClearCache before they show.
  if (aPlane == p_PointsPlane) return;
  p_PointsPlane = aPlane;
  ClearCache();
}

void TFrameScaningPlaneView::ViewDataCacheClass::ClearCache() {
  p_Points.clear();
  p_Colors.clear();
  p_Valid = false;
}

void TFrameScaningPlaneView::ViewDataCacheClass::CheckCache() {
  if (!p_Valid) FillCache();
}

void TFrameScaningPlaneView::ViewDataCacheClass::FillCache() {
  p_Points.clear();
  p_Colors.clear();
  // Left, right, top and bottom as x and y from -1 to 1, y upwards.
  double left = -1, right = 1, bottom = -1, top = 1;
  pclPointCloudProxyClass* cloud = pclCloudOf(p_PointsPlane);
  if (p_PointsPlane && cloud && p_PointsPlane->HasPlane()) {
    const int count = p_PointsPlane->GetNumberOfPointIndicies();
    for (int i = 1; i <= count; ++i) {
      // UnTransform brings the point into plane coordinates. Only x and y are kept, which flattens
      // the view.
      const TPoint3D local = p_PointsPlane->UnTransform(p_PointsPlane->GetPoint(i));
      // The colour belongs to the cloud, so the plane's own index i is first translated into the
      // cloud's index.
      const TColor3B c = cloud->GetPixel(p_PointsPlane->GetPointIndex(i));
      p_Points.push_back({local.x, local.y});
      p_Colors.push_back(ColorFromRGB(c.r, c.g, c.b));
      // The first point replaces the default extent. Merging it instead would keep -1 to 1 in
      // view, so points from x 10 to 20 would start at -1.
      if (i == 1) {
        left = right = local.x;
        bottom = top = local.y;
      } else {
        left = std::min(left, local.x);
        right = std::max(right, local.x);
        bottom = std::min(bottom, local.y);
        top = std::max(top, local.y);
      }
    }
    // Points from x 10 to 30 give dx = 1, so the view runs from 9 to 31.
    const double dx = (right - left) * 0.05, dy = (top - bottom) * 0.05;
    left -= dx;
    right += dx;
    bottom -= dy;
    top += dy;
  }
  p_WorldRect = {top, left, bottom, right};
  // Set even when there was nothing to collect, so an empty result is not recomputed until
  // ClearCache runs.
  p_Valid = true;
}

TDoubleRect TFrameScaningPlaneView::ViewDataCacheClass::GetWorldRect() {
  CheckCache();
  return p_WorldRect;
}

int TFrameScaningPlaneView::ViewDataCacheClass::GetNumberOfPoints() {
  CheckCache();
  return static_cast<int>(p_Points.size());
}

TDoublePoint TFrameScaningPlaneView::ViewDataCacheClass::GetPoint(int i) {
  CheckCache();
  // The check comes after CheckCache because the size is known only once the cache is filled.
  if (i < 1 || i > static_cast<int>(p_Points.size())) throw EZqError("List Index error");
  return p_Points[static_cast<size_t>(i - 1)];
}

TColor TFrameScaningPlaneView::ViewDataCacheClass::GetColor(int i) {
  CheckCache();
  if (i < 1 || i > static_cast<int>(p_Colors.size())) throw EZqError("List Index error");
  return p_Colors[static_cast<size_t>(i - 1)];
}

// ---------------------------------------------------------------- the frame

TFrameScaningPlaneView::TFrameScaningPlaneView(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameScaningPlaneView");
  SetBounds(0, 0, 320, 240);
  p_ViewDataCache = Create<ViewDataCacheClass>(this);
  Panel = CreateControl<TZqPanel>(this, this, "Panel", 0, 0, 320, 240);
  Panel->SetAlign(alClient);
  Panel->SetBevelOuter(bvLowered);
  Panel->SetColor(clNone);
  PaintBox = CreateControl<TZqPaintBox>(this, Panel, "PaintBox", 0, 0, 320, 240);
  PaintBox->SetAlign(alClient);
  PaintBox->SetDoubleBuffer(true);
  PaintBox->OnPaint = [this](TObject*) { PaintBoxPaint(); };
}

void TFrameScaningPlaneView::UpdateEditors() { PaintBox->Repaint(); }

void TFrameScaningPlaneView::PaintBoxPaint() {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  canvas.GetBrush().Color = clSkyBlue;
  canvas.GetBrush().Style = bsSolid;
  canvas.FillRect(PaintBox->GetClientRect());
  if (!GetPointsPlane()) return;
  ViewDataCacheClass& cache = *p_ViewDataCache;
  PaintBox->SetWorldRect(cache.GetWorldRect());
  const int count = cache.GetNumberOfPoints();
  canvas.GetBrush().Color = clBlack;
  // The frames are drawn in a pass of their own, before the fills, so that a neighbour's black
  // frame cannot cover a coloured centre. For a centre at pixel 10 the frame spans 8 to 12 and the
  // fill 9 to 11.
  for (int i = 1; i <= count; ++i) {
    const TPoint c = PaintBox->WorldToCanvas(cache.GetPoint(i));
    canvas.FrameRect({c.X - 2, c.Y - 2, c.X + 3, c.Y + 3});
  }
  for (int i = 1; i <= count; ++i) {
    const TPoint c = PaintBox->WorldToCanvas(cache.GetPoint(i));
    canvas.GetBrush().Color = cache.GetColor(i);
    canvas.FillRect({c.X - 1, c.Y - 1, c.X + 2, c.Y + 2});
  }
  PaintBox->UpdateScreen();
}
