// Text in the scene: a text object holds a text and its colour; a text
// instance shows it at a place.
#pragma once

#include <cstdint>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"

struct ZQ_API IZqTextObject : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{3E7A1C94-52B8-4D06-A9F3-8C1D6E2B5A70}");
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  // 0xRRGGBB.
  virtual uint32_t GetColour() = 0;
  virtual void SetColour(uint32_t colour) = 0;
};

struct ZQ_API IZqTextInstance : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{B14C6F27-09D3-4A85-8E6B-D2F7A3C1E948}");
  virtual IZqTextObject* GetTextObject() = 0;
  virtual TPoint3S GetPosition() = 0;
  virtual void SetPosition(const TPoint3S& position) = 0;
};
