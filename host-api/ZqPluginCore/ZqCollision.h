// Objects that can tell whether they touch another: their footprints on the
// ground (the model's bounds across and along, turned by the heading).
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqCollisionObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9C263B73-34D5-4E35-9511-77CF80B24D35}");
  // True when the footprints overlap, touching included. An object that is
  // `exclude` (which may be nullptr) never collides; neither does one that
  // has no footprint.
  virtual bool TestCollision(IZqUnknown* other, IZqUnknown* exclude) = 0;
};
