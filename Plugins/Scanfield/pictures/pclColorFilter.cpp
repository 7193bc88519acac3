/*
 * Finds the colour of a scene point from the pictures that contain it. Execute collects one node
 * per picture, CalculateColor chooses the filter and lets it fill in colour and weight, and
 * MixColors blends the enabled nodes into one opaque colour. A filter keeps the depth of the last
 * point between CalcParameter and CalcAlphaValue, so the two must run in that order, and one
 * filter cannot serve two calculations at once. Default filters have to be set before Execute for
 * pictures without their own.
 */
#include "pictures/pclColorFilter.h"

#include <algorithm>
#include <cmath>

#include "core/pclDBObject.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPicture.h"

// ---------------------------------------------------------------- filters

bool pclColorFilterClass::CalcColor(pclDBObjectClass* aPicture, const TPoint3D& aPoint, TColor3BA& aColor) {
  auto* picture = dynamic_cast<pclCustomPictureProxyClass*>(aPicture);
  ZQ_ASSERT(picture != nullptr);
  CalcParameter(aPicture, aPoint);
  aColor = picture->GetColor(aPoint);
  // The alpha carries the weight for MixColors and replaces whatever GetColor put there.
  aColor.a = static_cast<float>(CalcAlphaValue());
  return true;
}

void pclFilterForPerspectiveClass::AfterConstruction() {
  pclColorFilterClass::AfterConstruction();
  RecalculateSlopes();
}

void pclFilterForPerspectiveClass::RecalculateSlopes() {
  // The defaults give 1 / 0.06, about 16.7, for the rise and -1 / 0.07, about -14.3, for the fall.
  // The near clip must differ from the peak, and the far clip from the peak's end, or the division
  // is by zero.
  p_slopes[0] = (1 - p_NearClipAlpha) / (p_PeakDistance - p_NearClipDistance);
  p_slopes[1] = (p_FarClipAlpha - 1) / (p_FarClipDistance - (p_PeakDistance + p_PeakInterval));
}

void pclFilterForPerspectiveClass::DoAssign(const pclColorFilterClass& aValue) {
  pclColorFilterClass::DoAssign(aValue);
  auto* source = dynamic_cast<const pclFilterForPerspectiveClass*>(&aValue);
  if (!source) return;
  p_NearClipDistance = source->p_NearClipDistance;
  p_NearClipAlpha = source->p_NearClipAlpha;
  p_PeakDistance = source->p_PeakDistance;
  p_PeakInterval = source->p_PeakInterval;
  p_FarClipDistance = source->p_FarClipDistance;
  p_FarClipAlpha = source->p_FarClipAlpha;
  // Copied rather than recomputed, since SetSlope may have given them values that do not follow
  // from the parameters.
  p_slopes = source->p_slopes;
}

void pclFilterForPerspectiveClass::CalcParameter(pclDBObjectClass* aPicture, const TPoint3D& aPoint) {
  auto* photo = dynamic_cast<pclPhotoProxyClass*>(aPicture);
  ZQ_ASSERT(photo != nullptr);
  p_ND = photo->CalculateND(aPoint);
}

double pclFilterForPerspectiveClass::CalcAlphaValue() {
  const double nd = p_ND;
  if (nd < p_NearClipDistance) return p_NearClipAlpha;
  // With the defaults, a depth of 0.06 lies halfway up the rise: 0.03 * 16.7 gives about 0.5.
  if (nd < p_PeakDistance) return p_NearClipAlpha + (nd - p_NearClipDistance) * p_slopes[0];
  if (nd < p_PeakDistance + p_PeakInterval) return 1;
  if (nd < p_FarClipDistance) return 1 + (nd - (p_PeakDistance + p_PeakInterval)) * p_slopes[1];
  // From the far clip on the weight is 0, whatever p_FarClipAlpha holds.
  return 0;
}

// ---------------------------------------------------------------- filter store

