// The setting frame: presets of the output types, filling without writing
// back, the shader folder, and the two modes (live setting, host stream).
#include <gtest/gtest.h>

#include "Vcl/Forms.h"
#include "Vcl/ScriptedDialogs.h"
#include "windows/F_CustomShaderSampleRendererSetting.h"

namespace {

using Setting = CustomShaderSampleRendererSettingClass;
using Frame = TFrameCustomShaderSampleRendererSetting;

// Tests hand the frame either the live setting or a stream, then let UpdateEditors fill the
// controls. The frame is declared after the setting it points to and is therefore destroyed before
// it; likewise the responder outlives the scope that refers to it.
class GlintworkFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    live = Create<Setting>();
    frame = Create<Frame>(nullptr);
  }
  // Handing in the setting and filling the controls are separate steps, so a test can prepare
  // values in live before calling this.
  void Attach() {
    frame->SetPostProcessSetting(live.get());
    frame->UpdateEditors();
  }
  // The setting a stream holds.
  static Owned<Setting> Read(TMemoryStream& aStream) {
    auto s = Create<Setting>();
    // Saving leaves the position behind the written data, so reading has to start again from 0.
    aStream.SetPosition(0);
    s->LoadFromStream(aStream);
    return s;
  }

  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  Owned<Setting> live;
  Owned<Frame> frame;
};

}  // namespace

TEST_F(GlintworkFrame, AccelerationPresetsTheRangeAndNormalDisablesIt) {
  Attach();
  EXPECT_FALSE(frame->SpinEditMaxValue->GetEnabled());
  // Choosing a type does more than store its index: Acceleration is index 4 and also sets the
  // range to -5 to 5.
  frame->ComboBoxOutputType->SelectItem("Acceleration");
  EXPECT_EQ(live->GetOutputType(), 4);
  EXPECT_EQ(live->GetMaxValue(), 5.0f);
  EXPECT_EQ(live->GetMinValue(), -5.0f);
  EXPECT_TRUE(frame->SpinEditMaxValue->GetEnabled());
  EXPECT_TRUE(frame->SpinEditMinValue->GetEnabled());

  // Normal has no use for a range, so the two edits are disabled, but the numbers stay in both the
  // controls and the setting.
  frame->ComboBoxOutputType->SelectItem("Normal");
  EXPECT_EQ(live->GetOutputType(), 1);
  EXPECT_FALSE(frame->SpinEditMaxValue->GetEnabled());
  EXPECT_FALSE(frame->SpinEditMinValue->GetEnabled());
  EXPECT_DOUBLE_EQ(frame->SpinEditMaxValue->GetValue(), 5);
  EXPECT_DOUBLE_EQ(frame->SpinEditMinValue->GetValue(), -5);
  EXPECT_EQ(live->GetMinValue(), -5.0f);
}

TEST_F(GlintworkFrame, FillingWritesNothingBackButUserEditsDo) {
  live->SetOutputType(12);  // out of range: shown clamped, kept
  live->SetMaxValue(2000);  // beyond what the spin edit takes
  live->SetMinValue(1.5f);
  Attach();
  // The list ends at index 7, so 12 is shown as 7, and 2000 is shown as 1000. If filling triggered
  // the change handlers, these clamped values would overwrite the setting, which the next checks
  // rule out.
  EXPECT_EQ(frame->ComboBoxOutputType->GetItemIndex(), 7);
  EXPECT_DOUBLE_EQ(frame->SpinEditMaxValue->GetValue(), 1000);
  EXPECT_EQ(live->GetOutputType(), 12);
  EXPECT_EQ(live->GetMaxValue(), 2000.0f);
  EXPECT_EQ(frame->EditShaderDir->GetText(), "<Default>");

  // Entering text as the user does runs the change handler, unlike the filling above.
  frame->SpinEditMinValue->SetTextAsUser("2.5");
  EXPECT_EQ(live->GetMinValue(), 2.5f);
  frame->CheckBoxRecompileShader->Check(true);
  EXPECT_TRUE(live->GetReloadShader());
}

