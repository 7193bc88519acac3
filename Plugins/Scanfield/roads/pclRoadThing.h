// Road things: what a centre line places along its chain and mirrors as
// host road things (section changes) on its bound host road.
#pragma once

#include <vector>

#include "core/pclDBObject.h"

struct IZqRoadThing;
class PCLRoadClass;

class pclRoadThingClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclRoadThingClass)
 public:
  // The parent is the centre line.
  using pclDBObjectClass::pclDBObjectClass;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

  PCLRoadClass* GetRoad() const;
  // Position along the chain: the PositionX of the item it was placed at.
  double Position() const { return p_Position; }
  void SetPosition(double aPosition) { p_Position = aPosition; }
  IZqRoadThing* ThingInstance() const { return p_ThingInstance; }
  void SetThingInstance(IZqRoadThing* aThing) { p_ThingInstance = aThing; }
  std::string RoadName() const;
  std::string RoadInstanceName() const;

 private:
  double p_Position = 0;
  IZqRoadThing* p_ThingInstance = nullptr;
};

class pclRoadThingListClass : public TObject {
 public:
  int Count() const { return static_cast<int>(p_Items.size()); }
  // From 1.
  pclRoadThingClass* Get(int i) const;
  int IndexOf(const pclRoadThingClass* aThing) const;  // from 1, 0 when absent
  void Add(Owned<pclRoadThingClass> aThing) { p_Items.push_back(std::move(aThing)); }
  void Delete(int i);
  void Clear() { p_Items.clear(); }
  auto begin() const { return p_Items.begin(); }
  auto end() const { return p_Items.end(); }

 private:
  std::vector<Owned<pclRoadThingClass>> p_Items;
};
