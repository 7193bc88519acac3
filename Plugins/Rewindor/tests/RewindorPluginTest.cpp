// The plug-in object: its host events, the Replay group and the popup item
// as the project and the recorder go, the chapter page and chapter events,
// unloading, and the module loaded by the host driven through IZqRewindor.
#include <algorithm>
#include <filesystem>

#include "DRChapterScenarioEditorFrame.h"
#include "RewindorShellFixture.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqScenario.h"

using rwtest::Shell;

namespace {

using RewindorPlugin = Shell;

// Keeps the events of the shell list in the order they came, duplicates included, so 79 still
// shows once for each time it was logged.
std::vector<PluginEventType> OnlyShellEvents(const std::vector<PluginEventType>& aEvents) {
  const std::vector<PluginEventType> shell{73, 79, 99, 100, 101, 209};
  std::vector<PluginEventType> result;
  for (PluginEventType e : aEvents)
    if (std::find(shell.begin(), shell.end(), e) != shell.end()) result.push_back(e);
  return result;
}

// Reads loading and unloading from the host's own logs of added and removed handlers, so the order
// counts as well as the set. Event 79 is expected twice on loading, for the recorder and for the
// shell.
TEST_F(RewindorPlugin, ShellEventsComeInOrderAndGoInOrder) {
  Load();
  // The recorder's own handler of 79 comes between.
  EXPECT_EQ(OnlyShellEvents(host.added), (std::vector<PluginEventType>{99, 100, 101, 209, 79, 73, 79}));
  Rewindor::UnloadPlugin();
  const std::vector<PluginEventType> removed = OnlyShellEvents(host.removed);
  const std::vector<PluginEventType> shell{73, 79, 99, 100, 101, 209};
  // std::search wants the six events as one unbroken run but allows others around it, since the
  // recorder's own 79 goes through the same log. An equality check would depend on when that one
  // is removed.
  EXPECT_NE(std::search(removed.begin(), removed.end(), shell.begin(), shell.end()), removed.end());
  for (PluginEventType e : {73, 79, 99, 100, 101, 209}) EXPECT_TRUE(host.GetEventHandlers(e).empty()) << int(e);
  // Nothing of the plug-in stays with the host.
  EXPECT_EQ(host.GetMainForm()->GetRibbonTab(TDriveRecorderPlugin::RIBBON_TAB)->GetGroupCount(), 0);
  EXPECT_EQ(host.GetMainForm()->GetFormObject()->GetItems()->GetCount(), 0);
}

// Follows the four buttons and the popup item through one session: no project, project open,
// recording, stopped, replaying, project closed. The plug-in is loaded before OpenRoad() so that
// the state without a project can be seen first.
TEST_F(RewindorPlugin, ReplayGroupFollowsTheProjectAndTheRecorder) {
  TDriveRecorderPlugin& plugin = Load();
  IZqRibbonTab& tab = *host.GetMainForm()->GetRibbonTab(TDriveRecorderPlugin::RIBBON_TAB);
  ASSERT_EQ(tab.GetGroupCount(), 1);
  IZqRibbonGroup& group = *tab.GetGroup(0);
  EXPECT_EQ(group.GetName(), "Replay");
  EXPECT_EQ(group.GetOrder(), 2000);
  EXPECT_EQ(group.GetCaption(), "Replay");
  EXPECT_EQ(group.GetWidth(), 232);
  TAdvGlowButton* buttons[] = {plugin.ButtonReplay(), plugin.ButtonReplayOption(), plugin.ButtonReplaySearch(),
                               plugin.ButtonReplayOptions()};
  const char* captions[] = {"Player", "Toolbar", "Search", "Options"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->GetCaption(), captions[i]);
  // Reads the buttons anew at each call and gives their states in the order Player, Toolbar,
  // Search, Options, so {true, true, true, false} means that Options alone is off.
  auto enabled = [&] {
    std::vector<bool> states;
    for (TAdvGlowButton* b : buttons) states.push_back(b->GetEnabled());
    return states;
  };
  TMenuItem& item = *plugin.ShowToolbarMenuItem();
  EXPECT_EQ(item.GetName(), "MenuReplayOpen");
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(item.GetVisible());

  OpenRoad();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(item.GetVisible());
  // The toolbar's panel sits in the 3D view while a project is open.
  EXPECT_EQ(plugin.ToolbarPanel()->GetParent(), host.GetMainForm()->GetOpenGLControl());

  plugin.Rec();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
  // Twenty steps of 0.05 s make a recording of about one second, so that Replay() below has
  // something to play.
  Steps(20);
  plugin.Stop();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  plugin.Replay();
  EXPECT_EQ(plugin.GetState(), static_cast<uint8_t>(DRStateType::_stPlaying));
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
  plugin.Stop();

  // The toolbar button shows and hides the panel, the item saying which.
  plugin.ButtonReplayOption()->Click();
  EXPECT_TRUE(plugin.ToolbarPanel()->GetVisible());
  EXPECT_EQ(item.GetCaption(), "Hide &Replay Tools");
  // No button is clicked here: closing the project must by itself hide the panel and turn the
  // item's caption back.
  host.CloseProject();
  EXPECT_FALSE(plugin.ToolbarPanel()->GetVisible());
  EXPECT_EQ(item.GetCaption(), "Show &Replay Tools");
}

// The project is opened before the plug-in is loaded, the reverse of the test above, so the
// toolbar has to find its view in a project that is already there.
TEST_F(RewindorPlugin, ToolbarSitsAtTheFootOfTheViewAndHandsTheKeysBack) {
  OpenRoad();
  TDriveRecorderPlugin& plugin = Load();
  plugin.ShowHideToolbarMenuClick();
  TPanel& panel = *plugin.ToolbarPanel();
  TWinControl& view = *panel.GetParent();
  plugin.ResizeToolbar();
  EXPECT_EQ(panel.GetAlign(), alBottom);
  EXPECT_EQ(panel.GetTop() + panel.GetHeight(), view.GetClientHeight());

  // With data to replay the speed field takes the keys.
  plugin.Rec();
  Steps(10);
  plugin.Stop();
  TFormReplayToolbar& toolbar = *plugin.ReplayToolbar();
  // A disabled field could not take the focus, and the checks after it would then say nothing
  // about LoseFocus.
  ASSERT_TRUE(toolbar.SpinEditSpeed->GetEnabled());
  toolbar.SpinEditSpeed->SetFocus();
  EXPECT_FALSE(plugin.GetExited());
  // LoseFocus takes screen points, so the point is converted from the panel's client area. As it
  // lies inside the panel, the toolbar keeps the keys.
  const TPoint inside = panel.ClientToScreen(TPoint{5, 5});
  plugin.LoseFocus(inside);
  EXPECT_FALSE(plugin.GetExited());
  // Out of the panel but in the main window: the 3D view takes the keys.
  const TRect window = host.GetMainForm()->GetWindow();
  // The focus goes to the main window first, so that the 3D view can get it afterwards through
  // LoseFocus alone. The point given lies 5 pixels in from the window's top left corner, away from
  // the panel at the foot.
  host.GetMainForm()->GetMainWindow()->SetFocus();
  plugin.LoseFocus(TPoint{window.Left + 5, window.Top + 5});
  EXPECT_TRUE(host.GetMainForm()->GetOpenGLControl()->Focused());
  EXPECT_TRUE(plugin.GetExited());
}

// Language 1 sets the number of strings and the other languages are held to it. The bound of 90
// keeps the comparison from passing on empty tables.
TEST_F(RewindorPlugin, EveryLanguageHasTheSameTextsAndItalianFallsBackToEnglish) {
  LoadResourceStr(1);
  const size_t count = RewindorRes.GetCount();
  EXPECT_GT(count, 90u);
  for (int language = 1; language <= 7; ++language) {
    LoadResourceStr(language);
    EXPECT_EQ(RewindorRes.GetCount(), count) << language;
    EXPECT_TRUE(RewindorRes.GetProblems().empty()) << language;
    EXPECT_TRUE(RewindorRes.HasString(141)) << language;
  }
  LoadResourceStr(2);
  EXPECT_EQ(RewindorText(100), "リプレイ");
  LoadResourceStr(7);
  EXPECT_EQ(RewindorText(100), "Replay");
  EXPECT_EQ(RewindorRes.GetResourceName(), "ResourceStrings_Eng");
  LoadResourceStr(5);
  EXPECT_EQ(RewindorText(15), "Working folder");
  // String 15 tells the two tables apart by its colon. Loading language 1 last also leaves the
  // shared RewindorRes with the table that the fixtures load.
  LoadResourceStr(1);
  EXPECT_EQ(RewindorText(15), "Working folder :");
}

// ---------------------------------------------------------------- chapters

std::vector<uint8_t> Block(uint8_t aFlag, int32_t aSize, int32_t aLength, const std::u16string& aName) {
  // The layout is one flag byte, two 32-bit numbers with the low byte first, then two bytes for
  // each UTF-16 unit of the name. Size and length are written as given, not worked out, so that a
  // test can build a block whose fields are false.
  std::vector<uint8_t> block{aFlag};
  // The value is shifted as unsigned, so that a negative length comes out as its plain bit
  // pattern: -2 gives FE FF FF FF.
  for (int32_t v : {aSize, aLength})
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  for (char16_t c : aName) {
    block.push_back(static_cast<uint8_t>(c & 0xFF));
    block.push_back(static_cast<uint8_t>(c >> 8));
  }
  return block;
}

// The header takes 1 + 4 + 4 = 9 bytes and the name two per character, so "Start" makes 9 + 10 =
// 19. The second name has six characters and makes 9 + 12 = 21 bytes. Its last letter is one unit
// in the block but two bytes in UTF-8, so the length field counts UTF-16 units.
TEST(RewindorPluginChapterBlock, FiveCharacterNameMakesNineteenBytes) {
  DRChapterScenarioDataType data;
  data.makeChapter = true;
  data.chapterName = "Start";
  EXPECT_EQ(data.SaveToPointer(), Block(1, 19, 5, u"Start"));
  DRChapterScenarioDataType read;
  const std::vector<uint8_t> block = Block(1, 21, 6, u"Kreuzü");
  ASSERT_TRUE(read.RestoreFromPointer(block.data(), static_cast<int>(block.size())));
  EXPECT_TRUE(read.makeChapter);
  EXPECT_EQ(read.chapterName, "Kreuzü");
}

// The block for "ab" has a true size of 9 + 4 = 13, and the cases depart from that. A length of 3
// would need 15 bytes, and 0x7FFFFFFF overflows a 32-bit int once it is doubled to bytes.
TEST(RewindorPluginChapterBlock, BlocksThatDisagreeWithTheirSizeAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int size;
  };
  std::vector<uint8_t> good = Block(1, 13, 2, u"ab");
  const Case cases[] = {
      {"shorter than the header", {1, 9, 0, 0}, 4},
      {"size field differs from the size given", Block(1, 13, 2, u"ab"), 12},
      {"size field differs from the block", Block(1, 15, 2, u"ab"), 13},
      {"name longer than the block", Block(1, 13, 3, u"ab"), 13},
      {"negative name length", Block(1, 13, -2, u"ab"), 13},
      {"huge name length", Block(1, 13, 0x7FFFFFFF, u"ab"), 13},
  };
  for (const Case& c : cases) {
    DRChapterScenarioDataType data;
    // The preset name shows that a refused block leaves the old name in place.
    data.chapterName = "kept";
    EXPECT_FALSE(data.RestoreFromPointer(c.block.data(), c.size)) << c.what;
    EXPECT_EQ(data.chapterName, "kept") << c.what;
  }
  DRChapterScenarioDataType data;
  // The same block passes with its true size, so the refusals above come from the changed fields
  // and sizes.
  EXPECT_TRUE(data.RestoreFromPointer(good.data(), 13));
}

