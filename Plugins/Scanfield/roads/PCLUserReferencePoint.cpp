/*
 * Keeps a centre line's reference points in ascending order of their planes' serial numbers and
 * answers which point lies on or near a plane. Ordered searches run directly on the vector, while
 * lookups by point or plane go through two hash tables that the next lookup rebuilds after a
 * change. Restoring takes another path: points are appended as they come and need one sort before
 * an ordered search is valid. Positions handed out count from 1.
 */
#include "roads/PCLUserReferencePoint.h"

#include <algorithm>

#include "core/pclAttributeText.h"
#include "core/PointCloudUtils.h"
#include "core/pclTypes.h"
#include "planes/PointsPlane.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<PCLUserReferencePointClass>();
  return true;
}();

// A point without a plane counts as serial 0, so it sorts first and a second such point is refused
// by Add as a duplicate.
uint32_t SerialOf(const PCLUserReferencePointClass& aPoint) {
  return aPoint.Plane() ? aPoint.Plane()->SerialNo() : 0;
}

}  // namespace

// ---------------------------------------------------------------- point

void PCLUserReferencePointClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("PointIndex", IntToStr(p_PointIndex));
}

void PCLUserReferencePointClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLReference(aWriter);
  if (p_Plane) aWriter.SetReference("Plane", p_Plane);
}

void PCLUserReferencePointClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  // Stored without the range check of SetPointIndex, which would throw for as long as the plane
  // reference is unset.
  if (aName == "PointIndex")
    p_PointIndex = pclAttributeInt(aName, aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

void PCLUserReferencePointClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Plane")
    p_Plane = ReferenceAs<PointsPlaneClass>(this, aPropertyName, aObject);
  else
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
}

void PCLUserReferencePointClass::SetPlane(PointsPlaneClass* aPlane) {
  // The point index stays as it was, so set the plane first and the index after it. A list orders
  // and hashes a point by its plane, so the plane belongs in place before Add.
  if (p_Plane != aPlane) p_Plane = aPlane;
}

void PCLUserReferencePointClass::SetPointIndex(int32_t aIndex) {
  // An unchanged index returns before the check, so setting 0 on a new point without a plane does
  // not throw.
  if (aIndex == p_PointIndex) return;
  // A plane running from cloud index 100 to 149 takes 100 and 149 but refuses 99 and 150. No
  // plane, or an empty one, refuses every new index.
  if (!p_Plane || p_Plane->GetNumberOfPointIndicies() == 0 || aIndex < p_Plane->StartIndex() ||
      aIndex > p_Plane->EndIndex())
    throw EZqError("Out of range.");
  p_PointIndex = aIndex;
}

// ---------------------------------------------------------------- enumerator

bool PCLUserReferencePointEnumeratorClass::MoveNext() { return ++p_Index <= p_List.GetNumberOfURPoints(); }

// The index starts at 0, so MoveNext has to succeed once before this; otherwise GetURPoint throws.
PCLUserReferencePointClass* PCLUserReferencePointEnumeratorClass::GetCurrent() const {
  return p_List.GetURPoint(p_Index);
}

// ---------------------------------------------------------------- list

PCLUserReferencePointListClass::PCLUserReferencePointListClass() = default;

size_t PCLUserReferencePointListClass::LowerBound(uint32_t aSerial, bool& aFound) const {
  // Needs the vector sorted. With serials 3, 7, 9, a search for 7 gives 1 and found, 8 gives 2 and
  // not found, 10 gives 3, the end.
  auto at = std::lower_bound(p_Items.begin(), p_Items.end(), aSerial,
                             [](const Owned<PCLUserReferencePointClass>& p, uint32_t s) { return SerialOf(*p) < s; });
  aFound = at != p_Items.end() && SerialOf(**at) == aSerial;
  return static_cast<size_t>(at - p_Items.begin());
}

