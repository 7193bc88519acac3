// The user's mouse and keys in the 3D view as plug-ins hear them: the events
// with their sender and shift states, the host's selection after a still
// click and the commands that keep it, keys a plug-in uses up, view moves
// and turns, and the tour's view3d and expect open commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "HostProject.h"
#include "Terrain.h"
#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Menus.h"
#include "ViewInput.h"
#include "World.h"

namespace {

// Records what plug-in handlers hear while simulated mouse, keys and tour commands act on a view
// that looks at one crate. SetUp places the crate at the origin, aims the camera and hooks
// handlers that append a line of text to a shared list; a test sends input and compares that list,
// the host's selection and the last action. Two flags, read when an event fires, let a test change
// the handlers' answers between clicks. Pixels are worked out from the camera as it stands, so
// they must be taken before a script moves it.
class HostViewInput : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("input");
    // ZqMust guards against a missing world here, so a failed project setup shows up at once and
    // not as a null pointer further down.
    TZqHostWorld& world = *ZqMust(host->World());
    crate = world.AddModelInstance(world.AddModel("Box", 0), {0, 0, 0});
    crate->SetName("Crate");
    view = host->View3D().GetOpenGL();
    view->GetCamera()->GetEyePoint()->Set(0, 20, 40);
    view->GetCamera()->GetViewPoint()->Set(0, 0, 0);
    HookEvent<ZqEvent::MouseDown3D>(&host.Host(), this, [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      Note("down", s, sh, x, y);
      (void)b;
    });
    HookEvent<ZqEvent::MouseUp3D>(&host.Host(), this, [this](TObject* s, TMouseButton, TShiftState sh, int x, int y) {
      Note("up", s, sh, x, y);
    });
    HookEvent<ZqEvent::MouseMove3D>(&host.Host(), this, [this](TObject* s, TShiftState sh, int x, int y) {
      Note("move", s, sh, x, y);
    });
    // The second argument is the handler's answer: true tells the host to leave out the selection
    // for this click. The flag is copied on each call, so setting it back to false restores the
    // normal course.
    HookEvent<ZqEvent::Before3DSelection>(&host.Host(), this, [this](int hits, bool& skip) {
      heard.push_back("select " + std::to_string(hits));  // the host passes 0
      skip = skipSelection;
    });
    // The command comes in with the host's proposal and goes out with the handler's decision. It
    // is noted before it is changed, so the list shows what the host proposed.
    HookEvent<ZqEvent::ModelClicked>(&host.Host(), this, [this](IZqObject* object, int& command) {
      heard.push_back(std::string("model ") + (object == static_cast<IZqObject*>(crate) ? "crate" : "other") +
                      " command " + std::to_string(command));
      if (keepSelection) command = ZQ_SELECT_NOTHING;
    });
    HookEvent<ZqEvent::TerrainClicked>(&host.Host(), this, [this](const TPoint3D& p, int triangle, int& command) {
      // Keeps the hit point apart from the text, so a test can compare it with a tolerance.
      ground = p;
      heard.push_back("terrain triangle " + std::to_string(triangle) + " command " + std::to_string(command));
      if (keepSelection) command = ZQ_SELECT_NOTHING;
    });
  }
  // The hooks carry the fixture as their owner; they capture it, so they have to go before it
  // does.
  void TearDown() override { UnhookEvents(&host.Host(), this); }

  // Puts the shift states in a fixed order, left, right, shift, so the expected strings are
  // predictable. A wrong sender is added to the text, which makes the list comparison fail without
  // a check in each test.
  void Note(const char* what, TObject* sender, TShiftState shift, int x, int y) {
    std::string text = std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
    if (shift.Contains(ssLeft)) text += " left";
    if (shift.Contains(ssRight)) text += " right";
    if (shift.Contains(ssShift)) text += " shift";
    if (sender != view) text += " (not from the view)";
    heard.push_back(text);
  }
  // The pixel where the crate stands.
  void CratePixel(int& x, int& y) {
    double wx = 0, wy = 0, depth = 0;
    // Projects the origin, not the crate's own position, so the answer fits just as long as the
    // crate has not been moved. On failure x and y keep their old values and the test goes on.
    ASSERT_TRUE(view->ProjectToWindow(0, 0, 0, wx, wy, depth));
    x = static_cast<int>(wx);
    y = static_cast<int>(wy);
  }
  // Expects the script to succeed and returns the part of the log it added; the start is taken
  // before the run.
  std::string Tour(const std::string& script) {
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream in(script);
    const size_t from = host.LogText().size();
    EXPECT_EQ(tour.Run(in, "input.tour"), 0) << host.LogText().substr(from);
    return host.LogText().substr(from);
  }

  TZqTestHost host;
  TZqHostModelInstance* crate = nullptr;
  TZqOpenGL* view = nullptr;
  std::vector<std::string> heard;
  // Both flags start false, which leaves the host's own selection untouched until a test asks for
  // something else.
  bool skipSelection = false;
  bool keepSelection = false;
  TPoint3D ground;
};

