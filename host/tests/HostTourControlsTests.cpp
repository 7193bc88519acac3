// The tour's steps on the controls plug-in windows use, through a module
// that shows one of each kind; the trace of every raised event; and the
// careless tour lines the tour refuses.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Graphics.h"

namespace {

// Gives each test its own host with the control module loaded and a tour working in the host's
// folder. Tests send tour lines and compare the text they add to the log, where both the module's
// handlers and the tour itself write, so one string shows what a control noticed and what the tour
// reported.
class HostTourControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test meets a null tour.
    ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/ShowsControls.so")) << host.LogText();
    tour = std::make_unique<TZqTour>(host.Host(), host.Folder().Path().string());
  }
  // What the line printed.
  std::string Run(const std::string& line) {
    // Remembers the log's length, so that only what this line adds is returned. This relies on the
    // log growing at its end and not being cleared in between.
    const size_t from = host.LogText().size();
    tour->Execute(line);
    return host.LogText().substr(from);
  }
  // Gives the error text of a line that the tour turns down. A line that passes gives "accepted"
  // instead, so a comparison with an error fails then too.
  std::string Refusal(const std::string& line) { return ZqTourRefusal(*tour, line); }
  // Counts matches from each position, overlapping ones included: "aa" occurs twice in "aaa".
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // Declared before the tour, which is built on it, so the tour is destroyed first.
  TZqTestHost host;
  std::unique_ptr<TZqTour> tour;
};

TEST_F(HostTourControls, SnapshotsWriteEachControlThatPaintsItselfAtItsSize) {
  const TRGBA yellow{255, 255, 0, 255}, blue{0, 0, 255, 255}, green{0, 200, 0, 255}, red{255, 0, 0, 255},
      navy{0, 0, 128, 255}, lime{0, 255, 0, 255}, fuchsia{255, 0, 255, 255};
  // Each case gives the control's own size and a few pixels. Two colours in one picture, as at (1,
  // 1) and (12, 12) of the paint box, show that the drawing was captured and not just a background
  // fill.
  const struct {
    const char* form;
    const char* control;
    int width, height;
    std::vector<std::tuple<int, int, TRGBA>> pixels;
  } cases[] = {
      {"FormControls", "PaintBoxPlot", 40, 30, {{1, 1, yellow}, {12, 12, blue}}},
      {"FormControls", "ImageLogo", 20, 10, {{5, 5, green}}},
      // The shape's colour inside, the panel's around it.
      {"FormControls", "PanelShape", 50, 40, {{20, 20, red}, {2, 2, navy}, {45, 35, navy}}},
      {"FormControls", "GLPreview", 64, 48, {{30, 20, lime}}},
      // A kind the module registered.
      {"FormControls", "SwatchKind", 8, 6, {{4, 3, fuchsia}}},
      // The hidden form's panel at the foot of the 3D view, as wide as the view.
      {"FormToolbar", "PanelToolbar", 640, 40, {{600, 20, {240, 240, 240, 255}}}},
  };
  for (const auto& c : cases) {
    // A relative name, which the tour resolves against the folder it was given; the picture is
    // read back from there below.
    const std::string file = std::string(c.control) + ".png";
    EXPECT_EQ(Run(std::string("form ") + c.form + " snapshot " + c.control + " " + file),
              std::string("form ") + c.form + ": " + c.control + " written to " + file + "\n");
    // Loading the file again checks what was really written, both the size and the colours, and
    // not only the message.
    TBitmap picture;
    picture.LoadFromFile(host.Folder().File(file));
    EXPECT_EQ(picture.GetWidth(), c.width) << c.control;
    EXPECT_EQ(picture.GetHeight(), c.height) << c.control;
    for (const auto& [x, y, colour] : c.pixels) EXPECT_EQ(picture.GetPixel(x, y), colour) << c.control << " " << x << "," << y;
  }
  // A control that does not paint itself is refused instead of giving an empty picture, and the
  // message names its class and the usage.
  EXPECT_EQ(Refusal("form FormControls snapshot ButtonNoPicture b.png"),
            "TButton \"ButtonNoPicture\" does not paint itself (usage: form NAME snapshot CONTROL FILE)");
  EXPECT_EQ(Refusal("form FormControls snapshot PaintBoxPlot"),
            "missing file name (usage: form NAME snapshot CONTROL FILE)");
}

