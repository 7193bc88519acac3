// A plug-in's table of user-interface texts, read by number.
//
// A table is UTF-8 text, with or without a byte-order mark: a title line
// (most begin with "#"), then one line per text, "ID=<number>;TEXT=<text>",
// a blank allowed after the semicolon; blank lines and further "#" lines may
// stand between; lines end in CR LF or LF.  In a text, "\n" stands for a line
// break (CR LF).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqBase.h"

class TControl;

// The font name the host gives its windows in the language (1 to 7;
// English for any other number): Tahoma for English, French and Italian,
// "MS UI Gothic" for Japanese, "Gulim" for Korean, "SimSun" for
// simplified and "PMingLiU" for traditional Chinese.
ZQ_API std::string LanguageFontName(int language);
// Gives the control (a form or frame) and every control inside it the font
// name of that language; the size and style stay.
ZQ_API void SetFontLanguage(TControl* control, int language);
// The same for the host's language (English without a host).
ZQ_API void SetFontLanguage(TControl* control);

class ZQ_API UnicodeResClass : public TObject {
 public:
  // Empty, for the English table.
  UnicodeResClass();
  // Loads the module's table for the host language (1 to 7) at once.
  UnicodeResClass(const ZqResourceModule& module, int language);
  // A table given as text.
  explicit UnicodeResClass(std::string_view tableText);

  // "ResourceStrings_Eng", "_Jpn", "_Kor", "_Chs", "_Fra", "_Cht", "_Ita" for
  // the languages 1 to 7; English for any other number.
  static std::string ResourceNameFor(int language);

  int GetLanguage() const { return p_Language; }
  void SetLanguage(int language) { p_Language = language; }

  void Clear();
  // Clears the table and loads the module's table for the language held,
  // or the English one when the module has none for it.  False when the
  // module has neither (the table stays empty).
  bool LoadFromModule(const ZqResourceModule& module);
  // Clears the table and reads the text.
  void LoadFromText(std::string_view tableText);

  // SetFontLanguage(form): the host language's font for the form.
  static void SetFont(TControl* form) { SetFontLanguage(form); }

  // The text of that number; empty when the table has none.
  std::string GetString(int number) const;
  bool HasString(int number) const { return p_Texts.count(number) != 0; }
  size_t GetCount() const { return p_Texts.size(); }
  const std::string& GetTitle() const { return p_Title; }
  // The resource the table came from; empty when none was loaded.
  const std::string& GetResourceName() const { return p_ResourceName; }
  // Lines that are not texts, and numbers given twice (the later text wins).
  const std::vector<std::string>& GetProblems() const { return p_Problems; }

 private:
  int p_Language = 1;
  std::string p_Title;
  std::string p_ResourceName;
  std::map<int, std::string> p_Texts;
  std::vector<std::string> p_Problems;
};