TEST_F(GlintworkFrame, APickedFolderInsideTheExecutablesIsStoredRelative) {
  Attach();
  const std::string exe = Frame::ExecutableFolder();
  EXPECT_EQ(frame->FileOpenDialogShaderDir, exe + "Shaders/Plugins/");
  // Answers are used in the order queued: the first Browse click gets the folder inside the
  // executable's, the second the one outside.
  responder.ExpectFolder(exe + "Shaders/Plugins/Mine").ExpectFolder("/elsewhere/shaders");
  frame->ButtonShaderDirBrowse->Click();
  // A folder inside is stored without the executable's path and with a slash at the end, while an
  // outside folder is stored exactly as picked.
  EXPECT_EQ(live->p_shaderDir, "Shaders/Plugins/Mine/");
  EXPECT_EQ(frame->EditShaderDir->GetText(), "<Application>\\Shaders/Plugins/Mine/");
  frame->ButtonShaderDirBrowse->Click();
  EXPECT_EQ(live->p_shaderDir, "/elsewhere/shaders");
  EXPECT_EQ(frame->EditShaderDir->GetText(), "/elsewhere/shaders");
  frame->ButtonShaderDirReset->Click();
  EXPECT_EQ(live->p_shaderDir, "");
  EXPECT_EQ(frame->EditShaderDir->GetText(), "<Default>");
  responder.CheckAllAnswered();
}

TEST_F(GlintworkFrame, RelativeFoldersStayInsideTheExecutablesFolder) {
  struct Case {
    const char* picked;
    const char* stored;
  };
  // A plain prefix test would be wrong twice here. "/opt/tvx/Shaders" begins with the characters
  // "/opt/tv" but lies in another folder, and "/opt/tv/../other" begins with the folder but leads
  // out of it. Both, like the parent "/opt", are kept as picked.
  const Case cases[] = {
      {"/opt/tv/Shaders", "Shaders/"},
      {"/opt/tv/Shaders/", "Shaders/"},
      {"/opt/tvx/Shaders", "/opt/tvx/Shaders"},
      {"/opt/tv/../other", "/opt/tv/../other"},
      {"/opt", "/opt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Frame::RelativeToExecutable(c.picked, "/opt/tv/"), c.stored) << c.picked;
}

TEST_F(GlintworkFrame, StreamModeRewritesTheStreamAtEachEdit) {
  auto stored = Create<Setting>();
  stored->p_shaderDir = "Kept";
  stored->SetMaxValue(3);
  TMemoryStream stream;
  stored->SaveToStream(stream);

  frame->SetSettingStream(&stream);
  frame->UpdateEditors();
  EXPECT_EQ(frame->EditShaderDir->GetText(), "<Application>\\Kept");
  EXPECT_EQ(stream.GetSize(), 4 + 42 + 8) << "filling rewrites nothing";
  frame->ComboBoxOutputType->SelectItem("Velocity");
  // The size stays at 54 bytes because the folder text keeps its length. Appending instead of
  // clearing first would give 108.
  EXPECT_EQ(stream.GetSize(), 4 + 42 + 8) << "cleared, then written once";
  auto now = Read(stream);
  EXPECT_EQ(now->GetOutputType(), 3);
  // The Velocity preset, 10, replaces the stored maximum of 3, while the untouched folder must
  // survive the rewrite.
  EXPECT_EQ(now->GetMaxValue(), 10.0f);
  EXPECT_EQ(now->p_shaderDir, "Kept");
  frame->ButtonShaderDirResetClick(nullptr);
  EXPECT_EQ(Read(stream)->p_shaderDir, "");
  EXPECT_EQ(frame->GetSettingStream(), &stream);
}

TEST_F(GlintworkFrame, WithNothingHandedInTheFrameShowsNothing) {
  // With neither setting nor stream, filling and resetting must do nothing. The folder edit stays
  // empty instead of showing "<Default>", which would stand for a setting with no folder.
  frame->UpdateEditors();
  frame->ButtonShaderDirResetClick(nullptr);
  EXPECT_EQ(frame->EditShaderDir->GetText(), "");
  EXPECT_EQ(frame->GetSettingStream(), nullptr);
}
