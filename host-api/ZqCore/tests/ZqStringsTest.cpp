/*
 * Checks the conversions between values and text: floating point numbers, integers, lists, colours
 * and XML attributes. Most tests run a table of cases, and many read the written text back, since
 * saved numbers must return as the same value. Text that is refused must raise EZqError or, in the
 * Try functions, leave the output alone. The last two tests switch the locale of the whole
 * process, run one shared set of checks and put the old locale back, so that a decimal comma
 * cannot leak into the text.
 */
#include <gtest/gtest.h>

#include <expat.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "ZqCore/ZqStrings.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ZqStrings, FloatToStrGivesShortestRoundTripText) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain digits are used from 0.0001 up to 100000000000000; 0.00001 and 1e15 already take an
  // exponent, written without a plus sign or leading zeros. Negative zero loses its sign, which
  // the read-back accepts because -0.0 equals 0.0.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-3.0, "-3"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {100000000000000.0, "100000000000000"},
      {1e15, "1E15"},
      {123456789012345678.0, "1.2345678901234568E17"},
      {-2.5e300, "-2.5E300"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, FloatToStr(c.value));
    double back = StrToFloat(c.text);
    // A NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(back));
    else
      EXPECT_EQ(c.value, back) << c.text;
  }
}

TEST(ZqStrings, FloatToStrRoundTripsAnyDouble) {
  // The fixed seed gives the same bit patterns on every run, so a failure can be repeated. It must
  // not be 0, because the shifts below would then give 0 for ever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double value;
    // Copies the bits, not the number, so tiny, huge and denormal values all turn up.
    std::memcpy(&value, &state, sizeof value);
    // Some patterns are infinities or NaNs, and a NaN would fail the comparison below.
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(value, StrToFloat(FloatToStr(value))) << FloatToStr(value);
  }
}

