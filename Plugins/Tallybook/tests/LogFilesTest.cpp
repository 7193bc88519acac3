// The CSV files of a log run: their names, header and line ends, one file
// per station in multi-user mode, and the writer thread that appends the
// rows off the logging thread. Waits are bounded and wait on the writer's
// own signals.
#include <cstdio>
#include <regex>

#include "Scenarios.h"
#include "TallybookRunFixture.h"
#include "ZqPluginCore/ZqInstances.h"

namespace {

// Runs logs against a host scene and reads back the files they leave, then drives the file-writing
// thread on its own. The run tests choose the columns, start the logs, step the frames and stop,
// and they mostly read after the stop, because rows wait in memory until a threshold or the stop
// pushes them out. The writer tests bypass the plugin and hand strings straight to a stream number
// and a file name. Files are read as raw bytes, so quoting, line ends and encoding all count.
class LogFiles : public TallybookRun {};

// Splits on CR LF pairs and drops them; a lone LF stays inside its line. After the loop, from
// stands just past the last pair, so it equals the size only for text that is empty or ends in CR
// LF. "a\r\nb" yields {"a"} and fails, with 3 against 4.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(bytes.substr(from, at - from));
  EXPECT_EQ(from, bytes.size()) << "a line without CR LF at the end";
  return lines;
}

// Gives the ID with its quotes, so that it equals a whole row when ID is the only column.
std::string IdOf(IZqUnknown* object) {
  return "\"" + std::to_string(ZqMust(Supports<IZqSceneObject>(object))->GetID()) + "\"";
}

TEST_F(LogFiles, NameHeaderFirstAndCrLf) {
  host.NewProject("Roads");
  host.World()->AddRoad("a/b", {}, 0, {{300, 0}}, 1, 3.5);
  TZqHostCar* driven = host.Scene().AddCar("Driven", 10, 5, 1);
  host.Scene().SetDrivenCar(driven);
  // The control character is dropped and the colon becomes @, which gives drver@1 in the name
  // below. The escape ends at the v because that is no hex digit; a letter from a to f there would
  // be swallowed by it.
  tallybook->DriverProfile() = {"dr\x01ver:1", 1, 30, 12};
  ChooseCsvColumns({"Type", "ID"});
  tallybook->InitializeAndStartLogs();
  Steps(2, 0.1);
  tallybook->StopLogs();
  ASSERT_EQ(LogFileList().size(), 1u);
  std::string name = LogFileList()[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Log_\d{14}_a@b_drver@1_1_30_12\.csv)"))) << name;
  EXPECT_EQ(Lines(ReadBytes(LogFileList()[0])),
            (std::vector<std::string>{"\"Type\",\"ID\"", "\"uv\"," + IdOf(driven), "\"uv\"," + IdOf(driven)}));
  // The nine characters from the backslash to the bar each become @, the x stays and the tab
  // vanishes.
  EXPECT_EQ(RemoveInvalidSymbol("\\/:*?\"<>|x\t"), "@@@@@@@@@x");
}

TEST_F(LogFiles, WithoutADrivenCarTheRoadIsUnknown) {
  host.Scene().SetDrivenCar(nullptr);
  // The doubled underscore encloses an empty driver name, followed by the three numbers at 0.
  EXPECT_NE(tallybook->GetCurrentFileNameWithPath().find("_Unknown Road__0_0_0"), std::string::npos);
}