// Puts an event and a page control beside the loaded plug-in to play the part of the event editor.
// Show() and Fire() reach the plug-in through host events, not by calling its methods.
class RewindorPluginChapters : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    OpenRoad();
    plugin = &Load();
    scenario = host.World()->AddScenario("S1");
    event = scenario->AddEvent(TGUID{}, "E1", 0);
    pages = Create<TPageControl>(nullptr);
    pages->SetName("ActionsPageControl");
  }
  void TearDown() override {
    // The editor is closed first because the plug-in's page sits in the page control. Only then is
    // the control destroyed, and the base unloads the plug-in last.
    RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
    pages.reset();
    Shell::TearDown();
  }
  void Show() { RaiseEvent<ZqEvent::EventEditorShow>(&host, static_cast<IZqEvent*>(event), pages.get()); }
  // The event carries a bare pointer and a size. The bytes belong to aBlock, so a handler may
  // count on them only while the event is being raised.
  void Fire(const std::vector<uint8_t>& aBlock) {
    RaiseEvent<ZqEvent::EventProcedureStart>(&host, std::string(DR_CHAPTER_PROCEDURE),
                                             static_cast<const void*>(aBlock.data()), static_cast<int>(aBlock.size()));
  }
  TDriveRecorderPlugin* plugin = nullptr;
  TZqHostScenario* scenario = nullptr;
  TZqHostEvent* event = nullptr;
  Owned<TPageControl> pages;
};