TEST(ZqStrings, FloatToStrFAndFixedFormats) {
  using F = TFloatFormat;
  struct Case {
    double value;
    F format;
    int precision, digits;
    const char* text;
  };
  // Precision counts significant digits. The last number is the least count of exponent digits for
  // ffGeneral and ffExponent, but the decimals for ffFixed. Precision is applied first: 1.23456789
  // with 4 becomes 1.235 and is then filled up to 1.235000. 123456 has more whole digits than 4,
  // so even ffFixed falls back to an exponent. Exact ties go away from zero, 2.5 to 3 and -0.125
  // to -0.13, unlike in RoundHalfEven.
  const Case cases[] = {
      {0.1 + 0.2, F::ffGeneral, 15, 0, "0.3"},
      {1234.5678, F::ffGeneral, 6, 0, "1234.57"},
      {1234567.0, F::ffGeneral, 6, 0, "1.23457E6"},
      {0.000012345, F::ffGeneral, 15, 2, "1.2345E-05"},
      {1234.5, F::ffExponent, 4, 2, "1.235E+03"},
      {-0.00012, F::ffExponent, 3, 0, "-1.20E-4"},
      {0.0, F::ffExponent, 2, 1, "0.0E+0"},
      {3.14159, F::ffFixed, 15, 2, "3.14"},
      {2.5, F::ffFixed, 15, 0, "3"},
      {0.125, F::ffFixed, 15, 2, "0.13"},
      {-0.125, F::ffFixed, 15, 2, "-0.13"},
      {0.145, F::ffFixed, 15, 2, "0.14"},  // 0.145 is stored a little below
      {999.996, F::ffFixed, 15, 2, "1000.00"},
      {-0.001, F::ffFixed, 15, 2, "0.00"},
      {1.23456789, F::ffFixed, 4, 6, "1.235000"},
      {123456.0, F::ffFixed, 4, 2, "1.235E5"},
      {kInf, F::ffFixed, 15, 2, "INF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, FloatToStrF(c.value, c.format, c.precision, c.digits)) << c.text;

  EXPECT_EQ("12.3456", FormatFixed(12.34564, 4));
  EXPECT_EQ("7.8900", FormatFixed(7.89, 4));
  EXPECT_EQ("255", FormatFixed(255.0, 0));
  EXPECT_EQ("-0.50", FormatFixed(-0.5, 2));
  EXPECT_EQ("0.00", FormatFixed(-0.001, 2));
  EXPECT_EQ("0.01", FormatFixed(0.005, 2));  // 0.005 is stored a little above
  // FormatFixed does not switch to an exponent, however large the value.
  EXPECT_EQ("100000000000000000000.0", FormatFixed(1e20, 1));
  // Digits past the seventeenth come from the exact stored value, 0.10000000000000000555, and are
  // not filled with zeros.
  EXPECT_EQ("0.100000000000000006", FormatFixed(0.1, 18));
}

TEST(ZqStrings, FormatFloatDigitPatterns) {
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // A 0 always prints a digit, while a # prints one only where it is needed, so 0.5 under #.## has
  // no leading zero. A comma groups by thousands, quoted text is copied, and a point with no
  // decimals after it is dropped. An empty pattern gives the shortest text.
  const Case cases[] = {
      {"0.###", 12.0, "12"},      {"0.###", 12.5, "12.5"},    {"0.###", 1.23456, "1.235"},
      {"0.###", 0.0004, "0"},     {"0.###", -0.0004, "0"},    {"0.###", -2.25, "-2.25"},
      {"0.00", 3.0, "3.00"},      {"0.0#", 3.456, "3.46"},    {"0.0#", 3.4, "3.4"},
      {"#.##", 0.5, ".5"},        {"000", 7.0, "007"},        {"0", 2.5, "3"},
      {"0", 3.5, "4"},            {"", 0.25, "0.25"},         {"000.", 12.4, "012"},
      {"#,##0.00", 1234.5, "1,234.50"},   {"#,##0.000", 0.0123, "0.012"},
      {"#,##0", -1234567.0, "-1,234,567"}, {"#,##0", 999.0, "999"},
      {"0.0' km'", 2.25, "2.3 km"},       {"\"~\"0", 5.0, "~5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, FormatFloat(c.pattern, c.value)) << c.pattern << " " << c.value;
  // Letters outside quotes, a quote left open and quoted text between digits are all refused.
  EXPECT_THROW(FormatFloat("0.00 km", 1.0), EZqError);
  EXPECT_THROW(FormatFloat("0.0' km", 1.0), EZqError);
  EXPECT_THROW(FormatFloat("0'a'0", 1.0), EZqError);
}

TEST(ZqStrings, StrToFloatAcceptsDecimalText) {
  struct Case {
    const char* text;
    double value;
  };
  // White space around the number is ignored. A number too small for a double becomes 0, while one
  // too large, 1e400 below, is refused.
  const Case cases[] = {
      {"0", 0.0},      {"  12.5 ", 12.5}, {"+3", 3.0},      {"-3.25e2", -325.0},
      {".5", 0.5},     {"5.", 5.0},       {"1E-5", 1e-5},   {"\t7\r\n", 7.0},
      {"1e-400", 0.0}, {"inf", kInf},     {"-INF", -kInf},  {"00012", 12.0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, StrToFloat(c.text)) << c.text;
  EXPECT_TRUE(std::isnan(StrToFloat("NaN")));
}

TEST(ZqStrings, StrToFloatRefusesWhatIsNoNumber) {
  const char* bad[] = {"", "   ", "abc", "1,5", "1.5.2", "12abc", "--1", "+-1", "1e",
                       "0x10", "1e400", "1 2"};
  for (const char* text : bad) {
    double value = 42;
    EXPECT_FALSE(TryStrToFloat(text, value)) << text;
    // The 42 shows that a failed try does not write its output, so callers can set a default
    // beforehand.
    EXPECT_EQ(42, value) << text;
    EXPECT_EQ(-1.0, StrToFloatDef(text, -1.0)) << text;
  }
  try {
    StrToFloat("1,5");
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_STREQ("'1,5' is not a valid floating point value", e.what());
  }
}

TEST(ZqStrings, Integers) {
  EXPECT_EQ("0", IntToStr(0));
  EXPECT_EQ("-9223372036854775808", IntToStr(std::numeric_limits<int64_t>::min()));
  struct Case {
    const char* text;
    int64_t value;
  };
  // A $ or 0x starts a hexadecimal number, and the sign comes before it: -$10 is -16. Both ends of
  // the 32-bit range are still accepted, and the first value beyond either end is refused in the
  // list below.
  const Case good[] = {{"42", 42},          {" -17 ", -17},       {"+8", 8},
                       {"$FF", 255},        {"-$10", -16},        {"0x7fffffff", 2147483647},
                       {"2147483647", 2147483647}, {"-2147483648", -2147483648LL}};
  for (const Case& c : good) EXPECT_EQ(c.value, StrToInt(c.text)) << c.text;
  const char* bad[] = {"", "1.5", "2147483648", "-2147483649", "12a", "$", "--3", "1 2", "0x"};
  for (const char* text : bad) {
    int32_t value = 7;
    EXPECT_FALSE(TryStrToInt(text, value)) << text;
    EXPECT_EQ(7, value);
    EXPECT_EQ(-1, StrToIntDef(text, -1)) << text;
  }
  EXPECT_EQ(2147483648LL, StrToInt64("2147483648"));
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), StrToInt64("-9223372036854775808"));
  // One above the largest 64-bit value, so the default is returned and not a wrapped number.
  EXPECT_EQ(5, StrToInt64Def("9223372036854775808", 5));
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_STREQ("'x1' is not a valid integer value", e.what());
  }
}

TEST(ZqStrings, NumberListsReadBack) {
  const double frame[9] = {1.5, -2, 3e-7, 0.1 + 0.2, 0, 1, 1234567.125, -0.5, 1e300};
  std::string text = DoublesToStr(frame);
  EXPECT_EQ("1.5 -2 3E-7 0.30000000000000004 0 1 1234567.125 -0.5 1E300", text);
  std::vector<double> back = StrToDoubles(text);
  ASSERT_EQ(9u, back.size());
  // Exact equality holds because each number is written with enough digits to identify its double.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(frame[i], back[i]);

  EXPECT_EQ((std::vector<double>{1, 2, 3}), StrToDoubles("  1   2\t3\n"));
  // Empty fields between or after separators are skipped and do not count as zeros, so a list can
  // come back shorter than its separators suggest.
  EXPECT_EQ((std::vector<double>{1.5, 2}), StrToDoubles("1.5;;2;", ';'));
  EXPECT_TRUE(StrToDoubles("   ").empty());
  try {
    StrToDoubles("1 2 x 4");
    FAIL();
  } catch (const EZqError& e) {
    // The message quotes only the item that failed, not the whole list.
    EXPECT_STREQ("'x' is not a valid floating point value", e.what());
  }

  EXPECT_EQ("1 2 3 4 5 6", IntegersToStr({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ((std::vector<int32_t>{1, -2, 3}), StrToIntegers("1 -2 3"));
  EXPECT_EQ((std::vector<int32_t>{4, 5}), StrToIntegers("4,5", ','));
  EXPECT_THROW(StrToIntegers("1 2.5"), EZqError);
  EXPECT_EQ("", DoublesToStr(std::span<const double>()));
}

TEST(ZqStrings, ColoursAsText) {
  EXPECT_EQ("255 128 0", Color3BToStr({255, 128, 0}));
  EXPECT_EQ((TColor3B{255, 128, 0}), StrToColor3B("255 128 0"));
  EXPECT_EQ((TColor3B{0, 0, 0}), StrToColor3B(Color3BToStr({})));
  // A colour needs exactly three numbers from 0 to 255; values outside are refused, not clamped.
  const char* bad[] = {"", "1 2", "1 2 3 4", "256 0 0", "-1 0 0", "a b c"};
  for (const char* text : bad) EXPECT_THROW(StrToColor3B(text), EZqError) << text;
}

// What an XML parser hands back for an attribute written with XMLString.
std::string ParseAttribute(const std::string& escaped) {
  // The value stands between double quotes, so a quote left unescaped would end it early and the
  // parse would fail.
  std::string document = "<a v=\"" + escaped + "\"/>";
  std::string value;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &value);
  // Expat takes a plain function pointer, so the lambda captures nothing and reaches the string
  // through the user data. The attributes arrive as name, value, name, value, which makes atts[1]
  // the value of the only one. It is copied because expat owns that memory.
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** atts) {
    *static_cast<std::string*>(data) = atts[1];
  });
  bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) ==
            XML_STATUS_OK;
  XML_ParserFree(parser);
  // A failed parse returns text that matches no case, so it shows up as a plain mismatch.
  return ok ? value : "<not well-formed>";
}

TEST(ZqStrings, XMLStringEscapesAttributeText) {
  struct Case {
    std::string in, escaped;
  };
  // An XML parser turns a raw tab or line break in an attribute into a space, so these are written
  // as character references. Text that already looks escaped is escaped again, or it would read
  // back as a bare &.
  const Case cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"&amp; already", "&amp;amp; already"},
      {"tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.escaped, XMLString(c.in));
    EXPECT_EQ(c.in, ParseAttribute(XMLString(c.in))) << c.escaped;
  }
  // What XML cannot carry becomes U+FFFD; the document stays readable.
  const std::string replacement = "\xEF\xBF\xBD";
  // The length of 5 keeps the zero byte inside the string. U+FFFE, the last case, is well-formed
  // UTF-8 but still not allowed in XML.
  const Case lossy[] = {
      {std::string("nul\0x", 5), "nul" + replacement + "x"},
      {"bell\x07", "bell" + replacement},
      {"bad \xC3 utf8", "bad " + replacement + " utf8"},
      {"\xEF\xBF\xBE", replacement},
  };
  for (const Case& c : lossy) {
    EXPECT_EQ(c.escaped, XMLString(c.in));
    // The result is compared with the escaped text and not the input, because the replaced
    // character cannot be recovered.
    EXPECT_EQ(c.escaped, ParseAttribute(XMLString(c.in)));
  }
}

