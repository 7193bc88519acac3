// The log options dialog, shown by the ribbon's options button: what it
// shows of the options, what OK writes (and when it writes nothing), the
// hosts' grid and the questions it asks.
#include <gtest/gtest.h>

#include "LogExportContentsEditor.h"
#include "LogExportSettings.h"
#include "TallybookRunFixture.h"
#include "TallybookTexts.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

using TDialog = TFormLogExportSettings;

// Works the log options dialog through its own controls, then compares the global options and the
// bytes of the ini file with what is expected. Options opens the dialog with a scripted responder,
// which passes the form to the test's function, and returns the modal result. A second responder
// answers the message boxes and the column editor that come up while the dialog is open. The
// options outlive the dialog, so a second opening in the same test starts from what the first one
// stored.
class LogSettingsDialog : public TallybookRun {
 protected:
  void SetUp() override {
    TallybookRun::SetUp();
    LoadTallybookTexts(1);
    TheLogExportOptions.ImportData();
    // Writes the options out before reading the file, so that stored holds what the export itself
    // produces. A later difference then means that the dialog wrote something, not that the format
    // changed.
    TheLogExportOptions.ExportToIniFile();
    ini = TheLogExportOptions.IniFileName();
    stored = ReadBytes(ini);
  }
  // The options button; `work` acts in the shown dialog, `answers` answers
  // its message boxes. The dialog's result.
  TModalResult Options(const std::function<void(TDialog&)>& work, TScriptedDialogResponder& answers) {
    TModalResult result = mrNone;
    // Answers only for the options dialog itself; the questions asked inside it go to the caller's
    // responder.
    TScriptedDialogResponder outer;
    outer.ExpectForm("FormLogExportSettings", [&](TCustomForm& form) {
      // Takes over from the outer responder while the test's function runs and gives way again
      // when this lambda ends.
      TDialogResponderScope inner(&answers);
      auto& dialog = dynamic_cast<TDialog&>(form);
      work(dialog);
      // Read while the form is still there, since it is only reachable inside this lambda. If the
      // dialog never opens, the result stays mrNone.
      result = dialog.GetModalResult();
      return mrNone;
    });
    TDialogResponderScope scope(&outer);
    tallybook->LogOptionsClick();
    // Both checks are needed: the first fails if the dialog did not open, the second if an
    // expected question was never asked.
    outer.CheckAllAnswered();
    answers.CheckAllAnswered();
    return result;
  }
  // For openings in which no question is expected.
  TModalResult Options(const std::function<void(TDialog&)>& work) {
    TScriptedDialogResponder none;
    return Options(work, none);
  }
  // Walks from the first node along its siblings only, so the index counts hosts from 0. Running
  // out of rows ends in a null pointer, which goes to ZqMust.
  static PVirtualNode Row(TDialog& dialog, unsigned index) {
    PVirtualNode node = dialog.HostSettingTree->GetFirst();
    while (node && node->GetIndex() != index) node = dialog.HostSettingTree->GetNextSibling(node);
    return ZqMust(node, "a host row");
  }

  std::string ini;
  std::string stored;
};

// Leading zeros are accepted, but spaces, signs and empty groups are not. The group 99999999999
// does not fit in 32 bits and must be refused, not wrapped round to a small number.
TEST_F(LogSettingsDialog, AnAddressIsFourGroupsOfZeroTo255) {
  struct Case {
    const char* text;
    bool address;
  };
  for (const Case& c : {Case{"1.2.3.04", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true},
                        Case{"1.2.3.256", false}, Case{"1.2.3", false}, Case{"1.2.3.4.5", false}, Case{"", false},
                        Case{"1..3.4", false}, Case{" 1.2.3.4", false}, Case{"1.2.3.4 ", false},
                        Case{"a.b.c.d", false}, Case{"1.2.3.99999999999", false}, Case{"-1.2.3.4", false}})
    EXPECT_EQ(TDialog::IsIPAddress(c.text), c.address) << c.text;
}