// The block fired is well formed and a recording is running, so what keeps the chapter out is the
// setting for chapter events, which this test leaves as it is.
TEST_F(RewindorPluginChapters, WithoutChapterEventsNoPageAndNoChapter) {
  Show();
  EXPECT_EQ(plugin->ChapterTab(), nullptr);
  EXPECT_EQ(pages->GetPageCount(), 0);
  plugin->Rec();
  Steps(4);
  Fire(Block(1, 13, 2, u"Go"));
  plugin->Stop();
  EXPECT_TRUE(plugin->Recorder().Chapters().Chapters().empty());
}

// "Taken" is put among the known names first, so entering it must raise the question and empty the
// field, while "Start" goes through to the event's procedure.
TEST_F(RewindorPluginChapters, PageStoresTheProcedureAndRefusesADuplicateName) {
  plugin->SetUseChapterEvent(true);
  plugin->Recorder().Chapters().AddChapterName("Taken");
  Show();
  ASSERT_NE(plugin->ChapterTab(), nullptr);
  EXPECT_EQ(plugin->ChapterTab()->GetCaption(), "Making Chapter Event");
  pages->SetActivePage(plugin->ChapterTab());
  TFrameDRChapterScenarioEditor& frame = *plugin->ChapterFrame();
  EXPECT_FALSE(frame.EditChapterName->GetEnabled());
  frame.CheckMakeChapter->Check(true);
  EXPECT_TRUE(frame.EditChapterName->GetEnabled());
  frame.EditChapterName->SetTextAsUser("Taken");
  frame.EditChapterName->Exit();
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0], "A chapter name \"Taken\" has already been used. Please change it.");
  EXPECT_EQ(frame.EditChapterName->GetText(), "");
  frame.EditChapterName->SetTextAsUser("Start");
  frame.EditChapterName->Exit();
  // Read after both names were entered: a single procedure with the 19-byte block of "Start", so
  // nothing of the refused name is left in the event.
  std::vector<TZqEventProcedure> procedures = event->Procedures();
  ASSERT_EQ(procedures.size(), 1u);
  EXPECT_EQ(procedures[0].Name, "Rewindor.Chapter");
  EXPECT_EQ(procedures[0].Data, Block(1, 19, 5, u"Start"));
  const auto& known = plugin->Recorder().Chapters().Chapters();
  EXPECT_TRUE(known.contains("Taken"));
  EXPECT_TRUE(known.contains("Start"));

  // Shown again, the page reads the procedure back.
  RaiseEvent<ZqEvent::EventEditorClose>(&host, static_cast<TCustomForm*>(nullptr));
  EXPECT_EQ(pages->GetPageCount(), 0);
  Show();
  EXPECT_TRUE(plugin->ChapterFrame()->CheckMakeChapter->GetChecked());
  EXPECT_EQ(plugin->ChapterFrame()->EditChapterName->GetText(), "Start");
}

