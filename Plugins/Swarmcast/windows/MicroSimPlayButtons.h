// The play buttons the play tab and the toolbar both show: 32 × 32 image
// buttons at top 4 with their hints and pictures, grouped toggles allowed
// to be all up.
#pragma once

#include <initializer_list>
#include <string>

#include "Korvan/ZqUltimateButton.h"

// What a play button's picture shows.
enum class TPlayPicture { PrevStep, Play, Pause, Stop, NextStep, Loop, PlayList, NoTraffic };

// Gives the button its pictures: the sign in dark blue when up, over and
// down, in grey when disabled.
void SetPlayButtonPictures(TZqUltimateButton& aButton, TPlayPicture aPicture);

template <class TForm>
struct TPlayButtonSetting {
  TZqUltimateButton* TForm::*field;
  const char* name;
  int left;
  int group;  // 0: a plain button
  std::string hint;
  TPlayPicture picture;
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
    SetPlayButtonPictures(*button, b.picture);
    aForm.*b.field = button;
  }
}
