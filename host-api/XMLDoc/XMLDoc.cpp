/*
 * Wraps pugixml behind TXMLNode and TXMLDocument. The document owns the tree, while a node only
 * holds a pointer into it, so nodes are valid no longer than the tree they came from; LoadFromXML,
 * and GetDocBinding when it replaces the root, discard that tree. Typed getters read the attribute
 * text, convert it and report failures through Malformed, and typed setters format the value and
 * go through SetAttribute.
 */
#include "XMLDoc/XMLDoc.h"

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

#include "ZqCore/ZqStrings.h"

namespace {

// A null pointer gives pugixml's empty node, whose names and values read as empty text and whose
// searches find nothing.
pugi::xml_node Node(pugi::xml_node_struct* aNode) { return pugi::xml_node(aNode); }

// pugixml takes zero-terminated names.
std::string Name(std::string_view aName) { return std::string(aName); }

}  // namespace

// ------------------------------------------------------------ nodes

std::string TXMLNode::NodeName() const { return Node(p_node).name(); }

bool TXMLNode::HasAttribute(std::string_view aName) const {
  return !Node(p_node).attribute(Name(aName).c_str()).empty();
}

// A missing attribute and an empty one both give ""; HasAttribute tells them apart.
std::string TXMLNode::GetAttribute(std::string_view aName) const {
  return Node(p_node).attribute(Name(aName).c_str()).value();
}

void TXMLNode::SetAttribute(std::string_view aName, std::string_view aValue) {
  pugi::xml_node node = Node(p_node);
  const std::string name = Name(aName);
  pugi::xml_attribute attribute = node.attribute(name.c_str());
  if (attribute.empty()) attribute = node.append_attribute(name.c_str());
  attribute.set_value(std::string(aValue).c_str());
}

// Throws on both paths and never returns, which is why GetBoolean can end with a call to it.
// Presence is checked only now, after a conversion failed, to choose between the two messages.
void TXMLNode::Malformed(std::string_view aName, std::string_view aType) const {
  const std::string where = "attribute \"" + Name(aName) + "\" of \"" + NodeName() + "\"";
  if (!HasAttribute(aName)) throw EXMLDocError("The " + where + " is missing.");
  throw EXMLDocError("'" + GetAttribute(aName) + "' of the " + where + " is not a valid " + std::string(aType) +
                     " value.");
}

int32_t TXMLNode::GetInteger(std::string_view aName) const {
  int32_t value = 0;
  if (!TryStrToInt(GetAttribute(aName), value)) Malformed(aName, "integer");
  return value;
}

int64_t TXMLNode::GetInt64(std::string_view aName) const {
  int64_t value = 0;
  if (!TryStrToInt64(GetAttribute(aName), value)) Malformed(aName, "integer");
  return value;
}

double TXMLNode::GetDouble(std::string_view aName) const {
  double value = 0;
  if (!TryStrToFloat(GetAttribute(aName), value)) Malformed(aName, "floating point");
  return value;
}

float TXMLNode::GetSingle(std::string_view aName) const {
  const double value = GetDouble(aName);
  // The limit is the largest finite single. 1e39 is refused, while infinities and NaN pass and
  // keep their meaning in the cast.
  if (std::isfinite(value) && std::fabs(value) > 3.4028234663852886e38) Malformed(aName, "single precision");
  return static_cast<float>(value);
}

bool TXMLNode::GetBoolean(std::string_view aName) const {
  const std::string text = GetAttribute(aName);
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  Malformed(aName, "boolean");
}

void TXMLNode::SetInteger(std::string_view aName, int64_t aValue) { SetAttribute(aName, IntToStr(aValue)); }
void TXMLNode::SetDouble(std::string_view aName, double aValue) { SetAttribute(aName, FloatToStr(aValue)); }
// The single's exact value as a double reads back to the same single.
void TXMLNode::SetSingle(std::string_view aName, float aValue) {
  SetAttribute(aName, FloatToStr(static_cast<double>(aValue)));
}
void TXMLNode::SetBoolean(std::string_view aName, bool aValue) { SetAttribute(aName, aValue ? "true" : "false"); }

