/*
 * Reads numbered interface texts from a table into a map and gives controls the font name that
 * suits a language. A load from a module picks the resource by language, falls back to English and
 * hands the text to the line parser, which fills the map and notes the lines it could not use.
 * Each load clears the previous table first, but the chosen language survives, so a caller sets
 * the language and then loads. Lookups afterwards read the map alone.
 */
#include "ZqPluginControls/UnicodeRes.h"

#include <algorithm>

#include "SettingsFile.h"
#include "Vcl/Controls.h"
#include "ZqPluginCore/ZqServices.h"

using namespace zq_settings;

namespace {

std::string LineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has no follower and is copied. There is no way to escape the
    // backslash: after two of them an 'n' still makes a line break, with the first backslash kept.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

UnicodeResClass::UnicodeResClass() = default;

UnicodeResClass::UnicodeResClass(const ZqResourceModule& module, int language)
    : p_Language(language) {
  // The language must be set by now, since the load reads it. The result is dropped: without a
  // fitting table the object is simply empty.
  LoadFromModule(module);
}

UnicodeResClass::UnicodeResClass(std::string_view tableText) { LoadFromText(tableText); }

std::string UnicodeResClass::ResourceNameFor(int language) {
  static const char* const suffixes[] = {"Eng", "Jpn", "Kor", "Chs", "Fra", "Cht", "Ita"};
  if (language < 1 || language > 7) language = 1;
  return std::string("ResourceStrings_") + suffixes[language - 1];
}

void UnicodeResClass::Clear() {
  p_Title.clear();
  p_ResourceName.clear();
  p_Texts.clear();
  p_Problems.clear();
}

bool UnicodeResClass::LoadFromModule(const ZqResourceModule& module) {
  Clear();
  std::string name = ResourceNameFor(p_Language);
  const ZqResourceEntry* entry = module.Find(name);
  if (!entry) {
    name = ResourceNameFor(1);
    entry = module.Find(name);
  }
  if (!entry) return false;
  LoadFromText(entry->Text());
  // Set after the parsing, because LoadFromText clears the name along with the rest.
  p_ResourceName = name;
  return true;
}

void UnicodeResClass::LoadFromText(std::string_view tableText) {
  Clear();
  std::vector<std::string_view> lines = SplitLines(tableText);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (Trim(line).empty()) continue;
    if (line.substr(0, 3) != "ID=") {
      // The title can only be the first line, and a table that starts with an "ID=" line has none.
      if (i == 0)
        p_Title = line;
      else if (line[0] != '#')
        p_Problems.push_back("line " + std::to_string(i + 1) + ": not a text line");
      continue;
    }
    size_t semicolon = line.find(';');
    int32_t number = 0;
    std::string_view rest;
    if (semicolon != std::string_view::npos) {
      rest = line.substr(semicolon + 1);
      // With nothing but blanks left the search gives npos, and the minimum keeps the cut within
      // the view.
      rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    }
    // For "ID=12;TEXT=Ok" the semicolon is at 5, so the number is the 2 characters from 3, "12".
    // The semicolon test comes first because the length is meaningless without one.
    if (semicolon == std::string_view::npos || !ParseInt32(line.substr(3, semicolon - 3), number) ||
        rest.substr(0, 5) != "TEXT=") {
      p_Problems.push_back("line " + std::to_string(i + 1) + ": not a text line");
      continue;
    }
    if (p_Texts.count(number))
      p_Problems.push_back("line " + std::to_string(i + 1) + ": text " + std::to_string(number) +
                           " given again");
    p_Texts[number] = LineBreaks(rest.substr(5));
  }
}

// A missing number and an empty text look the same here; HasString tells them apart.
std::string UnicodeResClass::GetString(int number) const {
  auto it = p_Texts.find(number);
  return it == p_Texts.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- fonts

std::string LanguageFontName(int language) {
  static const char* const names[] = {"Tahoma", "MS UI Gothic", "Gulim", "SimSun", "Tahoma", "PMingLiU", "Tahoma"};
  return names[language >= 1 && language <= 7 ? language - 1 : 0];
}

void SetFontLanguage(TControl* control, int language) {
  if (!control) return;
  control->GetFont().Name = LanguageFontName(language);
  // Only a windowed control can hold others, so the cast decides whether to go deeper.
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < parent->GetControlCount(); ++i) SetFontLanguage(parent->GetControl(i), language);
}

void SetFontLanguage(TControl* control) {
  SetFontLanguage(control, theApplicationServices ? theApplicationServices->GetLanguage() : 1);
}
