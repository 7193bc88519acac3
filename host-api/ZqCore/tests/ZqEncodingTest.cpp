#include <gtest/gtest.h>

#include <string>

#include "ZqCore/ZqEncoding.h"

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(ZqEncoding, Utf8AndUtf16RoundTrip) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65E5\u672C\u8A9E"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8));
    EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16));
    EXPECT_TRUE(IsValidUtf8(c.utf8));
  }
}

TEST(ZqEncoding, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a\x80z", "a" + kFFFD + "z"},                          // lone continuation byte
      {"a\xC0\xAFz", "a" + kFFFD + kFFFD + "z"},              // overlong form
      {"a\xED\xA0\x80z", "a" + kFFFD + kFFFD + kFFFD + "z"},  // encoded surrogate
      {"a\xE6\x97z", "a" + kFFFD + "z"},                      // cut short, then ASCII
      {"\xE6\x97", kFFFD},                                    // cut short by the end
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},    // above U+10FFFF
      {"\xFF\xFE", kFFFD + kFFFD},
      {"\xC3\xC3\xA9", kFFFD + "\xC3\xA9"},                   // the valid pair survives
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsValidUtf8(c.in));
    EXPECT_EQ(c.out, SanitizeUtf8(c.in));
    EXPECT_EQ(Utf8ToUtf16(c.out), Utf8ToUtf16(c.in));
  }
  // Unpaired surrogates in UTF-16.
  EXPECT_EQ("a" + kFFFD + "b", Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}));
  EXPECT_EQ(kFFFD + "b", Utf16ToUtf8(std::u16string{0xDC00, u'b'}));
  EXPECT_EQ("a" + kFFFD, Utf16ToUtf8(std::u16string{u'a', 0xDBFF}));
}

TEST(ZqEncoding, Windows1252IsTheDefaultAnsiCodePage) {
  EXPECT_EQ(1252, GetAnsiCodePage());
  // Every byte decodes, and encodes back to itself.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string text = AnsiToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(all, Utf8ToAnsi(text));

  EXPECT_EQ("\xE2\x82\xAC", AnsiToUtf8("\x80"));         // euro sign
  EXPECT_EQ("\xC5\xB8", AnsiToUtf8("\x9F"));             // Y with diaeresis
  EXPECT_EQ("\xC2\x81", AnsiToUtf8("\x81"));             // unassigned: U+0081
  EXPECT_EQ("caf\xE9", Utf8ToAnsi("caf\xC3\xA9"));
  EXPECT_EQ("\x93quoted\x94", Utf8ToAnsi("\xE2\x80\x9Cquoted\xE2\x80\x9D"));
  // What the code page cannot hold becomes a question mark, one per character.
  EXPECT_EQ("a??b", Utf8ToAnsi("a\xE6\x97\xA5\xF0\x9F\x98\x80" "b"));
  EXPECT_EQ("x?y", Utf8ToAnsi("x\xC3y"));
}

TEST(ZqEncoding, OtherCodePages) {
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  EXPECT_EQ("\x93\xFA\x96\x7B\x8C\xEA", Utf8ToCodePage(nihongo, 932));
  EXPECT_EQ(nihongo, CodePageToUtf8("\x93\xFA\x96\x7B\x8C\xEA", 932));
  EXPECT_EQ("a?b", Utf8ToCodePage("a\xC3\xA9" "b", 20127));
  EXPECT_EQ("a" + kFFFD + "b", CodePageToUtf8("a\xE9" "b", 20127));
  EXPECT_EQ("\xC3\xA9", CodePageToUtf8("\xE9", 28591));
  // ISO-2022-JP shifts into JIS X 0208 and back to ASCII at the end.
  EXPECT_EQ("\x1B$BF|K\\\x1B(B", Utf8ToCodePage("\xE6\x97\xA5\xE6\x9C\xAC", 50220));
  EXPECT_EQ("\xE6\x97\xA5\xE6\x9C\xAC", CodePageToUtf8("\x1B$BF|K\\\x1B(B", 50220));
  // Broken input neither throws nor loses what follows.
  EXPECT_EQ("A" + kFFFD, CodePageToUtf8("A\x81", 932));  // a lead byte cut short
  EXPECT_EQ("?z", Utf8ToCodePage("\xF0\x9F\x98\x80z", 50220));
  EXPECT_EQ("\x1B$BF|\x1B(B?", Utf8ToCodePage("\xE6\x97\xA5\xF0\x9F\x98\x80", 50220));

  EXPECT_FALSE(IsCodePageSupported(12345));
  EXPECT_THROW(CodePageToUtf8("x", 12345), EZqError);
  EXPECT_THROW(SetAnsiCodePage(12345), EZqError);

  SetAnsiCodePage(932);
  EXPECT_EQ(nihongo, AnsiToUtf8("\x93\xFA\x96\x7B\x8C\xEA"));
  EXPECT_EQ("\x93\xFA\x96\x7B\x8C\xEA", Utf8ToAnsi(nihongo));
  SetAnsiCodePage(1252);
  EXPECT_EQ(1252, GetAnsiCodePage());
}

}  // namespace
