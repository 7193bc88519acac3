// The writer of the point-cloud model's project XML.
#pragma once

#include <ostream>
#include <string>

#include "project/WriteXMLObject.h"
#include "core/pclDBObject.h"

class WritePclDBObjectClass : public WriteXMLObjectClass {
 protected:
  // Numbers the whole tree, then writes it; false with the error message
  // when either step fails.
  bool DoWrite(TObject* aTopObject) override;
};

// A writer class, as a maker of a fresh writer.
using WriteXMLObjectClassReference = Owned<WriteXMLObjectClass> (*)();

template <class W>
Owned<WriteXMLObjectClass> pclMakeWriter() {
  return Create<W>();
}

// Writes aTopObject's document to aStream with a writer of the given class
// (WritePclDBObjectClass when none). True when the whole document was
// written; otherwise the stream receives nothing, the result is false and
// aErrorMessage, when given, says why.
bool WritePclDBObjectToXMLStream(pclDBObjectClass* aTopObject, std::ostream& aStream,
                                 WriteXMLObjectClassReference aWriterClass = nullptr,
                                 std::string* aErrorMessage = nullptr);
