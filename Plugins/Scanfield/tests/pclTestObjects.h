// A small persistent object graph for the project XML tests and the fuzz
// target: a model owning nodes, nodes owning nodes and referring to each
// other and to the model, and a class that no owner adopts.
#pragma once

#include <string>
#include <vector>

#include "ZqCore/ZqStrings.h"
#include "core/pclDBObject.h"
#include "project/WriteXMLObject.h"

// The model holds owning pointers to nodes and the nodes point back to the model, so one class has
// to be named before it is defined.
class pclTestNodeClass;

// Root of the graph. Each override calls the base class first and then deals with its own part;
// registering and saving then pass on to the nodes, which do the same for their children, so both
// walks reach the whole tree.
class pclTestModelClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclTestModelClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  std::string Name;
  double Scale = 1;
  std::vector<Owned<pclTestNodeClass>> Nodes;
  // Counts the calls of FixupProperties, so that a case can tell whether it ran once, more often
  // or not at all.
  int Fixups = 0;

  // This and the three other methods that touch nodes are defined below pclTestNodeClass, because
  // they need its full definition.
  pclTestNodeClass* AddNode(const std::string& aName);

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override {
    pclDBObjectClass::SaveXMLAttributes(aWriter);
    aWriter.SetAttribute("Name", Name);
    aWriter.SetAttribute("Scale", FloatToStr(Scale));
  }
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  // A name that matches neither attribute is passed to the base class and otherwise ignored. Scale
  // travels as text, written by FloatToStr and read back by StrToFloat.
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
    if (aName == "Name") Name = aValue;
    if (aName == "Scale") Scale = StrToFloat(aValue);
  }
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;
  void FixupProperties() override { ++Fixups; }
};

class pclTestNodeClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclTestNodeClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  std::string Name;
  // A plain pointer that may lead anywhere in the graph, even in a circle. It is saved as a
  // reference and not as a child, so saving does not follow it.
  pclTestNodeClass* Partner = nullptr;  // not owned
  pclTestModelClass* Model = nullptr;   // not owned
  std::vector<Owned<pclTestNodeClass>> Children;
  // Names of the restored references in the order they arrived, including names this class does
  // not know.
  std::vector<std::string> RestoredReferences;
  int Fixups = 0;

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override {
    pclDBObjectClass::RegisterXMLObjects(aWriter);
    for (auto& c : Children) c->RegisterToWriter(aWriter);
  }
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override {
    pclDBObjectClass::SaveXMLAttributes(aWriter);
    aWriter.SetAttribute("Name", Name);
  }
  // A null pointer writes no reference at all, so on reading it the member simply keeps its null
  // default.
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override {
    pclDBObjectClass::SaveXMLReference(aWriter);
    if (Partner) aWriter.SetReference("Partner", Partner);
    if (Model) aWriter.SetReference("Model", Model);
  }
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override {
    pclDBObjectClass::SaveXMLObjects(aWriter);
    for (auto& c : Children) c->SaveToXML(aWriter);
  }
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
    if (aName == "Name") Name = aValue;
  }
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override {
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
    // Noted before the conversion, so the name is on record whatever becomes of the object.
    RestoredReferences.push_back(aPropertyName);
    if (aPropertyName == "Partner") Partner = ReferenceAs<pclTestNodeClass>(this, aPropertyName, aObject);
    if (aPropertyName == "Model") Model = ReferenceAs<pclTestModelClass>(this, aPropertyName, aObject);
  }
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override {
    pclDBObjectClass::RestoreObject(aChild);
    // Ownership moves only when the child is a node. For another class aChild keeps its object,
    // which is how the caller can see that nobody adopted it.
    if (dynamic_cast<pclTestNodeClass*>(aChild.get()))
      Children.emplace_back(static_cast<pclTestNodeClass*>(aChild.release()));
  }
  void FixupProperties() override { ++Fixups; }

  pclTestNodeClass* AddChild(const std::string& aName) {
    Children.push_back(Create<pclTestNodeClass>(this));
    Children.back()->Name = aName;
    // The returned pointer stays good when the vector grows, since only the owning pointers move
    // and not the nodes.
    return Children.back().get();
  }
};

// Registered, but adopted by no owner.
class pclTestStrayClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclTestStrayClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;
};

inline pclTestNodeClass* pclTestModelClass::AddNode(const std::string& aName) {
  Nodes.push_back(Create<pclTestNodeClass>(this));
  Nodes.back()->Name = aName;
  return Nodes.back().get();
}

inline void pclTestModelClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (auto& n : Nodes) n->RegisterToWriter(aWriter);
}

inline void pclTestModelClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (auto& n : Nodes) n->SaveToXML(aWriter);
}

inline void pclTestModelClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  pclDBObjectClass::RestoreObject(aChild);
  // Same rule as for a node: release only after the type check, so a stray object stays with the
  // caller.
  if (dynamic_cast<pclTestNodeClass*>(aChild.get()))
    Nodes.emplace_back(static_cast<pclTestNodeClass*>(aChild.release()));
}

// Registers the three classes once.
inline void RegisterTestObjectClasses() {
  // The initialiser of a local static runs once, even with several threads, so each case may call
  // this without registering a class twice.
  static const bool done = [] {
    pclDBObjectClass::RegisterClass<pclTestModelClass>();
    pclDBObjectClass::RegisterClass<pclTestNodeClass>();
    pclDBObjectClass::RegisterClass<pclTestStrayClass>();
    return true;
  }();
  (void)done;
}
