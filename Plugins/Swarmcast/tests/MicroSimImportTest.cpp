// Bringing simulator files in: the repair of Legion files written without
// their entity end tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "FileSizeLimit.h"
#include "MicroSimEditorTestSupport.h"
#include "SwarmcastTestSupport.h"
#include "windows/ImportDialog.h"
#include "formats/LegionFileRepair.h"

namespace {

// Checks the repair of Legion files that lack entity end tags, and the commands that bring
// simulator files into the editor. The repair is tested first on text in memory, then on files,
// including failures to open and write. The command tests script the answers to the coming
// dialogs, click a menu item of the window and then look at the simulations, the log and the
// project's changed mark. Answers must be queued before the click, because the dialogs come up
// while it runs.
const char* const kWithoutEnds =
    "<LEGION_ANIMATION>\n"
    "\t<ENTITY ID=\"1\" TYPE=\"Pedestrian\">\n"
    "\t\t<ACTIVITY TIME=\"0\" X=\"1\" Y=\"2\"/>\n"
    "\t</ACTIVITY>\n"
    "\t<ENTITY ID=\"2\" TYPE=\"Pedestrian\">\n"
    "\t</ACTIVITY>\n"
    "</LEGION_ANIMATION>\n";

// Runs the repair in memory. The file tests below take its result as their expected text, so they
// check the handling of files, while the rules for the text rest on the literal cases of the next
// test.
std::string Repaired(const std::string& aText) {
  std::istringstream in(aText);
  std::ostringstream out;
  RepairLegionLines(in, out);
  return out.str();
}

}  // namespace

