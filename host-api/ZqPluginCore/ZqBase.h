// Base of the host's object model: objects with construction hooks, interface
// ids, the reference-less base interface, errors and assertions.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// Everything the host's packages declare is visible across modules, so that
// type information, dynamic_cast and the host globals are shared by all.
#define ZQ_API __attribute__((visibility("default")))
// The three entry points of a plug-in module.
#define ZQ_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// ---------------------------------------------------------------- errors

class ZQ_API EZqError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A programming error: reports the source file and line.
class ZQ_API EZqAssertionFailed : public EZqError {
 public:
  EZqAssertionFailed(const char* condition, const char* file, int line);
};

// The text of the exception being handled, for the catch (...) at a module
// or thread boundary: what() of a std::exception, a thrown text as it is,
// "unknown exception" for anything else. Call only inside a catch block.
ZQ_API std::string DescribeCurrentException();

#define ZQ_ASSERT(cond) \
  do { if (!(cond)) throw ::EZqAssertionFailed(#cond, __FILE__, __LINE__); } while (0)

// ---------------------------------------------------------------- objects

// Objects are completed in AfterConstruction and torn down in
// BeforeDestruction, where virtual calls reach the most derived class.
class ZQ_API TObject {
 public:
  virtual ~TObject();
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

struct ZQ_API TObjectFree {
  void operator()(TObject* object) const noexcept;
};

// An owning pointer whose release runs BeforeDestruction, then the destructor.
template <class T>
using Owned = std::unique_ptr<T, TObjectFree>;

template <class T, class... Args>
Owned<T> Create(Args&&... args) {
  Owned<T> object(new T(std::forward<Args>(args)...));
  object->AfterConstruction();
  return object;
}

// ---------------------------------------------------------------- interfaces

struct ZQ_API TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  // "{6ACB6E32-FC11-4A0D-B37D-EFAE88C143F3}"; a malformed text is a compile
  // error where used in a constant expression.
  static constexpr TGUID Parse(std::string_view text) {
    auto hex = [&](size_t pos, int digits) -> uint64_t {
      uint64_t v = 0;
      for (int i = 0; i < digits; ++i) {
        char c = text.at(pos + i);
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : throw std::invalid_argument("bad GUID digit");
        v = v * 16 + static_cast<uint64_t>(d);
      }
      return v;
    };
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
      throw std::invalid_argument("bad GUID text");
    TGUID g;
    g.D1 = static_cast<uint32_t>(hex(1, 8));
    g.D2 = static_cast<uint16_t>(hex(10, 4));
    g.D3 = static_cast<uint16_t>(hex(15, 4));
    g.D4[0] = static_cast<uint8_t>(hex(20, 2));
    g.D4[1] = static_cast<uint8_t>(hex(22, 2));
    for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(hex(25 + 2 * i, 2));
    return g;
  }

  std::string ToString() const;  // upper-case, with braces
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

// The base interface. Host interfaces derive from it virtually, so an object
// implementing several of them has one IZqUnknown. Objects of the plug-ins
// count no references: _AddRef and _Release answer 1.
struct ZQ_API IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
  virtual int32_t QueryInterface(const TGUID& iid, void** out) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  virtual ~IZqUnknown() = default;
};

// Asks an object for interface I; nullptr when it does not answer it.
template <class I>
I* Supports(IZqUnknown* object) {
  if (!object) return nullptr;
  void* out = nullptr;
  if (object->QueryInterface(I::IID, &out) != S_OK) return nullptr;
  return static_cast<I*>(out);
}

// For QueryInterface implementations: answers iid when it is one of Is.
template <class... Is, class Self>
bool AnswerInterface(Self* self, const TGUID& iid, void** out) {
  return ((iid == Is::IID ? (*out = static_cast<Is*>(self), true) : false) || ...);
}
