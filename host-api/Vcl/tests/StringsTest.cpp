// String lists: editing, text forms, name=value lines, sorting, files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Vcl/DateUtils.h"
#include "Vcl/Strings.h"
#include "ZqCore/ZqStreams.h"

namespace {

std::vector<std::string> V(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

TEST(StringsTest, EditsKeepObjectsWithTheirStrings) {
  TStringList list;
  // These live on the stack, so the list must not own its objects, which is how it starts out.
  TObject a, b;
  list.Add("one");
  list.AddObject("two", &a);
  list.Insert(0, "zero");
  // An index equal to the count, here 3, is allowed and appends.
  list.InsertObject(3, "three", &b);
  EXPECT_EQ(list.ToVector(), V({"zero", "one", "two", "three"}));
  EXPECT_EQ(list.GetObject(2), &a);
  list.Delete(1);
  // After the deletion the list is zero, two, three; moving index 2 to the front carries &b along
  // with its string.
  list.Move(2, 0);
  EXPECT_EQ(list.ToVector(), V({"three", "zero", "two"}));
  EXPECT_EQ(list.GetObject(0), &b);
  // Lookups ignore case until SetCaseSensitive turns that off, after which the same search finds
  // nothing.
  EXPECT_EQ(list.IndexOf("TWO"), 2);
  EXPECT_EQ(list.IndexOfObject(&a), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("TWO"), -1);
  try {
    list.Get(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(list.Insert(5, "x"), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(StringsTest, TextJoinsWithLineBreaksAndSplitsAtAnyOfThem) {
  TStringList list;
  // A carriage return followed by a line feed is one break, while either alone is a break too. Two
  // full breaks in a row leave an empty string between them.
  list.SetText("a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(list.ToVector(), V({"a", "b", "c", "d", "", "e"}));
  // Every string is followed by a break, the last one too. Reading therefore takes a final break
  // as the end of the last line and not as the start of an empty one.
  EXPECT_EQ(list.GetText(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  list.SetText("only\r\n");
  EXPECT_EQ(list.ToVector(), V({"only"}));
  list.SetText("");
  EXPECT_EQ(list.GetCount(), 0);
}

struct TCommaCase {
  const char* text;
  std::vector<std::string> items;
};

// A doubled quote inside quotes stands for one quote, and an unclosed quote runs to the end of the
// text. A comma at the end adds an empty item, but empty text gives no items at all.
TEST(StringsTest, CommaTextReadsQuotesBlanksAndEmptyItems) {
  const TCommaCase cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b,c", {"a", "b", "c"}},                 // blanks separate too
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"  a ,  b  ", {"a", "b"}},
      {"\"unclosed", {"unclosed"}},
      {"", {}},
  };
  for (const TCommaCase& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(list.ToVector(), c.items) << "comma text: " << c.text;
  }
}

TEST(StringsTest, CommaTextQuotesWhatNeedsItAndRoundTrips) {
  TStringList list;
  for (const char* s : {"plain", "with blank", "a,b", "q\"uote", ""}) list.Add(s);
  // An empty string among others is written as nothing, so the last one shows only as the closing
  // comma and still reads back as an item.
  EXPECT_EQ(list.GetCommaText(), "plain,\"with blank\",\"a,b\",\"q\"\"uote\",");
  TStringList back;
  back.SetCommaText(list.GetCommaText());
  EXPECT_EQ(back.ToVector(), list.ToVector());

  TStringList single;
  // Written as nothing, a lone empty string would be read back as an empty list, so here it needs
  // the quotes.
  single.Add("");
  EXPECT_EQ(single.GetCommaText(), "\"\"");
}

TEST(StringsTest, StrictDelimiterKeepsBlanks) {
  TStringList list;
  list.SetDelimiter(';');
  // In strict mode only the delimiter separates items, so blanks stay part of them and need no
  // quotes when written.
  list.SetStrictDelimiter(true);
  list.SetDelimitedText("Master; Host 2;;x y");
  EXPECT_EQ(list.ToVector(), V({"Master", " Host 2", "", "x y"}));
  EXPECT_EQ(list.GetDelimitedText(), "Master; Host 2;;x y");
  list.SetStrictDelimiter(false);
  list.SetDelimitedText("Master; Host 2");
  EXPECT_EQ(list.ToVector(), V({"Master", "Host", "2"}));
}

TEST(StringsTest, NamesAndValues) {
  TStringList list;
  // A name ends at the first equals sign, so the value of Path keeps the second one.
  list.SetText("Name=Rig A\r\nPhotoFOV=45.5\r\nNoValueLine\r\nEmpty=\r\nPath=C:\\a=b");
  EXPECT_EQ(list.GetValue("photofov"), "45.5");
  EXPECT_EQ(list.GetValue("Path"), "C:\\a=b");
  // A line without an equals sign has an empty name and cannot be found by one. The result is the
  // same empty string that a line with an empty value gives.
  EXPECT_EQ(list.GetValue("NoValueLine"), "");
  EXPECT_EQ(list.GetName(2), "");
  EXPECT_EQ(list.IndexOfName("Empty"), 3);
  list.SetValue("Name", "Rig B");
  list.SetValue("New", "1");
  // Setting an empty value removes the line, which moves Path from index 4 to 3. The line "Empty="
  // stays because it came in as text.
  list.SetValue("PhotoFOV", "");
  EXPECT_EQ(list.ToVector(), V({"Name=Rig B", "NoValueLine", "Empty=", "Path=C:\\a=b", "New=1"}));
  EXPECT_EQ(list.GetValueFromIndex(3), "C:\\a=b");
}

TEST(StringsTest, SortedListKeepsOrderAndObeysDuplicates) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  EXPECT_EQ(list.ToVector(), V({"Apple", "fig", "pear"}));  // dupIgnore, case aside
  int index = -1;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  // When nothing matches, index receives the place where the string would go: "grape" belongs
  // after "fig" at 1, so it gets 2.
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 2);
  // The order decides every position in a sorted list, so inserting or replacing at a chosen index
  // is refused.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.Put(0, "x"), EStringListError);

  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("PEAR"), EStringListError);
  list.SetDuplicates(dupAccept);
  list.Add("fig");
  EXPECT_EQ(list.ToVector(), V({"Apple", "fig", "fig", "pear"}));

  TStringList custom;
  for (const char* s : {"b10", "b9", "b100"}) custom.Add(s);
  // The comparison receives two indexes into the list, not the strings, and a negative result puts
  // the first one ahead. The sizes are cast before subtracting because an unsigned difference
  // would wrap instead of going negative.
  custom.CustomSort([](const TStrings& l, int a, int b) {
    return static_cast<int>(l.Get(a).size()) - static_cast<int>(l.Get(b).size());
  });
  EXPECT_EQ(custom.ToVector(), V({"b9", "b10", "b100"}));
}

TEST(StringsTest, ChangeEventsAreHeldBackDuringAnUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Delete(0);
  EXPECT_EQ(changes, 1);
  // Both edits made since BeginUpdate are reported here as a single change.
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  list.SetText("x\ny\nz");
  EXPECT_EQ(changes, 3);
}

TEST(StringsTest, OwningListFreesItsObjects) {
  int freed = 0;
  // Each destruction adds to a counter held by reference, so the counter must outlive the list.
  struct TTracked : TObject {
    int& n;
    explicit TTracked(int& counter) : n(counter) {}
    ~TTracked() override { ++n; }
  };
  {
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject("a", new TTracked(freed));
    list.AddObject("b", new TTracked(freed));
    list.AddObject("c", new TTracked(freed));
    // Deleting an entry frees its object at once; the other two go when the list leaves its scope.
    list.Delete(0);
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 3);
}

class StringsFileTest : public ::testing::Test {
 protected:
  // The test's name is part of the path, so tests of one run do not share files. The current test
  // is already known when the fixture is constructed.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vcl_strings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    // Binary mode keeps line breaks and marks exactly as given. The stream is a temporary, so the
    // file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(StringsFileTest, LoadsUtf8AndUtf16WithTheirByteOrderMarks) {
  TStringList list;
  list.LoadFromFile(Write("utf8.txt", "\xEF\xBB\xBFName=Caf\xC3\xA9\r\nB=2\r\n"));
  EXPECT_EQ(list.ToVector(), V({"Name=Caf\xC3\xA9", "B=2"}));

  // "é=1\r\n😀" in UTF-16 LE with its mark.
  std::string le("\xFF\xFE\xE9\x00=\x00" "1\x00\r\x00\n\x00\x3D\xD8\x00\xDE", 16);
  // The surrogate pair D83D DE00 has to come out as one character of four UTF-8 bytes, not as two
  // characters.
  list.LoadFromFile(Write("utf16.txt", le));
  EXPECT_EQ(list.ToVector(), V({"\xC3\xA9=1", "\xF0\x9F\x98\x80"}));

  // The length is given because the text contains zero bytes. The literal is split so that A and b
  // are not read as further hex digits of the escapes before them.
  std::string be("\xFE\xFF\x00" "A\x00" "b", 6);
  list.LoadFromFile(Write("utf16be.txt", be), teUtf8);  // the mark wins
  EXPECT_EQ(list.ToVector(), V({"Ab"}));
}

TEST_F(StringsFileTest, WithoutAMarkTheGivenEncodingHolds) {
  TStringList list;
  std::string path = Write("plain.txt", "Caf\xE9\r\n");
  list.LoadFromFile(path);  // the ANSI code page, as the system's default
  EXPECT_EQ(list.ToVector(), V({"Caf\xC3\xA9"}));
  list.LoadFromFile(Write("utf8.txt", "Caf\xC3\xA9"), teUtf8);
  EXPECT_EQ(list.ToVector(), V({"Caf\xC3\xA9"}));

  // The encoding of the last load is not remembered: with none named, saving writes the single
  // byte E9 again and no mark.
  list.SaveToFile(path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes = ZqReadRest(in);
  EXPECT_EQ(bytes, "Caf\xE9\r\n");
  list.SaveToFile(path, teUtf16LE);
  TStringList back;
  // No encoding is named here, so the mark written by the save must be what identifies the text as
  // UTF-16.
  back.LoadFromFile(path);
  EXPECT_EQ(back.ToVector(), list.ToVector());
}

TEST_F(StringsFileTest, SavesTextAndNamesTheFileItCannotOpen) {
  TStringList list;
  list.SetText("x\ny");
  std::string path = (dir / "out.txt").string();
  list.SaveToFile(path, teUtf8);
  std::ifstream in(path, std::ios::binary);
  std::string bytes = ZqReadRest(in);
  EXPECT_EQ(bytes, "\xEF\xBB\xBFx\r\ny\r\n");

  try {
    list.LoadFromFile((dir / "missing.txt").string());
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(list.ToVector(), V({"x", "y"}));  // nothing lost
  // Saving does not create missing parent directories.
  EXPECT_THROW(list.SaveToFile((dir / "no" / "such" / "dir.txt").string()), EFCreateError);
}

}  // namespace

namespace {

TEST(StringsTest, DatesTakeTheShortDateFormat) {
  // The time of day is left out, and the year is padded to four digits.
  EXPECT_EQ("2026-03-04", DateToStr(TZqLocalTime{2026, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ("0999-12-31", DateToStr(TZqLocalTime{999, 12, 31}));
  ZqSetLocalTimeSource([] { return TZqLocalTime{2027, 1, 9}; });
  EXPECT_EQ("2027-01-09", DateToStr());
  // The source outlasts this test unless it is put back, and later callers would still get the
  // date in 2027.
  ZqSetLocalTimeSource(nullptr);
}

}  // namespace
