// Reads any bytes as a project document. A document that reads must write
// again, and what it writes must read back to the same document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string_view>

#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "pclTestObjects.h"

namespace {

std::string WriteDocument(pclDBObjectClass* aTop) {
  std::ostringstream out;
  std::string error;
  if (!WritePclDBObjectToXMLStream(aTop, out, nullptr, &error)) {
    std::fprintf(stderr, "a document that read does not write: %s\n", error.c_str());
    std::abort();
  }
  return out.str();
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
  const std::string first = WriteDocument(top.get());
  Owned<pclDBObjectClass> again;
  try {
    again = ReadPclDBObjectFromXMLString(first);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "our own document does not read back: %s\n%s\n", e.what(), first.c_str());
    std::abort();
  }
  const std::string second = WriteDocument(again.get());
  if (second != first) {
    std::fprintf(stderr, "written:\n%s\nwritten again:\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
