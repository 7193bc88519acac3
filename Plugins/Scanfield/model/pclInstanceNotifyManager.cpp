/*
 * Keeps a list of listeners per object and calls them when that object announces a change. The
 * lists are keyed by the object's address and own nothing of the object, so a list has to be
 * deleted before its object dies, or a later object at the same address would inherit the
 * listeners. The manager is made at the first request; after it is freed, the next request makes
 * an empty one.
 */
#include "model/pclInstanceNotifyManager.h"

#include <algorithm>

bool pclInstanceNotifyNodeClass::Remove(const pclNotifyEventType& aEvent) {
  auto at = std::find_if(p_Events.begin(), p_Events.end(),
                         [&](const pclNotifyEventType& e) { return e.SameAs(aEvent); });
  if (at == p_Events.end()) return false;
  p_Events.erase(at);
  return true;
}

namespace {

Owned<pclInstanceNotifyManagerClass>& ManagerInstance() {
  static Owned<pclInstanceNotifyManagerClass> instance;
  return instance;
}

}  // namespace

pclInstanceNotifyManagerClass::pclInstanceNotifyManagerClass() {
  throw EZqError("Invalid operation. It is singleton design.");
}

pclInstanceNotifyManagerClass& pclInstanceNotifyManagerClass::GetSingleInstance() {
  Owned<pclInstanceNotifyManagerClass>& instance = ManagerInstance();
  // The tagged constructor is private and the public one throws, so the object is made with new
  // inside this member.
  if (!instance) instance.reset(new pclInstanceNotifyManagerClass(SingletonTag{}));
  return *instance;
}

void pclInstanceNotifyManagerClass::FreeSingleInstance() { ManagerInstance().reset(); }

void pclInstanceNotifyManagerClass::AddNode(const TObject* aObject) {
  if (p_Nodes.count(aObject)) throw EZqError("Duplicates not allowed");
  p_Nodes.emplace(aObject, Create<pclInstanceNotifyNodeClass>());
}

pclInstanceNotifyNodeClass* pclInstanceNotifyManagerClass::FindNode(const TObject* aObject) const {
  auto at = p_Nodes.find(aObject);
  return at == p_Nodes.end() ? nullptr : at->second.get();
}

void pclInstanceNotifyManagerClass::DeleteNode(const TObject* aObject) { p_Nodes.erase(aObject); }

void pclInstanceNotifyManagerClass::AddNotifyEvent(const TObject* aInstance, pclNotifyEventType aEvent) {
  pclInstanceNotifyNodeClass* node = FindNode(aInstance);
  if (!node) {
    AddNode(aInstance);
    node = FindNode(aInstance);
  }
  node->Add(std::move(aEvent));
}

void pclInstanceNotifyManagerClass::DeleteNotifyEvent(const TObject* aInstance, const pclNotifyEventType& aEvent) {
  if (pclInstanceNotifyNodeClass* node = FindNode(aInstance)) node->Remove(aEvent);
}

void pclInstanceNotifyManagerClass::Notify(TObject* aInstance) {
  pclInstanceNotifyNodeClass* node = FindNode(aInstance);
  if (!node) return;
  // Iterating over a copy keeps the loop valid when a listener adds or removes entries, which
  // could reallocate the live vector. The live list is consulted before a call only to skip
  // entries that have gone.
  const std::vector<pclNotifyEventType> events = node->Events();
  for (const pclNotifyEventType& e : events) {
    // A listener removed by one called before it (or its node dropped) is
    // not called any more: its object may be gone.
    node = FindNode(aInstance);
    if (!node) return;
    const std::vector<pclNotifyEventType>& live = node->Events();
    if (std::none_of(live.begin(), live.end(), [&](const pclNotifyEventType& l) { return l.SameAs(e); }))
      continue;
    if (e.Call) e.Call(aInstance);
  }
}
