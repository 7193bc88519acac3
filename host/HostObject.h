// The base of the world's objects: one identity, a GUID, keywords and
// plug-in data, and a deleted flag. Objects count no references; the world
// keeps every object it made until it closes, so a plug-in holding one
// never holds a freed object.
#pragma once

#include <string>
#include <vector>

#include "PluginDataStore.h"
#include "ZqPluginCore/ZqDBObject.h"

class TZqHostDBObject : public virtual IZqDBObject {
 public:
  explicit TZqHostDBObject(const TGUID& guid) : p_guid(guid) {}
  virtual ~TZqHostDBObject() = default;
  TZqHostDBObject(const TZqHostDBObject&) = delete;
  TZqHostDBObject& operator=(const TZqHostDBObject&) = delete;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // Every interface of one object gives this same identity.
  const void* GetSelf() override { return static_cast<const TZqHostDBObject*>(this); }
  TGUID GetGUID() override { return p_guid; }
  bool HasKeyword(const std::string& keyword) override;
  std::string GetPluginData(int dataId, const std::string& key) override { return p_data.Get(dataId, key); }
  void SetPluginData(int dataId, const std::string& key, const std::string& value) override {
    p_data.Set(dataId, key, value);
  }
  void ClearPluginData(int dataId) override { p_data.Clear(dataId); }

  // ---- the host's side
  void AddKeyword(const std::string& keyword);
  const TZqPluginDataStore& PluginData() const { return p_data; }
  bool Deleted() const { return p_deleted; }
  void MarkDeleted() { p_deleted = true; }
  // A replay gives an object back the identity it was recorded with.
  void SetGUID(const TGUID& guid) { p_guid = guid; }
  // The host object behind an identity GetSelf gave; nullptr for others.
  static TZqHostDBObject* FromSelf(const void* self) {
    return const_cast<TZqHostDBObject*>(static_cast<const TZqHostDBObject*>(self));
  }

 protected:
  // Each class answers its own interfaces, then its base's.
  virtual bool Answer(const TGUID& iid, void** out);

 private:
  TGUID p_guid;
  std::vector<std::string> p_keywords;
  TZqPluginDataStore p_data;
  bool p_deleted = false;
};

// GUIDs of one world: the world's own with a running number.
class TZqGUIDSource {
 public:
  explicit TZqGUIDSource(const TGUID& base) : p_base(base) {}
  TGUID Next();
  const TGUID& Base() const { return p_base; }
  uint32_t NextNumber() const { return p_next; }
  // A project read back: its base and how far it had counted.
  void Restore(const TGUID& base, uint32_t next) {
    p_base = base;
    p_next = next;
  }
  // The GUID the next Next() answers, once: an object read back keeps its own.
  void Preset(const TGUID& guid) {
    p_preset = guid;
    p_hasPreset = true;
  }

 private:
  TGUID p_base;
  uint32_t p_next = 1;
  TGUID p_preset{};
  bool p_hasPreset = false;
};
