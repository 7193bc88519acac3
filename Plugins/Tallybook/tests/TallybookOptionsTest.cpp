// The column catalogue, the contents lists and the settings file.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "TestTools.h"
#include "TestFiles.h"
#include "TallybookOptions.h"
#include "TallybookTexts.h"
#include "TestHost.h"
#include "Vcl/IniFiles.h"
#include "ZqPluginControls/Environment.h"

namespace {

// The catalogue must have been built by BuildAllContents before this is called. The name at
// position i belongs to the column whose globalIndex is i, which a test below checks for the whole
// list.
std::vector<std::string> CatalogueNames() { return Names(AllContents.InGlobalOrder()); }

// ------------------------------------------------------------ catalogue

TEST(ColumnCatalogue, HasItsRowsInOrder) {
  BuildAllContents();
  // Ids are one-based while the table is zero-based, so row 0 must carry id 1. A row inserted in
  // the middle without renumbering the ids fails here, and the row's name is printed with the
  // failure.
  for (int i = 0; i < LOG_ITEM_COUNT; ++i) EXPECT_EQ(LOG_ITEMS[i].id, i + 1) << LOG_ITEMS[i].name;
  EXPECT_STREQ(LOG_ITEMS[0].name, "Time");
  // This row holds only the stem of its columns' names, trailing space included. The catalogue
  // appends a number to it, giving "var 0" to "var 511".
  EXPECT_STREQ(LOG_ITEMS[98].name, "var ");
  // The total is more than the number of table rows because two rows expand: indexes 0 to 96 are
  // single columns, 97 to 128 the 32 buttons and 129 to 640 the 512 variables, so 97 + 32 + 512 =
  // 641.
  EXPECT_EQ(AllContents.Count(), 641);
}

// One expected catalogue entry. The name is the key for the lookup and the other fields are
// compared with what the lookup returns.
struct ColumnCase {
  const char* name;
  int32_t globalIndex;
  LogItemIDType id;
  int32_t subIndex;
  bool specificTarget;
  TLogExportOption specifiedTarget;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints a
// parameter. Without it a failure would show the struct as raw bytes.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << "\"" << c.name << "\""; }

class ColumnCatalogueTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnCatalogueTest, ColumnStandsAtItsIndex) {
  BuildAllContents();
  const ColumnCase& c = GetParam();
  const LogItemType* item = AllContents.Find(c.name);
  // This has to be an ASSERT, since the lines below dereference the pointer and Find answers null
  // for an unknown name.
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->globalIndex, c.globalIndex);
  EXPECT_EQ(item->id, c.id);
  EXPECT_EQ(item->subIndex, c.subIndex);
  EXPECT_EQ(item->specificTarget, c.specificTarget);
  EXPECT_EQ(item->specifiedTarget, c.specifiedTarget);
}

// The cases include both ends of each numbered family, where an offset error would show. Buttons
// count from 1, so Button32 stands at 97 + 31 = 128 with subIndex 32. Variables count from 0, so
// "var 511" stands at 129 + 511 = 640 with subIndex 511.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnCatalogueTest,
    ::testing::Values(ColumnCase{"Time", 0, _liIDTime, 0, false, loOtherObjects},
                      ColumnCase{"position X", 7, _liIDpositionX, 0, false, loOtherObjects},
                      ColumnCase{"transmissionState", 19, _liIDtransmissionState, 0, true, loUserVehicle},
                      ColumnCase{"speedVectInMetresPerSecond Z", 23, _liIDspeedVectInMetresPerSecondZ, 0, false,
                                 loOtherObjects},
                      ColumnCase{"rawSteering", 44, _liIDrawSteering, 0, true, loUserVehicle},
                      ColumnCase{"rawParkingBrake", 54, _liIDrawPBrake, 0, true, loUserVehicle},
                      ColumnCase{"rawClutch", 57, _liIDrawClutch, 0, true, loUserVehicle},
                      ColumnCase{"averageFlux", 96, _liIDaverageFlux, 0, false, loOtherObjects},
                      ColumnCase{"Button1", 97, _liIDJoystickButton, 1, true, loUserVehicle},
                      ColumnCase{"Button32", 128, _liIDJoystickButton, 32, true, loUserVehicle},
                      ColumnCase{"var 0", 129, _liIDUserVariable, 0, true, loUserVehicle},
                      ColumnCase{"var 511", 640, _liIDUserVariable, 511, true, loUserVehicle}),
    [](const auto& aInfo) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
      // spaces are dropped: "var 0" becomes "var0". Names must also stay unique after this, which
      // matters when a case is added.
      std::string n;
      for (char ch : std::string(aInfo.param.name))
        if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
      return n;
    });

