// User reference points: points of scan planes the user marked as lying on
// a road's centre line. A centre line keeps them in the order of their
// planes, at most one per plane, and traces its chain from them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ZqCore/ZqHashTable.h"
#include "core/pclDBObject.h"

class PointsPlaneClass;

class PCLUserReferencePointClass : public pclDBObjectClass {
  PCL_DB_CLASS(PCLUserReferencePointClass)
 public:
  // The parent is the centre line that owns the point.
  using pclDBObjectClass::pclDBObjectClass;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;

  PointsPlaneClass* Plane() const { return p_Plane; }
  void SetPlane(PointsPlaneClass* aPlane);
  int32_t PointIndex() const { return p_PointIndex; }
  // "Out of range." unless the index lies on the plane (its first and last
  // cloud indexes included); the old index then stays.
  void SetPointIndex(int32_t aIndex);

 private:
  PointsPlaneClass* p_Plane = nullptr;
  int32_t p_PointIndex = 0;
};

class PCLUserReferencePointListClass;

class PCLUserReferencePointEnumeratorClass : public TObject {
 public:
  explicit PCLUserReferencePointEnumeratorClass(const PCLUserReferencePointListClass& aList) : p_List(aList) {}
  bool MoveNext();
  PCLUserReferencePointClass* GetCurrent() const;

 private:
  const PCLUserReferencePointListClass& p_List;
  int32_t p_Index = 0;
};

// The points ascending by the serial number of their plane; positions from
// 1. Lookups go through two hash tables rebuilt after changes.
class PCLUserReferencePointListClass : public TObject {
 public:
  PCLUserReferencePointListClass();

  // "Already added UserReferencePoint." (the point is not taken) when a
  // point on a plane of that serial number is there.
  void Add(Owned<PCLUserReferencePointClass> aPoint);
  // Appends without ordering or checks, while restoring.
  void AddImmdiate(Owned<PCLUserReferencePointClass> aPoint);
  void SortURPoints();
  void Delete(int aPosition);
  void Clear();
  // -1 when the point is not in the list.
  int IndexOf(const PCLUserReferencePointClass* aPoint);
  PCLUserReferencePointClass* FindBy(const PointsPlaneClass* aPlane);
  // The point on aPlane's serial number (current) and its neighbours, or
  // the points on either side of where one would go; false for an empty
  // list.
  bool FindNearURPoints(const PointsPlaneClass* aPlane, PCLUserReferencePointClass*& aCurrent,
                        PCLUserReferencePointClass*& aPrevious, PCLUserReferencePointClass*& aNext) const;
  PCLUserReferencePointClass* GetURPoint(int aPosition) const;
  int GetNumberOfURPoints() const { return static_cast<int>(p_Items.size()); }
  Owned<PCLUserReferencePointEnumeratorClass> GetEnumerator() const {
    return Create<PCLUserReferencePointEnumeratorClass>(*this);
  }

 private:
  void CheckHash();
  // The 0-based place of the first point whose plane serial is not below
  // aSerial, and whether it is on that serial.
  size_t LowerBound(uint32_t aSerial, bool& aFound) const;

  std::vector<Owned<PCLUserReferencePointClass>> p_Items;
  ZqHashTableClass p_IndexHashForURPoint{103};
  ZqHashTableClass p_IndexHashForPlane{103};
  bool p_HashValid = false;
};
