/*
 * Implements the attribute set and an XML reader on top of expat. Each Parse call builds a session
 * that owns one expat parser, pulls input in chunks from a callback and turns expat's C callbacks
 * into content events. An exception from a handler is parked in the session, the parser is
 * stopped, and the exception is thrown again once expat has returned. Handlers are borrowed and
 * must outlive the parse.
 */
#include "ZqSAX/ZqSAX.h"

#include <expat.h>

#include <exception>
#include <fstream>
#include <functional>

ESAXParseException::ESAXParseException(const std::string& message, int line, int column)
    : EZqError("XML error at line " + std::to_string(line) + ", column " + std::to_string(column) +
               ": " + message),
      p_Message(message),
      p_Line(line),
      p_Column(column) {}

// ---------------------------------------------------------------- attributes

void TAttributesImpl::AddAttribute(const std::string& aURI, const std::string& aLocalName,
                                   const std::string& aQName, const std::string& aType,
                                   const std::string& aValue) {
  p_Items.push_back(Item{aURI, aLocalName, aQName, aType, aValue});
}

void TAttributesImpl::AddAttribute(const std::string& aQName, const std::string& aValue) {
  AddAttribute("", aQName, aQName, "CDATA", aValue);
}

void TAttributesImpl::RemoveAttribute(int aIndex) {
  // Called for its range check alone: a bad index throws before the iterator arithmetic below
  // could leave the vector.
  At(aIndex);
  p_Items.erase(p_Items.begin() + aIndex);
}

void TAttributesImpl::SetValue(int aIndex, const std::string& aValue) {
  At(aIndex);
  p_Items[static_cast<size_t>(aIndex)].Value = aValue;
}

int TAttributesImpl::GetIndex(std::string_view aQName) const {
  // A linear search in document order, so the first of two equal names wins.
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i].QName == aQName) return static_cast<int>(i);
  return -1;
}

std::string TAttributesImpl::GetValue(std::string_view aQName) const {
  int i = GetIndex(aQName);
  // An absent attribute and one with an empty value look alike here; GetIndex tells them apart.
  return i < 0 ? std::string() : p_Items[static_cast<size_t>(i)].Value;
}

const TAttributesImpl::Item& TAttributesImpl::At(int aIndex) const {
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= p_Items.size())
    throw EZqError("Attribute index out of range: " + std::to_string(aIndex));
  return p_Items[static_cast<size_t>(aIndex)];
}

// ---------------------------------------------------------------- reader

namespace {

std::string LocalPart(const char* qname) {
  std::string_view q(qname);
  // Cuts at the first colon: "a:item" gives "item", and a name without a colon comes back whole.
  size_t colon = q.find(':');
  return std::string(colon == std::string_view::npos ? q : q.substr(colon + 1));
}

// One parse: forwards expat's callbacks and holds the first exception a
// handler raised, since exceptions must not cross expat's C frames.
class ExpatSession final : public ISAXLocator {
 public:
  // XML_ParserCreate makes a parser without namespace processing, so names keep their prefixes and
  // the events below pass an empty URI.
  ExpatSession(IContentHandler* content, IErrorHandler* errors)
      : p_Content(content), p_Errors(errors), p_Parser(XML_ParserCreate(nullptr)) {
    if (!p_Parser) throw EZqError("Cannot create the XML parser");
    XML_SetUserData(p_Parser, this);
    XML_SetElementHandler(p_Parser, &ExpatSession::OnStart, &ExpatSession::OnEnd);
    XML_SetCharacterDataHandler(p_Parser, &ExpatSession::OnText);
  }
  ~ExpatSession() override { XML_ParserFree(p_Parser); }

  int GetLineNumber() const override { return static_cast<int>(XML_GetCurrentLineNumber(p_Parser)); }
  // Expat counts columns from 0 but lines from 1, hence the one added here only.
  int GetColumnNumber() const override { return static_cast<int>(XML_GetCurrentColumnNumber(p_Parser)) + 1; }
  ExpatSession(const ExpatSession&) = delete;
  ExpatSession& operator=(const ExpatSession&) = delete;