// An item is found by its caption without the ampersand, so "Rename" matches "&Rename". The
// popup's own opening handler runs as well, because a menu may prepare its items there.
TEST_F(HostTourControls, PopupAndMainMenuItemsAreClickedAsTheUserDoes) {
  // The popup opens at its control first.
  const std::string said = Run("form FormControls menu Rename");
  EXPECT_NE(said.find("ShowsControls: popup opened on ListNames\n"), std::string::npos) << said;
  EXPECT_NE(said.find("ShowsControls: menu &Rename\n"), std::string::npos) << said;
  EXPECT_NE(said.find("form FormControls: menu item \"Rename\" clicked\n"), std::string::npos) << said;
  // Hidden and disabled items are found but not clicked, and the message gives the reason. That
  // differs from an item that does not exist.
  const std::string hidden = Refusal("form FormControls menu Hidden item");
  EXPECT_NE(hidden.find("Cannot click"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("it is hidden"), std::string::npos) << hidden;
  EXPECT_NE(Refusal("form FormControls menu Disabled item").find("it is disabled"), std::string::npos);
  EXPECT_NE(Refusal("form FormControls menu Nothing").find("no popup-menu item \"Nothing\""), std::string::npos);
  // A menu that fills itself as it opens is opened to find the item.
  for (int i = 0; i < 2; ++i) {
    // The second round opens the menu again. A count of one each time shows that refilling it does
    // not lead to a second click.
    const std::string filled = Run("form FormControls menu Expand all");
    EXPECT_EQ(Count(filled, "ShowsControls: menu Expand all\n"), 1u) << filled;
  }

  EXPECT_NE(Run("menu Controls demo").find("ShowsControls: menu Controls demo\n"), std::string::npos);
  // Main-menu items are reached by the separate "menu" command. A refusal names both the component
  // and its caption.
  EXPECT_EQ(Refusal("menu Controls off"),
            "Cannot click main-menu item \"MenuOff\" \"Controls off\": it is disabled");
  EXPECT_EQ(Refusal("menu Elsewhere"), "no main-menu item \"Elsewhere\"");
  EXPECT_EQ(Refusal("menu"), "missing caption (usage: menu CAPTION)");
  // The message alone would not prove that the click was held back; the log shows that the item's
  // handler never ran.
  EXPECT_EQ(Count(host.LogText(), "ShowsControls: menu Controls off"), 0u);
}

// The form itself is not shown, but its panel sits in the 3D view, where a user can reach it. Only
// controls on that panel can therefore be listed and clicked; the button left on the hidden form
// is missing from the list and refused by name.
TEST_F(HostTourControls, AHiddenFormsPanelInThe3DViewIsReachedAndItsOtherControlsRefuse) {
  const std::string shown = Run("form FormToolbar");
  EXPECT_NE(shown.find("  TPanel PanelToolbar\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  TButton ButtonPlay \"Play\"\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ButtonOutside"), std::string::npos) << shown;
  EXPECT_NE(Run("form FormToolbar click ButtonPlay").find("ShowsControls: clicked ButtonPlay\n"), std::string::npos);
  EXPECT_EQ(Refusal("form FormToolbar click ButtonOutside"),
            "Cannot reach TButton \"ButtonOutside\": its form TForm \"FormToolbar\" is not shown");
  // Confirms that the refused click did not reach the button's handler.
  EXPECT_EQ(Count(host.LogText(), "clicked ButtonOutside"), 0u);
}

TEST_F(HostTourControls, RadioButtonsAreMarkedAndCheckedAsTheUserDoes) {
  std::string shown = Run("form FormControls");
  EXPECT_NE(shown.find("  TRadioButton RadioNear \"Near\" [x]\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  TRadioButton RadioFar \"Far\" [ ]\n"), std::string::npos) << shown;
  // Choosing one radio button clears the other, but only the chosen one reports a click. The
  // listing after it shows that both marks changed.
  const std::string clicked = Run("form FormControls click RadioFar");
  EXPECT_EQ(Count(clicked, "ShowsControls: clicked RadioFar\n"), 1u) << clicked;
  EXPECT_EQ(Count(clicked, "ShowsControls: clicked RadioNear\n"), 0u) << clicked;
  shown = Run("form FormControls");
  EXPECT_NE(shown.find("  TRadioButton RadioNear \"Near\" [ ]\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  TRadioButton RadioFar \"Far\" [x]\n"), std::string::npos) << shown;
  // Compares the whole output, so an extra click or a report from the other button would fail
  // here.
  EXPECT_EQ(Run("form FormControls check RadioNear"),
            "log 0 0: ShowsControls: clicked RadioNear\nform FormControls: RadioNear checked\n");
  // A click can set a radio button but not clear it, so the tour refuses to do what a user could
  // not.
  EXPECT_NE(Refusal("form FormControls uncheck RadioNear").find("Cannot clear"), std::string::npos);
}

TEST_F(HostTourControls, TypingPressesTheKeysOneByOne) {
  // The slash does not arrive: the edit field receives single key presses and can reject one,
  // which would not happen if the text were assigned whole.
  EXPECT_EQ(Run("form FormControls type EditTime T0/1"), "form FormControls: EditTime reads \"T01\"\n");
  // Typing continues after the existing text, so "T01" becomes "T015".
  EXPECT_EQ(Run("form FormControls type EditTime 5"), "form FormControls: EditTime reads \"T015\"\n");
  EXPECT_NE(Refusal("form FormControls type PaintBoxPlot x").find("is a TZqPaintBox"), std::string::npos);
}

TEST_F(HostTourControls, ListBoxesSelectByTextAndTreesByCell) {
  EXPECT_NE(Run("form FormControls select ListNames a").find("ListNames item \"a\" selected, 1 selected"),
            std::string::npos);
  // With ctrl the item joins the selection, giving 2 with "a" from the line before. The count also
  // appears in the module's own message, so its click handler already sees the new selection.
  const std::string added = Run("form FormControls select ListNames ctrl c");
  EXPECT_NE(added.find("ShowsControls: list clicked, 2 selected\n"), std::string::npos) << added;
  EXPECT_NE(added.find("ListNames item \"c\" selected, 2 selected"), std::string::npos) << added;
  EXPECT_EQ(Refusal("form FormControls select ListNames z"),
            "ListNames has no item \"z\" (usage: form NAME select TREE ROW | LISTBOX ITEM | LISTBOX ctrl ITEM)");

  // Rows are numbered from 1, and the indent shows the depth. "b" is a child of "a", so a click on
  // row 2 is reported at level 1. A tree without columns is addressed as column -1.
  EXPECT_EQ(Run("form FormControls rows TreeParts"), "  1: a\n  2:   b\nform FormControls: TreeParts has 2 row(s)\n");
  EXPECT_NE(Run("form FormControls cellclick TreeParts 2 -1").find("ShowsControls: tree clicked at level 1 column -1\n"),
            std::string::npos);
  // The cell still holds "a" although "x" was given: the tour reports what the tree contains
  // afterwards, not what was asked for.
  EXPECT_EQ(Run("form FormControls cell TreeParts 1 -1 x"), "form FormControls: TreeParts row 1 column -1 is \"a\"\n");
  // A row's check box, clicked only when it differs.
  EXPECT_EQ(Run("form FormControls check TreeParts 1"), "form FormControls: TreeParts row 1 checked\n");
  // Repeating the step gives the same answer and leaves the box checked; a plain click would have
  // toggled it.
  EXPECT_EQ(Run("form FormControls check TreeParts 1"), "form FormControls: TreeParts row 1 checked\n");
  EXPECT_EQ(Run("form FormControls uncheck TreeParts 1"), "form FormControls: TreeParts row 1 unchecked\n");
  // Column 0, a row beyond the last, a surplus word, a missing tree and an unknown step each have
  // their own message. Some entries stop partway through the usage, so they are searched for and
  // not compared whole.
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"form FormControls cellclick TreeParts 2 0",
       "a tree without columns has column -1 only (usage: form NAME cellclick TREE ROW COLUMN)"},
      {"form FormControls cellclick TreeParts 3 -1", "TreeParts has no row 3 (usage: form NAME cellclick"},
      {"form FormControls cellclick TreeParts 1 -1 more", "unexpected \"more\" (usage: form NAME cellclick"},
      {"form FormControls rows", "missing tree (usage: form NAME rows TREE)"},
      {"form FormControls frobnicate X", "unknown form step \"frobnicate\" (usage: form NAME [STEP])"},
  };
  for (const auto& r : refused) EXPECT_NE(Refusal(r.line).find(r.error), std::string::npos) << Refusal(r.line);
}

