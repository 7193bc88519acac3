// Forms worked as a user would: normal and modal, closing, releasing.
#include <gtest/gtest.h>

#include "Vcl/CheckLst.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/StdCtrls.h"

namespace {

// Works a settings dialog the way a user would and checks how forms show, close, release and
// stack. The dialog copies a settings object into its controls when shown and writes it back once
// OK has passed validation; one edited flag decides whether cancelling asks a question and whether
// OK counts as a change. The fixture joins settings, dialog and scripted responder, and the queued
// form handlers run inside ShowModal, reaching the controls by name. Later tests use plain forms
// to follow the order of events, the delayed release and the front-to-back order on the screen.
struct TLogSettings {
  std::string host = "127.0.0.1";
  int port = 4000;
  bool csv = false;
  std::string rig = "Halvar";
  std::vector<bool> objects = {true, false, false};
};

// A settings dialog as plug-ins build them: fields filled on show, written
// back on OK after validation, a question before cancelling edits.
class TFormLogSettings : public TForm {
 public:
  // Not owned, and needed before the form is shown, since Fill dereferences it. The fixture sets
  // it in SetUp.
  TLogSettings* p_settings = nullptr;
  // Set by the controls' change events and cleared at the end of Fill. Confirm and OnCloseQuery
  // both read it.
  bool p_edited = false;
  TPageControl* Pages;
  TTabSheet* TabGeneral;
  TTabSheet* TabHosts;
  TEdit* EditHost;
  TEdit* EditPort;
  TCheckBox* CheckBoxCSV;
  TComboBox* ComboRig;
  TCheckListBox* CheckListBoxOptions;
  TButton* ButtonOK;
  TButton* ButtonCancel;

  explicit TFormLogSettings(TComponent* owner) : TForm(owner) {
    // Scripts find the form by this name, by its class name or by its caption, so renaming it or a
    // control breaks them.
    SetName("FormLogSettings");
    SetCaption("Log export settings");
    Pages = Make<TPageControl>("Pages", this);
    Pages->SetAlign(alClient);
    TabGeneral = Make<TTabSheet>("TabGeneral", Pages);
    TabHosts = Make<TTabSheet>("TabHosts", Pages);
    CheckBoxCSV = Make<TCheckBox>("CheckBoxCSV", TabGeneral);
    ComboRig = Make<TComboBox>("ComboRig", TabGeneral);
    ComboRig->SetStyle(csDropDownList);
    for (const char* r : {"Halvar", "Nerevo", "Kivra"}) ComboRig->GetItems().Add(r);
    CheckListBoxOptions = Make<TCheckListBox>("CheckListBoxOptions", TabGeneral);
    // The positions match the indexes of TLogSettings::objects. Fill and Confirm both loop over
    // exactly three, so a new option means changing the vector and both loops too.
    for (const char* o : {"User's Vehicle", "Vehicle in Front", "Other moving objects"})
      CheckListBoxOptions->GetItems().Add(o);
    EditHost = Make<TEdit>("EditHost", TabHosts);
    EditPort = Make<TEdit>("EditPort", TabHosts);
    auto* bar = Make<TPanel>("PanelButtons", this);
    bar->SetAlign(alBottom);
    ButtonOK = Make<TButton>("ButtonOK", bar);
    ButtonOK->SetDefault(true);
    ButtonCancel = Make<TButton>("ButtonCancel", bar);
    ButtonCancel->SetCancel(true);
    // This result closes the form without a click handler. ButtonOK has no such result, because
    // Confirm must be able to keep the form open.
    ButtonCancel->SetModalResult(mrCancel);

    OnShow = [this](TObject*) { Fill(); };
    ButtonOK->OnClick = [this](TObject*) { Confirm(); };
    auto edited = [this](TObject*) { p_edited = true; };
    EditHost->OnChange = edited;
    EditPort->OnChange = edited;
    CheckBoxCSV->OnClick = edited;
    ComboRig->OnChange = edited;
    CheckListBoxOptions->OnClickCheck = edited;
    // Asks just when edits would be lost. An mrOk from Confirm passes without a question, and so
    // does an mrCancel with nothing edited; answering No sets canClose to false and the form stays
    // open.
    OnCloseQuery = [this](TObject*, bool& canClose) {
      if (GetModalResult() == mrCancel && p_edited)
        canClose = MessageDlg("Cancel the editing ?", mtWarning, mbYesNo, 0) == mrYes;
    };
  }

 private:
  template <class T>
  T* Make(const char* name, TWinControl* parent) {
    // The form owns the control whatever its parent is, so the raw pointers in the fields are
    // never deleted here. The parent decides where the control appears.
    T* c = CreateComponent<T>(this);
    c->SetName(name);
    c->SetParent(parent);
    return c;
  }

