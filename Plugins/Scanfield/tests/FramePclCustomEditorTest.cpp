// The editor-frame base: refreshing disconnects the change handlers around
// DoUpdateEditors, set-up runs once before a full refresh, DoChange raises
// OnChange, and presentation mode is read from the host.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestHost.h"
#include "Vcl/StdCtrls.h"
#include "windows/F_pclCustomEditor.h"

namespace {

// A frame with one edit whose handler writes into `p_Value`.
class TFrameProbe : public TFramePclCustomEditor {
 public:
  explicit TFrameProbe(TComponent* owner) : TFramePclCustomEditor(owner) {
    Edit = CreateControl<TEdit>(this, this, "Edit", 0, 0, 80, 21);
  }
  TEdit* Edit;
  std::string p_Value = "data";
  std::string p_Trace;
  bool p_Raise = false;
  int p_Writes = 0;
  bool Presentation() const { return p_Presentation; }

 protected:
  void ConectEvents() override {
    p_Trace += "C";
    Edit->OnChange = [this](TObject*) {
      ++p_Writes;
      p_Value = Edit->GetText();
      DoChange();
    };
  }
  void DisconectEvents() override {
    p_Trace += "D";
    Edit->OnChange = nullptr;
  }
  void DoSetupEditors() override { p_Trace += "S"; }
  void DoUpdateEditors(TComponent* aUpdateFrom) override {
    p_Trace += aUpdateFrom ? "u" : "U";
    if (aUpdateFrom != Edit) Edit->SetText(p_Value);
    if (p_Raise) throw std::runtime_error("refresh failed");
  }
};

}  // namespace

TEST(FramePclCustomEditor, FillingTheControlsWritesNothingBack) {
  Owned<TFrameProbe> frame = Create<TFrameProbe>(nullptr);
  int changes = 0;
  frame->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, frame.get());
    ++changes;
  };
  frame->SetupEditors();
  EXPECT_EQ(frame->p_Trace, "SDUC");
  EXPECT_EQ(frame->Edit->GetText(), "data");
  EXPECT_EQ(frame->p_Writes, 0);
  EXPECT_EQ(changes, 0);

  // A user's edit reaches the data through the reconnected handler.
  frame->Edit->SetText("typed");
  EXPECT_EQ(frame->p_Value, "typed");
  EXPECT_EQ(changes, 1);

  // A refresh from the edit itself leaves it alone.
  frame->p_Value = "other";
  frame->UpdateEditors(frame->Edit);
  EXPECT_EQ(frame->Edit->GetText(), "typed");
  EXPECT_EQ(frame->p_Trace, "SDUCDuC");
}

TEST(FramePclCustomEditor, TheFrameBaseReconnectsItsEventsWhenDoUpdateEditorsRaises) {
  Owned<TFrameProbe> frame = Create<TFrameProbe>(nullptr);
  frame->SetupEditors();
  frame->p_Raise = true;
  frame->p_Value = "refreshed";
  EXPECT_THROW(frame->UpdateEditors(nullptr), std::runtime_error);
  EXPECT_EQ(frame->p_Trace, "SDUCDUC");
  EXPECT_EQ(frame->p_Writes, 0);  // the refresh wrote nothing back
  frame->Edit->SetText("after");
  EXPECT_EQ(frame->p_Writes, 1);
  EXPECT_EQ(frame->p_Value, "after");
}

TEST(FramePclCustomEditor, DoChangeWithoutHandlerDoesNothing) {
  Owned<TFrameProbe> frame = Create<TFrameProbe>(nullptr);
  frame->SetupEditors();
  EXPECT_NO_THROW(frame->Edit->SetText("x"));
  EXPECT_EQ(frame->p_Value, "x");
}

TEST(FramePclCustomEditor, PresentationModeIsFalseWithoutHostServices) {
  ASSERT_EQ(theApplicationServices, nullptr);
  Owned<TFrameProbe> frame = Create<TFrameProbe>(nullptr);
  EXPECT_FALSE(frame->Presentation());
  TZqTestHost host;
  Owned<TFrameProbe> hosted = Create<TFrameProbe>(nullptr);
  EXPECT_EQ(hosted->Presentation(), host->IsPresentationMode());
}
