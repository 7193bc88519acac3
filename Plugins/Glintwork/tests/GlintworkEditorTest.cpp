// The property editor opened from the ribbon button: edits reach the live
// store at once, Cancel restores the four properties, OK saves them.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "shell/GlintworkMain.h"
#include "windows/F_CustomShaderSampleRenderingPropertyEditor.h"

namespace {

using TEditor = TFormCustomShaderSampleRenderingPropertyEditor;

// Every test gets its own host and a plug-in created directly, without loading a module. The
// plug-in is a resettable pointer because some tests destroy and recreate it while the host lives
// on, which is how they tell what was saved from what was merely held in memory.
class GlintworkEditor : public ::testing::Test {
 protected:
  void SetUp() override { glintwork = Create<TGlintwork>(); }
  void TearDown() override { glintwork.reset(); }
  // Opens the editor from the button; the work runs on the shown editor.
  void Open(const std::function<TModalResult(TEditor&)>& work) {
    // The answer has to be queued before the click, because the dialog is answered while Click()
    // is still running. The callback plays the user, and the value it returns becomes the dialog's
    // result.
    TScriptedDialogResponder responder;
    TDialogResponderScope answering(&responder);
    responder.ExpectForm("FormCustomShaderSampleRenderingPropertyEditor",
                         [&](TCustomForm& form) { return work(dynamic_cast<TEditor&>(form)); });
    glintwork->ButtonCustomShaderPropertySetting->Click();
    // An answer still pending means the click did not bring up the expected form, so the checks
    // inside the callback never ran.
    EXPECT_EQ(responder.GetPendingCount(), 0);
  }
  // Returns the first row whose name column matches, in tree order, or null. Names can repeat: the
  // model tree has two rows called "Structure", and the second cannot be reached this way.
  static PVirtualNode Row(TVirtualStringTree* tree, const std::string& name) {
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->GetText(n, 0) == name) return n;
    return nullptr;
  }
  // Road values sit one slot above their part number, since slot 0 belongs to part -1; hence the 1
  // +.
  double Bridge() const { return glintwork->GetProperties()->GetProperty(0).roadPartsProperty[1 + rpBridge]; }

  TZqTestHost host;
  Owned<TGlintwork> glintwork;
};

}  // namespace

TEST_F(GlintworkEditor, ARoadPartHueChangedThenCancelledIsRestoredAndTheChunksRebuilt) {
  ASSERT_EQ(Bridge(), 120);
  // Counts are compared with this starting value, as creating the plug-in or the project may
  // already have caused rebuilds. The edit adds one and the restoring Cancel adds another.
  const int before = host->DisplayLists().RemakeCount();
  Open([&](TEditor& editor) {
    PVirtualNode bridge = ZqMust(Row(editor.VSTRoadParts, "Bridge"));
    editor.VSTRoadParts->SetText(bridge, 1, "95.5");
    EXPECT_EQ(Bridge(), 95.5) << "the live store at once";
    EXPECT_EQ(editor.VSTRoadParts->GetText(bridge, 1), "95.500");
    EXPECT_EQ(host->DisplayLists().RemakeCount(), before + 1);
    return mrCancel;
  });
  EXPECT_EQ(Bridge(), 120);
  EXPECT_EQ(host->DisplayLists().RemakeCount(), before + 2);
}

TEST_F(GlintworkEditor, AGlobalParameterChangeOutlivesCancelButIsNotSaved) {
  Open([](TEditor& editor) {
    // 7.25 has an exact float form, so the comparison below needs no tolerance.
    editor.FloatSpinEditGp[3]->SetValue(7.25);
    return mrCancel;
  });
  EXPECT_EQ(glintwork->GetProperties()->GetGlobalParameters(3), 7.25f);
  // Destroying and recreating the plug-in forces the values to come from the registry, which the
  // host keeps alive.
  glintwork.reset();
  glintwork = Create<TGlintwork>();
  EXPECT_EQ(glintwork->GetProperties()->GetGlobalParameters(3), 0.0f) << "only OK writes the registry";
}

TEST_F(GlintworkEditor, OKSavesTheStoreAndTextThatIsNoNumberChangesNothing) {
  Open([](TEditor& editor) {
    editor.ComboPropertySelect->SelectItem("User property 1");
    EXPECT_EQ(editor.p_currentIndex, 1);
    PVirtualNode vehicle = ZqMust(Row(editor.VSTModelGroup, "Vehicle"));
    // Refused text leaves the old value, here the 0 that property 1 starts with, shown with three
    // decimals.
    editor.VSTModelGroup->SetText(vehicle, 1, "twelve");
    EXPECT_EQ(editor.VSTModelGroup->GetText(vehicle, 1), "0.000");
    editor.VSTModelGroup->SetText(vehicle, 1, "12");
    editor.FloatSpinEditDefaultValue->SetValue(3);
    return mrOk;
  });
  glintwork.reset();
  glintwork = Create<TGlintwork>();
  const srSinglePropertyType property = glintwork->GetProperties()->GetProperty(1);
  // Slot 2 is the Vehicle group, the row edited above.
  EXPECT_EQ(property.modelTypeProperty[2], 12);
  EXPECT_EQ(property.defaultValue, 3);
}

TEST_F(GlintworkEditor, TheTreesRowsAndTheIniDialogsPlace) {
  Open([&](TEditor& editor) {
    EXPECT_EQ(editor.p_currentIndex, 0);
    EXPECT_EQ(editor.VSTInstanceType->GetTotalCount(), 7u);
    EXPECT_EQ(editor.VSTModelGroup->GetTotalCount(), 14u);
    EXPECT_EQ(editor.VSTRoadParts->GetTotalCount(), 5u);
    int structures = 0;
    // Adds the comparison result, 1 or 0, for each row, so the sum counts the rows of that name.
    for (PVirtualNode n = editor.VSTModelGroup->GetFirst(); n; n = editor.VSTModelGroup->GetNext(n))
      structures += editor.VSTModelGroup->GetText(n, 0) == "Structure";
    EXPECT_EQ(structures, 2);
    EXPECT_EQ(editor.VSTModelGroup->GetHeader().GetColumns()[1]->GetText(), "Value");
    EXPECT_EQ(editor.LabelGlobalParam[15]->GetCaption(), "Global parameter 15:");
    EXPECT_EQ(editor.GetCaption(), "Custom shader sample rendering properties");
    const std::string folder = (std::filesystem::path(host->GetDataRootFolder()) / "Plugins").string() + "/";
    auto proposes = [&](const TOpenDialog& dialog) {
      EXPECT_EQ(dialog.GetInitialDir(), folder);
      EXPECT_EQ(dialog.GetFileName(), "CustomShaderSampleProperties.ini");
    };
    proposes(*editor.FileOpenDialog1);
    proposes(*editor.FileSaveDialog1);
    // Only the value column takes an editor.
    PVirtualNode river = ZqMust(Row(editor.VSTInstanceType, "River"));
    // A refused edit returns false. The accepted one on column 1 is cancelled so that no cell
    // editor is open when the dialog closes.
    EXPECT_FALSE(editor.VSTInstanceType->EditNode(river, 0));
    EXPECT_TRUE(editor.VSTInstanceType->EditNode(river, 1));
    editor.VSTInstanceType->CancelEditNode();
    return mrCancel;
  });
}
