/*
 * Releases objects, makes and prints GUIDs, and turns the exception being handled into a text.
 * These are independent helpers; the generator's state in CreateGUID is kept per thread.
 */
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqGUID.h"

#include <cstdio>
#include <random>

EZqAssertionFailed::EZqAssertionFailed(const char* condition, const char* file, int line)
    : EZqError(std::string("Assertion failed (") + condition + ") at " + file + ", line " +
               std::to_string(line)) {}

TObject::~TObject() = default;

void TObjectFree::operator()(TObject* object) const noexcept {
  if (!object) return;
  // Has to run before delete, while the derived parts still exist. An exception leaving this hook
  // would end the program, as the operator is noexcept.
  object->BeforeDestruction();
  delete object;
}

TGUID CreateGUID() {
  static thread_local std::mt19937 random{std::random_device{}()};
  TGUID guid;
  guid.D1 = static_cast<uint32_t>(random());
  guid.D2 = static_cast<uint16_t>(random());
  // Sets the version digit to 4; the mask on D4[0] below sets the variant bits to binary 10.
  guid.D3 = static_cast<uint16_t>((random() & 0x0FFF) | 0x4000);
  for (uint8_t& b : guid.D4) b = static_cast<uint8_t>(random());
  guid.D4[0] = static_cast<uint8_t>((guid.D4[0] & 0x3F) | 0x80);
  return guid;
}

std::string TGUID::ToString() const {
  // The text takes 38 characters and the closing zero.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return buf;
}

std::string DescribeCurrentException() {
  try {
    // Rethrows the current exception so that the handlers below can sort it by type; without one,
    // this ends the program.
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
