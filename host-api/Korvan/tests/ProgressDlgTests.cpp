// The progress dialog and the log that records it.
#include <gtest/gtest.h>

#include "Korvan/ZqProgressDlg.h"
#include "Vcl/Graphics.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

// The tests share the one log behind ZqProgressLog(), so SetUp empties it and entries of an
// earlier test cannot reach a later comparison. TearDown takes the sink off because a test's sink
// may hold a reference to a local vector that is gone once the test body ends.
class ProgressDlgTest : public ::testing::Test {
 protected:
  Owned<TZqProgressDlg> dialog = Create<TZqProgressDlg>(nullptr);
  void SetUp() override { ZqProgressLog().Clear(); }
  void TearDown() override { ZqProgressLog().SetSink(nullptr); }
};

TEST_F(ProgressDlgTest, CallsAreRecordedInOrder) {
  dialog->Execute("Loading points cloud...", 2, false);
  EXPECT_TRUE(dialog->GetVisible());
  EXPECT_EQ(dialog->GetCaption(), "Loading points cloud...");
  dialog->Section("a.las");
  // These 1001 calls must leave just 100 entries, 1% to 100%: the log gains one when the whole
  // percent changes, and the ten calls from 0.0 to 0.9 stay at the starting 0.
  for (int i = 0; i <= 1000; ++i) dialog->Progress(i / 10.0);  // every tenth of a percent
  dialog->Section("b.pcb");
  dialog->Progress(40);
  // The finished first of two sections gives 50, and 40% of the second one's half gives 20.
  EXPECT_EQ(dialog->GetOverallPercent(), 70);
  // Held at 100, so the log is expected to show "Progress 100%" and not 250.
  dialog->Progress(250);
  dialog->Finish(true);
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_FALSE(dialog->IsRunning());

  std::vector<std::string> expected{"Execute \"Loading points cloud...\" (2 sections, false)", "Section \"a.las\""};
  for (int p = 1; p <= 100; ++p) expected.push_back("Progress " + std::to_string(p) + "%");
  expected.insert(expected.end(), {"Section \"b.pcb\"", "Progress 40%", "Progress 100%", "Finish (true)"});
  EXPECT_EQ(ZqProgressLog().Describe(), expected);
}

TEST_F(ProgressDlgTest, ASinkHearsEachEntryAsItComes) {
  std::vector<std::string> heard;
  ZqProgressLog().SetSink([&](const TZqProgressEntry& e) { heard.push_back(e.Describe()); });
  dialog->Execute("Writing points cloud...", 1, true);
  dialog->Progress(-5);  // held at 0: nothing new to show
  // The fraction is cut off, not rounded: 12.9 is logged as 12.
  dialog->Progress(12.9);
  dialog->Finish(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"Execute \"Writing points cloud...\" (1 section, true)",
                                             "Progress 12%", "Finish (false)"}));
  auto entries = ZqProgressLog().Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Sections, 1);
  EXPECT_TRUE(entries[0].Flag);
  EXPECT_EQ(entries[1].Percent, 12);
}

TEST_F(ProgressDlgTest, TextsAreMeasuredInTheSectionLabelsFont) {
  TBitmap bitmap;
  TZqCanvas canvas(bitmap);
  for (int size : {8, 12, 20}) {
    SCOPED_TRACE(size);
    dialog->GetSectionLabel()->GetFont().Size = size;
    // Both fonts get the same size, so equal widths show that the dialog measures with its label's
    // font.
    canvas.GetFont().Size = size;
    EXPECT_EQ(dialog->GetTextWidth(""), 0);
    EXPECT_EQ(dialog->GetTextWidth("C:\\scans\\north.las"), canvas.TextWidth("C:\\scans\\north.las"));
  }
  EXPECT_GT(dialog->GetTextWidth("wide"), dialog->GetTextWidth("w"));
}

TEST_F(ProgressDlgTest, SectionLabelBoundsShortenedNames) {
  EXPECT_GT(dialog->GetLabelWidth(), 16);
  EXPECT_EQ(dialog->GetLabelWidth(), dialog->GetSectionLabel()->GetWidth());
  // A run announced with 0 sections counts as one.
  dialog->Execute("x", 0, false);
  EXPECT_EQ(dialog->GetSectionCount(), 1);
  dialog->Section("one");
  dialog->Section("two");  // more sections than announced
  // The index is 0 before the first section and stops at the section count, here 1, while the
  // caption still follows the latest name.
  EXPECT_EQ(dialog->GetSectionIndex(), 1);
  EXPECT_EQ(dialog->GetSectionLabel()->GetCaption(), "two");
  // A new run starts afresh.
  dialog->Execute("y", 4, false);
  EXPECT_EQ(dialog->GetSectionIndex(), 0);
  EXPECT_EQ(dialog->GetOverallPercent(), 0);
}

}  // namespace
