// The package-wide registry of change listeners per scene object: each
// object has a list of methods that are called, with the object as sender,
// when it announces a change.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// A listener's method bound to its object. Two events are equal when they
// are the same method of the same object.
struct pclNotifyEventType {
  const void* Object = nullptr;
  const void* Method = nullptr;
  std::function<void(TObject* aSender)> Call;

  bool SameAs(const pclNotifyEventType& aOther) const {
    return Object == aOther.Object && Method == aOther.Method;
  }
};

template <auto aMethod>
inline constexpr char pclMethodIdentity = 0;

// The event of aObject's method aMethod (a method taking the sender):
// pclNotifyEvent<&pclPictureProxyClass::LocationChanged>(this).
template <auto aMethod, class T>
pclNotifyEventType pclNotifyEvent(T* aObject) {
  return {aObject, &pclMethodIdentity<aMethod>, [aObject](TObject* aSender) { (aObject->*aMethod)(aSender); }};
}

// The listeners of one object, in order of addition; duplicates allowed.
class pclInstanceNotifyNodeClass : public TObject {
 public:
  void Add(pclNotifyEventType aEvent) { p_Events.push_back(std::move(aEvent)); }
  // Removes the first entry equal to aEvent; false when there is none.
  bool Remove(const pclNotifyEventType& aEvent);
  int Count() const { return static_cast<int>(p_Events.size()); }
  const std::vector<pclNotifyEventType>& Events() const { return p_Events; }

 private:
  std::vector<pclNotifyEventType> p_Events;
};

class pclInstanceNotifyManagerClass : public TObject {
 public:
  // Raises "Invalid operation. It is singleton design.": the manager is
  // only reached through GetSingleInstance.
  pclInstanceNotifyManagerClass();

  static pclInstanceNotifyManagerClass& GetSingleInstance();
  static void FreeSingleInstance();

  // An empty list for the object; raises when it has one already.
  void AddNode(const TObject* aObject);
  // The object's list, or nullptr.
  pclInstanceNotifyNodeClass* FindNode(const TObject* aObject) const;
  // Drops the object's list and every listener in it.
  void DeleteNode(const TObject* aObject);
  // Appends the event, making the object's list when it has none.
  void AddNotifyEvent(const TObject* aInstance, pclNotifyEventType aEvent);
  void DeleteNotifyEvent(const TObject* aInstance, const pclNotifyEventType& aEvent);
  // Calls the object's listeners in order with the object as sender. A
  // listener may add or remove listeners while it runs: those added are
  // called from the next Notify on, those removed are not called any more.
  void Notify(TObject* aInstance);

 private:
  struct SingletonTag {};
  explicit pclInstanceNotifyManagerClass(SingletonTag) {}

  std::map<const TObject*, Owned<pclInstanceNotifyNodeClass>> p_Nodes;
};