using Heard = std::vector<std::string>;

}  // namespace

TEST_F(HostViewInput, PressMoveAndReleaseComeFromTheViewWithTheHeldButtonInTheShiftState) {
  TZqHostViewInput input(host.Host());
  input.Hover(5, 6);
  // The pressed button counts as held in its own press and in the move, but no longer in its
  // release. Shift is passed with the press alone, so the move after it shows just the left
  // button.
  input.MouseDown(mbLeft, 10, 20, {ssShift});
  input.MouseMove(12, 22);
  input.MouseUp(mbLeft, 12, 22);
  input.MouseDown(mbRight, 30, 40);
  input.MouseUp(mbRight, 30, 40);
  EXPECT_EQ(heard, (Heard{"move 5 6", "down 10 20 left shift", "move 12 22 left", "up 12 22", "down 30 40 right",
                          "up 30 40"}));
  // The left button was released 2 pixels away from its press, so this was no still click, and a
  // right click does not select. That is also why the list holds no "select" line.
  EXPECT_EQ(input.Selected(), nullptr);
}

TEST_F(HostViewInput, AStillLeftClickOnAnInstanceSelectsItUnlessAHandlerKeepsTheSelection) {
  TZqHostViewInput input(host.Host());
  int x = 0, y = 0;
  CratePixel(x, y);
  keepSelection = true;
  // Three pixels off the projected origin still hits the crate, so the pick works on the body and
  // not on one exact pixel.
  input.Click(x + 3, y - 3);
  EXPECT_EQ(input.Selected(), nullptr);
  EXPECT_EQ(input.LastSelection(), "kept (command 0)");
  keepSelection = false;
  input.Click(x, y);
  EXPECT_EQ(input.Selected(), crate);
  EXPECT_EQ(input.LastSelection(), "selected Crate");
  // The host asks before it picks: "select" comes after the release and before the model event.
  // The second click again proposes command 1, so an answer given for one click does not carry
  // over to the next.
  const Heard expected{"down " + std::to_string(x + 3) + " " + std::to_string(y - 3) + " left",
                       "up " + std::to_string(x + 3) + " " + std::to_string(y - 3),
                       "select 0",
                       "model crate command 1",
                       "down " + std::to_string(x) + " " + std::to_string(y) + " left",
                       "up " + std::to_string(x) + " " + std::to_string(y),
                       "select 0",
                       "model crate command 1"};
  EXPECT_EQ(heard, expected);
}

TEST_F(HostViewInput, ASkippedSelectionADragAndARightClickSelectNothing) {
  TZqHostViewInput input(host.Host());
  int x = 0, y = 0;
  CratePixel(x, y);
  skipSelection = true;
  input.Click(x, y);
  EXPECT_EQ(input.LastSelection(), "skipped by a plug-in");
  skipSelection = false;
  // The skipped click has already noted its own "select 0", since the handler is asked even when
  // it then says skip. Without clearing, the loop below would find that line.
  heard.clear();
  // A single pixel in one step is enough to make it a drag.
  input.Drag(x, y, x + 1, y, 1);
  input.Click(x, y, mbRight);
  for (const std::string& h : heard) EXPECT_EQ(h.find("select"), std::string::npos) << h;
  EXPECT_EQ(input.Selected(), nullptr);
}