// Only a line with the closing tag </ACTIVITY> calls for an entity end; the self-closed ACTIVITY
// in the first case does not. The added line takes over the line end of the file, so Windows files
// stay uniform. When the last line has no line end, one is put before the added tag and none after
// it.
TEST(MicroSimImportLegionRepair, EachActivityEndGetsAnEntityEndRightAfterItAndEveryLineStays) {
  struct Case {
    const char* name;
    std::string text, repaired;
  } cases[] = {
      {"two entities", kWithoutEnds,
       "<LEGION_ANIMATION>\n\t<ENTITY ID=\"1\" TYPE=\"Pedestrian\">\n\t\t<ACTIVITY TIME=\"0\" X=\"1\" Y=\"2\"/>\n"
       "\t</ACTIVITY>\n\t\t</ENTITY>\n\t<ENTITY ID=\"2\" TYPE=\"Pedestrian\">\n\t</ACTIVITY>\n\t\t</ENTITY>\n"
       "</LEGION_ANIMATION>\n"},
      {"no activity", "<A>\n<B/>\n</A>", "<A>\n<B/>\n</A>"},
      {"empty", "", ""},
      {"windows line ends", "<A>\r\n</ACTIVITY>\r\n</A>\r\n", "<A>\r\n</ACTIVITY>\r\n\t\t</ENTITY>\r\n</A>\r\n"},
      {"activity on the last line", "<A>\n</ACTIVITY>", "<A>\n</ACTIVITY>\n\t\t</ENTITY>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repaired(c.text), c.repaired);
  }
}

TEST(MicroSimImportLegionRepair, TheCheckStopsAtTheFirstEntityEnd) {
  std::istringstream ended("<A>\n\t\t</ENTITY>\nrest\n");
  EXPECT_TRUE(LegionHasEntityEndTag(ended));
  std::string next;
  std::getline(ended, next);
  // The check reads line by line and leaves the stream just behind the line with the tag. It does
  // not rewind, so a caller that wants the whole text must start again.
  EXPECT_EQ(next, "rest");
  std::istringstream without(kWithoutEnds);
  EXPECT_FALSE(LegionHasEntityEndTag(without));
}

TEST(MicroSimImportLegionRepair, TheFileIsReplacedWholeAndNothingBesideItIsTouched) {
  TZqTempFolder folder;
  const std::string path = WriteText(folder, "people.xml", kWithoutEnds);
  // What the old repair wrote through would be lost: it stays.
  const std::string beside = WriteText(folder, "people.xml.fix", "someone else's file");
  EXPECT_FALSE(LegionFileHasEntityEndTag(path));
  RepairLegionFile(path);
  EXPECT_EQ(ReadText(path), Repaired(kWithoutEnds));
  // The same check that asked for the repair now passes, so a repaired file would not be repaired
  // a second time.
  EXPECT_TRUE(LegionFileHasEntityEndTag(path));
  EXPECT_EQ(ReadText(beside), "someone else's file");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  // Only the repaired file and its neighbour are left, so no temporary file of the replacement
  // stays behind.
  EXPECT_EQ(files, 2u);
}

TEST(MicroSimImportLegionRepair, AFileThatCannotBeOpenedOrWrittenRaisesAndStaysAsItWas) {
  TZqTempFolder folder;
  EXPECT_THROW(LegionFileHasEntityEndTag(folder.File("missing.xml")), EZqError);
  // The failed repair must not leave an empty file under the missing name, which the next check
  // looks for.
  EXPECT_THROW(RepairLegionFile(folder.File("missing.xml")), EZqError);
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.xml")));
  // A folder in place of a file raises too, rather than being reported as a file without end tags.
  EXPECT_THROW(LegionFileHasEntityEndTag(folder.Path().string()), EZqError);
  // A disk that takes no more: the replacement cannot be written.
  const std::string path = WriteText(folder, "people.xml", kWithoutEnds);
  {
    // 16 bytes are far fewer than the repaired text needs, so writing fails partway. The limit is
    // scoped to this block, before the original is read back.
    TZqFileSizeLimit full(16);
    EXPECT_THROW(RepairLegionFile(path), EZqError);
  }
  EXPECT_EQ(ReadText(path), kWithoutEnds);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  // The half-written replacement has to be removed as well, which leaves the original alone in the
  // folder.
  EXPECT_EQ(files, 1u);
}

// ---------------------------------------------------------------- the commands

namespace {

// A Legion file as some exporters write it: each entity's activity is its
// last line and its end tag is missing.
const char* const kLegionWithoutEnds =
    "<LEGION_ANIMATION>\n"
    "<FRAME TIME=\"0:0:1\">\n"
    "\t\t<ENTITY Name=\"W\" ID=\"8\"><POS>0 0 0</POS>\n"
    "\t\t<ACTIVITY>Walking</ACTIVITY>\n"
    "</FRAME>\n"
    "<FRAME TIME=\"0:0:2\">\n"
    "\t\t<ENTITY Name=\"W\" ID=\"8\"><POS>1 0 0</POS>\n"
    "\t\t<ACTIVITY>Walking</ACTIVITY>\n"
    "</FRAME>\n"
    "</LEGION_ANIMATION>\n";

const char* const kNative = R"(<Simulation Name="%s"><Frames><Frame>
  <MovingElmt ID="1"><St T="0"><P>1 2 3</P></St><St T="1"><P>2 2 3</P></St></MovingElmt>
</Frame></Frames></Simulation>)";

// Puts the name in place of the two characters %s. The name is not escaped, so it must not contain
// characters that are special in XML.
std::string Native(const std::string& aName) {
  std::string text = kNative;
  text.replace(text.find("%s"), 2, aName);
  return NativeFile(text);
}

class MicroSimImport : public MicroSimEditorTest {
 protected:
  void SetUp() override {
    MicroSimEditorTest::SetUp();
    ShowPage(TFormMicroSimSettings::PAGE_SIMULATIONS);
    // Cleared after the window is shown, so a changed mark seen later comes from the command under
    // test.
    host->SetProjectChanged(false);
  }
  SimulationListClass& Simulations() { return plugin->Simulations(); }
  // Sample files that come with the tests; files written by a test go into the temporary folder
  // below.
  std::string Data(const std::string& aName) { return std::string(TV_TEST_DATA) + "/" + aName; }
  TZqTempFolder files;
};

}  // namespace

