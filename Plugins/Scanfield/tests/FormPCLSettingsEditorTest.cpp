// The settings dialog with its Import and Export pages, the import-format
// frame and the read-only file-format viewer, worked as a user would.
#include <gtest/gtest.h>

#include <functional>

#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "core/CPPPluginResIDs.h"
#include "windows/PCLFileFormatViewerForm.h"
#include "model/PointCloudModel.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureInstanceManager.h"
#include "pictures/pclShootingLocation.h"
#include "windows/PCLSettingsEditorForm.h"

namespace {

// Answers each modal form with the function given.
class TFormWorker : public IZqDialogResponder {
 public:
  explicit TFormWorker(std::function<void(TCustomForm&)> aWork) : p_Work(std::move(aWork)) {}
  // A dialog of another kind fails the assertion and returns before it is counted or worked on.
  void Answer(TZqDialog& aDialog) override {
    ASSERT_EQ(aDialog.Kind, TZqDialogKind::ModalForm) << aDialog.Describe();
    ++Shown;
    p_Work(*ZqMust(aDialog.Form));
  }
  // The checks in a work function run only if the form is really shown, so the callers compare
  // this number with 1.
  int Shown = 0;

 private:
  std::function<void(TCustomForm&)> p_Work;
};

// Keeps the settings in a temporary folder, so that a test starts from the defaults and leaves the
// user's own values alone.
class FormPCLSettingsEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is changed before the reload, and the settings object is made last, so that it
    // reads from the new place.
    ZqSetSettingsFolder(p_Folder.Path().string());
    ZqReloadSettings();
    LoadResourceStr();
    p_Settings = Create<PointCloudSettingsClass>();
  }
  void TearDown() override {
    // Released before the reload, while the temporary folder still exists.
    p_Settings.reset();
    ZqReloadSettings();
  }

  // One showing of the dialog, as the main window runs it.
  TModalResult ShowDialog(const std::function<void(TFormPCLSettingsEditor&)>& aWork) {
    // ShowModal runs the work function, which has to close the form itself, or the call would not
    // come back. A form of another type makes the cast throw.
    TFormWorker worker([&](TCustomForm& aForm) { aWork(dynamic_cast<TFormPCLSettingsEditor&>(aForm)); });
    // Installed before ShowModal. The form is declared later and so is destroyed before the scope
    // and the worker.
    TDialogResponderScope scope(&worker);
    Owned<TFormPCLSettingsEditor> form = Create<TFormPCLSettingsEditor>(nullptr);
    form->SetSetting(p_Settings.get());
    const TModalResult result = form->ShowModal();
    // Saves both formats at once, so that a test can read the repository directly after the
    // dialog.
    p_Settings->FileFormat().ImmediateSaveToRegistry();
    p_Settings->ExportFileFormat().ImmediateSaveToRegistry();
    EXPECT_EQ(worker.Shown, 1);
    return result;
  }

  TZqTempFolder p_Folder;
  Owned<PointCloudSettingsClass> p_Settings;
};

}  // namespace

TEST_F(FormPCLSettingsEditor, ShowsTheImportPageWithTheSettingAndTheOtherPageVisible) {
  p_Settings->FileFormat().SetFileExtensions("*.las");
  ShowDialog([](TFormPCLSettingsEditor& f) {
    EXPECT_EQ(f.PageControl->GetActivePage(), f.TabSheetImport);
    // Only asks whether the tab can be seen; the import page is still the active one.
    EXPECT_TRUE(f.TabSheetOther->GetTabVisible());
    EXPECT_EQ(f.TabSheetImport->GetCaption(), "Import");
    EXPECT_EQ(f.FramePCLSettingEditor->EditFileExtension->GetText(), "*.las");
    EXPECT_EQ(f.FramePCLSettingEditor->FramePCLFileFormatEditor->EditX->GetValue(), 1);
    f.FramePCLSettingEditor->EditFileExtension->SetTextAsUser("*.pcb;*.csv");
    f.ButtonClose->Click();
  });
  // The edit was typed and the dialog then closed, with no separate step to apply it.
  EXPECT_EQ(p_Settings->FileFormat().FileExtensions(), "*.pcb;*.csv");
}