TEST_F(HostTourControls, ComboItemsByNumberAndButtonsOfOneGroup) {
  // The number goes to the combo box unchanged. Item 2 is the last it has, so 3 is refused.
  EXPECT_NE(Run("form FormControls set ComboModel #2").find("ShowsControls: combo at 2\n"), std::string::npos);
  EXPECT_NE(Refusal("form FormControls set ComboModel #3").find("Cannot select item 3"), std::string::npos);
  // Two groups have an "Options": the group names which.
  EXPECT_NE(Run("click Probe/Options").find("ShowsControls: clicked Probe/Options\n"), std::string::npos);
  EXPECT_NE(Run("click Other/Options").find("ShowsControls: clicked Other/Options\n"), std::string::npos);
  // The whole text is a caption first.
  EXPECT_NE(Run("click A/ B").find("ShowsControls: clicked Probe/A/ B\n"), std::string::npos);
  // The text matches neither a caption nor a button within a group, and the message repeats it in
  // full.
  EXPECT_EQ(Refusal("click Nowhere/Options"), "no ribbon button \"Nowhere/Options\"");
  EXPECT_EQ(Refusal("click"), "missing caption (usage: click CAPTION | GROUP/CAPTION)");
}

TEST_F(HostTourControls, HelpListsEveryFormStep) {
  const std::string help = Run("help");
  // A few fixed lines are checked first, so the test does not rest only on the tour's own table.
  for (const char* step : {"  form NAME type CONTROL TEXT\n", "  form NAME menu ITEM\n",
                           "  form NAME cellclick TREE ROW COLUMN\n", "  form NAME snapshot CONTROL FILE\n"})
    EXPECT_NE(help.find(step), std::string::npos) << step;
  // Goes through the tour's table of commands and steps. A step added there but missing from the
  // help text fails here without a change to this test.
  for (const auto& [command, steps] : tour->Steps())
    for (const std::string& step : steps) EXPECT_NE(help.find("  " + step + "\n"), std::string::npos) << step;
}