TEST_F(LogFiles, HeaderAndRowsAreUtf8) {
  // Header and frame callbacks use the same key, so the value lands under the column that the
  // header callback named.
  OnCollectLogHeaderProc header{this, 1, [](ZqLoggerDictionaryClass* d) { d->SetItem("Größe \"m\"", ""); }};
  OnCollectLogFrameProc frame{this, 1, [](ZqLoggerDictionaryClass* d, TLogExportOption, IZqObject*) {
                                d->SetItem("Größe \"m\"", "ä");
                              }};
  tallybook->RegisterOnCollectLogHeaderProcedure(header);
  tallybook->RegisterOnCollectLogProcedure(frame);
  ChooseCsvColumns({"Type"});
  tallybook->InitializeAndStartLogs();  // the new column joins the CSV output
  Steps(1, 0.1);
  tallybook->StopLogs();
  ASSERT_EQ(LogFileList().size(), 1u);
  // The quotes in the column name are doubled inside the quoted cell, and the umlauts are compared
  // as UTF-8 bytes.
  EXPECT_EQ(ReadBytes(LogFileList()[0]), "\"Type\",\"Größe \"\"m\"\"\"\r\n\"uv\",\"ä\"\r\n");
}

TEST_F(LogFiles, MultiUserModeWritesAFilePerStationAndOneForTheOthers) {
  TZqHostCar* a = host.Scene().AddCar("Station A", 100, 0, 1);
  TZqHostCar* b = host.Scene().AddCar("Station B", 200, 0, 1);
  host.World()->Cluster().SetMode(2);
  host.World()->Cluster().SetStation("A", a);
  // The slash in this station's name has to come out as @ in its file suffix.
  host.World()->Cluster().SetStation("B/2", b);
  TheLogExportOptions.LogExportObjects = TLogExportOptions{loUserVehicle, loOtherObjects};
  ChooseCsvColumns({"ID"});
  tallybook->InitializeAndStartLogs();
  ASSERT_TRUE(tallybook->InMultiUserMode());
  Steps(1, 0.1);
  tallybook->StopLogs();
  std::string base = tallybook->CurrentFileName();
  // Drops the header and sorts, so the order of the objects within a frame does not matter.
  // EXPECT_FALSE lets the test go on, hence the second check before erasing from a vector that may
  // be empty.
  auto rows = [&](const std::string& suffix) {
    std::vector<std::string> lines = Lines(ReadBytes(base + suffix));
    EXPECT_FALSE(lines.empty()) << suffix;
    if (!lines.empty()) lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(LogFileList().size(), 4u);
  EXPECT_EQ(rows(".User_Master.csv"), std::vector<std::string>{IdOf(ego)});
  EXPECT_EQ(rows(".User_A_1.csv"), std::vector<std::string>{IdOf(a)});
  EXPECT_EQ(rows(".User_B@2_2.csv"), std::vector<std::string>{IdOf(b)});
  std::vector<std::string> others{IdOf(other), IdOf(far)};
  // Sorted as text like the rows, where "10" comes before "9"; sorting by number could give
  // another order.
  std::sort(others.begin(), others.end());
  EXPECT_EQ(rows(".OtherMovingObjects.csv"), others);
}

TEST_F(LogFiles, ASmallThresholdWritesDuringTheRunTheDefaultOnlyAtTheStop) {
  TheLogExportOptions.LogExportObjects = TLogExportOptions{loUserVehicle, loOtherObjects};
  ChooseCsvColumns({"Time", "ID"});
  for (int64_t threshold : {int64_t{1024}, FileOutputThreadClass::DEFAULT_BUFFER_SIZE}) {
    SCOPED_TRACE(threshold);
    TheLogExportOptions.masterInfo.LogBufferSize = threshold;
    tallybook->InitializeAndStartLogs();
    ASSERT_EQ(tallybook->OutputThread()->GetBufferSize(), threshold);
    std::string file = tallybook->CurrentFileName() + ".csv";
    Steps(30, 0.1);  // 90 rows of about 20 bytes
    // Three objects in 30 frames make about 1,800 bytes. That passes 1024, so a write is signalled
    // before the stop, but not the default, so there the file holds just its header.
    if (threshold == 1024) {
      ASSERT_EQ(tallybook->OutputThread()->PassWrittenEvent().WaitFor(10000), TWaitResult::wrSignaled);
      EXPECT_GT(Lines(ReadBytes(file)).size(), 1u);
    } else {
      EXPECT_EQ(Lines(ReadBytes(file)).size(), 1u);
    }
    tallybook->StopLogs();
    // The header and 90 rows, whether they were written in several passes or at the stop.
    EXPECT_EQ(Lines(ReadBytes(file)).size(), 91u);
    std::filesystem::remove(file);
  }
}

TEST_F(LogFiles, PythonsCsvReaderFindsTheHeadersCellsAndTheDistanceCells) {
  FILE* probe = popen("python3 -c 'import csv' 2>/dev/null", "r");
  // A failed popen is caught first, so pclose never gets a null pointer. A status other than 0
  // means that python3 or the import failed, and the test is skipped instead of failing.
  if (!probe || pclose(probe) != 0) GTEST_SKIP() << "no python3 with its csv module";
  // Labels with commas, quotes and line ends in the event names and cells.
  TZqHostScenario* scenario = host.World()->AddScenario("Scenario");
  TZqHostEvent* target = scenario->AddEvent(TGUID{}, "Gate, \"east\"\r\n", 0);
  target->AddMovingObject(std::vector<IZqMovingObjectInstance*>{other, far});
  TZqHostEvent* logEvent = scenario->AddEvent(TGUID{}, "Log", 0);
  logEvent->SetPluginData(TALLYBOOK_DATA_ID, "ModelType_0", "Event");
  logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument1_0", "Gate, \"east\"\r\n");
  logEvent->SetPluginData(TALLYBOOK_DATA_ID, "Argument2_0", "1");
  TheLogExportOptions.LogExportObjects = TLogExportOptions{loUserVehicle, loOtherObjects};
  TheLogExportOptions.masterInfo.exportLogContents.ExportIt = true;  // every column
  tallybook->InitializeAndStartLogs();
  // Raised before the steps, so that the rows of all three frames carry the distance cells.
  RaiseEvent<ZqEvent::LogStartEvent>(&host, logEvent);
  Steps(3, 0.1);
  tallybook->StopLogs();
  ASSERT_EQ(LogFileList().size(), 1u);
  // Prints the header's cell count, then how many cells each row has beyond it. newline='' leaves
  // line ends to the csv module, which matters because quoted cells here contain CR LF.
  std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
      "print(len(rows[0]), ' '.join(str(len(r)-len(rows[0])) for r in rows[1:]))\n";
  WriteBytes(folder.Path() / "check.py", script);
  FILE* run = popen(("python3 '" + (folder.Path() / "check.py").string() + "' '" + LogFileList()[0].string() + "'").c_str(),
                    "r");
  ASSERT_NE(run, nullptr);
  char buffer[4096] = {};
  std::string output;
  while (size_t n = fread(buffer, 1, sizeof buffer, run)) output.append(buffer, n);
  EXPECT_EQ(pclose(run), 0);
  // 641 columns; the cars with vehicle logs and a model carry two pairs.
  EXPECT_EQ(output, "641 4 4 4 4 4 4 4 4 4\n");
}

