// Reads any bytes as a project document. A document that reads must write
// again, and what it writes must read back to the same document.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string_view>

#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "pclTestObjects.h"

namespace {

bool WriteDocument(pclDBObjectClass* aTop, std::string& aText) {
  std::ostringstream out;
  if (!WritePclDBObjectToXMLStream(aTop, out)) return false;
  aText = out.str();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  RegisterTestObjectClasses();
  Owned<pclDBObjectClass> top;
  try {
    top = ReadPclDBObjectFromXMLString(std::string_view(reinterpret_cast<const char*>(aData), aSize));
  } catch (const std::exception&) {
    return 0;  // a clear error is the expected answer to most inputs
  }
  std::string first, second;
  if (!WriteDocument(top.get(), first)) std::abort();
  Owned<pclDBObjectClass> again;
  try {
    again = ReadPclDBObjectFromXMLString(first);
  } catch (const std::exception&) {
    std::abort();  // our own document must read back
  }
  if (!WriteDocument(again.get(), second) || second != first) std::abort();
  return 0;
}
