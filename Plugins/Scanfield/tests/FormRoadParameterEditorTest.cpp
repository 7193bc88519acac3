// The centre-line parameter dialog: what it shows for the host road of the
// open profile editor, OK applying the chosen centre line, offset and
// reverse flag, Cancel changing nothing, and the dialog reached through the
// stand-in host's vertical-curve editor, whose profile OK repaints.
#include "HostEditorForms.h"
#include "Vcl/Buttons.h"
#include "pclRoadWindowsTest.h"
#include "shell/CloudPointsPluginMain.h"
#include "windows/RoadParameterEditorForm.h"

namespace {

class FormRoadParameterEditor : public pclRoadWindowsTest {
 protected:
  void SetUp() override {
    pclRoadWindowsTest::SetUp();
    first = AddRoad(true);
    second = AddRoad(false);
    second->SetName("Second");
    hostRoad = HostRoad("Main");
    form = Create<TFormRoadParameterEditor>(nullptr);
    form->SetModel(model.get());
    form->SetRoadInstance(hostRoad);
  }
  void TearDown() override {
    form.reset();
    pclRoadWindowsTest::TearDown();
  }

  PCLRoadClass *first = nullptr, *second = nullptr;
  IZqRoad* hostRoad = nullptr;
  Owned<TFormRoadParameterEditor> form;
};

}  // namespace

TEST_F(FormRoadParameterEditor, CaptionsComeFromTheTexts) {
  EXPECT_EQ(form->GetCaption(), "Point Cloud - Center Line Parameter");
  EXPECT_EQ(form->textCenterLine->GetCaption(), "Center Line :");
  EXPECT_EQ(form->textOffset->GetCaption(), "Offset :");
  EXPECT_EQ(form->textReverse->GetCaption(), "Reverse :");
  EXPECT_EQ(form->ButtonOK->GetCaption(), "OK");
  EXPECT_EQ(form->ButtonCancel->GetCaption(), "Cancel");
  EXPECT_EQ(form->GetBorderStyle(), bsDialog);
}

TEST_F(FormRoadParameterEditor, OKAppliesTheChosenCentreLineOffsetAndReverse) {
  responder.ExpectForm("FormRoadParameterEditor", [this](TCustomForm&) {
    // Nothing is bound to the road yet: no choice.
    EXPECT_EQ(form->ComboBoxCenterLine->GetItemIndex(), -1);
    EXPECT_EQ(form->ComboBoxCenterLine->GetItems().GetCount(), 2);
    form->ComboBoxCenterLine->SelectItem("Second");
    form->EditOffset->SetTextAsUser("12.5");
    form->CheckBoxReverse->Check(true);
    EXPECT_EQ(first->RoadInstance(), nullptr);  // nothing before OK
    form->ButtonOK->Click();
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(second->RoadInstance(), hostRoad);
  EXPECT_EQ(second->Offset(), 12.5);
  EXPECT_TRUE(second->Reverse());
  EXPECT_EQ(first->RoadInstance(), nullptr);

  // Shown again: the bound centre line is chosen with its values.
  responder.ExpectForm("FormRoadParameterEditor", [this](TCustomForm&) {
    EXPECT_EQ(form->ComboBoxCenterLine->GetText(), "Second");
    EXPECT_EQ(form->EditOffset->GetValueAsDouble(), 12.5);
    EXPECT_TRUE(form->CheckBoxReverse->GetChecked());
    // Choosing another takes its own offset and flag.
    form->ComboBoxCenterLine->SelectItem(first->Name());
    EXPECT_EQ(form->EditOffset->GetValueAsDouble(), 0);
    EXPECT_FALSE(form->CheckBoxReverse->GetChecked());
    return mrCancel;
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(first->RoadInstance(), nullptr);
  EXPECT_EQ(second->RoadInstance(), hostRoad);
}

TEST_F(FormRoadParameterEditor, CancelChangesNothing) {
  first->SetRoadInstance(hostRoad);
  first->SetOffset(3);
  responder.ExpectForm("FormRoadParameterEditor", [this](TCustomForm&) {
    EXPECT_EQ(form->ComboBoxCenterLine->GetText(), first->Name());
    form->ComboBoxCenterLine->SelectItem("Second");
    form->EditOffset->SetTextAsUser("99");
    form->CheckBoxReverse->Check(true);
    form->ButtonCancel->Click();
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(first->RoadInstance(), hostRoad);
  EXPECT_EQ(first->Offset(), 3);
  EXPECT_FALSE(first->Reverse());
  EXPECT_EQ(second->RoadInstance(), nullptr);
  EXPECT_EQ(second->Offset(), 0);
}

TEST_F(FormRoadParameterEditor, OKWithoutAChoiceChangesNothing) {
  responder.ExpectForm("FormRoadParameterEditor", [this](TCustomForm&) {
    EXPECT_EQ(form->ComboBoxCenterLine->GetItemIndex(), -1);
    form->EditOffset->SetTextAsUser("7");
    form->ButtonOK->Click();
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  for (PCLRoadClass* road : {first, second}) {
    EXPECT_EQ(road->RoadInstance(), nullptr);
    EXPECT_EQ(road->Offset(), 0);
  }
}

// The plug-in object made in this process: opening the host's profile
// editor makes the dialog, whose OK repaints the profile once.
TEST_F(FormRoadParameterEditor, ThroughTheHostsVerticalCurveEditorOKRepaintsTheProfileAndCancelNothing) {
  Scanfield::LoadPlugin();
  TZqHostVerticalCurveEditor& editor = *host->OpenVerticalCurveEditor(hostRoad);
  IScanfieldRoadParameterDialog* dialog = ZqMust(ZqMust(Aplugin)->GetRoadParameterEditor());
  auto& made = *ZqMust(dynamic_cast<TFormRoadParameterEditor*>(dialog));
  EXPECT_EQ(made.GetRoadInstance(), hostRoad);
  EXPECT_EQ(made.GetModel(), Aplugin->GetModel());
  auto& button = *editor.FindNamed<TSpeedButton>("btnPointCloudRoadParameter");
  const int before = editor.PaintBoxVC->GetInvalidateCount();
  responder.ExpectForm("FormRoadParameterEditor", mrCancel);
  button.Click();
  EXPECT_EQ(editor.PaintBoxVC->GetInvalidateCount(), before);
  responder.ExpectForm("FormRoadParameterEditor", mrOk);
  button.Click();
  EXPECT_EQ(editor.PaintBoxVC->GetInvalidateCount(), before + 1);
  host->CloseVerticalCurveEditor();
  EXPECT_EQ(Aplugin->GetRoadParameterEditor(), nullptr);
  Scanfield::UnloadPlugin();
}