  // Feeds the bytes that next() hands out until it returns an empty view.
  void Run(const std::function<std::string_view()>& next) {
    Guard([&] {
      if (!p_Content) return;
      p_Content->SetDocumentLocator(this);
      p_Content->StartDocument();
    });
    Rethrow();
    for (;;) {
      std::string_view chunk = next();
      // An empty chunk doubles as expat's end-of-input mark. That last call must still be made,
      // since it is where an empty or truncated document is reported.
      bool last = chunk.empty();
      if (XML_Parse(p_Parser, chunk.data(), static_cast<int>(chunk.size()), last) ==
          XML_STATUS_ERROR) {
        // A parser stopped by Guard also returns an error status, so the handler's exception must
        // be looked for first; otherwise it would surface as an XML error.
        Rethrow();
        ReportError();
      }
      if (last) break;
    }
    Guard([&] { if (p_Content) p_Content->EndDocument(); });
    Rethrow();
  }

 private:
  template <class F>
  void Guard(F&& f) {
    // Expat may still deliver a few callbacks after being stopped; skipping them keeps the first
    // exception and spares the handler further events.
    if (p_Pending) return;
    try {
      f();
    } catch (...) {
      p_Pending = std::current_exception();
      XML_StopParser(p_Parser, XML_FALSE);
    }
  }

  void Rethrow() {
    if (p_Pending) std::rethrow_exception(std::exchange(p_Pending, nullptr));
  }

  [[noreturn]] void ReportError() {
    ESAXParseException error(XML_ErrorString(XML_GetErrorCode(p_Parser)),
                             static_cast<int>(XML_GetCurrentLineNumber(p_Parser)),
                             static_cast<int>(XML_GetCurrentColumnNumber(p_Parser)) + 1);
    if (p_Errors) p_Errors->FatalError(error);
    throw error;
  }

  static void OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<ExpatSession*>(data);
    self->Guard([&] {
      if (!self->p_Content) return;
      // One set is reused for every element, so a handler that wants the attributes after
      // StartElement returns must copy them.
      self->p_Attributes.Clear();
      // Expat passes names and values alternately, ended by a null name, hence the step of two.
      for (const XML_Char** a = atts; a[0]; a += 2)
        self->p_Attributes.AddAttribute("", LocalPart(a[0]), a[0], "CDATA", a[1]);
      self->p_Content->StartElement("", LocalPart(name), name, self->p_Attributes);
    });
  }

  static void OnEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<ExpatSession*>(data);
    self->Guard([&] {
      if (self->p_Content) self->p_Content->EndElement("", LocalPart(name), name);
    });
  }

  static void OnText(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<ExpatSession*>(data);
    // Expat may split one run of text over several calls, so handlers must join the pieces. The
    // text is not null-terminated; the length bounds it.
    self->Guard([&] {
      if (self->p_Content)
        self->p_Content->Characters(std::string_view(text, static_cast<size_t>(length)));
    });
  }

  IContentHandler* p_Content;
  IErrorHandler* p_Errors;
  XML_Parser p_Parser;
  TAttributesImpl p_Attributes;
  std::exception_ptr p_Pending;
};

}  // namespace

void TSAXXMLReader::Parse(std::istream& aSource) {
  ExpatSession session(p_ContentHandler, p_ErrorHandler);
  std::string buffer(1 << 16, '\0');
  session.Run([&]() -> std::string_view {
    // A short read sets the stream's fail state. With 70000 bytes the calls yield 65536, then
    // 4464, then the empty view that ends the parse.
    if (!aSource) return {};
    aSource.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return std::string_view(buffer.data(), static_cast<size_t>(aSource.gcount()));
  });
}

void TSAXXMLReader::Parse(std::string_view aBytes) {
  ExpatSession session(p_ContentHandler, p_ErrorHandler);
  // expat takes int lengths: hand large texts over in slices.
  constexpr size_t kSlice = 1 << 20;
  session.Run([&]() -> std::string_view {
    // substr clamps at the end: 2500000 bytes go out as 1048576, 1048576 and 402848, then an empty
    // slice.
    std::string_view chunk = aBytes.substr(0, kSlice);
    aBytes.remove_prefix(chunk.size());
    return chunk;
  });
}

void TSAXXMLReader::ParseFile(const std::string& aFileName) {
  // Binary mode hands expat the bytes unaltered, leaving encoding and line ends to it.
  std::ifstream file(aFileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open file \"" + aFileName + "\"");
  Parse(file);
}
