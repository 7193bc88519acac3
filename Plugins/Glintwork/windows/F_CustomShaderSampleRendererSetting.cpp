/*
 * Builds the settings page and moves values between its controls and one setting object. A
 * control's handler gets its target from Edited(), changes a field and passes the setting to the
 * other Edited overload, which saves the frame's own setting to the host's stream. DoUpdateEditors
 * goes the opposite way and clears p_editing meanwhile, so the check box and range handlers do not
 * write back what is only being displayed. That flag starts out false, so those handlers also
 * ignore events until the first refresh.
 */
#include "F_CustomShaderSampleRendererSetting.h"

#include <algorithm>
#include <filesystem>

#include "Vcl/Forms.h"
#include "core/GlintworkResIDs.h"

namespace {

// Also the number of combo box entries and the upper bound for the index. If it is raised without
// a new row in RANGE_PRESETS, the missing row is filled with zeros and counts as not editable.
constexpr int OUTPUT_TYPES = 8;

struct RangePreset {
  bool editable;
  float maxValue;
  float minValue;
};
// By output type: whether the range applies, and the range it starts at.
constexpr RangePreset RANGE_PRESETS[OUTPUT_TYPES] = {
    {false, 0, 0},    {false, 0, 0}, {true, 0.5f, 0.01f}, {true, 10, 0},
    {true, 5, -5},    {true, 0.2f, 0.001f}, {true, 10, 0}, {true, 10, 0},
};

// The caption sits 3 pixels below aTop, so that callers can pass the same top for a label and the
// edit beside it: 100 puts the label at 103.
TLabel* Label(TComponent* aOwner, TWinControl* aParent, const std::string& aName, const std::string& aCaption,
              int aLeft, int aTop) {
  TLabel* label = CreateControl<TLabel>(aOwner, aParent, aName, aLeft, aTop + 3, 80, 16);
  label->SetCaption(aCaption);
  return label;
}

// Three decimals are needed for the smallest preset, 0.001; all presets lie well inside the limits
// of -1000 and 1000.
TZqFloatSpinEdit* RangeEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                            int aTop) {
  TZqFloatSpinEdit* edit = CreateControl<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, 100, 21);
  edit->SetDecimals(3);
  edit->SetIncrement(1);
  edit->SetMinValue(-1000);
  edit->SetMaxValue(1000);
  edit->SetEnforceRange(true);
  return edit;
}

}  // namespace

TFrameCustomShaderSampleRendererSetting::TFrameCustomShaderSampleRendererSetting(TComponent* aOwner)
    : TFrameRendererSetting(aOwner) {
  SetName("FrameCustomShaderSampleRendererSetting");
  SetBounds(0, 0, 400, 170);
  GroupShaderSetting = CreateControl<TGroupBox>(this, this, "GroupShaderSetting", 4, 4, 392, 160);
  GroupShaderSetting->SetCaption(GlintworkText(TEXT_SHADER));
  LabelShaderDir = Label(this, GroupShaderSetting, "LabelShaderDir", "Shader Path :", 8, 20);
  EditShaderDir = CreateControl<TEdit>(this, GroupShaderSetting, "EditShaderDir", 90, 20, 150, 21);
  // Disabled because the folder changes only through Browse and Reset; the text shown is the
  // display form, not the stored path.
  EditShaderDir->SetEnabled(false);
  ButtonShaderDirBrowse = CreateControl<TButton>(this, GroupShaderSetting, "ButtonShaderDirBrowse", 246, 20, 65, 21);
  ButtonShaderDirBrowse->SetCaption("Browse");
  ButtonShaderDirReset = CreateControl<TButton>(this, GroupShaderSetting, "ButtonShaderDirReset", 316, 20, 65, 21);
  ButtonShaderDirReset->SetCaption("Reset");
  CheckBoxRecompileShader =
      CreateControl<TCheckBox>(this, GroupShaderSetting, "CheckBoxRecompileShader", 8, 48, 370, 20);
  CheckBoxRecompileShader->SetCaption(GlintworkText(TEXT_RECOMPILE_SHADER));
  LabelOutputType = Label(this, GroupShaderSetting, "LabelOutputType", GlintworkText(TEXT_OUTPUT_TYPE), 8, 74);
  ComboBoxOutputType = CreateControl<TComboBox>(this, GroupShaderSetting, "ComboBoxOutputType", 90, 74, 200, 21);
  ComboBoxOutputType->SetStyle(csDropDownList);
  // Entries are added in order of type, so the item index is the output type itself and is stored
  // without translation.
  for (int type = 0; type < OUTPUT_TYPES; ++type) ComboBoxOutputType->GetItems().Add(GlintworkText(OutputTypeText(type)));
  LabelMaxValue = Label(this, GroupShaderSetting, "LabelMaxValue", GlintworkText(TEXT_MAX_VALUE), 8, 100);
  SpinEditMaxValue = RangeEdit(this, GroupShaderSetting, "SpinEditMaxValue", 90, 100);
  LabelMinValue = Label(this, GroupShaderSetting, "LabelMinValue", GlintworkText(TEXT_MIN_VALUE), 8, 126);
  SpinEditMinValue = RangeEdit(this, GroupShaderSetting, "SpinEditMinValue", 90, 126);
  FileOpenDialogShaderDir = ExecutableFolder() + "Shaders/Plugins/";

  // The handlers are attached after all controls exist and have their first values, so building
  // the page triggers none of them.
  CheckBoxRecompileShader->OnClick = [this](TObject* s) { CheckBoxRecompileShaderClick(s); };
  ComboBoxOutputType->OnChange = [this](TObject* s) { ComboBoxOutputTypeChange(s); };
  SpinEditMaxValue->OnChange = [this](TObject* s) { SpinEditMaxValueChange(s); };
  SpinEditMinValue->OnChange = [this](TObject* s) { SpinEditMinValueChange(s); };
  ButtonShaderDirBrowse->OnClick = [this](TObject* s) { ButtonShaderDirBrowseClick(s); };
  ButtonShaderDirReset->OnClick = [this](TObject* s) { ButtonShaderDirResetClick(s); };
  for (TLabel* label : {LabelOutputType, LabelMaxValue, LabelMinValue})
    label->OnClick = [this](TObject* s) { LabelOutputTypeClick(s); };
}