// A numpunct with a comma, as a German user's locale has it.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 means groups of three digits, so a stream using this locale would
  // print 1.234,5.
  std::string do_grouping() const override { return "\3"; }
};

void ExpectNumbersUnchanged() {
  EXPECT_EQ("1234.5", FloatToStr(1234.5));
  EXPECT_EQ("1234.50", FormatFixed(1234.5, 2));
  EXPECT_EQ("1.235E+03", FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2));
  EXPECT_EQ("0.5", FormatFloat("0.###", 0.5));
  EXPECT_EQ(1234.5, StrToFloat("1234.5"));
  EXPECT_EQ(0.0, StrToFloat("1e-400"));  // the path through the C library
  // The comma is refused even while the locale in force writes numbers that way.
  EXPECT_THROW(StrToFloat("1234,5"), EZqError);
  EXPECT_EQ("0.5 1.25", DoublesToStr({0.5, 1.25}));
  EXPECT_EQ((std::vector<double>{0.5, 1.25}), StrToDoubles("0.5 1.25"));
}

TEST(ZqStrings, NumbersIgnoreTheGlobalCppLocale) {
  // The locale takes ownership of the facet and deletes it, so nothing has to be freed here. A
  // locale mixed from a facet has no name to pass on to the C library, hence the separate test for
  // the C locale.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  ExpectNumbersUnchanged();
  std::locale::global(previous);
}

TEST(ZqStrings, NumbersIgnoreTheCLocale) {
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Systems spell the same locale differently, and the first name that can be set wins.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  bool found = false;
  for (const char* name : names)
    if (std::setlocale(LC_ALL, name)) {
      found = true;
      break;
    }
  // Without such a locale the checks would pass and prove nothing, so the test is reported as
  // skipped.
  if (!found) GTEST_SKIP() << "no comma-decimal C locale installed";
  // Makes sure that the decimal comma is really in force before the checks rely on it.
  EXPECT_STREQ(",", std::localeconv()->decimal_point);
  ExpectNumbersUnchanged();
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