TEST_F(FormPCLSettingsEditor, ATabSeparatorChosenOnTheExportPageIsSelectedWhenTheDialogReopens) {
  ShowDialog([](TFormPCLSettingsEditor& f) {
    // The page is brought to the front before its controls are used, as a user would have to do.
    f.PageControl->SwitchPage(f.TabSheetExport);
    TComboBox* separators = f.FramePclExportFileFormatEditor->ComboBoxSeparator;
    // A failed assertion leaves only this function, not the whole test.
    ASSERT_EQ(separators->GetItems().GetCount(), 3);
    separators->SelectItem("Tab (\\t)");
    f.ButtonClose->Click();
  });
  EXPECT_EQ(p_Settings->ExportFileFormat().Separator(), pclSeparatorType::_stTAB);
  // Dropping the object and reloading leaves the stored data as the only source, so the second
  // showing proves that the choice was saved.
  p_Settings.reset();
  ZqReloadSettings();
  p_Settings = Create<PointCloudSettingsClass>();
  ShowDialog([](TFormPCLSettingsEditor& f) {
    EXPECT_EQ(f.FramePclExportFileFormatEditor->ComboBoxSeparator->GetItemIndex(), 2);
    EXPECT_EQ(f.FramePclExportFileFormatEditor->ComboBoxSeparator->GetText(), "Tab (\\t)");
    f.ButtonClose->Click();
  });
}

TEST_F(FormPCLSettingsEditor, TheImportOrderBoxDisablesOnlyTheCoordinateColumns) {
  // Switched off first, so that ticking the box below is a real change and the columns start
  // enabled.
  p_Settings->ExportFileFormat().SetUsesImportSettings(false);
  ShowDialog([](TFormPCLSettingsEditor& f) {
    f.PageControl->SwitchPage(f.TabSheetExport);
    TFramePclExportFileFormatEditor& e = *f.FramePclExportFileFormatEditor;
    for (TZqFloatSpinEdit* edit : {e.EditX, e.EditY, e.EditZ, e.EditR, e.EditG, e.EditB})
      EXPECT_TRUE(edit->GetEnabled()) << edit->GetName();
    e.CheckBoxUsesImportSettings->Check(true);
    for (TZqFloatSpinEdit* edit : {e.EditX, e.EditY, e.EditZ}) EXPECT_FALSE(edit->GetEnabled()) << edit->GetName();
    for (TZqFloatSpinEdit* edit : {e.EditR, e.EditG, e.EditB}) EXPECT_TRUE(edit->GetEnabled()) << edit->GetName();
    e.EditR->SetTextAsUser("9");
    f.ButtonClose->Click();
  });
  EXPECT_TRUE(p_Settings->ExportFileFormat().UsesImportSettings());
  // The order is X, Y, Z, R, G, B. Only R was typed; the three disabled coordinate columns keep
  // their 1, 2 and 3.
  EXPECT_EQ(p_Settings->ExportFileFormat().ColOrder(), (pclColOrderType{1, 2, 3, 9, 5, 6}));
}

TEST_F(FormPCLSettingsEditor, ColourDecimalPlaceZeroShowsTheStrengthsWithoutDecimalsAtOnce) {
  p_Settings->ExportFileFormat().SetColorDecimalPlace(2);
  p_Settings->ExportFileFormat().SetColorStrengthMax(255);
  ShowDialog([](TFormPCLSettingsEditor& f) {
    f.PageControl->SwitchPage(f.TabSheetExport);
    TFramePclExportFileFormatEditor& e = *f.FramePclExportFileFormatEditor;
    // Two decimal places are set, so 255 appears as 255.00 until the number of places is changed.
    EXPECT_EQ(e.EditColorMax->GetText(), "255.00");
    e.EditColorDecimalPlace->SetTextAsUser("0");
    EXPECT_EQ(e.EditColorMax->GetText(), "255");
    EXPECT_EQ(e.EditColorMin->GetText(), "0");
    EXPECT_EQ(e.EditColorDecimalPlace->GetText(), "0");  // the edit being typed in is left alone
    f.ButtonClose->Click();
  });
  EXPECT_EQ(p_Settings->ExportFileFormat().ColorDecimalPlace(), 0);
}

