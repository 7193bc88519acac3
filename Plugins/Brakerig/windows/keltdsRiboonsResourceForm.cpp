/*
 * Builds the form's contents in code: a table gives each button's member, name and caption, and
 * one loop creates the buttons side by side, all drawing from the same image list.
 */
#include "keltdsRiboonsResourceForm.h"

namespace {

constexpr int BUTTON_WIDTH = 72;
constexpr int BUTTON_HEIGHT = 72;

}  // namespace

TRiboonsResourceForm::TRiboonsResourceForm(TComponent* owner) : TForm(owner) {
  SetName("RiboonsResourceForm");
  SetVisible(false);
  ImageListRibbon = CreateComponent<TImageList>(this);
  ImageListRibbon->SetName("ImageListRibbon");
  ImageListRibbon->SetSize(32, 32);
  PanelButtons = CreateControl<TPanel>(this, this, "PanelButtons", 0, 0, 5 * BUTTON_WIDTH, BUTTON_HEIGHT + 5);
  PanelButtons->SetBevelOuter(bvNone);
  // The captions' ideographic and plain blanks break each into two lines.
  const struct {
    // A reference to the pointer member, so the assignment in the loop fills the form's own field.
    TAdvGlowButton*& button;
    const char* name;
    const char* caption;
  } buttons[] = {
      {AdvGlowButtonUDPStart, "AdvGlowButtonUDPStart", "接続開始　　  　ハンドルブレーキ"},
      {AdvGlowButtonUDPStop, "AdvGlowButtonUDPStop", "接続停止　　　   ハンドルブレーキ"},
      {AdvGlowButtonAUStart, "AdvGlowButtonAUStart", "接続開始　       アクセル"},
      {AdvGlowButtonAUStop, "AdvGlowButtonAUStop", "接続停止        　アクセル"},
      {AdvGlowButtonSettings, "AdvGlowButtonSettings", "設定"},
  };
  int left = 0;
  for (const auto& b : buttons) {
    // The form owns the button and the panel is its parent. left runs through 0, 72, 144, 216 and
    // 288, which just fills the panel's width of 360.
    b.button = CreateControl<TAdvGlowButton>(this, PanelButtons, b.name, left, 0, BUTTON_WIDTH, BUTTON_HEIGHT);
    b.button->SetCaption(b.caption);
    b.button->SetHint(b.caption);
    b.button->SetImages(ImageListRibbon);
    left += BUTTON_WIDTH;
  }
}
