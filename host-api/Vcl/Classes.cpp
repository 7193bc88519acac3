/*
 * Keeps the tree of named components and a byte stream held in memory. An owner lists its
 * components, and p_holder tells whether the owner, an outside Owned pointer or nobody is to free
 * each one. Beside the tree run the watch links: p_watched in the watcher mirrors p_notifyOnFree
 * in the watched, and both must change together or one list would keep a dangling pointer. A dying
 * component uses them to reach its watchers, whose Notification then clears the references they
 * held to it.
 */
#include "Vcl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <unordered_set>

#include "Vcl/Strings.h"
#include "Vcl/VclText.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStreams.h"

using VclText::SameText;

std::string DemangleTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates the result with malloc, hence std::free as the deleter. When it fails,
  // the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string full = status == 0 && name ? std::string(name.get()) : std::string(type.name());
  // As Delphi names classes: without namespaces.
  int depth = 0;
  // Start of the last part that follows a "::" outside brackets. For "A::B<C::D>" it ends at 3,
  // giving "B<C::D>": the inner "::" is at depth 1 and does not count.
  size_t start = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(') ++depth;
    else if (c == '>' || c == ')') --depth;
    else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

namespace {

// ASCII letters, digits and underscore, with no digit first: "_1" passes, "1a" does not.
bool IsIdentifier(const std::string& name) {
  if (name.empty()) return false;
  auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

TComponent::TComponent(TComponent* owner) : p_owner(owner) {
  if (p_owner) {
    p_owner->p_components.push_back(this);
    // Only the TComponent part of this object exists yet, so an owner's Notification cannot rely
    // on its derived type or its name here.
    p_owner->Notification(this, opInsert);
  }
}

// The derived part is already gone, so virtual calls on this object now end in TComponent's own
// versions. For the same reason the references are dropped without running their clear functions,
// which would write to fields of that lost part. Owned components go next, then the watchers are
// told, and the owner hears last.
TComponent::~TComponent() {
  p_destroying = true;
  // Nothing this one points at needs to tell it any more.
  for (TComponent* watched : p_watched) std::erase(watched->p_notifyOnFree, this);
  p_watched.clear();
  p_references.clear();
  FreeOwned();
  std::vector<TComponent*> notify;
  // Swapped out so that the loop does not walk a member list that handlers may change.
  notify.swap(p_notifyOnFree);
  notify.erase(std::unique(notify.begin(), notify.end()), notify.end());
  for (TComponent* other : notify) {
    // A watcher that asked several times is listed several times. With A, B, A the first A loses
    // its p_watched entries for this object, so the last A is skipped.
    if (std::find(other->p_watched.begin(), other->p_watched.end(), this) == other->p_watched.end())
      continue;  // told already
    std::erase(other->p_watched, this);
    other->Notification(this, opRemove);
  }
  DetachFromOwner();
}

void TComponent::FreeOwned() {
  // Last made goes first; freeing one may free others (a parent control
  // frees its children), each of which leaves this list itself.
  while (!p_components.empty()) {
    // Read afresh each round, as the last round may have removed more than one. The freed
    // component takes itself off the list in its destructor, which is what lets the loop end.
    TComponent* c = p_components.back();
    if (c->p_holder == THolder::Owner) {
      TObjectFree{}(c);
    } else {
      // Something other than this owner is to free it, so it is only cut loose; a p_owner left
      // behind would dangle.
      p_components.pop_back();
      c->p_owner = nullptr;
    }
  }
}

void TComponent::DetachFromOwner() {
  if (!p_owner) return;
  TComponent* owner = p_owner;
  // Cleared before the owner is notified, so its handler sees the component already out of the
  // list and without an owner.
  p_owner = nullptr;
  auto& list = owner->p_components;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  owner->Notification(this, opRemove);
}

void TComponent::SetName(const std::string& name) {
  if (name == p_name) return;
  if (!name.empty() && !IsIdentifier(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  if (p_owner && !name.empty()) {
    TComponent* other = p_owner->FindComponent(name);
    // Finding itself is fine: names compare without case, so this lets "ok" be renamed to "OK".
    if (other && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  p_name = name;
}

std::string TComponent::ClassName() const { return DemangleTypeName(typeid(*this)); }

std::string TComponent::Describe() const {
  return p_name.empty() ? ClassName() : ClassName() + " \"" + p_name + "\"";
}

TComponent* TComponent::GetComponent(int index) const {
  if (index < 0 || index >= GetComponentCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return p_components[static_cast<size_t>(index)];
}

int TComponent::GetComponentIndex() const {
  if (!p_owner) return -1;
  auto& list = p_owner->p_components;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : p_components)
    if (SameText(c->p_name, name)) return c;
  return nullptr;
}

void TComponent::ListChildren(std::vector<TComponent*>&) const {}

bool TComponent::VisitDescendants(const std::function<bool(TComponent*)>& visit) const {
  // A control can be both owned and a child, and so be reachable twice; the set lets it be visited
  // once and keeps a cycle from recursing forever.
  std::unordered_set<const TComponent*> seen{this};
  std::function<bool(const TComponent*)> walk = [&](const TComponent* node) {
    std::vector<TComponent*> direct(node->p_components.begin(), node->p_components.end());
    node->ListChildren(direct);
    for (TComponent* d : direct) {
      if (!seen.insert(d).second) continue;
      if (visit(d) || walk(d)) return true;
    }
    return false;
  };
  return walk(this);
}

TComponent* TComponent::FindDescendant(const std::string& name) const {
  if (name.empty()) return nullptr;
  TComponent* found = nullptr;
  VisitDescendants([&](TComponent* c) {
    if (!SameText(c->p_name, name)) return false;
    found = c;
    return true;
  });
  return found;
}

void TComponent::ThrowNotFound(const std::string& name, const std::type_info& type) const {
  throw EZqError("No component named \"" + name + "\" in " + Describe() + " (looking for a " +
                 DemangleTypeName(type) + ")");
}

void TComponent::ThrowWrongKind(TComponent* found, const std::type_info& type) const {
  throw EZqError("\"" + found->GetName() + "\" in " + Describe() + " is a " + found->ClassName() +
                 ", not a " + DemangleTypeName(type));
}

void TComponent::InsertComponent(Owned<TComponent> component) {
  ZQ_ASSERT(component != nullptr);
  TComponent* c = component.get();
  if (!c->p_name.empty()) {
    TComponent* other = FindComponent(c->p_name);
    if (other && other != c)
      throw EComponentError("A component named " + c->p_name + " already exists");
  }
  // Released only after the name check, so that a clash raises while the Owned pointer still frees
  // the component.
  component.release();
  // A component made with this owner was listed by its constructor, as in CreateComponent; then
  // only the holder changes.
  if (c->p_owner != this) {
    c->DetachFromOwner();
    c->p_owner = this;
    p_components.push_back(c);
    Notification(c, opInsert);
  }
  c->p_holder = THolder::Owner;
}

void TComponent::RemoveComponent(TComponent* component) {
  ZQ_ASSERT(component != nullptr && component->p_owner == this);
  component->DetachFromOwner();
  // One held by an Owned pointer stays External, since that pointer will still free it.
  if (component->p_holder == THolder::Owner) component->p_holder = THolder::Nobody;
}

void TComponent::Free() {
  if (p_holder == THolder::External)
    throw EZqError(Describe() + " is held by an owning pointer; release that pointer instead");
  TObjectFree{}(this);
}

// Repeated calls add repeated entries on both sides, and RemoveFreeNotification takes one from
// each, so separate requests for the same component do not cancel each other.
void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  other->p_notifyOnFree.push_back(this);
  p_watched.push_back(other);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  auto one = [](std::vector<TComponent*>& list, TComponent* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) list.erase(it);
  };
  one(other->p_notifyOnFree, this);
  one(p_watched, other);
}

void TComponent::KeepReference(TComponent* target, const void* field, std::function<void()> clear) {
  p_references.push_back({target, field, std::move(clear)});
  FreeNotification(target);
}

// The field's address is the key, so two fields pointing at one target are dropped separately.
void TComponent::DropReference(const void* field) {
  auto it = std::find_if(p_references.begin(), p_references.end(),
                         [&](const TReference& r) { return r.field == field; });
  if (it == p_references.end()) return;
  RemoveFreeNotification(it->target);
  p_references.erase(it);
}

// Also called when a component merely leaves its owner, so opRemove does not prove that it is
// being freed. An override must call this version, or fields set with SetReference keep their old
// pointers.
void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  for (size_t i = 0; i < p_references.size();) {
    if (p_references[i].target == component) {
      p_references[i].clear();
      // The next entry slides into place i, so i stays: with targets A, A, B and A going, index 0
      // is handled twice and B remains.
      p_references.erase(p_references.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// ---------------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = GetSize();
  if (count <= 0 || p_position >= size) return 0;
  // With 10 bytes, position 8 and count 5, this reads 2. The test above keeps the difference
  // positive.
  const int64_t n = std::min(count, size - p_position);
  std::memcpy(buffer, p_bytes.data() + p_position, static_cast<size_t>(n));
  p_position += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // With 4 bytes, position 6 and count 3, the size becomes 9 and bytes 4 and 5 are zero.
  if (p_position + count > GetSize()) p_bytes.resize(static_cast<size_t>(p_position + count));
  std::memcpy(p_bytes.data() + p_position, buffer, static_cast<size_t>(count));
  p_position += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? p_position : GetSize();
  // Tested before adding, as signed overflow is undefined. From base 10 an offset of -11 raises
  // and -10 gives 0; going past the end is allowed and does not grow the stream.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
    throw EStreamError("Stream position " + std::to_string(base) + " moved by " + std::to_string(offset) +
                       " is out of range");
  p_position = base + offset;
  return p_position;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("A stream cannot have the size " + std::to_string(size));
  p_bytes.resize(static_cast<size_t>(size));
  p_position = std::min(p_position, size);
}

void TMemoryStream::Clear() {
  p_bytes.clear();
  p_position = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  std::error_code error;
  // Opening a folder as a stream can succeed on some platforms and fail only on reading, so it is
  // ruled out first.
  if (std::filesystem::is_directory(fileName, error))
    throw EFOpenError("Cannot open file \"" + fileName + "\". It is a folder");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  const std::string bytes = ZqReadRest(in);
  if (in.bad()) throw EFOpenError("Cannot read file \"" + fileName + "\"");
  // The old bytes are replaced only here, after the whole file has been read.
  p_bytes.assign(bytes.begin(), bytes.end());
  p_position = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  ZqWriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(p_bytes.data()), p_bytes.size()));
}