// Of the four blocks fired, one may make a chapter. "Skip" is well formed with 9 + 8 = 17 bytes,
// but its flag is 0 and so it asks for none.
TEST_F(RewindorPluginChapters, ChapterEventsMarkTheRecordingOnlyWhenTheyMakeOne) {
  plugin->SetUseChapterEvent(true);
  Fire(Block(1, 13, 2, u"Go"));  // not recording
  plugin->Rec();
  Steps(10);
  Fire(Block(0, 17, 4, u"Skip"));
  Fire(Block(1, 13, 2, u"Go"));
  Fire(Block(1, 15, 2, u"Go"));  // a block that lies about its size
  Steps(10);
  plugin->Stop();
  const auto& chapters = plugin->Recorder().Chapters().Chapters();
  ASSERT_EQ(chapters.size(), 1u);
  // Ten steps of 0.05 s lie before the block that counts, which gives 0.5 s; the tolerance leaves
  // room for one step either way.
  EXPECT_NEAR(chapters.at("Go"), 0.5, 0.06);
}

TEST_F(RewindorPlugin, UnloadingWhileRecordingStopsAndAutoSaves) {
  OpenRoad();
  TDriveRecorderPlugin& plugin = Load();
  // Load() turns auto save off, so it has to be turned on again after loading.
  plugin.Recorder().Settings().SetEnabledAutoSave(true);
  plugin.Recorder().Settings().SetAutoSaveFolder(folder.File("auto"));
  std::filesystem::create_directories(folder.File("auto"));
  plugin.Rec();
  Steps(20);
  // Stop() is not called before this: unloading itself has to end the recording and write the
  // file. The plugin reference is not used from here on, and TearDown() calls UnloadPlugin() once
  // more with nothing loaded.
  Rewindor::UnloadPlugin();
  EXPECT_FALSE(TDriveRecorderPlugin::HasSingleInstance());
  int files = 0;
  // Searches at any depth, so the test does not fix where below the folder the file goes. A count
  // of exactly one also rules out saving twice.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("auto")))
    if (entry.path().extension() == ".RR") ++files;
  EXPECT_EQ(files, 1);
}