TEST(ColumnCatalogue, NumberedRowsGiveOnlyNumberedColumns) {
  BuildAllContents();
  // The bare stems of the two expanding rows must not be columns themselves, nor may the numbers
  // just outside their ranges: buttons run from 1 to 32 and variables from 0 to 511.
  EXPECT_FALSE(AllContents.Contains("Button"));
  EXPECT_FALSE(AllContents.Contains("var "));
  EXPECT_FALSE(AllContents.Contains("Button0"));
  EXPECT_FALSE(AllContents.Contains("Button33"));
  EXPECT_FALSE(AllContents.Contains("var 512"));
  EXPECT_FALSE(AllContents.Contains("time"));  // names compare exactly
  std::vector<std::string> names = CatalogueNames();
  // The size is asserted first because the loop below indexes the vector up to 640.
  ASSERT_EQ(names.size(), 641u);
  // Looking each name up again must lead back to its own position. This also proves the names
  // unique: two columns with one name would both find the same entry, and one of the two positions
  // would not match.
  for (int i = 0; i < 641; ++i) EXPECT_EQ(AllContents.Find(names[static_cast<size_t>(i)])->globalIndex, i);
}

TEST(ContentsList, DeleteRemovesOnlyColumnsOfOtherPlugins) {
  BuildAllContents();
  ExportLogContentsType contents;
  contents.AddContent(*AllContents.Find("Time"));
  // A column that is not in the catalogue, built by hand. Its number 700 lies beyond the
  // catalogue's last index, 640.
  contents.AddContent({_liIDUserVariable, "supplied", 700, 0, false, loUserVehicle});
  contents.AddContent(*AllContents.Find("RPM"));
  // The same column is added a second time on purpose. AddContent keeps duplicates, and the later
  // Delete has to remove both of them in one call.
  contents.AddContent({_liIDUserVariable, "supplied", 700, 0, false, loUserVehicle});
  // Deleting a catalogue column by name has no effect, so the list still has all four entries
  // afterwards.
  contents.Delete("Time");
  EXPECT_EQ(Names(contents.Contents), (std::vector<std::string>{"Time", "supplied", "RPM", "supplied"}));
  contents.Delete("supplied");
  EXPECT_EQ(Names(contents.Contents), (std::vector<std::string>{"Time", "RPM"}));
  contents.AddContent(*AllContents.Find("ID"));
  // Sorting follows the catalogue and not the alphabet: Time, RPM, ID becomes Time, ID, RPM,
  // whereas an alphabetical sort would put ID first.
  contents.SortContents();
  EXPECT_EQ(Names(contents.Contents), (std::vector<std::string>{"Time", "ID", "RPM"}));
}

// A station list as typed, the names it splits into, and the text those names join to again. The
// last can differ from the first, because joining writes one normal form.
struct MachinesCase {
  const char* text;
  std::vector<std::string> names;
  const char* fullString;
};

class StationNamesTest : public ::testing::TestWithParam<MachinesCase> {};

TEST_P(StationNamesTest, SplitAndJoin) {
  HostInfoType host;
  // Splitting at the semicolons drops empty parts, and joining puts a semicolon after each name,
  // the last one too. So "A;;B" gives the names A and B and comes back as "A;B;".
  host.SetMachinesArray(GetParam().text);
  EXPECT_EQ(host.ClusterClientMachineNames, GetParam().names);
  EXPECT_EQ(host.GetMachinesFullString(), GetParam().fullString);
}

