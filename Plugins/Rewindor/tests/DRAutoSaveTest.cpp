// Names recordings are saved and auto-saved under.
#include <gtest/gtest.h>

#include "DRAutoSave.h"
#include "DRRecordTestTools.h"

using drtest::May1st;

// Builds the names recordings are saved under and compares them with literal paths. Scenario and
// project names each keep their brackets even when empty, and the date folder appears only where
// it is asked for. The second test puts names through DRWithRecordingExtension, which is separate
// from the target building.
TEST(DriveRecorderAutoSave, NameAndFolderOfARecording) {
  struct Case {
    const char* scenario;
    const char* project;
    bool dateFolder;
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"S1", "Road", true, "saves/2024-05-01", "saves/2024-05-01/2024-05-01_13-02-03_[S1]_[Road]_Replay.RR"},
      {"", "Road", false, "saves", "saves/2024-05-01_13-02-03_[]_[Road]_Replay.RR"},
      {"S1", "", false, "saves", "saves/2024-05-01_13-02-03_[S1]_[]_Replay.RR"},
      // Names stay inside the folder and hold no character a file name cannot.
      {"a/../b", "x\\y:z", false, "saves", "saves/2024-05-01_13-02-03_[a___b]_[x_y_z]_Replay.RR"},
      {"..", "p\tq*?", false, "saves", "saves/2024-05-01_13-02-03_[_]_[p_q__]_Replay.RR"},
  };
  for (const Case& c : cases) {
    const DRAutoSaveTarget t = DRAutoSaveTargetOf(May1st(), c.scenario, c.project, "saves", c.dateFolder);
    EXPECT_EQ(t.Folder, c.folder) << c.scenario;
    EXPECT_EQ(t.FileName, c.file) << c.scenario;
  }
  // A base folder that already ends in a slash gets no second one.
  EXPECT_EQ(DRAutoSaveTargetOf(May1st(), "S", "P", "saves/", true).Folder, "saves/2024-05-01");
  // Taking 13 h, 2 min and 3.5 s off 13:02:03 lands within the last half second before midnight.
  // The seconds are cut, not rounded, or the name would slip to the next day.
  EXPECT_EQ(DRFormatFileDateTime(May1st() - 13.0 / 24 - 2.0 / 1440 - 3.5 / 86400), "2024-04-30_23-59-59");
}

TEST(DriveRecorderAutoSave, EveryRecordingEndsInRR) {
  struct Case {
    const char* name;
    const char* saved;
  };
  // Only a dot after the last slash starts an extension, so "dir.v2/a" keeps its folder and gains
  // .RR.
  for (const Case c : {Case{"a.RR", "a.RR"}, Case{"a.rr", "a.RR"}, Case{"a", "a.RR"}, Case{"a.txt", "a.RR"},
                       Case{"dir.v2/a", "dir.v2/a.RR"}, Case{"b.Rr", "b.RR"}})
    EXPECT_EQ(DRWithRecordingExtension(c.name), c.saved) << c.name;
}