void TFrameCustomShaderSampleRendererSetting::BeforeDestruction() {
  // Only the own setting is released; p_Setting is a plain pointer and belongs to someone else.
  // Without a live setting, Edited() returns null from here on and late control events do nothing.
  p_ownsSetting.reset();
  TFrameRendererSetting::BeforeDestruction();
}

std::string TFrameCustomShaderSampleRendererSetting::ExecutableFolder() {
  return std::filesystem::path(Application->GetExeName()).parent_path().string() + "/";
}

std::string TFrameCustomShaderSampleRendererSetting::FolderDisplay(const std::string& aFolder) {
  if (aFolder.empty()) return "<Default>";
  if (!std::filesystem::path(aFolder).is_absolute()) return "<Application>\\" + aFolder;
  return aFolder;
}

// Compares the paths as text, without looking at the disk. With "/app/" as the executable's
// folder, "/app/Shaders/Fx" becomes "Shaders/Fx/", while "/other" would start with ".." and is
// returned unchanged. The executable's folder itself gives "./", which stays distinct from the
// empty string that means the default.
std::string TFrameCustomShaderSampleRendererSetting::RelativeToExecutable(const std::string& aFolder,
                                                                         const std::string& aExeFolder) {
  namespace fs = std::filesystem;
  const fs::path relative = fs::path(aFolder).lexically_normal().lexically_relative(fs::path(aExeFolder).lexically_normal());
  // Outside the executable's folder (or not comparable) the path stays whole.
  if (relative.empty() || *relative.begin() == "..") return aFolder;
  std::string text = relative.string();
  if (text.back() != '/') text += '/';
  return text;
}

// The live setting wins whenever there is one, even if a stream has been set too. Callers must
// handle null.
CustomShaderSampleRendererSettingClass* TFrameCustomShaderSampleRendererSetting::Edited() const {
  return p_Setting ? p_Setting : p_ownsSetting.get();
}

void TFrameCustomShaderSampleRendererSetting::Edited(CustomShaderSampleRendererSettingClass& aSetting) {
  // An edit of the live setting needs no further step; only the own setting has to be carried over
  // to the stream.
  if (&aSetting != p_Setting) ApplyToStream();
}

// The own setting is created at the first call and reused later. A null stream detaches the frame:
// the own setting stays, but ApplyToStream then has nowhere to write.
void TFrameCustomShaderSampleRendererSetting::SetSettingStream(TMemoryStream* aStream) {
  if (!p_ownsSetting) p_ownsSetting = Create<CustomShaderSampleRendererSettingClass>();
  p_stream = aStream;
  if (p_stream) {
    // Loading starts at the current position, so the stream is rewound first.
    p_stream->SetPosition(0);
    p_ownsSetting->LoadFromStream(*p_stream);
  }
}

TMemoryStream* TFrameCustomShaderSampleRendererSetting::GetSettingStream() {
  ApplyToStream();
  return p_stream;
}

