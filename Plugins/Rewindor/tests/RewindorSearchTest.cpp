// The recording search: automatic names, the folders searched, the values
// each file shows, the columns' keys, filter text and sorting.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DRAutoSave.h"
#include "DRReplaySearch.h"
#include "RewindorResIDs.h"
#include "TestHost.h"

namespace {

namespace fs = std::filesystem;

// Two bracket groups are scenario and project in that order, one group is the project alone, and
// none gives neither. "[]" counts as a scenario with an empty name, which differs from having
// none. When the date is not a real one, such as 30 February, the brackets give nothing either,
// though the name still counts as ending in "_Replay".
TEST(RewindorSearchNames, AutomaticNamesByBracketGroups) {
  struct Case {
    const char* name;
    bool ends;
    bool dated;
    const char* scenario;  // nullptr: none
    const char* project;
  };
  // The ending is matched with its case, so "_replay" fails, while the extension may be .rr, .RR
  // or left out.
  const Case cases[] = {
      {"2019-04-01_10-20-30_[Night run]_[Main street]_Replay.rr", true, true, "Night run", "Main street"},
      {"2019-04-01_10-20-30_[Night_run]_[Main street]_Replay.rr", true, true, "Night_run", "Main street"},
      {"2019-04-01_10-20-30_[]_[Road]_Replay.RR", true, true, "", "Road"},
      {"2019-04-01_10-20-30_[Road]_Replay.rr", true, true, nullptr, "Road"},
      {"2019-04-01_10-20-30_Replay.rr", true, true, nullptr, nullptr},
      {"2019-02-30_10-20-30_[a]_[b]_Replay.rr", true, false, nullptr, nullptr},
      {"yesterday_[a]_[b]_Replay.rr", true, false, nullptr, nullptr},
      {"2019-04-01_10-20-30_[a]_[b]_replay.rr", false, false, nullptr, nullptr},
      {"2019-04-01_10-20-30_[a]_[b].rr", false, false, nullptr, nullptr},
      {"_Replay", true, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so that no field can be left over from the case before.
    DRAutomaticNameType name;
    EXPECT_EQ(DRReadAutomaticName(c.name, name), c.ends) << c.name;
    EXPECT_EQ(name.HasDateTime, c.dated) << c.name;
    EXPECT_EQ(name.HasScenario, c.scenario != nullptr) << c.name;
    // A null pointer stands for no scenario and cannot be compared as text, so the flag is checked
    // in each case and the name only where one is expected.
    if (c.scenario) {
      EXPECT_EQ(name.Scenario, c.scenario) << c.name;
    }
    EXPECT_EQ(name.HasProject, c.project != nullptr) << c.name;
    if (c.project) {
      EXPECT_EQ(name.Project, c.project) << c.name;
    }
  }
  // Formatting the value back shows that its parts were read into the right places: 10-20-30 comes
  // out as hour, minute and second.
  DRAutomaticNameType name;
  ASSERT_TRUE(DRReadAutomaticName("2019-04-01_10-20-30_[a]_[b]_Replay.rr", name));
  EXPECT_EQ(DRFormatFileDateTime(name.DateTime), "2019-04-01_10-20-30");
  EXPECT_EQ(DRFormatTimeOfDay(name.DateTime), "10:20:30");
}

// Runs the search without a window, on files written to a temporary folder. Their default content
// is no recording, so what the tests see of a file comes from its name.
class RewindorSearch : public ::testing::Test {
 protected:
  void SetUp() override { LoadResourceStr(1); }
  void File(const std::string& aRelative, const std::string& aBytes = "not a recording") {
    // aRelative may name subfolders; they are made first because opening a stream does not create
    // directories.
    const fs::path path = folder.Path() / aRelative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << aBytes;
  }
  DRRecDataProxyListClass Search(bool aSubfolders) {
    // Option and list are made anew for each search, so nothing carries over from an earlier one.
    DRReplaySearchOptionClass option;
    option.SetTypeOfFolder(DRReplaySearchOptionClass::FolderType::_soOtherFolder);
    option.SetOtherFolder(folder.Path().string());
    option.SetConsiderSubfolders(aSubfolders);
    DRRecDataProxyListClass list;
    DRReplaySearchClass::Execute(option, list);
    return list;
  }
  // The order in which a directory lists its files is not fixed, so the names are sorted before
  // they are compared.
  static std::vector<std::string> Names(DRRecDataProxyListClass& aList) {
    std::vector<std::string> names;
    for (auto& file : aList) names.push_back(fs::path(file->FileName()).filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Captions(DRRecDataColumnOptionClass& aColumn) {
    std::vector<std::string> captions;
    // Keys are numbered from 1 to GetNumberOfKeys(), both ends included.
    for (int i = 1; i <= aColumn.GetNumberOfKeys(); ++i) captions.push_back(aColumn.GetKey(i).GetCaption());
    return captions;
  }

  TZqTempFolder folder;
};

TEST_F(RewindorSearch, FindsRecordingsInAnyCaseBelowTheFolderWithoutFollowingLinks) {
  File("2019-04-01_10-20-30_[Night_run]_[Main street]_Replay.rr");
  File("plain.RR");
  File("notes.txt");
  File("recording.rr.bak");
  File("sub/2020-01-02_03-04-05_[]_[Harbor]_Replay.Rr");
  File("sub/deeper/last.rr");
  std::error_code error;
  // The link points back to the top folder, so a search that followed it would meet the same files
  // again through sub/loop.
  fs::create_directory_symlink(folder.Path(), folder.Path() / "sub" / "loop", error);
  // Where links cannot be made the test stops with the system's message, rather than passing
  // without having tried one.
  ASSERT_FALSE(error) << error.message();

  // Four of the six files are expected. "notes.txt" and "recording.rr.bak" fall out because the
  // last extension counts, while .rr, .RR and .Rr pass alike.
  DRRecDataProxyListClass all = Search(true);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"2019-04-01_10-20-30_[Night_run]_[Main street]_Replay.rr",
                                                  "2020-01-02_03-04-05_[]_[Harbor]_Replay.Rr", "last.rr",
                                                  "plain.RR"}));
  DRRecDataProxyListClass top = Search(false);
  EXPECT_EQ(Names(top), (std::vector<std::string>{"2019-04-01_10-20-30_[Night_run]_[Main street]_Replay.rr",
                                                  "plain.RR"}));
  // Being listed does not depend on the content: these files are found although none holds a valid
  // recording.
  for (auto& file : all) EXPECT_FALSE(file->GetValid()) << file->FileName();

  DRReplaySearchOptionClass missing;
  missing.SetTypeOfFolder(DRReplaySearchOptionClass::FolderType::_soOtherFolder);
  missing.SetOtherFolder(folder.File("nowhere"));
  // The list still holds four files here, so the empty result also shows that Execute clears it
  // when the folder does not exist.
  DRReplaySearchClass::Execute(missing, all);
  EXPECT_TRUE(all.empty());
}

TEST_F(RewindorSearch, ValuesComeFromTheNameWhenTheFileHasNoAppendix) {
  File("2019-04-01_10-20-30_[Night_run]_[Main street]_Replay.rr");
  DRRecDataProxyListClass list = Search(true);
  ASSERT_EQ(list.size(), 1u);
  DRRecDataProxyClass& file = *list[0];
  EXPECT_EQ(DRFormatFileDate(file.GetDateTime()), "2019-04-01");
  // The name says nothing of the length, and an unknown length is reported as -1, not as 0.
  EXPECT_EQ(file.GetRecTime(), -1);
  EXPECT_EQ(file.GetScenarioName(), "Night_run");
  EXPECT_EQ(file.GetProjectName(), "Main street");
  std::vector<std::string> captions;
  for (int column = DR_FIRST_FILTER_COLUMN; column <= DR_LAST_FILTER_COLUMN; ++column) {
    std::unique_ptr<DRRecDataColumnOptionClass> option = DRMakeColumnOption(column);
    // BuildKeys makes the column's keys and ties the files to them, so GetKey(column) comes after
    // it. The caption is copied while the option is still alive.
    option->BuildKeys(list);
    captions.push_back(file.GetKey(column)->GetCaption());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"2019-04-01", "10:20:30", "Main street", "Night_run"}));
  // The four captions put date, time, project and scenario at columns 2 to 5; column 6 lies past
  // them and is refused with an exception.
  EXPECT_THROW(DRMakeColumnOption(6), EZqError);
}