TEST_F(HostViewInput, AClickOnTheGroundTellsThePointAndTriangleAndDeselects) {
  TZqHostTerrain& terrain = ZqMust(host->Project())->Terrain();
  // 21 nodes a side give 20 cells of 2 m; the triangle number below counts 20 cells to a row and
  // two triangles to a cell.
  terrain.SetGrid(21, 21, 2, 2, 0);  // 40 m square from the origin
  view->GetCamera()->GetEyePoint()->Set(20, 30, 50);
  view->GetCamera()->GetViewPoint()->Set(20, 0, 20);
  // Out of the way, so that the click can meet nothing but ground.
  crate->SetPosition({100, 0, 100});  // out of the picture
  host->PaintViews();
  TZqHostViewInput input(host.Host());
  double wx = 0, wy = 0, depth = 0;
  // The projected position is cut to whole pixels, so the ray meets the ground slightly beside
  // (21, 0, 21). The tolerances below allow for that.
  ASSERT_TRUE(view->ProjectToWindow(21, 0, 21, wx, wy, depth));
  input.Click(static_cast<int>(wx), static_cast<int>(wy));
  // Down, up, select and terrain. An ASSERT, because the next lines index into the list and must
  // not run on a shorter one.
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[2], "select 0");
  // Cell (10, 10), near its first node: triangle 2 * (10 * 20 + 10).
  EXPECT_EQ(heard[3], "terrain triangle 420 command 1");
  EXPECT_NEAR(ground.x, 21, 0.2);
  EXPECT_NEAR(ground.y, 0, 0.05);
  EXPECT_NEAR(ground.z, 21, 0.2);
  EXPECT_EQ(input.LastSelection(), "deselected (terrain)");
  // High in the corner the ray passes over the terrain, which gives a different answer from a
  // click that hits the ground and deselects.
  input.Click(2, 2);  // sky
  EXPECT_EQ(input.LastSelection(), "nothing under the cursor");
}

TEST_F(HostViewInput, ADeleteKeyAPlugInUsesUpLeavesTheHostsSelectionOtherKeysReachTheHost) {
  bool consume = true;
  Heard keys;
  HookEvent<ZqEvent::KeyDown>(&host.Host(), this, [&](TObject* sender, uint16_t& key, TShiftState) {
    keys.push_back("down " + std::to_string(key) + (sender == view ? "" : " (not from the view)"));
    // Setting the key to 0 is how a handler uses it up: the code is passed by reference and the
    // host sees the changed value.
    if (consume && key == VK_DELETE) key = 0;
  });
  HookEvent<ZqEvent::KeyUp>(&host.Host(), this, [&](TObject*, uint16_t& key, TShiftState) {
    keys.push_back("up " + std::to_string(key));
  });
  TZqHostViewInput input(host.Host());
  int x = 0, y = 0;
  CratePixel(x, y);
  input.Click(x, y);
  ASSERT_EQ(input.Selected(), crate);
  // True means a plug-in took the key. The host then leaves the selected crate alone, yet the
  // release is still reported, as "up 46" in the list shows.
  EXPECT_TRUE(input.PressKey(VK_DELETE));
  EXPECT_EQ(input.Selected(), crate);
  EXPECT_FALSE(crate->Deleted());
  // False means the key went on to the host; F5 passes through there without touching the
  // selection.
  EXPECT_FALSE(input.PressKey(VK_F5));
  EXPECT_EQ(input.Selected(), crate);
  consume = false;
  // The same key with the same selection, now let through: the host deletes the crate and clears
  // the selection. The handler hears it as before, so the list holds the Delete key twice.
  EXPECT_FALSE(input.PressKey(VK_DELETE));
  EXPECT_TRUE(crate->Deleted());
  EXPECT_EQ(input.Selected(), nullptr);
  EXPECT_EQ(input.LastKeyAction(), "deleted Crate");
  EXPECT_EQ(keys, (Heard{"down 46", "up 46", "down 116", "up 116", "down 46", "up 46"}));
}