void TFrameCustomShaderSampleRendererSetting::ApplyToStream() {
  if (!p_stream || !p_ownsSetting) return;
  // SaveToStream puts its chunk at the stream's end. Without clearing, each edit would add another
  // chunk behind the old one.
  p_stream->Clear();
  p_ownsSetting->SaveToStream(*p_stream);
}

void TFrameCustomShaderSampleRendererSetting::DoUpdateEditors() {
  p_editing = false;
  // Switches p_editing back on at every exit, including the early return without a setting and an
  // exception.
  struct Resume {
    bool& editing;
    ~Resume() { editing = true; }
  } resume{p_editing};
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting) return;
  EditShaderDir->SetText(FolderDisplay(setting->p_shaderDir));
  CheckBoxRecompileShader->SetChecked(setting->GetReloadShader());
  // Limits only what is shown: a stored type of 12 selects entry 7, and the setting keeps 12.
  ComboBoxOutputType->SetItemIndex(std::clamp(setting->GetOutputType(), 0, OUTPUT_TYPES - 1));
  // Reads the type back from the combo box, so it has to come after the index is set.
  UpdateMinMaxSpinEnabled();
  SpinEditMaxValue->SetValue(setting->GetMaxValue());
  SpinEditMinValue->SetValue(setting->GetMinValue());
}

void TFrameCustomShaderSampleRendererSetting::UpdateMinMaxSpinEnabled() {
  const int type = ComboBoxOutputType->GetItemIndex();
  // Types 0 and 1 are the rows of RANGE_PRESETS that are not editable; the two places must agree.
  const bool enabled = type != 0 && type != 1;
  SpinEditMaxValue->SetEnabled(enabled);
  SpinEditMinValue->SetEnabled(enabled);
}

// Changes the spin edits, not the setting. Type 4, for example, puts 5 and -5 into them, while
// types 0 and 1 leave the old numbers standing.
void TFrameCustomShaderSampleRendererSetting::SetMinMaxDefaultValue() {
  const int type = ComboBoxOutputType->GetItemIndex();
  if (type < 0 || type >= OUTPUT_TYPES || !RANGE_PRESETS[type].editable) return;
  SpinEditMaxValue->SetValue(RANGE_PRESETS[type].maxValue);
  SpinEditMinValue->SetValue(RANGE_PRESETS[type].minValue);
}

void TFrameCustomShaderSampleRendererSetting::CheckBoxRecompileShaderClick(TObject*) {
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting || !p_editing) return;
  setting->SetReloadShader(CheckBoxRecompileShader->GetChecked());
  Edited(*setting);
}

// Stores only the output type itself. The preset range gets into the setting solely through the
// spin edits' change handlers, which SetMinMaxDefaultValue may set off.
void TFrameCustomShaderSampleRendererSetting::ComboBoxOutputTypeChange(TObject*) {
  UpdateMinMaxSpinEnabled();
  SetMinMaxDefaultValue();
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting) return;
  setting->SetOutputType(ComboBoxOutputType->GetItemIndex());
  Edited(*setting);
}

void TFrameCustomShaderSampleRendererSetting::SpinEditMaxValueChange(TObject*) {
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting || !p_editing) return;
  setting->SetMaxValue(static_cast<float>(SpinEditMaxValue->GetValue()));
  Edited(*setting);
}

void TFrameCustomShaderSampleRendererSetting::SpinEditMinValueChange(TObject*) {
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting || !p_editing) return;
  setting->SetMinValue(static_cast<float>(SpinEditMinValue->GetValue()));
  Edited(*setting);
}

void TFrameCustomShaderSampleRendererSetting::ButtonShaderDirBrowseClick(TObject*) {
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting) return;
  std::string folder = FileOpenDialogShaderDir;
  // Cancelling the picker leaves the setting and the stream untouched.
  if (!SelectDirectory("", FileOpenDialogShaderDir, folder)) return;
  setting->p_shaderDir = RelativeToExecutable(folder, ExecutableFolder());
  Edited(*setting);
  // The path box is filled only in DoUpdateEditors, so the new folder becomes visible through this
  // refresh.
  UpdateEditors();
}

void TFrameCustomShaderSampleRendererSetting::ButtonShaderDirResetClick(TObject*) {
  CustomShaderSampleRendererSettingClass* setting = Edited();
  if (!setting) return;
  // An empty folder stands for the default, and FolderDisplay shows it as such.
  setting->p_shaderDir.clear();
  Edited(*setting);
  UpdateEditors();
}
