// The play buttons the play tab and the toolbar both show: 32 × 32 image
// buttons at top 4 with their hints, grouped toggles allowed to be all up.
#pragma once

#include <initializer_list>
#include <string>

#include "Korvan/ZqUltimateButton.h"

template <class TForm>
struct TPlayButtonSetting {
  TZqUltimateButton* TForm::*field;
  const char* name;
  int left;
  int group;  // 0: a plain button
  std::string hint;
};

template <class TForm>
void CreatePlayButtons(TForm& aForm, TWinControl* aParent, TAnchors aAnchors,
                       std::initializer_list<TPlayButtonSetting<TForm>> aButtons) {
  for (const TPlayButtonSetting<TForm>& b : aButtons) {
    auto* button = CreateControl<TZqUltimateButton>(&aForm, aParent, b.name, b.left, 4, 32, 32);
    button->SetAnchors(aAnchors);
    button->SetGroupIndex(b.group);
    button->SetAllowAllUp(true);
    button->SetHint(b.hint);
    button->SetShowHint(true);
    aForm.*b.field = button;
  }
}