// Covers doubled, leading and missing semicolons, and the two texts without any name, which must
// give an empty list and an empty string rather than a lone semicolon.
INSTANTIATE_TEST_SUITE_P(Texts, StationNamesTest,
                         ::testing::Values(MachinesCase{"Master;", {"Master"}, "Master;"},
                                           MachinesCase{"A;;B", {"A", "B"}, "A;B;"},
                                           MachinesCase{";A;B;;", {"A", "B"}, "A;B;"},
                                           MachinesCase{"", {}, ""}, MachinesCase{";;", {}, ""},
                                           MachinesCase{"Solo", {"Solo"}, "Solo;"}));

// ------------------------------------------------------------ settings file

// A fresh host (data and settings folders of its own), fresh settings and
// catalogue, and the messages the settings show.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale belongs to the whole process, so a decimal comma set by an earlier test would
    // otherwise still be in force here.
    std::setlocale(LC_NUMERIC, "C");
    // The messages are compared with their wording in the tests, so the texts have to be loaded
    // before any import can show one.
    LoadTallybookTexts(1);
    // The options are a global that outlives each test. Assigning a new object and initializing it
    // removes hosts, columns and paths left by the test before.
    TheLogExportOptions = LogExportOptionsType{};
    TheLogExportOptions.Initialize();
    BuildAllContents();
    // Messages are collected instead of shown. The lambda holds this fixture's address, so
    // TearDown must clear the hook before the fixture is destroyed.
    LogExportShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override { LogExportShowMessage = nullptr; }

  std::filesystem::path DataRoot() { return host->GetDataRootFolder(); }
  std::filesystem::path IniFile() { return DataRoot() / "Data" / "Tallybook.ini"; }
  // Takes the data root, not the file: the import itself finds Data/Tallybook.ini below it, the
  // path IniFile gives. An import can also write that file, so tests read it again afterwards.
  void Import() { TheLogExportOptions.ImportDataFrom(DataRoot().string()); }

  TZqTestHost host;
  std::vector<std::string> messages;
};

// The file as the defaults write it, with these items.
std::string DefaultFileText(const std::vector<std::string>& items) {
  // The text is compared byte for byte, so the UTF-8 byte order mark, the CRLF line ends, the
  // order of the keys and the blank line between the sections all count. RADIUS is the stored
  // radius divided by 1000, and BUFFER_SIZE the stored size divided by 1024.
  std::string text =
      "\xEF\xBB\xBF[COMMON]\r\nLogExportObjects0=1\r\nLogExportObjects1=0\r\nLogExportObjects2=0\r\n"
      "LogExportObjects3=0\r\nLogExportObjects4=0\r\nLogExportObjects5=0\r\nRADIUS=200\r\nNUM_OF_HOST=0\r\n"
      "LOG_INTERVAL=0\r\nTIME_DECIMALS=5\r\n\r\n[MASTER]\r\nCSV=1\r\nBUFFER_SIZE=5120\r\nNUMBER_OF_ITEMS=" +
      std::to_string(items.size()) + "\r\n";
  // Item keys count from 1, so items[0] is written as ITEM1.
  for (size_t i = 0; i < items.size(); ++i) text += "ITEM" + std::to_string(i + 1) + "=" + items[i] + "\r\n";
  return text;
}

TEST_F(SettingsTest, WithoutFileOrOlderSettingsTheDefaultsAreWritten) {
  // Makes sure the defaults really come from a missing file and not from one left in the folder.
  ASSERT_FALSE(std::filesystem::exists(IniFile()));
  Import();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ReadBytes(IniFile()), DefaultFileText(CatalogueNames()));
  const LogExportOptionsType& o = TheLogExportOptions;
  // Appending an empty path component leaves a trailing separator, which Path is expected to have.
  EXPECT_EQ(o.Path, (DataRoot() / "Data" / "").string());
  EXPECT_EQ(o.LogExportObjects, TLogExportOptions{loUserVehicle});
  EXPECT_EQ(o.LogRadius, 200000);
  EXPECT_EQ(o.numOfHost, 0);
  EXPECT_EQ(o.p_logInterval, 0);
  EXPECT_EQ(o.p_timeDecimals, 5);
  EXPECT_TRUE(o.masterInfo.exportLogContents.ExportIt);
  // 5120 in the file times 1024 gives 5242880 here, just as RADIUS=200 gives 200000 above.
  EXPECT_EQ(o.masterInfo.LogBufferSize, 5242880);
  EXPECT_EQ(Names(o.masterInfo.exportLogContents.Contents), CatalogueNames());
  EXPECT_FALSE(o.beError);
}

