// The masked edit under the address mask the plug-ins use.
#include <gtest/gtest.h>

#include "Vcl/Forms.h"
#include "Vcl/Mask.h"

namespace {

// Text is put into a masked edit, by code and as the user, and the tests check how the mask places
// it. SetUp shows a form, gives the edit an address mask of four groups of three digits and counts
// OnChange calls.
class MaskEditTest : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  TMaskEdit* edit = nullptr;
  int changes = 0;
  void SetUp() override {
    form->SetName("FormMask");
    form->Show();
    edit = CreateControl<TMaskEdit>(form.get(), form.get(), "EditAddress", 8, 8, 120, 21);
    // Three parts: the mask, 1 to keep the literals in the text, and the character shown for an
    // empty place.
    edit->SetEditMask("999.999.999.999;1;_");
    edit->OnChange = [this](TObject*) { ++changes; };
  }
};

TEST_F(MaskEditTest, TextFillsThePlacesAndKeepsTheLiterals) {
  // A typed literal jumps to the next group, letters are dropped, and surplus digits are lost:
  // "0020" leaves "002".
  const std::pair<const char*, const char*> cases[] = {
      {"127.000.000.009", "127.000.000.009"},
      {"1.2.3.4", "1  .2  .3  .4  "},
      {"", "   .   .   .   "},
      {"12a3", "123.   .   .   "},
      {"1_3.4 5", "1 3.4 5.   .   "},
      {"192.168.001.0020", "192.168.001.002"},
  };
  for (const auto& [typed, text] : cases) {
    edit->SetText(typed);
    EXPECT_EQ(edit->GetText(), text) << typed;
  }
  edit->SetText("1.2.3.4");
  EXPECT_EQ(edit->GetEditText(), "1__.2__.3__.4__");
  // Twelve places and three dots.
  EXPECT_EQ(edit->GetMaxLength(), 15);
}

TEST_F(MaskEditTest, UserTypingFillsEmptyPlacesAndRaisesChange) {
  edit->SetTextAsUser("10.0.0.1");
  EXPECT_EQ(edit->GetText(), "10 .0  .0  .1  ");
  EXPECT_EQ(changes, 1);
  edit->SetText("");
  edit->TypeText("12x");
  EXPECT_EQ(edit->GetText(), "12 .   .   .   ");
  edit->PressKey(VK_BACK);
  EXPECT_EQ(edit->GetText(), "1  .   .   .   ");
}

TEST_F(MaskEditTest, WithoutKeptLiteralsTheTextHoldsThePlacesOnly) {
  edit->SetEditMask("99/99;0;_");
  edit->SetText("12/34");
  EXPECT_EQ(edit->GetText(), "1234");
}

}  // namespace