TEST_F(MicroSimImport, OfThreeNativeFilesTheGoodTwoAreReadAndTheBrokenOneReported) {
  // The second text breaks off inside a tag, which makes it unreadable as XML.
  const std::string a = WriteText(files, "a.xml", Native("First")), b = WriteText(files, "b.xml", "<Simulations><Simu");
  const std::string c = WriteText(files, "c.xml", Native("Third"));
  // The log may already hold text, so its length is kept and only what this command adds is
  // searched.
  const size_t logged = host.LogText().size();
  dialogs.ExpectOpenFiles({a, b, c});
  dialogs.ExpectMessage("Invalid file", mrOk);
  form->XMLFile->Click();
  ASSERT_EQ(Simulations().Count(), 2);
  EXPECT_EQ(Simulations().GetSimulation(0)->GetName(), "First");
  // The broken file leaves no gap: the third file's simulation takes the second place in the list.
  EXPECT_EQ(Simulations().GetSimulation(1)->GetName(), "Third");
  const std::string log = host.LogText().substr(logged);
  EXPECT_NE(log.find("progress: Execute \"Loading simulations...\""), std::string::npos) << log;
  // The progress counts the files, not the successes: it gets to 3 although only two are read.
  EXPECT_NE(log.find("Simulation 3"), std::string::npos) << log;
  EXPECT_TRUE(form->GetVisible());
  EXPECT_TRUE(form->inPaintevent);
  EXPECT_TRUE(host->GetProjectChanged());
  // Nothing read at all ends with the warning.
  dialogs.ExpectOpenFiles({b});
  dialogs.ExpectMessage("Invalid file", mrOk);
  dialogs.ExpectMessage("An unexpected error occurred during the file import.", mrOk);
  form->XMLFile->Click();
  EXPECT_EQ(Simulations().Count(), 2);
}