// The written file as Python's configparser reads it: "section.key=value"
// lines, sorted.
std::string ReadWithConfigParser(const std::filesystem::path& file) {
  std::filesystem::path script = file.parent_path() / "read_ini.py";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it. In the script, interpolation is off so that a percent sign stays plain
  // text, optionxform keeps the case of the keys, and utf-8-sig skips the byte order mark.
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1], encoding='utf-8-sig')\n"
                           "for s in c.sections():\n"
                           "    for k, v in c[s].items():\n"
                           "        print(s + '.' + k + '=' + v)\n";
  // Error output is merged into the pipe, so a Python traceback ends up in the returned text. The
  // quotes keep paths with spaces in one piece.
  std::string command = "python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<no pipe>";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose gives the exit status, which is not zero when the script raised an exception. The
  // prefix lets the caller tell such output from settings.
  if (pclose(pipe) != 0) return "<failed> " + out;
  return out;
}

TEST_F(SettingsTest, AnIndependentIniReaderReadsTheSameValues) {
  if (!ZqToolInstalled("python3")) GTEST_SKIP() << "python3 is not installed";
  HostInfoType info;
  info.Initialize();
  info.UDPHostIP = "192.168.0.7";
  info.SetMachinesArray("Master;Station 2;");
  // No import runs in this test, so the folder to write to has to be set by hand before
  // ExportToIniFile.
  TheLogExportOptions.Path = (DataRoot() / "Data" / "").string();
  TheLogExportOptions.AddHost(info);
  TheLogExportOptions.p_logInterval = 0.25;
  TheLogExportOptions.LogRadius = 12345;
  TheLogExportOptions.ExportToIniFile();

  std::string python = ReadWithConfigParser(IniFile());
  // Stops here with the Python output in the message, as a comparison of the values would say
  // nothing useful after a failed run.
  ASSERT_EQ(python.find("<failed>"), std::string::npos) << python;
  // The same values through this layer's reader.
  TMemIniFile ini(IniFile().string());
  // Built in the same form as the script's output. The comparison is on the whole text, so both
  // readers must also list the sections and keys in the same order.
  std::string ours;
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section))
      ours += section + "." + key + "=" + ini.ReadString(section, key, "") + "\n";
  EXPECT_EQ(python, ours);
  // Two readers could agree on a wrong file, so some values are also checked against what was set:
  // a radius of 12345 must be written as 12.345.
  EXPECT_NE(python.find("COMMON.RADIUS=12.345\n"), std::string::npos);
  EXPECT_NE(python.find("COMMON.LOG_INTERVAL=0.25\n"), std::string::npos);
  EXPECT_NE(python.find("HOST1.ClusterClientMachineNames=Master;Station 2;\n"), std::string::npos);
  EXPECT_NE(python.find("HOST1.ITEM641=var 511\n"), std::string::npos);
}

