// An object known by its host class name (and at most one keyword), for
// the kinds of objects the stand-in host has none of.
#pragma once

#include <string>
#include <utility>

#include "ZqPluginCore/ZqDBObject.h"

class NamedObject : public virtual IZqDBObject {
 public:
  explicit NamedObject(std::string aClass, std::string aKeyword = "")
      : p_class(std::move(aClass)), p_keyword(std::move(aKeyword)) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqDBObject, IZqObject>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  const void* GetSelf() override { return this; }
  TGUID GetGUID() override { return {}; }
  bool HasKeyword(const std::string& k) override { return !p_keyword.empty() && k == p_keyword; }
  std::string GetPluginData(int, const std::string&) override { return ""; }
  void SetPluginData(int, const std::string&, const std::string&) override {}
  void ClearPluginData(int) override {}
  std::string GetHostClassName() override { return p_class; }

 private:
  std::string p_class, p_keyword;
};
