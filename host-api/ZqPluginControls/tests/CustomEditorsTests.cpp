// The host's editor bases: refreshing disconnects the change handlers around
// DoUpdateEditor (also when it raises), set-up runs before a full refresh,
// the form initialises and sets up on show and finalises on hide, a frame
// around its life.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqCustomEditors.h"

namespace {

template <class Base>
class TEditorProbe : public Base {
 public:
  explicit TEditorProbe(TComponent* owner, std::string* trace) : Base(owner), p_Trace(trace) {
    Edit = CreateControl<TEdit>(this, this, "Edit", 0, 0, 80, 21);
  }
  TEdit* Edit;
  std::string* p_Trace;
  std::string p_Value = "data";
  bool p_Raise = false;
  using Base::DoApply;

 protected:
  void DoInitialize() override { *p_Trace += "I"; }
  void DoFinalize() override { *p_Trace += "F"; }
  void ConnectEvents() override {
    *p_Trace += "C";
    Edit->OnChange = [this](TObject*) {
      p_Value = Edit->GetText();
      this->DoChange();
    };
  }
  void DisconnectEvents() override {
    *p_Trace += "D";
    Edit->OnChange = nullptr;
  }
  void DoSetupEditor() override { *p_Trace += "S"; }
  void DoUpdateEditor(TComponent* aUpdateFrom) override {
    *p_Trace += aUpdateFrom ? "u" : "U";
    if (aUpdateFrom != Edit) Edit->SetText(p_Value);
    if (p_Raise) throw std::runtime_error("refresh failed");
  }
};
using TFrameProbe = TEditorProbe<TFrameZqCustomEditor>;
using TFormProbe = TEditorProbe<TFormZqCustomEditor>;

}  // namespace

TEST(ZqCustomEditors, FrameRefreshKeepsHandlersOffAndReconnectsAfterARaise) {
  std::string trace;
  {
    Owned<TFrameProbe> frame = Create<TFrameProbe>(nullptr, &trace);
    int changes = 0;
    frame->OnChange = [&](TObject* sender) {
      EXPECT_EQ(sender, frame.get());
      ++changes;
    };
    frame->SetupEditor();
    EXPECT_EQ(trace, "ISDUC");
    EXPECT_EQ(changes, 0);
    frame->Edit->SetText("typed");
    EXPECT_EQ(frame->p_Value, "typed");
    EXPECT_EQ(changes, 1);

    frame->p_Value = "other";
    frame->UpdateEditor(frame->Edit);
    EXPECT_EQ(frame->Edit->GetText(), "typed");

    frame->p_Raise = true;
    EXPECT_THROW(frame->UpdateEditor(nullptr), std::runtime_error);
    EXPECT_EQ(frame->p_Value, "other");  // the refresh wrote nothing back
    frame->Edit->SetText("after");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(trace, "ISDUCDuCDUC");
    int applied = 0;
    frame->OnApply = [&](TObject*) { ++applied; };
    frame->DoApply();
    EXPECT_EQ(applied, 1);
  }
  EXPECT_EQ(trace.back(), 'F');
}

TEST(ZqCustomEditors, FormInitialisesAndSetsUpOnEveryShowAndFinalisesOnHide) {
  std::string trace;
  Owned<TFormProbe> form = Create<TFormProbe>(nullptr, &trace);
  int shown = 0;
  form->OnShow = [&](TObject*) {
    EXPECT_EQ(trace, shown == 0 ? "ISDUC" : "ISDUCFISDUC");
    ++shown;
  };
  form->Show();
  EXPECT_EQ(form->Edit->GetText(), "data");
  form->Hide();
  EXPECT_EQ(trace, "ISDUCF");
  form->p_Value = "again";
  form->Show();
  EXPECT_EQ(form->Edit->GetText(), "again");
  EXPECT_EQ(shown, 2);
  form->Hide();
  EXPECT_EQ(trace, "ISDUCFISDUCF");
}