TEST_F(RewindorSearch, KeysFilterTextAndSorting) {
  File("2019-04-01_10-20-30_[a]_[Main street]_Replay.rr");
  File("2019-04-02_08-00-00_[b]_[mall]_Replay.rr");
  File("2019-03-01_09-00-00_[c]_[Main street]_Replay.rr");
  File("foreign.rr");
  DRRecDataProxyListClass list = Search(true);
  ASSERT_EQ(list.size(), 4u);

  std::unique_ptr<DRRecDataColumnOptionClass> project = DRMakeColumnOption(4);
  project->BuildKeys(list);
  // Four files give three keys: two share "Main street", and "foreign.rr", which has no project,
  // falls under "[None]". Sorting by byte value puts 'M' before '[' and '[' before 'm'.
  std::vector<std::string> keys = Captions(*project);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"Main street", "[None]", "mall"}));

  // The match heeds the case: "Ma" is found in "Main street" but not in "mall", so two of the four
  // files stay selectable.
  project->SetSubString("Ma");
  project->UpdateKeysBySubStr();
  int shown = 0;
  for (auto& file : list) {
    const bool selectable = file->isSelectable(true);
    shown += selectable;
    EXPECT_EQ(selectable, file->GetProjectName() == "Main street") << file->FileName();
  }
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(project->isAllChecked());
  // An empty text takes the filter away, and the keys come back checked.
  project->SetSubString("");
  project->UpdateKeysBySubStr();
  EXPECT_TRUE(project->isAllChecked());

  // Ascending by date, the file without one last.
  std::unique_ptr<DRRecDataColumnOptionClass> date = DRMakeColumnOption(2);
  date->BuildKeys(list);
  // The list owns its files, so pointers to them are sorted and the list itself keeps its order.
  std::vector<DRRecDataProxyClass*> order;
  for (auto& file : list) order.push_back(file.get());
  std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return date->Compare(*a, *b) < 0; });
  std::vector<std::string> names;
  // The first ten characters are the date of an automatic name; "foreign.rr" is just ten long and
  // stays whole.
  for (auto* file : order) names.push_back(fs::path(file->FileName()).filename().string().substr(0, 10));
  EXPECT_EQ(names, (std::vector<std::string>{"2019-03-01", "2019-04-01", "2019-04-02", "foreign.rr"}));

  // A column that no file knows has the one key "[None]".
  std::unique_ptr<DRRecDataColumnOptionClass> none = DRMakeColumnOption(5);
  DRRecDataProxyListClass foreign;
  // The first file exists without being a recording and the second does not exist; both must end
  // up under the same key.
  foreign.push_back(std::make_unique<DRRecDataProxyClass>(folder.File("foreign.rr")));
  foreign.push_back(std::make_unique<DRRecDataProxyClass>(folder.File("missing.rr")));
  none->BuildKeys(foreign);
  EXPECT_EQ(Captions(*none), (std::vector<std::string>{"[None]"}));
}