TEST_F(SettingsTest, MoreHostsNamedThanSectionsIsRepairedAndRewritten) {
  // The count names three hosts but only two sections exist. Each section also leaves out keys the
  // other has, so the defaults for address and port are exercised too.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=3\r\n[MASTER]\r\nNUMBER_OF_ITEMS=1\r\nITEM1=Time\r\n"
                        "[HOST1]\r\nUDP=1\r\nIP=10.0.0.1\r\nNUMBER_OF_ITEMS=0\r\n"
                        "[HOST2]\r\nPORT=4100\r\nNUMBER_OF_ITEMS=1\r\nITEM1=RPM\r\n");
  Import();
  ASSERT_EQ(messages.size(), 1u);
  // The message is checked by its number and then by its wording, so a change to either the number
  // used or the loaded text is noticed.
  EXPECT_EQ(messages[0], TallybookText(42));
  EXPECT_EQ(messages[0],
            "There are difference between the value of NUM_OF_HOST in the ini file and the actual number of Host "
            "information.");
  const LogExportOptionsType& o = TheLogExportOptions;
  // Asserted because the checks below index both hosts.
  ASSERT_EQ(o.hostInfoList.size(), 2u);
  EXPECT_EQ(o.numOfHost, 2);
  // UDP=1 in a host section is what sets ExportIt for that host.
  EXPECT_TRUE(o.hostInfoList[0].exportLogContents.ExportIt);
  EXPECT_EQ(o.hostInfoList[0].UDPHostIP, "10.0.0.1");
  EXPECT_EQ(o.hostInfoList[1].UDPHostPort, 4100);
  EXPECT_EQ(o.hostInfoList[1].UDPHostIP, "127.0.0.1");
  EXPECT_EQ(Names(o.hostInfoList[1].exportLogContents.Contents), (std::vector<std::string>{"RPM"}));

  TMemIniFile written(IniFile().string());
  // The file above was written without a byte order mark, so finding UTF-8 here shows that the
  // import wrote it anew.
  EXPECT_EQ(written.GetEncoding(), ieUtf8);
  EXPECT_EQ(written.ReadInteger("COMMON", "NUM_OF_HOST", -1), 2);
  EXPECT_EQ(written.ReadString("HOST2", "ITEM1", ""), "RPM");
  EXPECT_EQ(written.ReadInteger("HOST2", "PORT", 0), 4100);
  // HOST2 had no such key. The rewritten file holds the default too, not just the values that were
  // read.
  EXPECT_EQ(written.ReadString("HOST2", "ClusterClientMachineNames", ""), "Master;");
  EXPECT_FALSE(written.SectionExists("HOST3"));

  // Loading the repaired file again finds nothing to repair.
  messages.clear();
  Import();
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(TheLogExportOptions.beError);
}

TEST_F(SettingsTest, FewerHostsNamedThanSectionsCutsTheList) {
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=1\r\n[MASTER]\r\nNUMBER_OF_ITEMS=0\r\n"
                        "[HOST1]\r\nNUMBER_OF_ITEMS=0\r\n[HOST2]\r\nNUMBER_OF_ITEMS=0\r\n");
  // Unlike a count that is too high, a count that is too low brings no message: the count decides,
  // and HOST2 is left out of the list.
  Import();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(TheLogExportOptions.hostInfoList.size(), 1u);
}

TEST_F(SettingsTest, DuplicateColumnsAreRemovedWithAMessage) {
  // The duplicate comes first in one list and last in the other. MASTER goes from RPM, RPM, Time
  // to RPM, Time, while HOST1 goes from RPM, Time, Time to RPM, Time and is then sorted to Time,
  // RPM.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=1\r\n[MASTER]\r\nNUMBER_OF_ITEMS=3\r\nITEM1=RPM\r\nITEM2=RPM\r\n"
                        "ITEM3=Time\r\n[HOST1]\r\nNUMBER_OF_ITEMS=3\r\nITEM1=RPM\r\nITEM2=Time\r\nITEM3=Time\r\n");
  Import();
  EXPECT_EQ(messages, (std::vector<std::string>{"Deleted the duplicated contents in Master.",
                                                "Deleted the duplicated contents in Host1."}));
  // The CSV output keeps its order; a host's columns go in catalogue order.
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents),
            (std::vector<std::string>{"RPM", "Time"}));
  EXPECT_EQ(Names(TheLogExportOptions.hostInfoList[0].exportLogContents.Contents),
            (std::vector<std::string>{"Time", "RPM"}));
  TMemIniFile written(IniFile().string());
  EXPECT_EQ(written.ReadInteger("MASTER", "NUMBER_OF_ITEMS", -1), 2);
  EXPECT_EQ(written.ReadString("MASTER", "ITEM2", ""), "Time");
  // The shorter list must not leave the old third item behind in the rewritten section.
  EXPECT_FALSE(written.ValueExists("MASTER", "ITEM3"));
  EXPECT_EQ(written.ReadString("HOST1", "ITEM1", ""), "Time");
}

