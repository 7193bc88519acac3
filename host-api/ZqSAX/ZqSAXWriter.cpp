#include "ZqSAX/ZqSAXWriter.h"

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  size_t len;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string Escape(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) throw ESAXWriteError("Text is not valid UTF-8 at byte " + std::to_string(i));
    if (!IsXmlChar(cp))
      throw ESAXWriteError("Character U+" + std::to_string(static_cast<unsigned>(cp)) +
                           " cannot be written in XML");
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\r': out += "&#13;"; break;
      default: out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

// Names as XML 1.0 allows them, limited to ASCII plus any non-ASCII letter.
void CheckName(const std::string& name) {
  auto start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  };
  auto rest = [&](unsigned char c) {
    return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  bool ok = !name.empty() && start(static_cast<unsigned char>(name[0]));
  for (size_t i = 1; ok && i < name.size(); ++i) ok = rest(static_cast<unsigned char>(name[i]));
  if (ok) {
    char32_t cp;
    for (size_t i = 0; ok && i < name.size();) {
      size_t len = DecodeUtf8(name, i, cp);
      ok = len != 0 && IsXmlChar(cp);
      i += len ? len : 1;
    }
  }
  if (!ok) throw ESAXWriteError("\"" + name + "\" is not an XML name");
}

}  // namespace

std::string TSAXDocumentWriter::EscapeAttribute(std::string_view aText) {
  return Escape(aText, true);
}

std::string TSAXDocumentWriter::EscapeText(std::string_view aText) {
  return Escape(aText, false);
}

std::ostream& TSAXDocumentWriter::Out() {
  std::ostream* out = p_File ? p_File.get() : p_Output;
  if (!out) throw ESAXWriteError("The XML writer has no output");
  return *out;
}

void TSAXDocumentWriter::NewLine() {
  if (!p_Indent) return;
  Out() << '\n' << std::string(2 * p_Open.size(), ' ');
}

void TSAXDocumentWriter::CloseStartTag() {
  if (!p_StartTagOpen) return;
  Out() << '>';
  p_StartTagOpen = false;
}

void TSAXDocumentWriter::StartDocument() {
  p_Open.clear();
  p_StartTagOpen = false;
  p_HadText = false;
  if (!p_FileName.empty()) {
    p_File = std::make_unique<std::ofstream>(p_FileName, std::ios::binary | std::ios::trunc);
    if (!*p_File) {
      p_File.reset();
      throw ESAXWriteError("Cannot create file \"" + p_FileName + "\"");
    }
  }
  if (p_Declaration) {
    Out() << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  }
  p_RootDone = false;
}

void TSAXDocumentWriter::EndDocument() {
  CloseStartTag();
  if (p_Indent) Out() << '\n';
  Out().flush();
  bool failed = !Out();
  if (p_File) {
    p_File->close();
    failed = failed || p_File->fail();
    p_File.reset();
  }
  if (failed) throw ESAXWriteError("Writing the XML document failed");
}

void TSAXDocumentWriter::StartElement(const std::string& aURI, const std::string& aLocalName,
                                      const std::string& aQName,
                                      const TAttributesImpl& aAttributes) {
  (void)aURI;
  const std::string& name = aQName.empty() ? aLocalName : aQName;
  CheckName(name);
  if (p_Open.empty() && p_RootDone) throw ESAXWriteError("A second document element \"" + name + "\"");
  // Build the whole tag first so that a bad attribute writes nothing.
  std::string tag = "<" + name;
  for (int i = 0; i < aAttributes.GetLength(); ++i) {
    const std::string& an = aAttributes.GetQName(i).empty() ? aAttributes.GetLocalName(i)
                                                            : aAttributes.GetQName(i);
    CheckName(an);
    tag += " " + an + "=\"" +
           (p_Escape ? EscapeAttribute(aAttributes.GetValue(i)) : aAttributes.GetValue(i)) + "\"";
  }
  CloseStartTag();
  if (!p_HadText && (!p_Open.empty() || p_Declaration)) NewLine();
  Out() << tag;
  p_StartTagOpen = true;
  p_HadText = false;
  p_Open.push_back(name);
}

void TSAXDocumentWriter::EndElement(const std::string& aURI, const std::string& aLocalName,
                                    const std::string& aQName) {
  (void)aURI;
  const std::string& name = aQName.empty() ? aLocalName : aQName;
  if (p_Open.empty() || p_Open.back() != name)
    throw ESAXWriteError("End of element \"" + name + "\" does not match the open element");
  p_Open.pop_back();
  p_RootDone = p_Open.empty();
  if (p_StartTagOpen) {
    Out() << "/>";
    p_StartTagOpen = false;
  } else {
    if (!p_HadText) NewLine();
    Out() << "</" << name << '>';
  }
  p_HadText = false;
}

void TSAXDocumentWriter::Characters(std::string_view aText) {
  if (p_Open.empty()) throw ESAXWriteError("Text outside the document element");
  std::string text = p_Escape ? EscapeText(aText) : std::string(aText);
  CloseStartTag();
  Out() << text;
  p_HadText = true;
}
