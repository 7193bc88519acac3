/*
 * Checks how numbered texts are looked up in language tables, both embedded in a module and passed
 * in as a string. A language number leads to a resource name, and the English table steps in when
 * that resource is not embedded. The table's text is then split into a title and lines of the form
 * "ID=7; TEXT=seven". Lines that cannot be read are collected as problems while the others stay
 * usable, and asking for a number without a text gives an empty string.
 */
#include <gtest/gtest.h>

#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginControls/ZqResources.h"

namespace {

// The test program embeds the tables of tests/data/texts: English, Japanese,
// French and traditional Chinese; Korean, simplified Chinese and Italian are
// missing.
TEST(TextTableTest, TheHostLanguageChoosesTheTable) {
  // Languages 3, 4 and 7 have names but no embedded table, and 0 and 8 lie outside the range 1 to
  // 7. All five end up with the English table.
  struct Case {
    int language;
    const char* resource;
    const char* text1;
  } cases[] = {
      {1, "ResourceStrings_Eng", "English"}, {2, "ResourceStrings_Jpn", "日本語"},
      {3, "ResourceStrings_Eng", "English"}, {4, "ResourceStrings_Eng", "English"},
      {5, "ResourceStrings_Fra", "Français"}, {6, "ResourceStrings_Cht", "繁體中文"},
      {7, "ResourceStrings_Eng", "English"}, {0, "ResourceStrings_Eng", "English"},
      {8, "ResourceStrings_Eng", "English"},
  };
  for (const Case& c : cases) {
    UnicodeResClass res(HInstance(), c.language);
    EXPECT_EQ(res.GetResourceName(), c.resource) << c.language;
    EXPECT_EQ(res.GetString(1), c.text1) << c.language;
    // The number asked for is kept even after the fallback: language 3 reads English texts but
    // still answers 3.
    EXPECT_EQ(res.GetLanguage(), c.language);
  }
}

TEST(TextTableTest, ResourceNamesFollowTheLanguageOrder) {
  const char* names[] = {"ResourceStrings_Eng", "ResourceStrings_Jpn", "ResourceStrings_Kor",
                         "ResourceStrings_Chs", "ResourceStrings_Fra", "ResourceStrings_Cht",
                         "ResourceStrings_Ita"};
  // The name depends on the number alone, so 3 gives the Korean name here although loading it
  // falls back to English. Numbers start at 1, the array at 0.
  for (int language = 1; language <= 7; ++language)
    EXPECT_EQ(UnicodeResClass::ResourceNameFor(language), names[language - 1]);
}

TEST(TextTableTest, TheEmbeddedEnglishTableReadsInFull) {
  // Byte-order mark, CR LF, blank lines, a line without the blank after ';'.
  UnicodeResClass res(HInstance(), 1);
  // The title keeps its "# ", but the byte-order mark before it is gone.
  EXPECT_EQ(res.GetTitle(), "# Test resource strings");
  EXPECT_EQ(res.GetString(0), "&Test...");
  EXPECT_EQ(res.GetString(2), "No blank after the semicolon");
  EXPECT_EQ(res.GetString(3), "Width: 10 m × 5 m");
  EXPECT_EQ(res.GetString(4), "First line\r\nSecond line");
  EXPECT_EQ(res.GetString(1000), "Ascending\u3000Order");
  // The count is of texts, not the highest number: 0 to 4 and 1000 make six.
  EXPECT_EQ(res.GetCount(), 6u);
  EXPECT_TRUE(res.GetProblems().empty());
  EXPECT_EQ(res.GetString(5), "");
  EXPECT_EQ(res.GetString(-1), "");
}

TEST(TextTableTest, TheJapaneseTableHasNoMarkAndLineFeedsOnly) {
  UnicodeResClass res(HInstance(), 2);
  EXPECT_EQ(res.GetTitle(), "Test resource strings");
  EXPECT_EQ(res.GetString(0), "テスト...");
  EXPECT_EQ(res.GetString(2), "セミコロン");
  EXPECT_TRUE(res.GetProblems().empty());
}

TEST(TextTableTest, ReloadingForAnotherLanguageReplacesTheTexts) {
  UnicodeResClass res;
  EXPECT_EQ(res.GetString(1), "");
  res.SetLanguage(2);
  ASSERT_TRUE(res.LoadFromModule(HInstance()));
  EXPECT_EQ(res.GetString(2), "セミコロン");
  // The Japanese table had a text 2 and the French has none, so an old text showing through would
  // reveal a merge instead of a replacement.
  res.SetLanguage(5);
  ASSERT_TRUE(res.LoadFromModule(HInstance()));
  EXPECT_EQ(res.GetString(1), "Français");
  EXPECT_EQ(res.GetString(2), "");  // the French table has no text 2
  res.Clear();
  EXPECT_EQ(res.GetCount(), 0u);
}

TEST(TextTableTest, AModuleWithoutTablesGivesAnEmptyTable) {
  // The single entry has no name, so neither the Japanese table nor the English fallback is found.
  // Loading then reports false and the resource name stays empty.
  const ZqResourceEntry none[] = {{nullptr, nullptr, 0}};
  const ZqResourceModule module{none};
  UnicodeResClass res(module, 2);
  EXPECT_EQ(res.GetCount(), 0u);
  EXPECT_EQ(res.GetResourceName(), "");
  EXPECT_FALSE(res.LoadFromModule(module));
}

TEST(TextTableTest, ResourcesAreFoundByNameIgnoringCase) {
  const ZqResourceModule& module = HInstance();
  ASSERT_NE(module.Find("resourcestrings_eng"), nullptr);
  EXPECT_EQ(module.Find("ResourceStrings_Eng"), module.Find("RESOURCESTRINGS_ENG"));
  EXPECT_EQ(module.Find("ResourceStrings_Ita"), nullptr);
  const ZqResourceEntry* eng = module.Find("ResourceStrings_Eng");
  // The raw resource still begins with the UTF-8 mark, which is removed when the table is parsed,
  // not when it is found.
  EXPECT_EQ(eng->Text().substr(0, 3), "\xEF\xBB\xBF");
  // A zero byte follows the data and is not counted in size.
  EXPECT_EQ(eng->data[eng->size], 0);
}

TEST(TextTableTest, TableTextsInEveryLayout) {
  // Each row is a whole table with one lookup. A first line that is already an "ID=" line counts
  // as a text, not as a title. Only the first "; TEXT=" separates, so "a=b; TEXT=c" comes back
  // whole, and trailing blanks belong to the text.
  struct Case {
    const char* name;
    std::string text;
    int number;
    std::string expected;
  } cases[] = {
      {"BOM and CR LF", "\xEF\xBB\xBF# T\r\nID=7; TEXT=seven\r\n", 7, "seven"},
      {"no BOM, LF", "# T\nID=7; TEXT=seven\n", 7, "seven"},
      {"no line end at the end", "# T\r\nID=7; TEXT=seven", 7, "seven"},
      {"no blank after ';'", "# T\r\nID=7;TEXT=seven\r\n", 7, "seven"},
      {"a tab after ';'", "# T\r\nID=7;\tTEXT=seven\r\n", 7, "seven"},
      {"blank lines between", "# T\r\n\r\n\r\nID=7; TEXT=seven\r\n   \r\n", 7, "seven"},
      {"a title without '#'", "Rewindor resource strings\r\nID=7; TEXT=seven\r\n", 7, "seven"},
      {"no title at all", "ID=7; TEXT=seven\r\n", 7, "seven"},
      {"an empty text", "# T\r\nID=7; TEXT=\r\n", 7, ""},
      {"'=' and ';' inside the text", "# T\r\nID=7; TEXT=a=b; TEXT=c\r\n", 7, "a=b; TEXT=c"},
      {"blanks at the end kept", "# T\r\nID=7; TEXT=Radius :  \r\n", 7, "Radius :  "},
      {"large numbers", "# T\r\nID=20000; TEXT=big\r\n", 20000, "big"},
      {"an unknown number", "# T\r\nID=7; TEXT=seven\r\n", 8, ""},
      {"a number without a text", "# T\r\nID=7\r\n", 7, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeResClass(c.text).GetString(c.number), c.expected) << c.name;
}

TEST(TextTableTest, BrokenLinesAreListedAndTheRestKept) {
  UnicodeResClass res(std::string_view(
      "# T\r\n"
      "ID=1; TEXT=one\r\n"
      "ID=x; TEXT=bad number\r\n"
      "ID=2 TEXT=no semicolon\r\n"
      "ID=3; TXT=misspelt\r\n"
      "# a comment\r\n"
      "free text\r\n"
      "ID=4; TEXT=four\r\n"
      "ID=1; TEXT=one again\r\n"));
  // The later of two texts with the same number wins, though the repetition is listed as a
  // problem.
  EXPECT_EQ(res.GetString(1), "one again");
  EXPECT_EQ(res.GetString(4), "four");
  EXPECT_EQ(res.GetCount(), 2u);
  ASSERT_EQ(res.GetProblems().size(), 5u);
  EXPECT_NE(res.GetProblems()[0].find("line 3"), std::string::npos);
  EXPECT_NE(res.GetProblems()[4].find("text 1 given again"), std::string::npos);
}

}  // namespace