// ---------------------------------------------------------------- the trace

TEST(HostTourTrace, EveryRaisedEventIsTracedTheViewsPaintsAndTheToursOwn) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // The first paint is traced and the second is not, since tracing is switched off before it. Two
  // events are raised by hand between them: one with a number, one with a text and the bytes 0a 0b
  // followed by their count, 2.
  std::istringstream script(
      "trace on\n"
      "paint\n"
      "event 62 5\n"
      "event 101 \"P1\" 0a0b 2\n"
      "trace off\n"
      "paint\n");
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  std::string events;
  std::istringstream log(host.LogText());
  // Keeps the trace lines and drops the tour's own reports on raised events, which also start with
  // "event " but contain "reached".
  for (std::string line; std::getline(log, line);)
    if (line.starts_with("event ") && line.find("reached") == std::string::npos) events += line + "\n";
  // One paint raises events for the 3D view, the main window and the plan view, and each must be
  // in the trace with its number, name and arguments.
  EXPECT_NE(events.find("event 185 Before3DPaint(7168)\n"), std::string::npos) << events;
  EXPECT_NE(events.find("event 40 MainAfterPaint()\n"), std::string::npos) << events;
  EXPECT_NE(events.find("event 152 PlanViewGLPaint(-)\n"), std::string::npos) << events;
  EXPECT_NE(events.find("event 62 JoystickButtonDown(5)\n"), std::string::npos) << events;
  EXPECT_NE(events.find("event 101 EventProcedureStart(\"P1\", 0a0b, 2)\n"), std::string::npos) << events;
  // Once per paint: the second paint went untraced.
  EXPECT_EQ(events.find("event 40 ", events.find("event 40 ") + 1), std::string::npos) << events;
}

// ---------------------------------------------------------------- refusals