TEST_F(MicroSimImport, EachVissimErrorDropsTheNewSimulationWithItsOwnMessage) {
  const std::string bad = WriteText(files, "bad.ani.txt", "0,x\n12,0,1,\"Car\",(a,b,c)\n");
  const std::string empty = WriteText(files, "empty.ani.txt", "");
  struct Case {
    std::string file, message;
  } cases[] = {{bad, "Invalid file"}, {empty, "Invalid file"},
               {files.File("missing.ani.txt"), "An unexpected error occurred during the file import."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs.ExpectOpenFile(c.file);
    dialogs.ExpectMessage(c.message, mrOk);
    form->VISSIManitxtFile->Click();
    // No simulation may be left over from a failed import, whether the file was unreadable, empty
    // or missing.
    EXPECT_EQ(Simulations().Count(), 0);
    EXPECT_TRUE(form->GetVisible());
  }
  dialogs.ExpectOpenFile(Data("vissim_ani.txt"));
  form->VISSIManitxtFile->Click();
  ASSERT_EQ(Simulations().Count(), 1);
  // The default name still has number 0, so the three failures before it used up no number.
  EXPECT_EQ(Simulations().GetSimulation(0)->GetName(), "Simulation - 0");
  EXPECT_GT(Simulations().GetSimulation(0)->GetElements()->GetCount(), 0);
}

TEST_F(MicroSimImport, TheParamicsDialogRefusesATypedPathAndCancelOnlyMarksTheProjectChanged) {
  dialogs.ExpectForm("ImportDialogForm", [this](TCustomForm& aForm) {
    auto& dialog = dynamic_cast<TImportDialogForm&>(aForm);
    EXPECT_EQ(dialog.GetCaption(), "Import S-PARAMICS Data");
    EXPECT_EQ(dialog.GetHeight(), 218);
    dialog.EditParamicsLogfile->TypeText(Data("paramics2010.csv"));
    // Queued inside the form's handler, since the message comes up while the dialog is open. Text
    // typed into the field does not count as a chosen file, so the import is refused and the
    // dialog stays open until Cancel.
    dialogs.ExpectMessage("Please make sure to assign a PARAMICS carposition file.", mrOk);
    dialog.ButtonImport->Click();
    EXPECT_TRUE(dialog.GetVisible());
    dialog.ButtonCancel->Click();
    return mrNone;
  });
  form->SiasParamicsData->Click();
  EXPECT_EQ(Simulations().Count(), 0);
  // Cancel adds no simulation, yet the project counts as changed; the mark was cleared in SetUp.
  EXPECT_TRUE(host->GetProjectChanged());
}

TEST_F(MicroSimImport, BothParamicsVersionsAreReadWithTheirVehiclesFile) {
  struct Case {
    const char* file;
    bool v2010;
  } cases[] = {{"paramics2010.csv", true}, {"paramics2007.csv", false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs.ExpectForm("ImportDialogForm", [this, c](TCustomForm& aForm) {
      auto& dialog = dynamic_cast<TImportDialogForm&>(aForm);
      // Also holds in the second round, so the dialog does not carry over the file chosen in the
      // first.
      EXPECT_EQ(dialog.logFileName(), "");
      dialogs.ExpectOpenFile(Data(c.file));
      dialog.ButtonOpenPARAMICSCSV->Click();
      dialogs.ExpectOpenFile(Data("paramics_vehicles.txt"));
      dialog.ButtonOpenPARAMICSVehicle->Click();
      (c.v2010 ? dialog.RadioBTParamics2010 : dialog.RadioBtParamics2007)->Check();
      dialog.ButtonImport->Click();
      return mrNone;
    });
    form->SiasParamicsData->Click();
    // The simulations add up over the rounds, 1 and then 2, so the newest one is at n - 1.
    ASSERT_EQ(Simulations().Count(), ++n);
    EXPECT_GT(Simulations().GetSimulation(n - 1)->GetElements()->GetCount(), 0);
  }
  EXPECT_EQ(form->OpenDialog->GetFileName(), "");
}

TEST_F(MicroSimImport, ALegionFileIsRepairedWhenTheUserAgreesAndThenRead) {
  const std::string path = WriteText(files, "people.xml", kLegionWithoutEnds);
  dialogs.ExpectOpenFiles({path});
  dialogs.ExpectMessage("seems to be invalid. Do you want to let Terravox try to fix it ?", mrYes);
  form->LegionXMLfile1->Click();
  EXPECT_EQ(ReadText(path), Repaired(kLegionWithoutEnds));
  ASSERT_EQ(Simulations().Count(), 1);
  // Both frames hold an entity with ID 8. They become one element over time, not two.
  EXPECT_EQ(Simulations().GetSimulation(0)->GetElements()->GetCount(), 1);
}

// All files are checked before the first is read. The one that cannot be opened stops the whole
// command, so even the good file, first in the list, gives no simulation and the log shows no
// progress.
TEST_F(MicroSimImport, ALegionFileThatCannotBeOpenedStopsTheCommandBeforeAnyReading) {
  const std::string good = WriteText(files, "good.xml", Repaired(kLegionWithoutEnds));
  const std::string refused = WriteText(files, "refused.xml", kLegionWithoutEnds);
  const size_t logged = host.LogText().size();
  dialogs.ExpectOpenFiles({good, files.File("gone.xml"), refused});
  dialogs.ExpectMessage("The file \"" + files.File("gone.xml") + "\" cannot be opened.", mrOk);
  // The next file is still checked: the user refuses its repair.
  dialogs.ExpectMessage("refused.xml\" seems to be invalid", mrNo);
  form->LegionXMLfile1->Click();
  EXPECT_EQ(Simulations().Count(), 0);
  EXPECT_EQ(ReadText(refused), kLegionWithoutEnds);
  EXPECT_EQ(host.LogText().substr(logged).find("progress:"), std::string::npos);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_TRUE(host->GetProjectChanged());
}