TEST_F(HostViewInput, MovesAndTurnsAHandlerTakesLeaveTheCameraElseTheCameraFollows) {
  bool take = true;
  std::vector<double> moves;
  HookEvent<ZqEvent::View3DMoved>(&host.Host(), this,
                                  [&](TObject* sender, double dx, double dy, double dz, bool& handled) {
                                    EXPECT_EQ(sender, view);
                                    moves.insert(moves.end(), {dx, dy, dz});
                                    // The flag is set just when the handler takes the move; left
                                    // alone, it lets the host act.
                                    if (take) handled = true;
                                  });
  HookEvent<ZqEvent::View3DRotated>(&host.Host(), this, [&](TObject*, double degrees, bool& handled) {
    moves.push_back(degrees);
    if (take) handled = true;
  });
  TZqHostViewInput input(host.Host());
  // The return value tells whether a handler took the event. The eye's x is still 0 after both
  // calls, so a taken move and turn do not reach the camera.
  EXPECT_TRUE(input.MoveView(1, 2, 3));
  EXPECT_TRUE(input.TurnView(90));
  EXPECT_FLOAT_EQ(view->GetCamera()->EyePoint().X(), 0);
  take = false;
  // Eye and view point shift together: the eye goes from (0, 20, 40) to (1, 22, 43) and the view
  // point from the origin to (1, 2, 3).
  EXPECT_FALSE(input.MoveView(1, 2, 3));
  EXPECT_FLOAT_EQ(view->GetCamera()->EyePoint().X(), 1);
  EXPECT_FLOAT_EQ(view->GetCamera()->EyePoint().Y(), 22);
  EXPECT_FLOAT_EQ(view->GetCamera()->ViewPoint().Z(), 3);
  // The eye is 40 m from the view point in z and 0 in x. A quarter turn swaps these, so its z
  // becomes that of the view point, 3.
  EXPECT_FALSE(input.TurnView(90));
  EXPECT_NEAR(view->GetCamera()->EyePoint().Z(), 3, 1e-3);  // the eye swung round the view point
  // Both rounds are in the list: the event is sent before the host moves the camera, whether or
  // not a handler takes it.
  EXPECT_EQ(moves, (std::vector<double>{1, 2, 3, 90, 1, 2, 3, 90}));
}

TEST_F(HostViewInput, TheTourClicksDragsHoversAndPressesKeysInTheView) {
  int x = 0, y = 0;
  // Taken before the script runs, because its last commands move and turn the camera and the crate
  // is deleted along the way.
  CratePixel(x, y);
  const std::string log = Tour(
      "view3d pixel 0 0 0\n"
      "view3d hover 100 100\n"
      "view3d drag 10 10 50 10 2\n"
      "view3d click at 0 0 0\n"
      "view3d hover at 0 0 0\n"
      "view3d selection\n"
      "view3d key Shift+F5\n"
      "view3d key Del\n"
      "view3d selection\n"
      "view3d move 0 0 1\n"
      "view3d turn 10\n");
  EXPECT_NE(log.find("pixel " + std::to_string(x) + " " + std::to_string(y) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("3d drag from 10 10 to 50 10\n"), std::string::npos) << log;
  // The search text runs across a line break, so it also proves that the click's result comes
  // directly before the hover.
  EXPECT_NE(log.find(": selected Crate\n3d hover at"), std::string::npos) << log;
  EXPECT_NE(log.find("\nselection: Crate\n"), std::string::npos) << log;
  EXPECT_NE(log.find("key Shift+F5: passed to the host\n"), std::string::npos) << log;
  EXPECT_NE(log.find("key Del: the host deleted Crate\nselection: nothing\n"), std::string::npos) << log;
  EXPECT_NE(log.find("3d move: the camera moved\n3d turn: the camera turned\n"), std::string::npos) << log;
  // The pixel command sends no mouse input, so the hover is the first thing heard. The drag of 40
  // pixels in 2 steps then moves by 20 each, to x = 30 and 50.
  EXPECT_EQ(heard[0], "move 100 100");
  EXPECT_EQ(heard[1], "down 10 10 left");
  EXPECT_EQ(heard[2], "move 30 10 left");
  EXPECT_EQ(heard[3], "move 50 10 left");
  EXPECT_EQ(heard[4], "up 50 10");
  // Hovering where a scene point shows moves the mouse to its pixel.
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  EXPECT_NE(log.find("3d hover at " + at + "\n"), std::string::npos) << log;
  EXPECT_NE(std::find(heard.begin(), heard.end(), "move " + at), heard.end());
}

TEST_F(HostViewInput, TourArgumentsItCannotTakeAreRefusedWithTheUsage) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // A missing y, an unknown word after the position, an unknown key name, a drag of zero steps and
  // an unknown subcommand.
  for (const char* line : {"view3d click 10", "view3d click 1 2 sideways", "view3d key Nokey", "view3d drag 1 2 3 4 0",
                           "view3d fly"}) {
    try {
      tour.Execute(line);
      // Notes the failure without leaving the test, so the remaining lines are still tried.
      ADD_FAILURE() << line << " was taken";
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find("usage: view3d"), std::string::npos) << line << ": " << e.what();
    }
  }
}

