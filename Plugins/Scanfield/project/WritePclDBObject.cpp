/*
 * Writes an object tree as XML through a chosen or default writer, and turns exceptions thrown
 * during DoWrite into a false result with a message.
 */
#include "project/WritePclDBObject.h"

bool WritePclDBObjectClass::DoWrite(TObject* aTopObject) {
  auto* top = dynamic_cast<pclDBObjectClass*>(aTopObject);
  if (!top) {
    SetErrorMessage("The top object is not a persistent object");
    return false;
  }
  try {
    // Runs over the tree first, so that objects are registered before SaveToXML writes anything
    // that refers to them.
    top->RegisterXMLObjects(*this);
    top->SaveToXML(*this);
    return true;
  } catch (const std::exception& e) {
    SetErrorMessage(e.what());
    return false;
  }
}

bool WritePclDBObjectToXMLStream(pclDBObjectClass* aTopObject, std::ostream& aStream,
                                 WriteXMLObjectClassReference aWriterClass,
                                 std::string* aErrorMessage) {
  Owned<WriteXMLObjectClass> writer =
      aWriterClass ? aWriterClass() : pclMakeWriter<WritePclDBObjectClass>();
  bool ok = writer->WriteXML(aTopObject, aStream);
  // Success clears the caller's string, so no older message remains.
  if (aErrorMessage) *aErrorMessage = ok ? std::string() : writer->GetErrorMessage();
  return ok;
}
