/*
 * Binds the settings root to a document and reads the options that carry their own fallback
 * values.
 */
#include "model/MicroSimXMLSettings.h"

#include "ZqCore/ZqStrings.h"

bool TXMLSwarmcastSettingsType::OptionBoolean(const char* aName, bool aDefault) const {
  const std::string text = p_node.GetAttribute(aName);
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  return aDefault;
}

int32_t TXMLSwarmcastSettingsType::Get_CollisionRadius() const {
  int32_t value = 0;
  // Only text that does not convert gives 250; a stored 0 is returned as 0.
  return TryStrToInt(p_node.GetAttribute("CollisionRadius"), value) ? value : 250;
}

TXMLSwarmcastSettingsType GetSwarmcastSettings(TXMLDocument& aDocument) {
  return TXMLSwarmcastSettingsType(aDocument.GetDocBinding(TXMLSwarmcastSettingsType::ELEMENT));
}
