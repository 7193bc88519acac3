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
  if (aPropertyName == "Section") {
    p_Section = ReferenceAs<pclSectionClass>(this, aPropertyName, aObject);
    // The section's own link to its road thing is not stored: it is this
    // one, the first restored that carries it.
    if (p_Section && !p_Section->Thing()) p_Section->SetThing(this);
  } else {
    pclRoadThingClass::RestoreReference(aPropertyName, aObject);
  }
}