pclColorFilterClass* pclColorFilterCollectionClass::AddNew(Owned<pclColorFilterClass> aFilter) {
  p_Items.push_back(std::move(aFilter));
  return p_Items.back().get();
}

void pclColorFilterCollectionClass::Delete(pclColorFilterClass* aFilter) {
  const int index = IndexOf(aFilter);
  // Index 0 means not found and is ignored. Erasing destroys the filter, so no default slot may
  // still point to it.
  if (index > 0) p_Items.erase(p_Items.begin() + (index - 1));
}

int pclColorFilterCollectionClass::IndexOf(const pclColorFilterClass* aFilter) const {
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i].get() == aFilter) return static_cast<int>(i) + 1;
  return 0;
}

pclColorFilterClass* pclColorFilterCollectionClass::GetItem(int i) const {
  if (i < 1 || i > NumberOfItems()) throw pclListIndexError();
  return p_Items[static_cast<size_t>(i - 1)].get();
}

// ---------------------------------------------------------------- calculation

void pclColorCalculationClass::SetDefaultFilter(int aIndex, pclColorFilterClass* aFilter) {
  // An index outside 1 to 2 throws from at(); 0 turns into a huge unsigned number and is caught
  // too.
  pclColorFilterClass*& slot = p_DefaultFilter.at(static_cast<size_t>(aIndex - 1));
  if (slot != aFilter) slot = aFilter;
}

bool pclColorCalculationClass::Execute(const TPoint3D& aPoint) {
  p_Point = aPoint;
  p_Nodes.clear();
  // A null list counts as empty: Execute then answers false with the zero colour.
  if (p_Collection)
    for (pclCustomPictureProxyClass* picture : *p_Collection)
      if (picture->IsContain(aPoint)) p_Nodes.push_back({picture, false, ZERO_COLOR3BA});
  for (ColorNodeType& node : p_Nodes) CalculateColor(node, p_Point);
  return MixColors(p_Nodes, p_Color4B) > 0;
}

void pclColorCalculationClass::CalculateColor(ColorNodeType& aNode, const TPoint3D& aPoint) {
  pclColorFilterClass* filter = aNode.Picture->ColorFilter();
  if (!filter) {
    switch (aNode.Picture->GetProjection()) {
      case pclProjectionType::_prPerspective: filter = DefaultFilterPers(); break;
      case pclProjectionType::_prOrtho: filter = DefaultFilterOrtho(); break;
      default: throw EZqError("Projection value is undefined");
    }
  }
  ZQ_ASSERT(filter != nullptr);
  // A photograph that will not colour this point is left out for it.
  try {
    // Only pclNoColorError is absorbed; any other exception ends the whole calculation.
    aNode.Enabled = filter->CalcColor(aNode.Picture, aPoint, aNode.Color);
  } catch (const pclNoColorError&) {
    aNode.Enabled = false;
  }
}

int pclColorCalculationClass::MixColors(const std::vector<ColorNodeType>& aNodes, TColor4B& aColor) {
  int n = 0;
  double sum = 0;
  for (const ColorNodeType& node : aNodes)
    if (node.Enabled) {
      ++n;
      sum += node.Color.a;
    }
  aColor = TColor4B{};
  if (n == 0) return 0;
  double r = 0, g = 0, b = 0;
  for (const ColorNodeType& node : aNodes) {
    if (!node.Enabled) continue;
    // Weights 1 and 0.5 become 2/3 and 1/3. If all weights are 0, as beyond every far clip, each
    // enabled node counts equally, so the point still gets a colour.
    const double w = std::abs(sum) < 1e-6 ? 1.0 / n : node.Color.a / sum;
    r += w * node.Color.r;
    g += w * node.Color.g;
    b += w * node.Color.b;
  }
  // Halves to even, as the host rounds.
  auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  aColor.r = channel(r);
  aColor.g = channel(g);
  aColor.b = channel(b);
  aColor.a = 255;
  return n;
}
