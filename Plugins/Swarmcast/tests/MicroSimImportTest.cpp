// Bringing simulator files in: the repair of Legion files written without
// their entity end tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "FileSizeLimit.h"
#include "SwarmcastTestSupport.h"
#include "formats/LegionFileRepair.h"

namespace {

const char* const kWithoutEnds =
    "<LEGION_ANIMATION>\n"
    "\t<ENTITY ID=\"1\" TYPE=\"Pedestrian\">\n"
    "\t\t<ACTIVITY TIME=\"0\" X=\"1\" Y=\"2\"/>\n"
    "\t</ACTIVITY>\n"
    "\t<ENTITY ID=\"2\" TYPE=\"Pedestrian\">\n"
    "\t</ACTIVITY>\n"
    "</LEGION_ANIMATION>\n";

std::string Repaired(const std::string& aText) {
  std::istringstream in(aText);
  std::ostringstream out;
  RepairLegionLines(in, out);
  return out.str();
}

}  // namespace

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
  EXPECT_TRUE(LegionFileHasEntityEndTag(path));
  EXPECT_EQ(ReadText(beside), "someone else's file");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  EXPECT_EQ(files, 2u);
}

TEST(MicroSimImportLegionRepair, AFileThatCannotBeOpenedOrWrittenRaisesAndStaysAsItWas) {
  TZqTempFolder folder;
  EXPECT_THROW(LegionFileHasEntityEndTag(folder.File("missing.xml")), EZqError);
  EXPECT_THROW(RepairLegionFile(folder.File("missing.xml")), EZqError);
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.xml")));
  EXPECT_THROW(LegionFileHasEntityEndTag(folder.Path().string()), EZqError);
  // A disk that takes no more: the replacement cannot be written.
  const std::string path = WriteText(folder, "people.xml", kWithoutEnds);
  {
    TZqFileSizeLimit full(16);
    EXPECT_THROW(RepairLegionFile(path), EZqError);
  }
  EXPECT_EQ(ReadText(path), kWithoutEnds);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  EXPECT_EQ(files, 1u);
}
