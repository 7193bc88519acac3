/*
 * Converts shortcuts between a packed 16-bit value and text. The low twelve bits hold the key and
 * the bits above them the modifiers. Both directions use the same key table, so a name added there
 * can be written and read back.
 */
#include "Vcl/ShortCuts.h"

#include <utility>

#include "Vcl/VclText.h"

namespace {

// Names of the keys that are not a letter or a digit.
constexpr std::pair<uint16_t, const char*> kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},   {VK_LEFT, "Left"},   {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},   {VK_ADD, "Num +"},
    {VK_SUBTRACT, "Num -"}};

std::string KeyName(uint16_t key) {
  // Letters and digits have key codes equal to their ASCII characters.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  // VK_F1 + 6 gives "F7"; the range ends at F24.
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  for (auto& [code, name] : kKeyNames)
    if (code == key) return name;
  return {};
}

uint16_t KeyOfName(const std::string& name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
  }
  for (uint16_t f = 1; f <= 24; ++f)
    if (VclText::SameText(name, "F" + std::to_string(f))) return static_cast<uint16_t>(VK_F1 + f - 1);
  for (auto& [code, keyName] : kKeyNames)
    if (VclText::SameText(name, keyName)) return code;
  // A second spelling for reading only; the key is written as "Del".
  if (VclText::SameText(name, "Delete")) return VK_DELETE;
  return 0;
}

}  // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  // A key using any of the top four bits would be mistaken for modifiers, so it gives no shortcut.
  if (key & 0xF000) return 0;
  TShortCut sc = key & 0x0FFF;
  if (shift.Contains(ssShift)) sc |= scShift;
  if (shift.Contains(ssCtrl)) sc |= scCtrl;
  if (shift.Contains(ssAlt)) sc |= scAlt;
  return sc;
}

std::string ShortCutToText(TShortCut shortCut) {
  std::string key = KeyName(shortCut & 0x0FFF);
  // Modifiers without a known key give no text at all.
  if (key.empty()) return {};
  std::string text;
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scAlt) text += "Alt+";
  return text + key;
}

TShortCut TextToShortCut(const std::string& text) {
  TShortCut modifiers = 0;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    // A plus at the very end belongs to the key. In "Ctrl+Num +" the plus at 4 ends the modifier,
    // the one at 9 stops the loop, and "Num +" is looked up.
    if (plus == std::string::npos || plus + 1 >= text.size()) break;
    std::string part = text.substr(start, plus - start);
    if (VclText::SameText(part, "Ctrl")) modifiers |= scCtrl;
    else if (VclText::SameText(part, "Shift")) modifiers |= scShift;
    else if (VclText::SameText(part, "Alt")) modifiers |= scAlt;
    else break;
    start = plus + 1;
  }
  // An unknown modifier stays in the remainder: "Foo+S" is looked up whole, matches no key and
  // gives 0.
  uint16_t key = KeyOfName(text.substr(start));
  return key ? static_cast<TShortCut>(key | modifiers) : 0;
}