TEST_F(HostViewInput, ExpectOpenTakesAFilterIndexAndSeveralFiles) {
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::vector<std::string> chosen;
  int filter = 0;
  // A command made for this test opens a real open dialog, and the tour answers it from the
  // preceding "expect open" line. The results go into the locals outside, which each run
  // overwrites.
  tour.Add({"choose", "choose", [&](std::istringstream&, std::ostream&) {
              auto dialog = Create<TOpenDialog>(nullptr);
              dialog->SetFilter("Points|*.las|Configuration|*.cfg");
              // Adds multiple selection to the default options, since the first answer names two
              // files.
              dialog->SetOptions(dialog->GetOptions() | TOpenOptions{ofAllowMultiSelect});
              ASSERT_TRUE(dialog->Execute());
              filter = dialog->GetFilterIndex();
              chosen.clear();
              for (int i = 0; i < dialog->GetFiles().GetCount(); ++i) chosen.push_back(dialog->GetFiles()[i]);
            }});
  std::istringstream script(
      "expect open filter 2 rig one.cfg ; two.cfg\n"
      "choose\n"
      "expect open cloud.las\n"
      "choose\n");
  ASSERT_EQ(tour.Run(script, "open.tour"), 0) << host.LogText();
  const std::string folder = host.Folder().Path().string();
  // Both dialogs ran, but the variables hold the second answer alone. The first script line is
  // therefore run again below to check its filter and files.
  EXPECT_EQ(filter, 1);  // an answer without a filter keeps the dialog's
  EXPECT_EQ(chosen, (std::vector<std::string>{host.Folder().File("cloud.las")}));
  std::istringstream again("expect open filter 2 rig one.cfg ; two.cfg\nchoose\n");
  ASSERT_EQ(tour.Run(again, "open.tour"), 0) << host.LogText();
  EXPECT_EQ(filter, 2);
  // The semicolon separates the names, so a name may contain spaces, and relative names are taken
  // from the tour's folder.
  EXPECT_EQ(chosen, (std::vector<std::string>{host.Folder().File("rig one.cfg"), host.Folder().File("two.cfg")}));
  // Filter numbers start at 1, so 0 is refused, as is a word in place of a number and an empty
  // name after the semicolon.
  for (const char* bad : {"expect open filter 0 a.cfg", "expect open filter x a.cfg", "expect open a.cfg ;"}) {
    EXPECT_THROW(tour.Execute(bad), EZqError) << bad;
  }
}

TEST_F(HostViewInput, ThePopupOpensWithEvent45AndTheTourListsAndClicksItsItems) {
  TPopupMenu* menu = ZqMust(host->MainForm().GetFormObject());
  // The test owns the item and the menu just lists it, which is why it is taken out again at the
  // end, before the item is destroyed.
  Owned<TMenuItem> owned = Create<TMenuItem>(nullptr);
  TMenuItem* item = owned.get();
  item->SetCaption("Next Point");
  item->SetShortCut(ShortCut(VK_F8, {}));
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  menu->GetItems()->Add(item);
  bool enable = false;
  TPopupMenu* opened = nullptr;
  HookEvent<ZqEvent::Popup3DOpen>(&host.Host(), this, [&](TPopupMenu* m) {
    opened = m;
    // The item is switched while the menu opens. Being listed as disabled proves that the event
    // runs before the tour reads the items.
    item->SetEnabled(enable);
  });
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // Searching from here keeps earlier log text from satisfying the check.
  const size_t from = host.LogText().size();
  tour.Execute("view3d popup 100 120");
  EXPECT_EQ(opened, menu);
  // The menu opens at the pixel's place on the screen.
  EXPECT_EQ(menu->GetPopupPoint(), host->View3D().GetOpenGL()->ClientToScreen({100, 120}));
  EXPECT_NE(host.LogText().find("  \"Next Point\" F8 (disabled)\n", from), std::string::npos) << host.LogText();
  // Naming a disabled item is an error and must not run its OnClick; the count stays 0 until the
  // handler enables it.
  EXPECT_THROW(tour.Execute("view3d popup 100 120 Next Point"), EZqError);
  EXPECT_EQ(clicks, 0);
  enable = true;
  tour.Execute("view3d popup 100 120 Next Point");
  EXPECT_EQ(clicks, 1);
  EXPECT_THROW(tour.Execute("view3d popup 100 120 No Such Item"), EZqError);
  menu->GetItems()->Remove(item);
}