// The import format is first moved away from its defaults, and the export separator is changed as
// well, to show how far the reset reaches.
TEST_F(FormPCLSettingsEditor, ResetClosesTheDialogAndTheImportDefaultsReachTheRepository) {
  pclFileFormatDataType changed = p_Settings->FileFormat().FileFormat();
  // Reversed, so that none of the six columns has its default number.
  changed.ColOrder = {6, 5, 4, 3, 2, 1};
  changed.Separator = pclSeparatorType::_stTAB;
  p_Settings->FileFormat().SetFileFormat(changed);
  p_Settings->FileFormat().SetFileExtensions("*.xyz");
  p_Settings->ExportFileFormat().SetSeparator(pclSeparatorType::_stCOMMA);
  const TModalResult result = ShowDialog([](TFormPCLSettingsEditor& f) {
    // The button closes the form itself, so Close is not clicked here.
    f.ButtonReset->Click();
    EXPECT_FALSE(f.GetVisible());
    EXPECT_EQ(f.FramePCLSettingEditor->EditFileExtension->GetText(),
              PointCloudFileFormatSettingClass::DefaultFileExtensions);
  });
  // mrNone would mean that the form is still open; another value is what ends ShowModal.
  EXPECT_NE(result, mrNone);
  // Reads the stored values past the settings object, which could hold the defaults without having
  // saved them.
  TZqRegistryKey key(pclSettingsKey() + "\\FileFormatSetting");
  // The fallback 0 differs from the expected column, so a missing value fails too.
  EXPECT_EQ(key.ReadInteger("FileCoordinate_X", 0), 1);
  EXPECT_EQ(key.ReadInteger("FileCoordinate_B", 0), 6);
  // The key is spelled as it is stored, and the separator is kept by the name of its enumerator.
  // Changing either would lose settings already saved.
  EXPECT_EQ(key.ReadString("Separater", ""), "_stSPACE");
  EXPECT_EQ(p_Settings->FileFormat().FileExtensions(), PointCloudFileFormatSettingClass::DefaultFileExtensions);
  // The export format is not reset.
  EXPECT_EQ(p_Settings->ExportFileFormat().Separator(), pclSeparatorType::_stCOMMA);
}

TEST_F(FormPCLSettingsEditor, HelpOpensTopic10305AndCloses) {
  // Must live through the showing, since the help call is read from its log afterwards.
  TZqTestHost host;
  // Only Help is clicked. That ShowDialog returns shows that this button also closes the form.
  ShowDialog([](TFormPCLSettingsEditor& f) { f.ButtonHelp->Click(); });
  EXPECT_NE(host.LogText().find("help: topic 10305"), std::string::npos) << host.LogText();
}

TEST_F(FormPCLSettingsEditor, AnEditOfTheImportFormatReachesTheSetting) {
  ShowDialog([](TFormPCLSettingsEditor& f) {
    TFramePCLFileFormatEditor& e = *f.FramePCLSettingEditor->FramePCLFileFormatEditor;
    e.EditZ->SetTextAsUser("7");
    e.RadioButtonMMS->Check();
    // Chosen by position: the second item is the comma.
    e.ComboBoxDecimalPoint->SelectItem(1);
    f.ButtonClose->Click();
  });
  const pclFileFormatDataType& f = p_Settings->FileFormat().FileFormat();
  EXPECT_EQ(f.ColOrder.z, 7);
  EXPECT_EQ(f.ScaningMethod, pclScaningMethodType::_scMMS);
  EXPECT_EQ(f.DecimalPoint, pclSeparatorType::_stCOMMA);
}