TEST_F(LogSettingsDialog, AMalformedAddressKeepsTheDialogOpen) {
  TScriptedDialogResponder answers;
  // One message for each refused OK, in this order: first a group above 255, then a missing group.
  answers.ExpectMessage("1.2.3.256 is not an IP address.", mrOk).ExpectMessage("1.2.3 is not an IP address.", mrOk);
  EXPECT_EQ(Options(
                [&](TDialog& dialog) {
                  dialog.ButtonAddHost->Click();
                  dialog.HostSettingTree->SetText(Row(dialog, 0), TDialog::hcIP, "1.2.3.256");
                  // The grid takes any text; the address is checked when OK is clicked, and a
                  // refusal leaves the row open to correction.
                  dialog.ButtonOK->Click();
                  EXPECT_TRUE(dialog.GetVisible());
                  dialog.HostSettingTree->SetText(Row(dialog, 0), TDialog::hcIP, "1.2.3");
                  dialog.ButtonOK->Click();
                  EXPECT_TRUE(dialog.GetVisible());
                  dialog.HostSettingTree->SetText(Row(dialog, 0), TDialog::hcIP, "1.2.3.04");
                  dialog.HostSettingTree->SetText(Row(dialog, 0), TDialog::hcPort, "4001");
                  dialog.ButtonOK->Click();
                },
                answers),
            mrOk);
  ASSERT_EQ(TheLogExportOptions.hostInfoList.size(), 1u);
  // The address is kept as it was typed, with its leading zero, while the port text becomes a
  // number.
  EXPECT_EQ(TheLogExportOptions.hostInfoList[0].UDPHostIP, "1.2.3.04");
  EXPECT_EQ(TheLogExportOptions.hostInfoList[0].UDPHostPort, 4001);
  EXPECT_NE(ReadBytes(ini), stored);
}

TEST_F(LogSettingsDialog, OkWithoutAChangeWritesNothing) {
  EXPECT_EQ(Options([](TDialog& dialog) {
              EXPECT_EQ(dialog.GetCaption(), "Log export settings");
              // Without a change OK closes the dialog with mrCancel, so the result tells whether
              // there was anything to store.
              dialog.ButtonOK->Click();
            }),
            mrCancel);
  EXPECT_EQ(ReadBytes(ini), stored);
}

TEST_F(LogSettingsDialog, TickingOtherMovingObjectsAsksOnlyWhenNewlyTicked) {
  TScriptedDialogResponder answers;
  // Two answers, because the refused OK leaves the box ticked and the second OK asks again.
  answers.ExpectMessage(TallybookText(33), mrCancel).ExpectMessage(TallybookText(33), mrYes);
  EXPECT_EQ(Options(
                [](TDialog& dialog) {
                  // A failed ASSERT leaves only this lambda, and the test goes on after Options
                  // returns.
                  ASSERT_EQ(dialog.CheckListBoxOptions->GetItems().GetCount(), 6);
                  EXPECT_EQ(dialog.CheckListBoxOptions->GetItems()[3], "Other moving objects");
                  dialog.CheckListBoxOptions->CheckItem(3, true);
                  dialog.ButtonOK->Click();
                  EXPECT_TRUE(dialog.GetVisible());  // anything but Yes keeps it open
                  dialog.ButtonOK->Click();
                },
                answers),
            mrOk);
  // The list's position is also the option's value: item 3 in the list is value 3 in the set.
  EXPECT_TRUE(TheLogExportOptions.LogExportObjects.Contains(static_cast<TLogExportOption>(3)));
  // Opened ticked: no question.
  EXPECT_EQ(Options([](TDialog& dialog) {
              // Ticking another item gives OK something to store while item 3 stays ticked, which
              // shows that an old tick raises no question.
              dialog.CheckListBoxOptions->CheckItem(1, true);
              dialog.ButtonOK->Click();
            }),
            mrOk);
  EXPECT_TRUE(TheLogExportOptions.LogExportObjects.Contains(static_cast<TLogExportOption>(1)));
}

TEST_F(LogSettingsDialog, RadiusAndBufferAreStoredInTheirUnits) {
  TheLogExportOptions.LogRadius = 50000;
  TheLogExportOptions.masterInfo.LogBufferSize = 5000;
  EXPECT_EQ(Options([](TDialog& dialog) {
              // The radius is shown in thousands, so 50000 appears as 50. The buffer is shown in
              // units of 1024 with the rest cut off: 5000 / 1024 is 4.88 and appears as 4.
              EXPECT_EQ(dialog.SpinEditRadius->GetValue(), 50);
              EXPECT_EQ(dialog.ZqRealSpinEditBufferSize->GetValue(), 4);
              // An unrelated edit makes OK store the options. Writing the shown 4 back would turn
              // the buffer of 5000 into 4096.
              dialog.rSEditInterval->SetValue(0.5);
              dialog.ButtonOK->Click();
            }),
            mrOk);
  // Neither was edited: both stay as they were.
  EXPECT_EQ(TheLogExportOptions.LogRadius, 50000);
  EXPECT_EQ(TheLogExportOptions.masterInfo.LogBufferSize, 5000);
  EXPECT_EQ(TheLogExportOptions.p_logInterval, 0.5);
  EXPECT_EQ(Options([](TDialog& dialog) {
              dialog.SpinEditRadius->SetValue(200);
              dialog.ZqRealSpinEditBufferSize->SetValue(5);
              dialog.rSEditTimeDecimals->SetValue(3);
              dialog.ButtonOK->Click();
            }),
            mrOk);
  // Edited values are converted back: 200 times 1000, and below it 5 times 1024, which is 5120.
  EXPECT_EQ(TheLogExportOptions.LogRadius, 200000);
  EXPECT_EQ(TheLogExportOptions.masterInfo.LogBufferSize, 5120);
  EXPECT_EQ(TheLogExportOptions.p_timeDecimals, 3);
}

