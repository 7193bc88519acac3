// Colour filters and the colour calculation: the colour of a scene point is
// the weighted mix of the colours of the pictures that see it. A filter
// gives each picture's colour its weight: photographs by how far the point
// lies in front of the camera (a curve over the depth as a fraction of the
// far distance), street maps all alike.
#pragma once

#include <array>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "core/PointCloudUtils.h"

class pclDBObjectClass;
class pclCustomPictureProxyClass;

class pclColorFilterClass : public TObject {
 public:
  // Normalised depth of the point last given to CalcParameter.
  double ND() const { return p_ND; }
  void Assign(const pclColorFilterClass& aValue) { DoAssign(aValue); }

  virtual void DoAssign(const pclColorFilterClass& aValue) { (void)aValue; }
  virtual void CalcParameter(pclDBObjectClass* aPicture, const TPoint3D& aPoint) = 0;
  virtual double CalcAlphaValue() = 0;
  // The picture's colour at the point, weighted; aPicture must be a picture.
  virtual bool CalcColor(pclDBObjectClass* aPicture, const TPoint3D& aPoint, TColor3BA& aColor);

 protected:
  double p_ND = 0;
};

class pclFilterForPerspectiveClass : public pclColorFilterClass {
 public:
  void AfterConstruction() override;

  double NearClipDistance() const { return p_NearClipDistance; }
  double NearClipAlpha() const { return p_NearClipAlpha; }
  double PeakDistance() const { return p_PeakDistance; }
  double PeakInterval() const { return p_PeakInterval; }
  double FarClipDistance() const { return p_FarClipDistance; }
  double FarClipAlpha() const { return p_FarClipAlpha; }
  double SlopeIncrease() const { return p_slopes[0]; }
  double SlopeDecrease() const { return p_slopes[1]; }
  // Each stores a different value only; the slopes are not recomputed.
  void setNearClipDistance(double aValue) { Store(p_NearClipDistance, aValue); }
  void setNearClipAlpha(double aValue) { Store(p_NearClipAlpha, aValue); }
  void setPeakDistance(double aValue) { Store(p_PeakDistance, aValue); }
  void SetPeakInterval(double aValue) { Store(p_PeakInterval, aValue); }
  void setFarClipDistance(double aValue) { Store(p_FarClipDistance, aValue); }
  void setFarClipAlpha(double aValue) { Store(p_FarClipAlpha, aValue); }
  void SetSlope(int aIndex, double aValue) { Store(p_slopes.at(static_cast<size_t>(aIndex)), aValue); }
  // Both slopes from the six parameters.
  void RecalculateSlopes();

  void DoAssign(const pclColorFilterClass& aValue) override;
  // The photograph's normalised depth of the point.
  void CalcParameter(pclDBObjectClass* aPicture, const TPoint3D& aPoint) override;
  double CalcAlphaValue() override;

 private:
  static void Store(double& aField, double aValue) {
    if (!(aField == aValue)) aField = aValue;
  }
  double p_NearClipDistance = 0.03;
  double p_NearClipAlpha = 0;
  double p_PeakDistance = 0.09;
  double p_PeakInterval = 0.84;
  double p_FarClipDistance = 1;
  double p_FarClipAlpha = 0;
  std::array<double, 2> p_slopes{};
};

class pclFilterForOrthoClass : public pclColorFilterClass {
 public:
  void CalcParameter(pclDBObjectClass*, const TPoint3D&) override {}
  double CalcAlphaValue() override { return 1; }
};

// A store of filters, indexed from 1; owns them.
class pclColorFilterCollectionClass : public TObject {
 public:
  void Clear() { p_Items.clear(); }
  pclColorFilterClass* AddNew(Owned<pclColorFilterClass> aFilter);
  void Delete(pclColorFilterClass* aFilter);
  int IndexOf(const pclColorFilterClass* aFilter) const;
  pclColorFilterClass* GetItem(int i) const;
  int NumberOfItems() const { return static_cast<int>(p_Items.size()); }

 private:
  std::vector<Owned<pclColorFilterClass>> p_Items;
};

// Mixes the colours of the pictures that contain a point, by the weights
// of the filters.
class pclColorCalculationClass : public TObject {
 public:
  explicit pclColorCalculationClass(const std::vector<pclCustomPictureProxyClass*>* aPictureList)
      : p_Collection(aPictureList) {}

  struct ColorNodeType {
    pclCustomPictureProxyClass* Picture = nullptr;
    bool Enabled = false;
    TColor3BA Color = ZERO_COLOR3BA;
  };

  const TPoint3D& Point() const { return p_Point; }
  const TColor4B& Color4B() const { return p_Color4B; }
  // Index 1 perspective, 2 orthographic; not owned.
  pclColorFilterClass* GetDefaultFilter(int aIndex) const { return p_DefaultFilter.at(static_cast<size_t>(aIndex - 1)); }
  void SetDefaultFilter(int aIndex, pclColorFilterClass* aFilter);
  pclColorFilterClass* DefaultFilterPers() const { return GetDefaultFilter(1); }
  pclColorFilterClass* DefaultFilterOrtho() const { return GetDefaultFilter(2); }

  // The mixed colour of the point; false (and the zero colour) when no
  // picture gave one.
  bool Execute(const TPoint3D& aPoint);
  // The node's colour and whether its picture gave one: the picture's own
  // filter, else the default one of its projection. A photograph refusing
  // the point leaves the node disabled.
  void CalculateColor(ColorNodeType& aNode, const TPoint3D& aPoint);
  // The nodes of the last Execute.
  const std::vector<ColorNodeType>& Nodes() const { return p_Nodes; }

  // Weighted mean of the enabled nodes (plain mean when the weights sum to
  // nearly 0), halves rounded to even; the count of enabled nodes.
  static int MixColors(const std::vector<ColorNodeType>& aNodes, TColor4B& aColor);

 private:
  TPoint3D p_Point{};
  const std::vector<pclCustomPictureProxyClass*>* p_Collection;  // not owned
  std::array<pclColorFilterClass*, 2> p_DefaultFilter{};
  TColor4B p_Color4B{};
  std::vector<ColorNodeType> p_Nodes;
};