TEST_F(FormPCLSettingsEditor, TheOtherPageShowsAndSetsThePictureCacheSize) {
  pclPictureInstanceManagerClass& cache = pclPictureInstanceManagerClass::GetSingleInstance();
  // The cache is one object for the whole process, so its size is remembered and put back for the
  // tests that follow.
  const int before = cache.GetCacheSizeMB();
  cache.SetCacheSizeMB(120);
  ShowDialog([](TFormPCLSettingsEditor& f) {
    f.PageControl->SwitchPage(f.TabSheetOther);
    TFramePclPictureManagerSettingEditor& e = *f.FramePclPictureManagerSettingEditor;
    EXPECT_EQ(e.EditCacheSize->GetValue(), 120);
    EXPECT_EQ(e.GroupBoxPicManSettings->GetCaption(), "Picture Manager Settings");
    // The edit passes through 3 and 35 on its way to 350; what counts is the final value.
    e.EditCacheSize->SetTextAsUser("350");
    f.ButtonClose->Click();
  });
  EXPECT_EQ(cache.GetCacheSizeMB(), 350);
  // A megabyte is 1024 * 1024 bytes here, so 350 give 367,001,600.
  EXPECT_EQ(cache.GetMaxSize(), int64_t{350} * 1024 * 1024);
  cache.SetCacheSizeMB(before);
}

TEST_F(FormPCLSettingsEditor, ACacheSizeOfZeroFreesEveryCachedPicture) {
  pclPictureInstanceManagerClass& cache = pclPictureInstanceManagerClass::GetSingleInstance();
  const int before = cache.GetCacheSizeMB();
  auto model = Create<PointCloudModelClass>(nullptr);
  auto* location = ZqMust(dynamic_cast<pclPictureLocationClass*>(model->Locations().AddNew()));
  auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(location);
  location->AddPicture(photo);
  photo->SetFilepath(std::string(TV_TEST_DATA) + "/photos/blocks.jpg");
  // Asking for the instance decodes the file and puts the picture into the cache. The assertion
  // after it makes sure there is something to free.
  ZqMust(photo->GetInstance(), "decoded photo");
  ASSERT_TRUE(photo->HasInstance());
  ShowDialog([](TFormPCLSettingsEditor& f) {
    f.PageControl->SwitchPage(f.TabSheetOther);
    f.FramePclPictureManagerSettingEditor->EditCacheSize->SetTextAsUser("0");
    f.ButtonClose->Click();
  });
  // Only the decoded picture is gone; the photo stays in the model with its file path.
  EXPECT_FALSE(photo->HasInstance());
  EXPECT_EQ(cache.GetNumberOfPictures(), 0);
  EXPECT_EQ(cache.GetCurrentSize(), 0);
  cache.SetCacheSizeMB(before);
}

// The frame is used without a dialog or repository, and its format is read back directly.
TEST(FramePCLFileFormatEditor, UntickingThinningOutDisablesTheCountAndKeepsItsValue) {
  LoadResourceStr();
  Owned<TFramePCLFileFormatEditor> frame = Create<TFramePCLFileFormatEditor>(nullptr);
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.ThinningOutEnabled = true;
  format.ThinningOutCount = 12;
  frame->SetFileFormat(format);
  frame->UpdateEditor(nullptr);
  int changes = 0;
  frame->OnChange = [&](TObject*) { ++changes; };
  EXPECT_TRUE(frame->EditThinningCount->GetEnabled());
  frame->EditThinningCount->SetTextAsUser("7.6");
  // The count is a whole number, so the typed 7.6 is rounded to 8.
  EXPECT_EQ(frame->GetFileFormat().ThinningOutCount, 8);
  EXPECT_GE(changes, 1);
  const int before = changes;
  frame->CheckBoxThinningOut->Check(false);
  EXPECT_FALSE(frame->EditThinningCount->GetEnabled());
  EXPECT_FALSE(frame->GetFileFormat().ThinningOutEnabled);
  // Switching off changes the flag alone, so ticking the box again would bring back the same
  // count.
  EXPECT_EQ(frame->GetFileFormat().ThinningOutCount, 8);
  EXPECT_EQ(frame->EditThinningCount->GetValue(), 8);
  EXPECT_GT(changes, before);  // leaving the count edit shows its value again, then the box
}

