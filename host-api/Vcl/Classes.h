// Components: named objects with an owner that frees them, found by name;
// streams of bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

using TNotifyEvent = std::function<void(TObject* sender)>;

class ZQ_API EComponentError : public EZqError {
 public:
  using EZqError::EZqError;
};

// "TFormPointCloudMain" for the type of an object of that class (no namespaces).
ZQ_API std::string DemangleTypeName(const std::type_info& type);

enum TOperation { opInsert, opRemove };

// A component has an owner (or none) and a name unique among the owner's
// components. Who frees it:
// - made with CreateComponent<T>(owner, ...): its owner;
// - made with Create<T>(...): the returned Owned pointer (an owner, when
//   given, only lists it for FindComponent and forgets it when it goes first);
// - taken out of its owner (RemoveComponent): its parent control or menu
//   item frees it with itself, or the code that calls Free.
class ZQ_API TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* GetOwner() const { return p_owner; }
  const std::string& GetName() const { return p_name; }
  // Raises EComponentError for a name that is no identifier or that
  // another component of the same owner has (names compare without case).
  virtual void SetName(const std::string& name);
  intptr_t GetTag() const { return p_tag; }
  void SetTag(intptr_t tag) { p_tag = tag; }
  // "TButton", or the name of the most derived class.
  std::string ClassName() const;
  // For messages: "TButton "ButtonOK"", or the class alone when unnamed.
  std::string Describe() const;
  // While its destructor runs (owned components and children go first).
  bool IsDestroying() const { return p_destroying; }
  // Held by an Owned pointer: neither a parent nor Free may free it.
  bool IsHeldExternally() const { return p_holder == THolder::External; }

  int GetComponentCount() const { return static_cast<int>(p_components.size()); }
  TComponent* GetComponent(int index) const;
  int GetComponentIndex() const;
  // The owned component of that name, without case; nullptr when absent.
  TComponent* FindComponent(const std::string& name) const;
  // Depth first through owned components and child controls of this
  // component and of every one below it; nullptr when absent.
  TComponent* FindDescendant(const std::string& name) const;
  // Visits them all in the same order, each once, until `visit` answers
  // true; answers whether it did.
  bool VisitDescendants(const std::function<bool(TComponent*)>& visit) const;
  // As FindDescendant, for tests and scripted tours: raises EZqError naming
  // what was looked for when the component is missing or of another kind.
  template <class T = TComponent>
  T* FindNamed(const std::string& name) const {
    TComponent* found = FindDescendant(name);
    if (!found) ThrowNotFound(name, typeid(T));
    T* typed = dynamic_cast<T*>(found);
    if (!typed) ThrowWrongKind(found, typeid(T));
    return typed;
  }

  // This owner takes over freeing the component (moving it from its old
  // owner, if any).
  void InsertComponent(Owned<TComponent> component);
  // Takes the component out of this owner's list. Nobody frees it then but
  // its parent control or menu item (with itself) or a call of Free.
  void RemoveComponent(TComponent* component);

  // Frees a component that no Owned pointer holds (owned, parented or
  // free-standing), as Delphi's Free.
  void Free();

  // This component is told (Notification with opRemove) when `other` goes;
  // each call asks once more, each RemoveFreeNotification once less.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  // Clears the references (SetReference) to a component that goes.
  virtual void Notification(TComponent* component, TOperation operation);
  // Points `field` at `target`; the field goes back to nullptr when the
  // target is freed first.
  template <class T>
  void SetReference(T*& field, T* target) {
    if (field == target) return;
    if (field) DropReference(&field);
    field = target;
    if (target) KeepReference(target, &field, [&field] { field = nullptr; });
  }

  [[noreturn]] void ThrowNotFound(const std::string& name, const std::type_info& type) const;
  [[noreturn]] void ThrowWrongKind(TComponent* found, const std::type_info& type) const;

  // Child components that are not owned but live inside (child controls,
  // sub-menu items), for FindDescendant.
  virtual void ListChildren(std::vector<TComponent*>& out) const;

 private:
  enum class THolder { External, Owner, Nobody };
  TComponent* p_owner = nullptr;
  std::string p_name;
  intptr_t p_tag = 0;
  THolder p_holder = THolder::External;
  struct TReference {
    TComponent* target;
    const void* field;
    std::function<void()> clear;
  };
  std::vector<TComponent*> p_components;
  std::vector<TComponent*> p_notifyOnFree;  // told when this one goes
  std::vector<TComponent*> p_watched;       // those this one is told about
  std::vector<TReference> p_references;
  bool p_destroying = false;

  void KeepReference(TComponent* target, const void* field, std::function<void()> clear);
  void DropReference(const void* field);
  void DetachFromOwner();
  void FreeOwned();
};

// Creates a component that its owner frees; returns a plain pointer.
template <class T, class... Args>
T* CreateComponent(TComponent* owner, Args&&... args) {
  ZQ_ASSERT(owner != nullptr);
  Owned<T> made = Create<T>(owner, std::forward<Args>(args)...);
  T* raw = made.get();
  owner->InsertComponent(std::move(made));
  return raw;
}

// Frees the component (see TComponent::Free) and clears the pointer.
template <class T>
void FreeAndNil(T*& component) {
  T* c = component;
  component = nullptr;
  if (c) c->Free();
}

// ---------------------------------------------------------------- streams

class ZQ_API EStreamError : public EZqError {
 public:
  using EZqError::EZqError;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Bytes read and written at a position. Readers of outside data use only
// the virtual operations, so layers below this one may take a TStream.
class ZQ_API TStream : public TObject {
 public:
  // Up to `count` bytes from the position; answers how many came.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes the bytes at the position, growing the stream; answers how many.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position; a position before the start raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize() = 0;
  virtual void SetSize(int64_t size) = 0;
  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
};

// A stream in memory. The position may lie past the end: reading there
// gives nothing, writing there fills the gap with zeros.
class ZQ_API TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(p_bytes.size()); }
  // New bytes are zero; a position past a shortened end moves to it.
  void SetSize(int64_t size) override;
  void Clear();
  // The file's bytes, the position at 0; EFOpenError naming the file when
  // it cannot be read (the stream then keeps what it held).
  void LoadFromFile(const std::string& fileName);
  // The whole stream, whatever the position, replacing the file safely
  // (EZqFileWriteError when it cannot).
  void SaveToFile(const std::string& fileName) const;
  uint8_t* Memory() { return p_bytes.data(); }
  const uint8_t* Memory() const { return p_bytes.data(); }

 private:
  std::vector<uint8_t> p_bytes;
  int64_t p_position = 0;
};
