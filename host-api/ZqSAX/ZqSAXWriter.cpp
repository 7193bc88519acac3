/*
 * Writes XML text from SAX-style calls to a named file or a given stream. StartDocument resets the
 * state, elements must then nest properly, and EndDocument flushes and reports write failures. A
 * stack of open names checks the nesting and sets the indentation. A start tag is left without its
 * closing bracket until the next event shows whether the element has content.
 */
#include "ZqSAX/ZqSAXWriter.h"

#include "ZqCore/ZqStrings.h"

namespace {

// Names as XML 1.0 allows them, limited to ASCII plus any non-ASCII letter.
void CheckName(const std::string& name) {
  auto start = [](unsigned char c) {
    // Bytes from 0x80 up are parts of UTF-8 sequences; the unsigned parameter keeps them from
    // comparing as negative.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  };
  auto rest = [&](unsigned char c) {
    return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  bool ok = !name.empty() && start(static_cast<unsigned char>(name[0]));
  for (size_t i = 1; ok && i < name.size(); ++i) ok = rest(static_cast<unsigned char>(name[i]));
  // Non-ASCII letters must at least be characters XML can carry.
  ok = ok && XMLString(name) == name;
  if (!ok) throw ESAXWriteError("\"" + name + "\" is not an XML name");
}

}  // namespace

std::ostream& TSAXDocumentWriter::Out() {
  std::ostream* out = p_File ? p_File.get() : p_Output;
  if (!out) throw ESAXWriteError("The XML writer has no output");
  return *out;
}

void TSAXDocumentWriter::NewLine() {
  if (!p_Indent) return;
  // Two spaces per open element. StartElement calls this before pushing and EndElement after
  // popping, so both tags of an element get the same depth.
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
  // Checked before the file is closed and released; closing can fail as well when buffered data is
  // written, so it is tested separately.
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
           (p_Escape ? XMLString(aAttributes.GetValue(i)) : aAttributes.GetValue(i)) + "\"";
  }
  CloseStartTag();
  // No break directly after text, where added white space would become content. Without a
  // declaration the root starts the output, so it gets none either.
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
  // Only the innermost open element may end; with nothing open this throws too.
  if (p_Open.empty() || p_Open.back() != name)
    throw ESAXWriteError("End of element \"" + name + "\" does not match the open element");
  p_Open.pop_back();
  p_RootDone = p_Open.empty();
  // Still open means neither child nor text came, so the element collapses to the short form.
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
  std::string text = p_Escape ? XMLString(aText) : std::string(aText);
  // Even an empty text closes the start tag, so the element ends as <a></a> rather than <a/>.
  CloseStartTag();
  Out() << text;
  p_HadText = true;
}
