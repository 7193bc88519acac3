/*
 * Answers interface queries for the world's objects, keeps their keywords unique regardless of
 * case, and hands out GUIDs made from a base and a counter.
 */
#include "HostObject.h"

#include <algorithm>

#include "Vcl/VclText.h"

int32_t TZqHostDBObject::QueryInterface(const TGUID& iid, void** out) {
  if (Answer(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

bool TZqHostDBObject::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqUnknown, IZqObject, IZqPersistentObject, IZqDBObject>(this, iid, out);
}

bool TZqHostDBObject::HasKeyword(const std::string& keyword) {
  return std::any_of(p_keywords.begin(), p_keywords.end(), [&](const std::string& k) { return VclText::SameText(k, keyword); });
}

void TZqHostDBObject::AddKeyword(const std::string& keyword) {
  if (!HasKeyword(keyword)) p_keywords.push_back(keyword);
}

TGUID TZqGUIDSource::Next() {
  // A preset is used once and leaves the counter alone.
  if (p_hasPreset) {
    p_hasPreset = false;
    return p_preset;
  }
  TGUID g = p_base;
  // Only D1 varies: a base D1 of 0x10 gives 0x11, then 0x12.
  g.D1 ^= p_next++;
  return g;
}
