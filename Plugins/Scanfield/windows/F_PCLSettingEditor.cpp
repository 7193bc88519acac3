/*
 * Edits the file extensions and the default format of one setting object. Changes are written into
 * the setting at once and then reported with DoChange; UpdateEditors carries values the other way.
 * The handlers are first attached by UpdateEditors, so it must run after SetSetting before edits
 * take effect.
 */
#include "windows/F_PCLSettingEditor.h"

#include "ZqCore/ZqScopeExit.h"
#include "windows/pclWindowUtils.h"

TFramePCLSettingEditor::TFramePCLSettingEditor(TComponent* owner) : TFrame(owner) {
  SetName("FramePCLSettingEditor");
  SetBounds(0, 0, 440, 530);
  GroupBoxFileExtension = CreateControl<TGroupBox>(this, this, "GroupBoxFileExtension", 4, 4, 430, 48);
  GroupBoxFileExtension->SetCaption(pclText(1030));
  EditFileExtension = CreateControl<TEdit>(this, GroupBoxFileExtension, "EditFileExtension", 8, 18, 414, 21);
  FramePCLFileFormatEditor = CreateControl<TFramePCLFileFormatEditor>(this, this, "FramePCLFileFormatEditor", 0, 56,
                                                                      440, 470);
}

void TFramePCLSettingEditor::ConnectEvents() {
  EditFileExtension->OnChange = [this](TObject*) {
    if (!p_Setting) return;
    p_Setting->SetFileExtensions(EditFileExtension->GetText());
    DoChange();
  };
  FramePCLFileFormatEditor->OnChange = [this](TObject*) {
    if (!p_Setting) return;
    // Hands over the whole record, whichever field changed.
    p_Setting->SetFileFormat(FramePCLFileFormatEditor->GetFileFormat());
    DoChange();
  };
}

void TFramePCLSettingEditor::DisconnectEvents() {
  EditFileExtension->OnChange = nullptr;
  FramePCLFileFormatEditor->OnChange = nullptr;
}

void TFramePCLSettingEditor::UpdateEditors(TComponent* aUpdateFrom) {
  DisconnectEvents();
  // Reattaches the handlers on every way out, including an exception.
  TZqScopeExit reconnect([this] { ConnectEvents(); });
  EditFileExtension->SetEnabled(p_Setting != nullptr);
  FramePCLFileFormatEditor->SetEditable(p_Setting != nullptr);
  // Skipped for the edit being typed in, which keeps its text and caret.
  if (aUpdateFrom != EditFileExtension) EditFileExtension->SetText(p_Setting ? p_Setting->FileExtensions() : "");
  // Only a full refresh replaces the embedded editor's copy; without a setting it shows the
  // default format, disabled.
  if (!aUpdateFrom) {
    FramePCLFileFormatEditor->SetFileFormat(p_Setting ? p_Setting->FileFormat() : DEFAULT_FILE_FORMAT);
    FramePCLFileFormatEditor->UpdateEditor(nullptr);
  }
}