void PCLUserReferencePointListClass::Add(Owned<PCLUserReferencePointClass> aPoint) {
  ZQ_ASSERT(aPoint != nullptr);
  bool found = false;
  const size_t at = LowerBound(SerialOf(*aPoint), found);
  // Thrown before the insert, so the list and its hash tables stay as they were.
  if (found) throw EZqError("Already added UserReferencePoint.");
  p_Items.insert(p_Items.begin() + static_cast<std::ptrdiff_t>(at), std::move(aPoint));
  p_HashValid = false;
}

void PCLUserReferencePointListClass::AddImmdiate(Owned<PCLUserReferencePointClass> aPoint) {
  p_Items.push_back(std::move(aPoint));
  p_HashValid = false;
}

void PCLUserReferencePointListClass::SortURPoints() {
  // Needed after the last AddImmdiate, since LowerBound halves the range by serial. Points of
  // equal serial keep the order they were appended in; none is dropped.
  std::stable_sort(p_Items.begin(), p_Items.end(),
                   [](const auto& a, const auto& b) { return SerialOf(*a) < SerialOf(*b); });
  p_HashValid = false;
}

void PCLUserReferencePointListClass::Delete(int aPosition) {
  if (aPosition < 1 || aPosition > GetNumberOfURPoints()) throw pclListIndexError("List Index error");
  p_Items.erase(p_Items.begin() + (aPosition - 1));
  // Later points have moved down one position and the tables still hold the deleted point's
  // address, so both must be rebuilt.
  p_HashValid = false;
}

void PCLUserReferencePointListClass::Clear() {
  p_Items.clear();
  p_HashValid = false;
}

void PCLUserReferencePointListClass::CheckHash() {
  if (p_HashValid) return;
  p_IndexHashForURPoint.ClearValues();
  p_IndexHashForPlane.ClearValues();
  for (size_t i = 0; i < p_Items.size(); ++i) {
    const int64_t position = static_cast<int64_t>(i) + 1;
    p_IndexHashForURPoint.Add(p_Items[i].get(), position);
    // Points without a plane can be found by address only.
    if (p_Items[i]->Plane()) p_IndexHashForPlane.Add(p_Items[i]->Plane(), position);
  }
  p_HashValid = true;
}

int PCLUserReferencePointListClass::IndexOf(const PCLUserReferencePointClass* aPoint) {
  CheckHash();
  int64_t position = 0;
  return p_IndexHashForURPoint.Find(aPoint, position) ? static_cast<int>(position) : -1;
}

// Matches the plane object itself, whereas FindNearURPoints compares serial numbers.
PCLUserReferencePointClass* PCLUserReferencePointListClass::FindBy(const PointsPlaneClass* aPlane) {
  CheckHash();
  int64_t position = 0;
  return p_IndexHashForPlane.Find(aPlane, position) ? GetURPoint(static_cast<int>(position)) : nullptr;
}

bool PCLUserReferencePointListClass::FindNearURPoints(const PointsPlaneClass* aPlane,
                                                      PCLUserReferencePointClass*& aCurrent,
                                                      PCLUserReferencePointClass*& aPrevious,
                                                      PCLUserReferencePointClass*& aNext) const {
  aCurrent = aPrevious = aNext = nullptr;
  if (p_Items.empty() || !aPlane) return false;
  bool found = false;
  const size_t at = LowerBound(aPlane->SerialNo(), found);
  if (found) {
    aCurrent = p_Items[at].get();
    if (at > 0) aPrevious = p_Items[at - 1].get();
    if (at + 1 < p_Items.size()) aNext = p_Items[at + 1].get();
  } else if (at < p_Items.size()) {
    // With serials 3, 7, 9, a plane of serial 8 gets 7 as previous and 9 as next. Serial 2 gets
    // only a next point, and serial 12 only the previous one, 9.
    aNext = p_Items[at].get();
    if (at > 0) aPrevious = p_Items[at - 1].get();
  } else {
    aPrevious = p_Items.back().get();
  }
  return aCurrent || aPrevious || aNext;
}

PCLUserReferencePointClass* PCLUserReferencePointListClass::GetURPoint(int aPosition) const {
  if (aPosition < 1 || aPosition > GetNumberOfURPoints()) throw pclListIndexError("List Index error");
  return p_Items[static_cast<size_t>(aPosition - 1)].get();
}
