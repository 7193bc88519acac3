/*
 * Saves a thing's chain position and the GUID of its host road thing as XML attributes, and finds
 * the host thing again by that GUID on loading. The search goes through the parent centre line to
 * its host road, so both must be in place before ThingGUID is restored. The list holds its things
 * and numbers them from 1.
 */
#include "roads/pclRoadThing.h"

#include "core/PointCloudUtils.h"
#include "core/pclAttributeText.h"
#include "project/WriteXMLObject.h"
#include "roads/PCLRoad.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqRoads.h"

namespace {

// Registers the class during static initialisation; the constant serves only to run the call.
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclRoadThingClass>();
  return true;
}();

}  // namespace

// Null when there is no parent or it is of another class, so the callers here test the answer
// first.
PCLRoadClass* pclRoadThingClass::GetRoad() const { return dynamic_cast<PCLRoadClass*>(Parent()); }

void pclRoadThingClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Position", FloatToStr(p_Position));
  if (p_ThingInstance) aWriter.SetAttribute("ThingGUID", p_ThingInstance->GetGUID().ToString());
}

void pclRoadThingClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Position") {
    p_Position = pclAttributeFloat(aName, aValue);
  } else if (aName == "ThingGUID") {
    // Among the things of the centre line's host road; none found leaves
    // the thing without one.
    const TGUID guid = pclStrToGUID(aValue);
    p_ThingInstance = nullptr;
    PCLRoadClass* road = GetRoad();
    IZqRoad* host = road ? road->RoadInstance() : nullptr;
    if (!host) return;
    for (int i = 1; i <= host->GetNumberOfThings(); ++i)
      if (IZqRoadThing* thing = host->GetThing(i); thing && thing->GetGUID() == guid) {
        p_ThingInstance = thing;
        return;
      }
  } else {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

std::string pclRoadThingClass::RoadName() const { return GetRoad() ? GetRoad()->Name() : std::string(); }

std::string pclRoadThingClass::RoadInstanceName() const {
  return GetRoad() ? GetRoad()->GetRoadName() : std::string();
}

pclRoadThingClass* pclRoadThingListClass::Get(int i) const {
  // Without this check, 0 would become a huge unsigned index.
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  return p_Items[static_cast<size_t>(i - 1)].get();
}

int pclRoadThingListClass::IndexOf(const pclRoadThingClass* aThing) const {
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i].get() == aThing) return static_cast<int>(i) + 1;
  return 0;
}

void pclRoadThingListClass::Delete(int i) {
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  p_Items.erase(p_Items.begin() + (i - 1));
}