// ------------------------------------------------------------ the writer

class LogFilesWriter : public ::testing::Test {
 protected:
  std::string File(const std::string& name) { return folder.File(name); }
  TZqTempFolder folder;
};

TEST_F(LogFilesWriter, AForcedPassAppendsEachStreamInOrder) {
  // Both files are made first, because a pass appends to a file that exists and reports an error
  // for one that does not.
  WriteBytes(File("a.csv"), "head\r\n");
  WriteBytes(File("b.csv"), "");
  Owned<FileOutputThreadClass> writer = Create<FileOutputThreadClass>();
  writer->AddStringToStream(2, File("b.csv"), "b1\r\n");
  writer->AddStringToStream(0, File("a.csv"), "a1\r\n");
  writer->AddStringToStream(0, File("ignored.csv"), "a2\r\n");  // the name counts when the buffer is made
  EXPECT_TRUE(writer->FlushLastBytesToFilesAndFreeStreams().empty());
  EXPECT_EQ(ReadBytes(File("a.csv")), "head\r\na1\r\na2\r\n");
  EXPECT_EQ(ReadBytes(File("b.csv")), "b1\r\n");
  EXPECT_FALSE(std::filesystem::exists(File("ignored.csv")));
  writer->Terminate();
  writer->WaitFor();
}