// Finds the first child of that name or appends one, so a call meant only to read can change the
// document.
TXMLNode TXMLNode::ChildNode(std::string_view aName) {
  const std::string name = Name(aName);
  pugi::xml_node child = Node(p_node).child(name.c_str());
  if (child.empty()) child = Node(p_node).append_child(name.c_str());
  return TXMLNode(child.internal_object());
}

int TXMLNode::ChildCount(std::string_view aName) const {
  int count = 0;
  // Continuing with the child's own name skips siblings of other names.
  for (pugi::xml_node child = Node(p_node).child(Name(aName).c_str()); child;
       child = child.next_sibling(child.name()))
    ++count;
  return count;
}

// The index counts only children of that name: under a, b, a, Child("a", 1) is the third node. A
// negative index or one past the end gives a null node.
TXMLNode TXMLNode::Child(std::string_view aName, int aIndex) const {
  if (aIndex < 0) return {};
  pugi::xml_node child = Node(p_node).child(Name(aName).c_str());
  for (; child && aIndex > 0; --aIndex) child = child.next_sibling(child.name());
  return TXMLNode(child.internal_object());
}

TXMLNode TXMLNode::AddChild(std::string_view aName) {
  return TXMLNode(Node(p_node).append_child(Name(aName).c_str()).internal_object());
}

// The index again counts children of the same name. Under a, b, a, index 1 puts the new node
// between b and the second a; an index with no such child, negative ones included, appends at the
// end.
TXMLNode TXMLNode::InsertChild(std::string_view aName, int aIndex) {
  const TXMLNode before = Child(aName, aIndex);
  if (before.IsNull()) return AddChild(aName);
  return TXMLNode(Node(p_node).insert_child_before(Name(aName).c_str(), Node(before.p_node)).internal_object());
}

void TXMLNode::ClearChildren(std::string_view aName) {
  pugi::xml_node node = Node(p_node);
  // An empty name removes every child node, text included; attributes stay.
  if (aName.empty()) {
    while (node.first_child()) node.remove_child(node.first_child());
    return;
  }
  const std::string name = Name(aName);
  while (pugi::xml_node child = node.child(name.c_str())) node.remove_child(child);
}

std::string TXMLNode::XML() const {
  if (!p_node) return {};
  std::ostringstream text;
  // The raw format adds no indentation or line breaks, so the text holds only what the tree does.
  Node(p_node).print(text, "", pugi::format_raw, pugi::encoding_utf8);
  return text.str();
}

// ------------------------------------------------------------ documents

TXMLDocument::TXMLDocument() : p_document(std::make_unique<pugi::xml_document>()) {}
// Defined here, where pugi::xml_document is a complete type, as deleting it requires.
TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::LoadFromXML(std::string_view aText) {
  p_document->reset();
  // Blank text is accepted and leaves an empty document, whose DocumentElement is a null node.
  if (Trim(aText).empty()) return;
  const pugi::xml_parse_result result =
      p_document->load_buffer(aText.data(), aText.size(), pugi::parse_default, pugi::encoding_utf8);
  // Text without a root element, such as a lone comment, is not treated as an error either.
  if (result || result.status == pugi::status_no_document_element) return;
  // pugixml keeps what it parsed before the error, so the partial tree is dropped before throwing.
  p_document->reset();
  throw EXMLDocError(std::string("The XML text is not well-formed: ") + result.description() + " at offset " +
                     std::to_string(result.offset) + ".");
}

TXMLNode TXMLDocument::DocumentElement() const {
  return TXMLNode(p_document->document_element().internal_object());
}

// Returns the root if it has the wanted name. Otherwise the whole content is discarded and a new
// empty root of that name is made, so nodes taken earlier must not be used after that.
TXMLNode TXMLDocument::GetDocBinding(std::string_view aName) {
  pugi::xml_node root = p_document->document_element();
  if (root && root.name() == aName) return TXMLNode(root.internal_object());
  p_document->reset();
  return TXMLNode(p_document->append_child(Name(aName).c_str()).internal_object());
}
