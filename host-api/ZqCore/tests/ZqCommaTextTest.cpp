/*
 * Checks delimited text both ways: a table of texts with the items they split into, then a list
 * joined and split back unchanged.
 */
#include <gtest/gtest.h>

#include "ZqCore/ZqCommaText.h"

TEST(ZqCommaTextTest, SplitsAsTheStringListsRead) {
  struct Case {
    std::string text;
    char delimiter;
    bool strict;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b c", ',', false, {"a", "b", "c"}},
      {" \"x, \"\"y\"\"\" ,z,", ',', false, {"x, \"y\"", "z", ""}},
      {"a b;c", ';', true, {"a b", "c"}},
      {"\"open", ',', false, {"open"}},
      {"", ',', false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ZqSplitDelimitedText(c.text, c.delimiter, '"', c.strict), c.items) << c.text;
}

TEST(ZqCommaTextTest, JoinedItemsSplitBackWhole) {
  std::vector<std::string> items = {"plain", "with blank", "a,b", "q\"uote", "", "tab\there"};
  std::string text = ZqJoinDelimitedText(items);
  EXPECT_EQ(text, "plain,\"with blank\",\"a,b\",\"q\"\"uote\",,\"tab\there\"");
  EXPECT_EQ(ZqSplitCommaText(text), items);
  // A lone empty item needs its quotes, since empty text splits into no items; among others it can
  // stand bare between two commas.
  EXPECT_EQ(ZqJoinDelimitedText({""}), "\"\"");
}
