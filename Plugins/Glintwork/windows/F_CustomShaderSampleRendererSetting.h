// The sample renderer's page in the host's renderer-settings dialog. With a
// live setting every edit goes into it; with the host's setting stream the
// frame edits its own setting and rewrites the stream at each edit.
#pragma once

#include <string>

#include "Vcl/Dialogs.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/CustomShaderSampleRendererSetting.h"

class TFrameCustomShaderSampleRendererSetting : public TFrameRendererSetting {
 public:
  explicit TFrameCustomShaderSampleRendererSetting(TComponent* aOwner);
  void BeforeDestruction() override;

  void SetSettingStream(TMemoryStream* aStream) override;
  TMemoryStream* GetSettingStream() override;
  CustomShaderSampleRendererSettingClass* GetPostProcessSetting() const { return p_Setting; }
  void SetPostProcessSetting(CustomShaderSampleRendererSettingClass* aSetting) { p_Setting = aSetting; }

  // The folder as the frame shows it: "<Default>", "<Application>\" and the
  // relative folder, or the absolute one.
  static std::string FolderDisplay(const std::string& aFolder);
  // A picked folder relative to the executable's folder when inside it.
  static std::string RelativeToExecutable(const std::string& aFolder, const std::string& aExeFolder);
  // The executable's folder, ending in "/".
  static std::string ExecutableFolder();

  TGroupBox* GroupShaderSetting;
  TLabel* LabelShaderDir;
  TEdit* EditShaderDir;
  TButton* ButtonShaderDirBrowse;
  TButton* ButtonShaderDirReset;
  TCheckBox* CheckBoxRecompileShader;
  TLabel* LabelOutputType;
  TComboBox* ComboBoxOutputType;
  TLabel* LabelMaxValue;
  TZqFloatSpinEdit* SpinEditMaxValue;
  TLabel* LabelMinValue;
  TZqFloatSpinEdit* SpinEditMinValue;
  // Where the folder picker starts.
  std::string FileOpenDialogShaderDir;

  void CheckBoxRecompileShaderClick(TObject* aSender);
  void ComboBoxOutputTypeChange(TObject* aSender);
  void SpinEditMaxValueChange(TObject* aSender);
  void SpinEditMinValueChange(TObject* aSender);
  void ButtonShaderDirBrowseClick(TObject* aSender);
  void ButtonShaderDirResetClick(TObject* aSender);
  void LabelOutputTypeClick(TObject*) {}

 protected:
  void DoUpdateEditors() override;

 private:
  CustomShaderSampleRendererSettingClass* p_Setting = nullptr;
  Owned<CustomShaderSampleRendererSettingClass> p_ownsSetting;
  bool p_editing = false;
  TMemoryStream* p_stream = nullptr;

  // The setting edits go into: the live one, else the own one (none before
  // the host handed either).
  CustomShaderSampleRendererSettingClass* Edited() const;
  // After an edit of the own setting.
  void Edited(CustomShaderSampleRendererSettingClass& aSetting);
  void ApplyToStream();
  void UpdateMinMaxSpinEnabled();
  void SetMinMaxDefaultValue();
};