  // Filling the controls raises their change events; those do not count.
  void Fill() {
    // Each showing starts on the first sheet. Host and port sit on the second, which is why the
    // scripts switch to page 1 before typing there.
    Pages->SetActivePage(TabGeneral);
    EditHost->SetText(p_settings->host);
    EditPort->SetText(std::to_string(p_settings->port));
    CheckBoxCSV->SetChecked(p_settings->csv);
    ComboRig->SetText(p_settings->rig);
    for (int i = 0; i < 3; ++i) CheckListBoxOptions->SetChecked(i, p_settings->objects[static_cast<size_t>(i)]);
    // Has to come last: the assignments above may have set the flag through the change events, and
    // an untouched form would then ask before closing.
    p_edited = false;
  }

  // Checks the port first, then whether anything changed, and writes the settings last, so a
  // refused or unchanged form leaves them as they were.
  void Confirm() {
    const std::string& port = EditPort->GetText();
    // The empty text needs its own test, because find_first_not_of returns npos for it as it does
    // for pure digits. In "40x0" it finds the x at index 2, so the text is refused; signs and
    // spaces fail the same way.
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
      MessageDlg(port + " is not a port number.", mtError, {mbOK}, 0);
      return;
    }
    if (!p_edited) {
      // Nothing to write back, so the caller is told the same as after a cancel. OnCloseQuery
      // stays quiet because the flag is false.
      SetModalResult(mrCancel);
      return;
    }
    p_settings->host = EditHost->GetText();
    p_settings->port = std::stoi(port);
    p_settings->csv = CheckBoxCSV->GetChecked();
    p_settings->rig = ComboRig->GetText();
    for (int i = 0; i < 3; ++i) p_settings->objects[static_cast<size_t>(i)] = CheckListBoxOptions->GetChecked(i);
    // Set after the fields are written, so a caller that gets mrOk finds the settings complete.
    SetModalResult(mrOk);
  }
};

class FormsTest : public ::testing::Test {
 protected:
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  TLogSettings settings;
  // Declared last and so destroyed first, while the responder and the settings it points to still
  // exist.
  Owned<TFormLogSettings> dialog = Create<TFormLogSettings>(nullptr);

  void SetUp() override { dialog->p_settings = &settings; }
  void TearDown() override {
    // Catches entries that were never used as well as dialogs nobody expected, even if the code
    // under test swallowed the exception.
    EXPECT_NO_THROW(responder.CheckAllAnswered());
    EXPECT_EQ(Screen->GetModalForm(), nullptr);
  }
};

TEST_F(FormsTest, ResponderWorksTheModalFormAndTheResultComesBack) {
  responder.ExpectForm("FormLogSettings", [](TCustomForm& f) {
    EXPECT_EQ(f.FindNamed<TEdit>("EditHost")->GetText(), "127.0.0.1");  // filled on show
    f.FindNamed<TCheckBox>("CheckBoxCSV")->Check(true);
    f.FindNamed<TComboBox>("ComboRig")->SelectItem("Kivra");
    // Ticks the third option, which turns the initial {true, false, false} into {true, false,
    // true}.
    f.FindNamed<TCheckListBox>("CheckListBoxOptions")->CheckItem(2, true);
    f.FindNamed<TPageControl>("Pages")->SwitchPage(1);
    f.FindNamed<TEdit>("EditHost")->SetTextAsUser("192.168.0.7");
    f.FindNamed<TEdit>("EditPort")->SetTextAsUser("4100");
    f.FindNamed<TButton>("ButtonOK")->Click();
    return mrNone;  // the OK button closed it
  });

  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_EQ(settings.host, "192.168.0.7");
  EXPECT_EQ(settings.port, 4100);
  EXPECT_TRUE(settings.csv);
  EXPECT_EQ(settings.rig, "Kivra");
  EXPECT_EQ(settings.objects, (std::vector<bool>{true, false, true}));
}

TEST_F(FormsTest, ValidationKeepsTheFormOpenUntilTheInputIsRight) {
  responder.ExpectForm("TFormLogSettings", [](TCustomForm& f) {
    f.FindNamed<TPageControl>("Pages")->SwitchPage(1);
    // Typing as the user raises OnChange. Without that the corrected port would count as unedited,
    // and ShowModal would return mrCancel instead of mrOk.
    f.FindNamed<TEdit>("EditPort")->SetTextAsUser("40x0");
    f.FindNamed<TButton>("ButtonOK")->Click();
    EXPECT_TRUE(f.GetVisible());
    f.FindNamed<TEdit>("EditPort")->SetTextAsUser("4001");
    f.FindNamed<TEdit>("EditPort")->PressKey(VK_RETURN);  // the default button
    return mrNone;
  });
  // Comes while the form is worked: the form's entry is taken off first.
  responder.ExpectMessage("40x0 is not a port number.", mrOk);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(settings.port, 4001);
}

