/*
 * Builds the live panel once, with placeholder readings, inside a form that is never shown itself.
 * The labels and both pedal bars are owned by the form but parented to the panel, so they move
 * with it when it gets another parent. Afterwards a bar changes only through its fill level, which
 * slides one coloured panel up or down inside a clipping border.
 */
#include "panelForm.h"

#include "FuelwiseTexts.h"

void TEcoPedalBar::Show(int n) {
  // For n = 30 in the 100-pixel border the top is 70 and the height 40, so 30 pixels show and 10
  // are clipped; n = 0 puts the top at 100, out of sight.
  Value->SetTop(Border->GetHeight() - n);
  Value->SetHeight(n + 10);
}

namespace {

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const char* name, const std::string& caption, int left,
                 int top, int width, int height) {
  TLabel* label = CreateComponent<TLabel>(owner);
  label->SetName(name);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetBounds(left, top, width, height);
  return label;
}

TPanel* AddPanel(TComponent* owner, TWinControl* parent, const char* name, TColor color, int left, int top,
                 int width, int height) {
  TPanel* panel = CreateComponent<TPanel>(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(color);
  panel->SetBounds(left, top, width, height);
  return panel;
}

TEcoPedalBar AddBar(TComponent* owner, TWinControl* parent, const std::string& prefix, TColor color, int left,
                    int top) {
  TEcoPedalBar bar;
  bar.Background = AddPanel(owner, parent, (prefix + "Back").c_str(), color, left, top, 44, 104);
  bar.Border = AddPanel(owner, bar.Background, (prefix + "Border").c_str(), clMoneyGreen, 2, 2, 40, 100);
  bar.Value = AddPanel(owner, bar.Border, (prefix + "Value").c_str(), color, 0, 0, 40, 10);
  // Replaces the bounds just given, which would show a strip at the top of an idle bar.
  bar.Show(0);
  return bar;
}

}  // namespace

TFormForPanel::TFormForPanel(TComponent* owner) : TForm(owner) {
  SetName("FormForPanel");
  SetVisible(false);
  EcoDrivePanel = AddPanel(this, this, "EcoDrivePanel", clMoneyGreen, 0, 0, PANEL_WIDTH, PANEL_HEIGHT);
  EcoDrivePanel->SetAnchors({akRight, akBottom});
  EcoDrivePanel->SetVisible(false);
  Label_Speed_Desc = AddLabel(this, EcoDrivePanel, "Label_Speed_Desc", "Speed", 8, 6, 60, 16);
  Label_Speed = AddLabel(this, EcoDrivePanel, "Label_Speed", "000", 8, 24, 110, 48);
  Label_Speed->GetFont().Size = 28;
  Label_Speed_Unit = AddLabel(this, EcoDrivePanel, "Label_Speed_Unit", "km/h", 120, 52, 50, 16);
  // The text is fetched here once, so the table must be loaded before the form is created.
  Label_Nenpi = AddLabel(this, EcoDrivePanel, "Label_Nenpi", FuelwiseText(145) + " 00.0 km/L", 8, 80, 170, 20);
  Label_ACC = AddLabel(this, EcoDrivePanel, "Label_ACC", "ACC", 150, 6, 44, 14);
  Label_ACC->GetFont().Color = clRed;
  Label_BRK = AddLabel(this, EcoDrivePanel, "Label_BRK", "BRK", 198, 6, 44, 14);
  Label_BRK->GetFont().Color = clTeal;
  AccBar = AddBar(this, EcoDrivePanel, "PanelAcc", clRed, 150, 90);
  BrkBar = AddBar(this, EcoDrivePanel, "PanelBrk", clTeal, 198, 90);
}