TEST_F(SettingsTest, NegativeCountsAreReportedAndEmptied) {
  // ITEM1 is there although the count is -1. The count decides, so the item is not read and the
  // list ends up empty.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=-2\r\n[MASTER]\r\nNUMBER_OF_ITEMS=-1\r\nITEM1=RPM\r\n");
  Import();
  EXPECT_EQ(messages, (std::vector<std::string>{"NUM_OF_HOST is invalid value.",
                                                "The number of contents to export for Master is invalid value."}));
  EXPECT_TRUE(TheLogExportOptions.masterInfo.exportLogContents.Contents.empty());
  TMemIniFile written(IniFile().string());
  // The fallback of -1 differs from the expected 0, so a missing key cannot pass for a written
  // zero.
  EXPECT_EQ(written.ReadInteger("COMMON", "NUM_OF_HOST", -1), 0);
  EXPECT_EQ(written.ReadInteger("MASTER", "NUMBER_OF_ITEMS", -1), 0);
}

TEST_F(SettingsTest, ItemsAreReadByNumberUpToTheCount) {
  // Items are looked up by key, so their order in the file does not matter. ITEM2 names no column
  // and is skipped without a message, ITEM5 is past the count, ITEM04 is not the key for item 4,
  // and item4 is, because case is ignored.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=0\r\n[MASTER]\r\nNUMBER_OF_ITEMS=4\r\nITEM3=RPM\r\nITEM1=Time\r\n"
                        "ITEM2=no such column\r\nITEM5=ID\r\nITEM04=Type\r\nitem4=Model\r\n");
  Import();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents),
            (std::vector<std::string>{"Time", "RPM", "Model"}));
}

TEST_F(SettingsTest, AHugeItemCountReadsOnlyTheItemsThere) {
  // Both counts are far above what the file holds. Reading must be bounded by the keys and
  // sections present, since looping or reserving memory by the count would take very long or fail.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=2000000000\r\n[MASTER]\r\nNUMBER_OF_ITEMS=2147483647\r\n"
                        "ITEM1=Time\r\n");
  Import();  // returns at once
  EXPECT_EQ(Names(TheLogExportOptions.masterInfo.exportLogContents.Contents), (std::vector<std::string>{"Time"}));
  EXPECT_EQ(TheLogExportOptions.numOfHost, 0);
}

// The two numbers as written in the file and the values expected in the options after scaling, by
// 1000 for the radius and by 1024 for the buffer size.
struct NumberCase {
  const char* radius;
  const char* bufferSize;
  float logRadius;
  int64_t logBufferSize;
};

// SettingsTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SettingsNumbersTest : public SettingsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(SettingsNumbersTest, RadiusAndBufferSizeConvertToTheirUnits) {
  WriteBytes(IniFile(), std::string("[COMMON]\r\nNUM_OF_HOST=0\r\nRADIUS=") + GetParam().radius +
                            "\r\n[MASTER]\r\nNUMBER_OF_ITEMS=0\r\nBUFFER_SIZE=" + GetParam().bufferSize + "\r\n");
  Import();
  EXPECT_EQ(TheLogExportOptions.LogRadius, GetParam().logRadius);
  EXPECT_EQ(TheLogExportOptions.masterInfo.LogBufferSize, GetParam().logBufferSize);
}

// The halves come about by scaling: 0.0025 * 1000 = 2.5 gives 2 and 0.0035 * 1000 = 3.5 gives 4,
// and likewise 0.00244140625 * 1024 = 2.5 and 0.00341796875 * 1024 = 3.5. 1E300 can be parsed but
// is far too large, and it keeps the default as plain words do.
INSTANTIATE_TEST_SUITE_P(Values, SettingsNumbersTest,
                         ::testing::Values(NumberCase{"50", "1", 50000, 1024},
                                           NumberCase{"200", "5120", 200000, 5242880},
                                           // halves go to the even neighbour
                                           NumberCase{"0.0025", "0.00244140625", 2, 2},
                                           NumberCase{"0.0035", "0.00341796875", 4, 4},
                                           // what is not a number keeps the default
                                           NumberCase{"fifty", "big", 200000, 5242880},
                                           NumberCase{"1E300", "1E300", 200000, 5242880}));