TEST_F(FormsTest, CancellingEditsAsksAndAFormThatStaysOpenIsPutToTheResponderAgain) {
  responder.ExpectForm("Log export settings", [](TCustomForm& f) {
    // The click marks the form as edited, so the mrCancel returned next leads to the question. The
    // scripted No keeps the form open, and ShowModal turns to the responder a second time.
    f.FindNamed<TCheckBox>("CheckBoxCSV")->Click();
    return mrCancel;  // the window's close box
  });
  responder.ExpectMessage("Cancel the editing ?", mrNo);
  responder.ExpectForm("FormLogSettings", [](TCustomForm& f) {
    EXPECT_TRUE(f.GetVisible());
    // Nothing is edited in this round, yet the question comes again: the form was not filled anew,
    // so the flag is still set.
    f.FindNamed<TButton>("ButtonCancel")->Click();
    return mrNone;
  });
  responder.ExpectMessage("Cancel the editing ?", mrYes);

  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_FALSE(settings.csv);
  // Form, question, form, question: a form put to the responder twice is recorded twice.
  EXPECT_EQ(responder.GetSeen().size(), 4u);
}

TEST_F(FormsTest, OkWithoutChangesClosesWithCancel) {
  responder.ExpectForm("FormLogSettings", [](TCustomForm& f) {
    f.FindNamed<TButton>("ButtonOK")->Click();
    return mrNone;
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(FormsTest, AResponderThatLeavesTheFormOpenWithoutAResultIsAFault) {
  responder.ExpectForm("FormLogSettings", [](TCustomForm&) { return mrNone; });
  try {
    dialog->ShowModal();
    FAIL();
  } catch (const EZqError& e) {
    // With neither a result nor a closed form, ShowModal could only ask forever, so it raises an
    // error and takes the form down.
    EXPECT_NE(std::string(e.what()).find("open without a result"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_FALSE(dialog->IsModal());
}

TEST_F(FormsTest, UnexpectedDialogInsideAModalFormEndsItAndNamesTheText) {
  responder.ExpectForm("FormLogSettings", [](TCustomForm& f) {
    f.FindNamed<TPageControl>("Pages")->SwitchPage(1);
    // With an empty port the message is just " is not a port number.". No entry waits for it, so
    // the exception travels from Confirm through the click and the handler out of ShowModal.
    f.FindNamed<TEdit>("EditPort")->SetTextAsUser("");
    f.FindNamed<TButton>("ButtonOK")->Click();
    return mrNone;
  });
  try {
    dialog->ShowModal();
    FAIL();
  } catch (const EZqUnexpectedDialog& e) {
    EXPECT_NE(std::string(e.what()).find(" is not a port number."), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dialog->GetVisible());
  ASSERT_EQ(responder.GetUnexpected().size(), 1u);
  // Said once; the fixture's final check would report it again.
  responder = TScriptedDialogResponder();
}

TEST_F(FormsTest, ShowingAVisibleFormModallyIsRefused) {
  dialog->Show();
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, OtherWindowsCannotBeReachedWhileAModalFormIsOpen) {
  auto main = Create<TForm>(nullptr);
  main->SetName("FormMain");
  auto* button = CreateComponent<TButton>(main.get());
  button->SetName("ButtonOpen");
  button->SetParent(main.get());
  main->Show();
  responder.ExpectForm("FormLogSettings", [&](TCustomForm&) {
    try {
      button->Click();
      // ADD_FAILURE instead of FAIL, because FAIL returns without a value and this lambda has to
      // return a result.
      ADD_FAILURE() << "reached a window behind the modal form";
    } catch (const EControlUnavailable& e) {
      EXPECT_NE(std::string(e.what()).find("the modal dialog TFormLogSettings \"FormLogSettings\" is open"),
                std::string::npos)
          << e.what();
    }
    return mrCancel;
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // The same click goes through once the dialog has closed.
  button->Click();
}

TEST_F(FormsTest, ShowHideAndCloseRaiseTheirEvents) {
  auto form = Create<TForm>(nullptr);
  std::string log;
  form->OnShow = [&](TObject*) { log += "show;"; };
  form->OnHide = [&](TObject*) { log += "hide;"; };
  bool canClose = false;
  form->OnCloseQuery = [&](TObject*, bool& ok) {
    log += "query;";
    ok = canClose;
  };
  TCloseAction action = caHide;
  // The handler reads action by reference, so changing the variable between the calls changes what
  // Close does.
  form->OnClose = [&](TObject*, TCloseAction& a) {
    log += "close;";
    a = action;
  };
  form->Show();
  form->Show();
  form->Close();  // refused
  EXPECT_TRUE(form->GetVisible());
  canClose = true;
  action = caNone;
  form->Close();
  EXPECT_TRUE(form->GetVisible());
  action = caHide;
  form->Close();
  // The second Show adds nothing. The refused Close adds "query;", the one with caNone
  // "query;close;" and the last one "query;close;hide;".
  EXPECT_EQ(log, "show;query;query;close;query;close;hide;");
  EXPECT_EQ(Screen->GetActiveForm(), nullptr);
}

TEST_F(FormsTest, ClosingWithFreeReleasesTheFormAtTheNextPump) {
  int destroyed = 0;
  // The application owns this form, hence the plain pointer, which must not be used after the pump
  // below has released it.
  auto* form = Application->CreateForm<TForm>();
  form->OnDestroy = [&](TObject*) { ++destroyed; };
  form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  form->Show();
  int before = Application->GetComponentCount();
  form->Close();
  EXPECT_FALSE(form->GetVisible());
  // Release waits for the pump, so a form can close itself from its own handlers without being
  // destroyed while they run.
  EXPECT_EQ(destroyed, 0);
  Application->ProcessMessages();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Application->GetComponentCount(), before - 1);
}

TEST_F(FormsTest, ScreenCentredFormIsPlacedWhenFirstShown) {
  auto form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 320, 200);
  form->SetPosition(poScreenCenter);
  // The place is worked out from the size set before: on a screen 1920 wide, a form of 320 would
  // get a left of 800.
  form->Show();
  EXPECT_EQ(form->GetLeft(), (Screen->GetWidth() - 320) / 2);
  EXPECT_EQ(form->GetTop(), (Screen->GetHeight() - 200) / 2);
}

TEST(ScreenOrder, ShownFormsStandFrontToBackAndTopmostOnesStayInFront) {
  Owned<TForm> a = Create<TForm>(nullptr), b = Create<TForm>(nullptr), c = Create<TForm>(nullptr);
  auto order = [] {
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->GetZOrderCount(); ++i) forms.push_back(Screen->GetZOrderForm(i));
    return forms;
  };
  a->Show();
  b->Show();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{b.get(), a.get()}));
  // A form not yet shown has no place in the order, which gives -1.
  EXPECT_EQ(Screen->GetZOrderIndex(c.get()), -1);
  a->SetFocus();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{a.get(), b.get()}));

  // Topmost, keeping place and size: in front of the others from then on.
  b->SetBounds(10, 20, 300, 200);
  // The two flags make the call ignore the four zeros, which would otherwise move the form and
  // shrink it to nothing.
  EXPECT_TRUE(SetWindowPos(b->GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(b->IsTopMost());
  EXPECT_EQ(b->GetBoundsRect(), Bounds(10, 20, 300, 200));
  c->Show();
  // Moves a ahead of c but not past the topmost b. It does not activate a either, so c stays the
  // active form.
  a->BringToFront();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{b.get(), a.get(), c.get()}));
  EXPECT_EQ(Screen->GetActiveForm(), c.get());

  EXPECT_TRUE(SetWindowPos(b->GetHandle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_FALSE(b->IsTopMost());
  c->BringToFront();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{c.get(), b.get(), a.get()}));
  // Without the no-move and no-size flags the numbers count: left 5, top 6, width 7, height 8.
  EXPECT_TRUE(SetWindowPos(c->GetHandle(), HWND_BOTTOM, 5, 6, 7, 8, SWP_NOACTIVATE));
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{b.get(), a.get(), c.get()}));
  EXPECT_EQ(c->GetBoundsRect(), Bounds(5, 6, 7, 8));
  // The second argument names the form to stand behind, so b goes directly after a.
  EXPECT_TRUE(SetWindowPos(b->GetHandle(), a->GetHandle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{a.get(), b.get(), c.get()}));

  b->Hide();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{a.get(), c.get()}));
  // Destroying a visible form must take it out of the order too, or the list would keep a dangling
  // pointer.
  c.reset();
  EXPECT_EQ(order(), (std::vector<TCustomForm*>{a.get()}));
  int notAForm = 0;
  // A handle that belongs to no form is answered with false.
  EXPECT_FALSE(SetWindowPos(&notAForm, HWND_TOP, 0, 0, 0, 0, 0));
}

}  // namespace