TEST_F(LogSettingsDialog, HostsAreAddedAndDeletedInTheGrid) {
  EXPECT_EQ(Options([](TDialog& dialog) {
              // The grid is disabled as long as it has no rows, and again after the last one is
              // deleted.
              EXPECT_FALSE(dialog.HostSettingTree->GetEnabled());
              dialog.ButtonAddHost->Click();
              dialog.ButtonAddHost->Click();
              EXPECT_TRUE(dialog.HostSettingTree->GetEnabled());
              EXPECT_EQ(dialog.HostSettingTree->GetText(Row(dialog, 1), TDialog::hcName), "Host2");
              EXPECT_EQ(dialog.HostSettingTree->GetText(Row(dialog, 0), TDialog::hcTargets), "Master;");
              EXPECT_TRUE(dialog.IsCellEditable(Row(dialog, 0), TDialog::hcTargets));
              // The targets cell can be edited only while the row's filter is on, and new hosts
              // start with it on.
              dialog.HostSettingTree->ClickCell(Row(dialog, 1), TDialog::hcActivate);  // filter off
              EXPECT_FALSE(dialog.IsCellEditable(Row(dialog, 1), TDialog::hcTargets));
              dialog.ButtonOK->Click();
            }),
            mrOk);
  ASSERT_EQ(TheLogExportOptions.hostInfoList.size(), 2u);
  EXPECT_TRUE(TheLogExportOptions.hostInfoList[0].exportLogContents.ExportIt);
  EXPECT_TRUE(TheLogExportOptions.hostInfoList[0].ExportOnlyForSpecifiedMachines);
  EXPECT_FALSE(TheLogExportOptions.hostInfoList[1].ExportOnlyForSpecifiedMachines);
  // A new host starts with every column of the catalogue.
  EXPECT_EQ(TheLogExportOptions.hostInfoList[0].exportLogContents.Contents.size(),
            static_cast<size_t>(CATALOGUE_COLUMN_COUNT));

  EXPECT_EQ(Options([](TDialog& dialog) {
              // Column 5 of the row whose filter is off is shaded.
              Owned<TBitmap> bitmap = Create<TBitmap>();
              // The grid is painted into a bitmap of its own size, so pixels can be read at the
              // positions that GetDisplayRect returns.
              bitmap->SetSize(dialog.HostSettingTree->GetWidth(), dialog.HostSettingTree->GetHeight());
              TZqCanvas canvas(*bitmap);
              dialog.HostSettingTree->PaintTo(canvas);
              auto colourAt = [&](unsigned row) {
                TRect r = dialog.HostSettingTree->GetDisplayRect(Row(dialog, row), TDialog::hcTargets);
                // Samples near the bottom right corner of the cell, to hit the background and not
                // the text.
                return canvas.GetPixel(r.Right - 2, r.Bottom - 2);
              };
              EXPECT_NE(colourAt(0), 0xC0DCC0);
              EXPECT_EQ(colourAt(1), 0xC0DCC0);
              // The export-items and delete columns show pictures 0 and 1, centred.
              ASSERT_EQ(dialog.ImageListHostSetting->GetCount(), 2);
              // Tells whether a cell shows the given 16 by 16 picture, by comparing pixels at its
              // centred position.
              auto shows = [&](unsigned row, TDialog::THostColumn column, int picture) {
                const TBitmap& image = dialog.ImageListHostSetting->GetImage(picture);
                TRect r = dialog.HostSettingTree->GetDisplayRect(Row(dialog, row), column);
                const int left = (r.Left + r.Right - 16) / 2, top = (r.Top + r.Bottom - 16) / 2;
                int opaque = 0;
                for (int y = 0; y < 16; ++y)
                  for (int x = 0; x < 16; ++x) {
                    // Only fully opaque pixels are compared, as the others would be mixed with the
                    // cell's background.
                    if (image.GetPixel(x, y).A != 255) continue;
                    ++opaque;
                    if (canvas.GetPixel(left + x, top + y) != image.GetPixelColor(x, y)) return false;
                  }
                // Asks for more than 20 compared pixels, so that an almost transparent picture
                // cannot pass by having nothing to compare.
                return opaque > 20;
              };
              for (unsigned row : {0u, 1u}) {
                EXPECT_TRUE(shows(row, TDialog::hcItems, 0)) << row;
                EXPECT_TRUE(shows(row, TDialog::hcDelete, 1)) << row;
                // The counter-check shows that the comparison can tell the two pictures apart.
                EXPECT_FALSE(shows(row, TDialog::hcDelete, 0)) << row;
              }

              dialog.HostSettingTree->ClickCell(Row(dialog, 0), TDialog::hcDelete);
              ASSERT_EQ(dialog.HostSettingTree->GetRootNodeCount(), 1u);
              // The focus moves to the row that is left.
              EXPECT_EQ(dialog.HostSettingTree->GetFocusedNode(), Row(dialog, 0));
              // The remaining row was Host2 and is now called Host1, so these names follow the
              // position in the grid.
              EXPECT_EQ(dialog.HostSettingTree->GetText(Row(dialog, 0), TDialog::hcName), "Host1");
              dialog.HostSettingTree->ClickCell(Row(dialog, 0), TDialog::hcDelete);
              EXPECT_EQ(dialog.HostSettingTree->GetRootNodeCount(), 0u);
              EXPECT_FALSE(dialog.HostSettingTree->GetEnabled());
              dialog.ButtonOK->Click();
            }),
            mrOk);
  EXPECT_TRUE(TheLogExportOptions.hostInfoList.empty());
}