TEST_F(SettingsTest, OlderSettingsAreTakenOverAndWritten) {
  GlobalEnvironmentClass* env = globalEnvironment;
  // The older settings store the radius and the buffer size unscaled, so 75000 is taken as it is
  // and appears in the file as RADIUS=75.
  env->WriteIntegerTo("Tallybook", "", "LogRadius", 75000);
  env->WriteBoolTo("Tallybook", "", "LogOutputTargets0", false);
  env->WriteBoolTo("Tallybook", "", "LogOutputTargets1", true);
  // Only object 2 is stored. Object 0 keeps its default of true, so the resulting set holds both
  // the user's vehicle and the surrounding objects.
  env->WriteBoolTo("Tallybook", "", "LogExportObjects2", true);
  env->WriteIntegerTo("Tallybook", "", "NumberOfHostSettings", 2);
  // Hosts count from 0 here and from 1 in the file, so Host1 in these keys becomes section HOST2.
  env->WriteStringTo("Tallybook", "", "Host0.UDPHostIP", "10.1.1.1");
  env->WriteIntegerTo("Tallybook", "", "Host1.UDPHostPort", 5000);
  env->WriteStringTo("Tallybook", "", "Host1.ClusterClientMachineNames", "A;B;");
  env->WriteBoolTo("Tallybook", "", "Host1.ExportOnlyForSpecifiedMachines", true);
  env->WriteIntegerTo("Tallybook", "", "logBufferSize", 2048);
  // Interval and decimals were stored per host but are now common to all. With two hosts the
  // values of Host1 are taken, so 0.5 wins over the 9 of Host0.
  env->WriteStringTo("Tallybook", "", "Host1.LOG_INTERVAL", "0.5");
  env->WriteStringTo("Tallybook", "", "Host0.LOG_INTERVAL", "9");
  env->WriteIntegerTo("Tallybook", "", "Host1.TIME_DECIMALS", 3);
  Import();
  EXPECT_TRUE(messages.empty());
  const LogExportOptionsType& o = TheLogExportOptions;
  EXPECT_EQ(o.LogRadius, 75000);
  EXPECT_EQ(o.LogExportObjects, (TLogExportOptions{loUserVehicle, loSurroundingObjects}));
  EXPECT_FALSE(o.masterInfo.exportLogContents.ExportIt);
  // No columns are given in the older settings, so the whole catalogue is chosen, for the hosts as
  // well.
  EXPECT_EQ(o.masterInfo.exportLogContents.Contents.size(), 641u);
  EXPECT_EQ(o.masterInfo.LogBufferSize, 2048);
  EXPECT_EQ(o.p_logInterval, 0.5);
  EXPECT_EQ(o.p_timeDecimals, 3);
  ASSERT_EQ(o.hostInfoList.size(), 2u);
  EXPECT_EQ(o.hostInfoList[0].UDPHostIP, "10.1.1.1");
  EXPECT_EQ(o.hostInfoList[0].UDPHostPort, 4000);
  EXPECT_EQ(o.hostInfoList[1].UDPHostPort, 5000);
  EXPECT_EQ(o.hostInfoList[1].ClusterClientMachineNames, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(o.hostInfoList[1].ExportOnlyForSpecifiedMachines);
  EXPECT_TRUE(o.hostInfoList[1].exportLogContents.ExportIt);
  EXPECT_EQ(o.hostInfoList[1].exportLogContents.Contents.size(), 641u);

  TMemIniFile written(IniFile().string());
  EXPECT_EQ(written.ReadFloat("COMMON", "RADIUS", 0), 75);
  EXPECT_EQ(written.ReadInteger("COMMON", "NUM_OF_HOST", -1), 2);
  EXPECT_EQ(written.ReadFloat("COMMON", "LOG_INTERVAL", 0), 0.5);
  EXPECT_EQ(written.ReadFloat("MASTER", "BUFFER_SIZE", 0), 2);
  EXPECT_EQ(written.ReadString("HOST2", "ClusterClientMachineNames", ""), "A;B;");
  // The file now wins over the older settings.
  env->WriteIntegerTo("Tallybook", "", "LogRadius", 1000);
  // The first import wrote the file, so this one reads RADIUS=75 from it and ignores the changed
  // older value.
  Import();
  EXPECT_EQ(TheLogExportOptions.LogRadius, 75000);
}

TEST_F(SettingsTest, OlderSettingsWithoutHostsReadTheUnprefixedKeys) {
  globalEnvironment->WriteIntegerTo("Tallybook", "", "LogRadius", 200000);
  // The key is a host prefix, a dot and a name. Without hosts the prefix is empty, which leaves
  // the leading dot. Text that cannot be parsed gives an interval of 0.
  globalEnvironment->WriteStringTo("Tallybook", "", ".LOG_INTERVAL", "not a number");
  globalEnvironment->WriteIntegerTo("Tallybook", "", ".TIME_DECIMALS", 2);
  Import();
  EXPECT_EQ(TheLogExportOptions.p_logInterval, 0);
  EXPECT_EQ(TheLogExportOptions.p_timeDecimals, 2);
  EXPECT_TRUE(TheLogExportOptions.hostInfoList.empty());
  // Without a stored host count the count reads as -1, which is reported.
  EXPECT_EQ(messages, (std::vector<std::string>{"NUM_OF_HOST is invalid value."}));
  EXPECT_EQ(TheLogExportOptions.numOfHost, 0);
}

TEST_F(SettingsTest, WritingKeepsWhatIsNotTallybooks) {
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=2\r\nMyOwn=kept\r\n[MASTER]\r\nNUMBER_OF_ITEMS=0\r\n"
                        "[HOST1]\r\nNUMBER_OF_ITEMS=0\r\n[HOST2]\r\nNUMBER_OF_ITEMS=0\r\n[Notes]\r\nk=v\r\n");
  Import();
  TheLogExportOptions.ClearHostsList();  // as the settings dialog does when the user removes hosts
  TheLogExportOptions.ExportToIniFile();
  TMemIniFile written(IniFile().string());
  // The tool's own sections are removed and added again at the end, so Notes moves to the front.
  // Both host sections disappear with the cleared list.
  EXPECT_EQ(written.ReadSections(), (std::vector<std::string>{"Notes", "COMMON", "MASTER"}));
  EXPECT_EQ(written.ReadString("Notes", "k", ""), "v");
  // The COMMON section is written anew.
  EXPECT_FALSE(written.ValueExists("COMMON", "MyOwn"));
  EXPECT_EQ(TheLogExportOptions.numOfHost, 0);
}