// ---------------------------------------------------------------- the module

TEST(RewindorPluginModule, AnotherModuleDrivesTheRecorderThroughItsInterface) {
  // Does without the Shell fixture, because here the plug-in comes from a loaded module and is
  // reached through IZqRewindor alone. The responder is in place before loading, so that dialogs
  // are answered by the test.
  TZqTestHost host;
  rwtest::Answers answers;
  TDialogResponderScope answering{&answers};
  ASSERT_TRUE(host.LoadPlugin("Rewindor")) << host.LogText();
  std::vector<IZqUnknown*> found = host->GetObjectsSupporting(IZqRewindor::IID);
  ASSERT_EQ(found.size(), 1u);
  IZqRewindor& rewindor = *ZqMust(Supports<IZqRewindor>(found[0]));
  host->NewProject("Road");
  host->Scene().SetRoad(500, 0, 2, 3.5);
  host->Scene().SetDrivenCar(host->Scene().AddCar("Ego", 0, 12, 1));

  rewindor.Rec();
  // The interface gives the state as a bare number: this test fixes 1 while recording, 0 when
  // stopped and 4 during replay.
  EXPECT_EQ(rewindor.GetState(), 1);
  for (int i = 0; i < 40; ++i) host->Step(0.05);
  rewindor.Stop();
  EXPECT_EQ(rewindor.GetState(), 0);
  // Forty steps of 0.05 s make 2.0 s, and the same length must come back after saving and loading.
  EXPECT_NEAR(rewindor.GetTotalTimes(), 2.0, 0.06);
  const std::string file = host.Folder().File("drive.RR");
  ASSERT_TRUE(rewindor.SaveToFile(file));
  ASSERT_TRUE(rewindor.LoadFromFile(file));
  EXPECT_NEAR(rewindor.GetTotalTimes(), 2.0, 0.06);
  rewindor.Replay();
  EXPECT_EQ(rewindor.GetState(), 4);
  // The target lies within the 2 s of the file. The host is not stepped between the jump and the
  // check, so the time has to move by the jump itself.
  rewindor.Jump(1.25);
  EXPECT_NEAR(rewindor.GetCurrentTime(), 1.25, 1e-9);
  rewindor.Stop();
  EXPECT_EQ(rewindor.GetState(), 0);
  EXPECT_FALSE(rewindor.LoadFromFile(host.Folder().File("missing.RR")));
}

}  // namespace
