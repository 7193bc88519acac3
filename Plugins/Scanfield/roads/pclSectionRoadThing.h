// The one kind of road thing made: a cross-section placed on the chain.
#pragma once

#include "roads/pclRoadThing.h"

class pclSectionClass;

class pclSectionRoadThingClass : public pclRoadThingClass {
  PCL_DB_CLASS(pclSectionRoadThingClass)
 public:
  using pclRoadThingClass::pclRoadThingClass;

  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;

  pclSectionClass* Section() const { return p_Section; }
  void SetSection(pclSectionClass* aSection) { p_Section = aSection; }

 private:
  pclSectionClass* p_Section = nullptr;
};