TEST_F(SettingsTest, FilesDoNotDependOnTheUsersLocale) {
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  // Set by hand, as the file is first written here without an import before it.
  TheLogExportOptions.Path = (DataRoot() / "Data" / "").string();
  TheLogExportOptions.p_logInterval = 0.5;
  TheLogExportOptions.LogRadius = 2500;
  TheLogExportOptions.ExportToIniFile();
  std::string text = ReadBytes(IniFile());
  // The line end is part of the search, so the value must be exactly 2.5 with a point, although
  // the active locale would format it with a comma.
  EXPECT_NE(text.find("RADIUS=2.5\r\n"), std::string::npos);
  EXPECT_NE(text.find("LOG_INTERVAL=0.5\r\n"), std::string::npos);
  // A file written in such a locale by an older version reads as meant.
  WriteBytes(IniFile(), "[COMMON]\r\nNUM_OF_HOST=0\r\nRADIUS=12,5\r\nLOG_INTERVAL=0,25\r\n[MASTER]\r\n"
                        "NUMBER_OF_ITEMS=0\r\n");
  // The comma is read as a decimal separator: 12,5 becomes 12.5 and is scaled by 1000 to 12500.
  // Cutting the number at the comma would give 12000.
  Import();
  EXPECT_EQ(TheLogExportOptions.LogRadius, 12500);
  EXPECT_EQ(TheLogExportOptions.p_logInterval, 0.25);
}

}  // namespace