TEST_F(LogFilesWriter, TheThreadWritesOnceTheThresholdIsReached) {
  WriteBytes(File("a.csv"), "");
  Owned<FileOutputThreadClass> writer = Create<FileOutputThreadClass>();
  // Each string has 6 bytes: the first stays below 8, the second brings the buffer to 12 and sets
  // off the write.
  writer->SetBufferSize(8);
  writer->AddStringToStream(0, File("a.csv"), "1234\r\n");
  writer->AddStringToStream(0, File("a.csv"), "5678\r\n");
  ASSERT_EQ(writer->PassWrittenEvent().WaitFor(10000), TWaitResult::wrSignaled);
  EXPECT_EQ(ReadBytes(File("a.csv")), "1234\r\n5678\r\n");
  writer->Terminate();
  writer->WaitFor();
}

TEST_F(LogFilesWriter, AFailedPassKeepsItsRowsForTheNextOneInOrder) {
  Owned<FileOutputThreadClass> writer = Create<FileOutputThreadClass>();
  // With the thread ended, no pass can come between the steps, so the error text and the file
  // contents depend only on the calls below.
  writer->Terminate();  // passes run here only
  writer->WaitFor();
  writer->AddStringToStream(0, File("late.csv"), "r1\r\n");
  writer->FlushToFiles(true);  // the file is not there yet
  EXPECT_NE(writer->LastWriteError().find("late.csv"), std::string::npos);
  writer->AddStringToStream(0, File("late.csv"), "r2\r\n");
  WriteBytes(File("late.csv"), "h\r\n");
  // The 8 bytes waiting are far below the default threshold; only the argument true forces them
  // out.
  writer->FlushToFiles(false);  // below the threshold: nothing
  EXPECT_EQ(ReadBytes(File("late.csv")), "h\r\n");
  writer->FlushToFiles(true);
  // A pass that succeeds clears the error of the one before.
  EXPECT_EQ(writer->LastWriteError(), "");
  EXPECT_EQ(ReadBytes(File("late.csv")), "h\r\nr1\r\nr2\r\n");
}

TEST_F(LogFilesWriter, TheFinalFlushSaysWhatCouldNotBeWritten) {
  std::filesystem::create_directories(File("dir.csv"));  // no file can be opened there
  WriteBytes(File("ok.csv"), "");
  Owned<FileOutputThreadClass> writer = Create<FileOutputThreadClass>();
  writer->AddStringToStream(0, File("dir.csv"), "12345\r\n");
  writer->AddStringToStream(1, File("ok.csv"), "ok\r\n");
  writer->AddStringToStream(0, File("dir.csv"), "678\r\n");
  // The loss is summed per file: 7 bytes and 5 bytes, CR LF included, make 12. The failure of
  // stream 0 does not keep stream 1 from being written.
  EXPECT_EQ(writer->FlushLastBytesToFilesAndFreeStreams(), (std::vector<TLostLogBytes>{{File("dir.csv"), 12}}));
  EXPECT_EQ(ReadBytes(File("ok.csv")), "ok\r\n");
  writer->Terminate();
  writer->WaitFor();
}

TEST_F(LogFiles, TheStopTellsTheUserWhichFileLostHowManyBytes) {
  ChooseCsvColumns({"Type"});
  tallybook->InitializeAndStartLogs();
  // This row is still in memory when the file goes, so it counts as lost along with the two that
  // follow.
  Steps(1, 0.1);
  // The file turns into a folder after its header was written.
  std::string file = tallybook->CurrentFileName() + ".csv";
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  Steps(2, 0.1);
  tallybook->StopLogs();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(file), std::string::npos) << messages[0];
  // The spaces around 18 keep digits in the file's path from matching.
  EXPECT_NE(messages[0].find(" 18 "), std::string::npos) << messages[0];  // three rows of 6 bytes
}

}  // namespace
