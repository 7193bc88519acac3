/*
 * Holds an edit's text to a mask that SetEditMask splits into a list of places and literals. Text
 * set from code passes through Masked, which lines it up with that list; typed keys change single
 * places directly in KeyPress. While literals are kept, the stored text has one character per list
 * entry, with a blank for an empty place, and GetEditText and KeyPress index text and list
 * together on that basis.
 */
#include "Vcl/Mask.h"

#include <cctype>

TMaskEdit::TMaskEdit(TComponent* owner) : TEdit(owner) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
  p_mask = mask;
  p_places.clear();
  p_blank = '_';
  p_keepLiterals = true;
  // The two fields after the last two ';' are the literal flag and the blank.
  std::string places = mask;
  const size_t last = places.rfind(';');
  if (last != std::string::npos && last > 0) {
    const size_t first = places.rfind(';', last - 1);
    if (first != std::string::npos) {
      if (last + 1 < places.size()) p_blank = places[last + 1];
      p_keepLiterals = places.substr(first + 1, last - first - 1) != "0";
      places.resize(first);
    }
  }
  for (size_t i = 0; i < places.size(); ++i) {
    const char c = places[i];
    // A backslash that ends the mask has nothing to escape and becomes a literal itself.
    if (c == '\\' && i + 1 < places.size()) {
      p_places.push_back({'\0', places[++i]});
    } else if (std::string_view("90LlAaCc").find(c) != std::string_view::npos) {
      p_places.push_back({c, ' '});
    } else {
      p_places.push_back({'\0', c});
    }
  }
  SetMaxLength(static_cast<int>(p_places.size()));
  // Sends the current text through SetText again, so that it is laid out under the new mask.
  SetText(TEdit::GetText());
}

bool TMaskEdit::Fits(char kind, char c) {
  // The character tests of <cctype> are undefined for negative values, which a plain char can
  // have.
  const auto u = static_cast<unsigned char>(c);
  switch (kind) {
    case '9':
    case '0': return std::isdigit(u) != 0;
    case 'L':
    case 'l': return std::isalpha(u) != 0;
    case 'A':
    case 'a': return std::isalnum(u) != 0;
    default: return u >= ' ';
  }
}

std::string TMaskEdit::Masked(const std::string& text) const {
  if (p_places.empty()) return text;
  std::string out;
  size_t at = 0;  // the place to fill next
  auto fillTo = [&](size_t end) {
    while (at < end && at < p_places.size()) {
      out += p_places[at].kind ? ' ' : p_places[at].literal;
      ++at;
    }
  };
  for (const char c : text) {
    if (at >= p_places.size()) break;
    if (!p_places[at].kind && c == p_places[at].literal) {
      out += c;
      ++at;
      continue;
    }
    if (p_places[at].kind && (c == ' ' || c == p_blank)) {
      out += ' ';
      ++at;
      continue;
    }
    // A literal further on: the places before it stay empty.
    size_t literal = at;
    while (literal < p_places.size() && (p_places[literal].kind || p_places[literal].literal != c)) ++literal;
    if (literal < p_places.size()) {
      fillTo(literal);
      out += c;
      ++at;
      continue;
    }
    fillTo(at);  // literals before the next place
    while (at < p_places.size() && !p_places[at].kind) {
      out += p_places[at].literal;
      ++at;
    }
    if (at < p_places.size() && Fits(p_places[at].kind, c)) {
      out += c;
      ++at;
    }
  }
  fillTo(p_places.size());
  if (!p_keepLiterals) {
    // The output now has exactly one character per place, so the same index serves both lists
    // while the literals are left out.
    std::string places;
    for (size_t i = 0; i < p_places.size(); ++i)
      if (p_places[i].kind) places += out[i];
    return places;
  }
  return out;
}

void TMaskEdit::SetText(const std::string& text) { TEdit::SetText(Masked(text)); }

std::string TMaskEdit::GetEditText() const {
  std::string shown = TEdit::GetText();
  // Without kept literals the text holds places only, so its positions do not match the mask and
  // it is returned as it is.
  if (!p_keepLiterals || p_places.size() != shown.size()) return shown;
  for (size_t i = 0; i < shown.size(); ++i)
    if (p_places[i].kind && shown[i] == ' ') shown[i] = p_blank;
  return shown;
}

void TMaskEdit::KeyPress(char& key) {
  if (p_places.empty() || !p_keepLiterals) {
    TEdit::KeyPress(key);
    return;
  }
  // Calls past TEdit's own handling, since the character is placed here. The key is passed by
  // reference and may come back as '\0', so it is tested only afterwards.
  TWinControl::KeyPress(key);
  if (GetReadOnly() || key == '\0') return;
  std::string text = TEdit::GetText();
  text.resize(p_places.size(), ' ');
  if (key == '\b') {
    for (size_t i = text.size(); i-- > 0;)
      if (p_places[i].kind && text[i] != ' ') {
        text[i] = ' ';
        break;
      }
  } else {
    for (size_t i = 0; i < text.size(); ++i)
      if (p_places[i].kind && text[i] == ' ') {
        // Only the first empty place is tried: a key that does not fit it is dropped, not offered
        // to a later place.
        if (Fits(p_places[i].kind, key)) text[i] = key;
        break;
      }
  }
  TEdit::SetText(text);
}
