/*
 * Builds the three-page settings dialog and links its frames to settings that belong to the
 * caller. SetSetting gives the import and export parts to their frames and has to run before the
 * dialog is shown, because DoShow fills the frames from what they hold at that moment. The
 * settings must outlive the dialog's use of them.
 */
#include "windows/PCLSettingsEditorForm.h"

#include "ZqPluginCore/ZqServices.h"
#include "windows/pclWindowUtils.h"

TFormPCLSettingsEditor::TFormPCLSettingsEditor(TComponent* owner) : TForm(owner) {
  SetName("FormPCLSettingsEditor");
  SetCaption("Settings");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 460, 620);
  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 4, 4, 448, 570);
  // Setting the page control is what makes the sheet a tab, so the order of these calls is the
  // order of the tabs.
  auto page = [this](const std::string& aName, int aText) {
    auto* sheet = CreateComponent<TTabSheet>(this);
    sheet->SetName(aName);
    sheet->SetPageControl(PageControl);
    sheet->SetCaption(pclText(aText));
    return sheet;
  };
  TabSheetImport = page("TabSheetImport", 1022);
  TabSheetExport = page("TabSheetExport", 1023);
  TabSheetOther = page("TabSheetOther", 1029);
  FramePCLSettingEditor =
      CreateControl<TFramePCLSettingEditor>(this, TabSheetImport, "FramePCLSettingEditor", 0, 0, 440, 530);
  FramePclExportFileFormatEditor = CreateControl<TFramePclExportFileFormatEditor>(
      this, TabSheetExport, "FramePclExportFileFormatEditor", 0, 0, 440, 330);
  FramePclPictureManagerSettingEditor = CreateControl<TFramePclPictureManagerSettingEditor>(
      this, TabSheetOther, "FramePclPictureManagerSettingEditor", 4, 4, 300, 52);

  ButtonReset = CreateControl<TButton>(this, this, "ButtonReset", 4, 584, 75, 25);
  ButtonReset->SetCaption(pclText(1021));
  ButtonReset->SetModalResult(mrRetry);
  ButtonClose = CreateControl<TButton>(this, this, "ButtonClose", 296, 584, 75, 25);
  ButtonClose->SetCaption(pclText(14));
  ButtonClose->SetModalResult(mrOk);
  ButtonClose->SetDefault(true);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 376, 584, 75, 25);
  ButtonHelp->SetCaption(pclText(185));
  ButtonHelp->SetModalResult(mrHelp);

  ButtonReset->OnClick = [this](TObject*) {
    // Only the import format goes back to its defaults.
    if (PointCloudFileFormatSettingClass* setting = GetSetting()) setting->Initialize();
    // Initialize changes the setting object in place, so the frame must be told to read it again.
    FramePCLSettingEditor->UpdateEditors(nullptr);
  };
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(HelpTopic);
  };
}

void TFormPCLSettingsEditor::SetSetting(PointCloudSettingsClass* aSettings) {
  // The parts are passed by address, so edits reach the caller's object directly. Null is tested
  // first because no part can be taken from missing settings.
  FramePCLSettingEditor->SetSetting(aSettings ? &aSettings->FileFormat() : nullptr);
  FramePclExportFileFormatEditor->SetExportFileFormat(aSettings ? &aSettings->ExportFileFormat() : nullptr);
}

void TFormPCLSettingsEditor::DoShow() {
  TabSheetOther->SetTabVisible(true);
  PageControl->SetActivePage(TabSheetImport);
  // The frames are filled before the base class shows the form, so old values do not appear first.
  FramePCLSettingEditor->UpdateEditors(nullptr);
  FramePclExportFileFormatEditor->SetupEditor();
  FramePclPictureManagerSettingEditor->UpdateEditor(nullptr);
  TForm::DoShow();
}