// Acts out a cancelled filter: keep a copy, filter, copy back. With "Ma" in force the "mall" file
// would not be selectable, so finding both selectable shows that the filter is gone.
TEST_F(RewindorSearch, CancelledFilterRelinksTheFilesToTheKeptKeys) {
  File("2019-04-01_10-20-30_[a]_[Main street]_Replay.rr");
  File("2019-04-02_08-00-00_[b]_[mall]_Replay.rr");
  DRRecDataProxyListClass list = Search(true);
  std::unique_ptr<DRRecDataColumnOptionClass> project = DRMakeColumnOption(4);
  project->BuildKeys(list);
  std::unique_ptr<DRRecDataColumnOptionClass> kept = DRMakeColumnOption(4);
  kept->Assign(*project);
  project->SetSubString("Ma");
  project->UpdateKeysBySubStr();
  project->Assign(*kept);
  // Assign brings the kept keys back and UpdateLink then ties the files to them, so the two calls
  // must come in this order.
  project->UpdateLink(list);
  for (auto& file : list) EXPECT_TRUE(file->isSelectable(true)) << file->FileName();
}

}  // namespace

// ---------------------------------------------------------------- the window

#include "RewindorShellFixture.h"

namespace {

// Drives the search window through its controls. The project is opened first because the ribbon's
// Search button is off without one.
class RewindorSearchWindow : public rwtest::Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    OpenRoad();
    plugin = &Load();
    fs::create_directories(files);
  }
  void Foreign(const std::string& aName) { std::ofstream(files / aName, std::ios::binary) << "foreign"; }
  TFormDRReplaySearch& Open() {
    // The ribbon button closes the window if it is showing, so Open() is meant for a window that
    // is not.
    plugin->ButtonReplaySearch()->Click();
    TFormDRReplaySearch& form = *ZqMust(plugin->ReplaySearchForm());
    form.FrameDirectory->RadioOtherFolder->Check(true);
    form.FrameDirectory->EditOtherFolder->SetTextAsUser(files.string());
    form.FrameDirectory->ButtonApply->Click();
    return form;
  }
  // Reads one column from the first row to the last, so that the result shows both the sorting and
  // the filtering.
  std::vector<std::string> Column(TFormDRReplaySearch& aForm, int aColumn) {
    std::vector<std::string> cells;
    TVirtualStringTree& tree = *aForm.FrameTable->TreeRecData;
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
      cells.push_back(tree.GetText(node, aColumn));
    return cells;
  }

  TDriveRecorderPlugin* plugin = nullptr;
  // The folder is a member of the base fixture and so is constructed before this initialiser uses
  // it.
  fs::path files = folder.Path() / "found";
};

