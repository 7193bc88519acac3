// A frame that shows one scan plane flat, in the plane's own coordinates,
// with every point in its own colour on a sky-blue ground.
#pragma once

#include <vector>

#include "Vcl/Forms.h"
#include "ZqCore/ZqTypes.h"

class PointsPlaneClass;
class TZqPaintBox;
class TZqPanel;

class TFrameScaningPlaneView : public TFrame {
 public:
  // What the frame shows of its plane, filled on first use after the plane
  // changed.
  class ViewDataCacheClass : public TObject {
   public:
    // aOwner must be the frame.
    explicit ViewDataCacheClass(TComponent* aOwner);

    PointsPlaneClass* GetPointsPlane() const { return p_PointsPlane; }
    // Another plane empties the cache; the same plane keeps it.
    void SetPointsPlane(PointsPlaneClass* aPlane);
    void ClearCache();
    bool IsValid() const { return p_Valid; }

    // The plane-coordinate rectangle to show: the points' extent widened by
    // 5 % on each side; x and y from -1 to 1 without points.
    TDoubleRect GetWorldRect();
    int GetNumberOfPoints();
    // i from 1.
    TDoublePoint GetPoint(int i);
    TColor GetColor(int i);

   private:
    TComponent* p_Owner;
    PointsPlaneClass* p_PointsPlane = nullptr;
    bool p_Valid = false;
    TDoubleRect p_WorldRect;
    std::vector<TDoublePoint> p_Points;
    std::vector<TColor> p_Colors;

    void CheckCache();
    void FillCache();
  };

  explicit TFrameScaningPlaneView(TComponent* aOwner);

  PointsPlaneClass* GetPointsPlane() const { return p_ViewDataCache->GetPointsPlane(); }
  void SetPointsPlane(PointsPlaneClass* aPlane) { p_ViewDataCache->SetPointsPlane(aPlane); }
  ViewDataCacheClass& ViewDataCache() const { return *p_ViewDataCache; }
  // Repaints the view.
  void UpdateEditors();

  TZqPanel* Panel;
  TZqPaintBox* PaintBox;

 private:
  Owned<ViewDataCacheClass> p_ViewDataCache;

  void PaintBoxPaint();
};
