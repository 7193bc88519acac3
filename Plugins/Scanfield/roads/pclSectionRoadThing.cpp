#include "roads/pclSectionRoadThing.h"

#include "project/WriteXMLObject.h"
#include "roads/pclSection.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclSectionRoadThingClass>();
  return true;
}();

}  // namespace

void pclSectionRoadThingClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclRoadThingClass::SaveXMLReference(aWriter);
  if (p_Section) aWriter.SetReference("Section", p_Section);
}

void pclSectionRoadThingClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Section")
    p_Section = ReferenceAs<pclSectionClass>(this, aPropertyName, aObject);
  else
    pclRoadThingClass::RestoreReference(aPropertyName, aObject);
}
