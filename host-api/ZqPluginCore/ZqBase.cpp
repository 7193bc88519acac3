#include "ZqPluginCore/ZqBase.h"

#include <cstdio>

EZqAssertionFailed::EZqAssertionFailed(const char* condition, const char* file, int line)
    : EZqError(std::string("Assertion failed (") + condition + ") at " + file + ", line " +
               std::to_string(line)) {}

TObject::~TObject() = default;

void TObjectFree::operator()(TObject* object) const noexcept {
  if (!object) return;
  object->BeforeDestruction();
  delete object;
}

std::string TGUID::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return buf;
}

std::string DescribeCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (const char* text) {
    return text ? text : "unknown exception";
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return "unknown exception";
  }
}