TEST_F(RewindorSearchWindow, FiltersAndSortsFromTheColumnPopup) {
  Foreign("2019-04-01_10-20-30_[a]_[Main street]_Replay.rr");
  Foreign("2019-04-02_08-00-00_[b]_[mall]_Replay.rr");
  Foreign("2019-03-01_09-00-00_[c]_[Main street]_Replay.rr");
  Foreign("foreign.RR");
  TFormDRReplaySearch& form = Open();
  EXPECT_EQ(form.GetCaption(), "Replay Search");
  EXPECT_EQ(form.FrameTable->TreeRecData->GetRootNodeCount(), 4u);

  TFormDRTableColumnOption& popup = form.FrameTable->HeaderFilterClick(2);
  popup.ButtonAscending->Click();
  EXPECT_EQ(Column(form, 2), (std::vector<std::string>{"2019-03-01", "2019-04-01", "2019-04-02", "[None]"}));
  // Column 0 numbers the rows by their place, so it reads 1 to 4 in order although the files have
  // moved.
  EXPECT_EQ(Column(form, 0), (std::vector<std::string>{"1", "2", "3", "4"}));

  // The return value is dropped because the same pop-up object serves the other columns too, and
  // popup now shows the keys of column 4.
  form.FrameTable->HeaderFilterClick(4);
  EXPECT_EQ(popup.TreeKeys->GetRootNodeCount(), 4u);  // "(Select all)" and three keys
  popup.EditSearch->SetTextAsUser("Ma");
  EXPECT_EQ(popup.TreeKeys->GetText(popup.TreeKeys->GetFirst(), NoColumn), "(Select all results of search)");
  popup.ButtonOK->Click();
  EXPECT_EQ(Column(form, 4), (std::vector<std::string>{"Main street", "Main street"}));

  // Cancel puts the keys back as they were when the pop-up opened.
  form.FrameTable->HeaderFilterClick(4);
  // The first node stands for all keys, so clicking it changes the filter. Two rows after Cancel
  // show that the change was dropped and the earlier filter kept.
  PVirtualNode all = popup.TreeKeys->GetFirst();
  popup.TreeKeys->ClickCheck(all);
  popup.ButtonCancel->Click();
  EXPECT_EQ(Column(form, 4).size(), 2u);

  // Takes the filter off, so the two rows it had hidden are counted again.
  form.ActionShowAllFiles->Execute();
  EXPECT_EQ(form.FrameTable->TreeRecData->GetRootNodeCount(), 4u);
}

// Makes two recordings, 40 steps that are saved and then 20 that are not. Their lengths differ, so
// the test can tell at the end which of them is playing.
TEST_F(RewindorSearchWindow, ReplaysTheFocusedRecordingAfterAskingAboutUnsavedData) {
  plugin->Rec();
  Steps(40);
  plugin->Stop();
  ASSERT_TRUE(plugin->SaveToFile((files / "drive.RR").string()));
  plugin->Rec();
  Steps(20);
  plugin->Stop();
  TFormDRReplaySearch& form = Open();
  ASSERT_EQ(form.FrameTable->TreeRecData->GetRootNodeCount(), 1u);
  EXPECT_EQ(Column(form, 4), (std::vector<std::string>{plugin->Recorder().Appendix().ProjectName()}));
  // No row has the focus yet, so the action must be off. Update() comes first so that the state
  // read after it is current.
  EXPECT_FALSE(form.FrameTable->ActionReplay->Update() && form.FrameTable->ActionReplay->GetEnabled());
  form.FrameTable->TreeRecData->SetFocusedNode(form.FrameTable->TreeRecData->GetFirst());
  // Forgets earlier questions, so that the count of one belongs to the replay. The queued "No"
  // must leave the unsaved recording in the recorder.
  answers.Asked.clear();
  answers.Results = {mrNo};
  form.FrameTable->ActionReplay->Execute();
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(plugin->Recorder().CurrentFileType(), DRCurrentFileType::_ftRecord);
  // The queue of answers is empty now, so the responder says yes, or OK where the dialog has no
  // yes, and the replay goes ahead.
  form.FrameTable->ActionReplay->Execute();
  EXPECT_EQ(plugin->GetState(), static_cast<uint8_t>(DRStateType::_stPlaying));
  // Forty samples 0.05 s apart span 39 x 0.05 = 1.95 s. The unsaved recording lasts about one
  // second, so this length can come only from the file.
  EXPECT_NEAR(plugin->GetTotalTimes(), 1.95, 0.06);
  // The ribbon button closes the window that shows.
  plugin->ButtonReplaySearch()->Click();
  EXPECT_FALSE(form.GetVisible());
}

}  // namespace