TEST_F(LogSettingsDialog, CancelAfterAnEditAsks) {
  TScriptedDialogResponder answers;
  // The question comes up at each Cancel while there is an unsaved edit: No returns to the dialog,
  // Yes closes it.
  answers.ExpectMessage(TallybookText(41), mrNo).ExpectMessage(TallybookText(41), mrYes);
  EXPECT_EQ(Options(
                [](TDialog& dialog) {
                  dialog.CheckBoxCSV->Click();
                  dialog.ButtonCancel->Click();
                  EXPECT_TRUE(dialog.GetVisible());  // "No" keeps it open
                  dialog.ButtonCancel->Click();
                },
                answers),
            mrCancel);
  // The edit is dropped, so the file still has its bytes from before the dialog.
  EXPECT_EQ(ReadBytes(ini), stored);
  EXPECT_EQ(Options([](TDialog& dialog) { dialog.ButtonCancel->Click(); }), mrCancel);  // no edit: no question
}

TEST_F(LogSettingsDialog, TheColumnEditorReplacesAHostsColumns) {
  TScriptedDialogResponder answers;
  // The editor opens from inside the options dialog, so the inner responder has to answer it.
  answers.ExpectForm("FormLogExportContentsEditor", [](TCustomForm& form) {
    auto& editor = dynamic_cast<TFormLogExportContentsEditor&>(form);
    EXPECT_EQ(editor.GetCaption(), "Contents editor _ (Host1)");
    // Looks the column up by its name, so the test does not depend on its place in the list.
    editor.ExportList->SelectItem(editor.ExportList->GetItems().IndexOf("TimeStamp"));
    editor.ButtonUnexport->Click();
    editor.ButtonOK->Click();
    return mrNone;
  });
  EXPECT_EQ(Options(
                [](TDialog& dialog) {
                  dialog.ButtonAddHost->Click();
                  dialog.HostSettingTree->ClickCell(Row(dialog, 0), TDialog::hcItems);
                  // Clicked after the editor has closed; the new columns are checked in the
                  // options only once this dialog has stored them.
                  dialog.ButtonOK->Click();
                },
                answers),
            mrOk);
  ASSERT_EQ(TheLogExportOptions.hostInfoList.size(), 1u);
  const auto& columns = TheLogExportOptions.hostInfoList[0].exportLogContents.Contents;
  // One column fewer, and below it no TimeStamp left: together these show that just that column
  // was removed.
  EXPECT_EQ(columns.size(), static_cast<size_t>(CATALOGUE_COLUMN_COUNT - 1));
  EXPECT_TRUE(std::none_of(columns.begin(), columns.end(), [](const LogItemType& c) { return c.name == "TimeStamp"; }));
}

}  // namespace
