// The masked edit: an edit whose text follows an edit mask of places and
// literals, as "999.999.999.999;1;_" (the places, whether the literals are
// kept in the text, the character shown for an empty place).
//
// Mask places: '9' a digit or nothing, '0' a digit, 'L' 'l' a letter, 'A'
// 'a' a letter or digit, 'C' 'c' any character; '\' makes the next
// character a literal; every other character is a literal. The text holds
// one character per mask position: a place left empty reads as a blank and
// shows as the blank character (GetEditText).
#pragma once

#include <string>

#include "Vcl/StdCtrls.h"

class ZQ_API TMaskEdit : public TEdit {
 public:
  explicit TMaskEdit(TComponent* owner);

  const std::string& GetEditMask() const { return p_mask; }
  // Takes the mask and shows the text again under it.
  void SetEditMask(const std::string& mask);
  // The text as shown: empty places as the blank character.
  std::string GetEditText() const;
  // Text from code or typed by a user fills the places from the left: a
  // character that fits the place goes in, a blank or the blank character
  // leaves it empty, a literal skips to the next place after that literal
  // in the mask, anything else is dropped. Held to the mask's length.
  void SetText(const std::string& text) override;
  char GetBlankChar() const { return p_blank; }

 protected:
  // A typed character fills the first empty place; Backspace empties the
  // last filled one.
  void KeyPress(char& key) override;

 private:
  struct TPlace {
    char kind;     // the place's mask character; '\0' for a literal
    char literal;  // the literal's character
  };
  std::string p_mask;
  std::vector<TPlace> p_places;
  char p_blank = '_';
  bool p_keepLiterals = true;

  static bool Fits(char kind, char c);
  std::string Masked(const std::string& text) const;
};
