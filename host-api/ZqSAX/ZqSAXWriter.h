// The host's SAX document writer: turns content-handler calls into UTF-8 XML
// text on an output stream.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ZqSAX/ZqSAX.h"

// A call that would make the document malformed (bad name, unbalanced end,
// text outside the document element).
class ZQ_API ESAXWriteError : public EZqError {
 public:
  using EZqError::EZqError;
};

class ZQ_API TSAXDocumentWriter : public TObject, public IContentHandler {
 public:
  // The owner is kept for the host's component model only.
  explicit TSAXDocumentWriter(TObject* aOwner = nullptr) : p_Owner(aOwner) {}
  TObject* GetOwner() const { return p_Owner; }

  // A file name makes StartDocument open that file; empty means the stream
  // given to SetOutput.
  void SetFileName(const std::string& aFileName) { p_FileName = aFileName; }
  void SetOutput(std::ostream* aStream) { p_Output = aStream; }

  // First option: line breaks and two blanks of indentation per level.
  void SetIndent(bool aOn) { p_Indent = aOn; }
  // Second option: the XML declaration at the start of the document.
  void SetXMLDeclaration(bool aOn) { p_Declaration = aOn; }
  // Attribute values and text are escaped by the writer (with XMLString)
  // unless told they already are.
  void SetEscapeText(bool aOn) { p_Escape = aOn; }

  void StartDocument() override;
  void EndDocument() override;
  void StartElement(const std::string& aURI, const std::string& aLocalName,
                    const std::string& aQName, const TAttributesImpl& aAttributes) override;
  void EndElement(const std::string& aURI, const std::string& aLocalName,
                  const std::string& aQName) override;
  void Characters(std::string_view aText) override;

  // Elements started and not yet ended.
  int GetDepth() const { return static_cast<int>(p_Open.size()); }


 private:
  std::ostream& Out();
  void CloseStartTag();
  void NewLine();

  TObject* p_Owner;
  std::string p_FileName;
  std::ostream* p_Output = nullptr;
  std::unique_ptr<std::ofstream> p_File;
  bool p_Indent = true;
  bool p_Declaration = true;
  bool p_Escape = true;
  bool p_StartTagOpen = false;
  bool p_HadText = false;
  bool p_RootDone = false;
  std::vector<std::string> p_Open;
};