TEST(FramePCLFileFormatEditor, EachControlShowsItsField) {
  LoadResourceStr();
  Owned<TFramePCLFileFormatEditor> frame = Create<TFramePCLFileFormatEditor>(nullptr);
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.ColOrder = {3, 1, 2, 0, 0, 9};
  format.Separator = pclSeparatorType::_stTAB;
  format.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
  format.ScaleFactor = {0.001, 1, 2};
  format.ShiftQuantity = {-100.5, 0, 3};
  format.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
  frame->SetFileFormat(format);
  int changes = 0;
  // Set before the frame is filled, so a notice sent while filling would be counted.
  frame->OnChange = [&](TObject*) { ++changes; };
  frame->UpdateEditor(nullptr);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(frame->EditX->GetText(), "3 col");
  EXPECT_EQ(frame->EditB->GetValue(), 9);
  // The tab is item 3 in this list but item 2 on the export page, so an index cannot be carried
  // from one to the other.
  EXPECT_EQ(frame->ComboBoxSeparator->GetItemIndex(), 3);
  EXPECT_TRUE(frame->RadioButtonRightHanded->GetChecked());
  EXPECT_TRUE(frame->RadioButtonIntensity->GetChecked());
  EXPECT_EQ(frame->EditScaleX->GetText(), "0.001");
  // Shift values appear with three decimals, which turns -100.5 into -100.500.
  EXPECT_EQ(frame->EditShiftX->GetText(), "-100.500");
  EXPECT_FALSE(frame->EditThinningCount->GetEnabled());
  // Filling the controls must not round or change anything in the format.
  EXPECT_EQ(frame->GetFileFormat(), format);
}

TEST(FramePCLFileFormatEditor, InTheViewerEveryControlIsDisabled) {
  LoadResourceStr();
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  // Switched on because this would enable the count edit in the editable frame; in the viewer it
  // has to stay disabled.
  format.ThinningOutEnabled = true;
  TFormWorker worker([&](TCustomForm& aForm) {
    auto& viewer = dynamic_cast<TFormPCLFileFormatViewer&>(aForm);
    TFramePCLFileFormatEditor& e = *viewer.FramePCLFileFormatEditor;
    std::vector<TControl*> controls;
    e.VisitDescendants([&](TComponent* c) {
      auto* control = dynamic_cast<TControl*>(c);
      // Labels and group boxes take no input, so they are left out of the check.
      if (control && !dynamic_cast<TLabel*>(c) && !dynamic_cast<TGroupBox*>(c)) controls.push_back(control);
      return false;
    });
    // A visit that found nothing would let the loop below pass without testing a single control.
    EXPECT_GE(controls.size(), 25u);
    for (TControl* control : controls) EXPECT_FALSE(control->GetEnabled()) << control->GetName();
    EXPECT_TRUE(e.EditThinningCount->GetReadOnly());
    // Typing into a disabled edit throws, so a value cannot slip in this way.
    EXPECT_THROW(e.EditX->SetTextAsUser("5"), EZqError);
    EXPECT_EQ(viewer.GetFileFormat(), format);
    viewer.ButtonClose->Click();
  });
  TDialogResponderScope scope(&worker);
  Owned<TFormPCLFileFormatViewer> viewer = Create<TFormPCLFileFormatViewer>(nullptr);
  viewer->SetFileFormat(format);
  // The Close button ends the viewer with mrOk, and the work function above has run by the time
  // this returns.
  EXPECT_EQ(viewer->ShowModal(), mrOk);
  EXPECT_EQ(viewer->GetCaption(), "File format");
  EXPECT_EQ(worker.Shown, 1);
}