TEST(HostTourRefusals, CarelessLinesFailWithTheirUsageAndChangeNothing) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  // Builds a small world with one of each kind, so that the refused lines below have something to
  // damage and names such as Ego and S1 exist.
  std::istringstream script(
      "project new p\n"
      "model add Red car 4 1.5 1.5 ff0000 0.8\n"
      "road add Main straight 100 2 3.5\n"
      "scenario add S1 Red Main 1\n"
      "car add Ego Red 20 1.75 90 5\n"
      "section add Kerb\n"
      "weather heaviness 0.5\n");
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  TZqHostWorld& built = *ZqMust(host->World(), "world");
  // Describes the world as text: the tour's own listings plus the weather's heaviness read from
  // the host. Only the newly logged part is taken, so two calls can be compared although the log
  // keeps growing.
  auto world = [&] {
    const size_t from = host.LogText().size();
    tour.Execute("world");
    tour.Execute("section show");
    return host.LogText().substr(from) + std::to_string(built.Weather().GetHeaviness());
  };
  const std::string before = world();
  // The lines fail for missing, surplus or malformed arguments, values out of range, and steps
  // that do not suit the current state, such as stopping a scenario when none runs. "0a0b" is two
  // bytes, so a count of 3 is wrong, and "0a0" has an odd number of digits. A front overhang of 5
  // exceeds the model's length of 4.
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"section delete 99", "No section 99 (usage: section"},
      {"scenario stop", "no scenario is running (usage: scenario"},
      {"data set 1", "missing data key (usage: data"},
      {"data set", "missing data id (usage: data"},
      {"data car Ego get 1", "missing data key (usage: data"},
      {"project new", "missing project name (usage: project"},
      {"project save", "missing file name (usage: project"},
      {"click", "missing caption (usage: click"},
      {"event 70", "missing number argument (usage: event N"},
      {"event 70 nan", "must be a finite number, not \"nan\" (usage: event N"},
      {"event 70 0.1 0.2", "unexpected \"0.2\" (usage: event N"},
      {"event 256", "an event number is 0 to 255, not 256 (usage: event N"},
      {"event 101 \"P1\" 0a0b 3", "the size after the bytes must be their count, 2 (usage: event N"},
      {"event 101 \"P1\" 0a0 1", "bad hex bytes \"0a0\" (usage: event N"},
      {"camera 1 2 3 1 2 3", "the eye must not stand on its target (usage: camera"},
      {"camera plan 0 0 0.00001", "a plan scale is 0.0001 to 10000 m per pixel, not 1E-5 (usage: camera"},
      {"camera plan 0 0 20000", "a plan scale is 0.0001 to 10000 m per pixel, not 20000 (usage: camera"},
      {"camera plan 0 0 1 0", "the eye must stand above the plan view's centre (usage: camera"},
      {"weather heaviness -5", "weather heaviness must be 0 to 1, not -5 (usage: weather"},
      {"weather flakesize 2", "weather flakesize must be 0 to 1, not 2 (usage: weather"},
      {"weather thickness -1", "weather thickness must be 0 or above, not -1 (usage: weather"},
      {"model add Blue car 4 1.5 1.5 0000ff 5", "the front overhang must be 0 to the length 4, not 5 (usage: model"},
      {"model add Blue car 4 1.5 1.5 0000ff -0.5", "the front overhang must be 0 to the length 4, not -0.5"},
  };
  // All lines run against the same world, one after the other, so a change made by any of them
  // would still show in the comparison after the loop.
  for (const auto& r : refused) {
    const std::string said = ZqTourRefusal(tour, r.line);
    EXPECT_NE(said.find(r.error), std::string::npos) << r.line << ": " << said;
  }
  // A message is not enough: a line could change something before it fails. Equal descriptions
  // show that nothing in the listings or the heaviness moved.
  EXPECT_EQ(world(), before);

  // Accepted, saying what the host took.
  EXPECT_EQ(ZqTourRefusal(tour, "driver steering 5"), "accepted");
  // A steering value above the range is not refused but limited to 1. The tour prints the value
  // the host took, not the 5 that was typed.
  EXPECT_NE(host.LogText().find("driver steering 1\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(built.Driver().GetSteering(), 1);
  // The same event was refused above with a count of 3, so the count alone decided it.
  EXPECT_EQ(ZqTourRefusal(tour, "event 101 \"P1\" 0a0b 2"), "accepted");
  EXPECT_EQ(ZqTourRefusal(tour, "scenario start S1"), "accepted");
  // Accepted now that a scenario is running; the same line was refused before one had been
  // started.
  EXPECT_EQ(ZqTourRefusal(tour, "scenario stop"), "accepted");
}

}  // namespace
