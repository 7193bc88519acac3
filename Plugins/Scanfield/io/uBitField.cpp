/*
 * Turns a 32-bit value into text: decimal through the standard library, hexadecimal, octal and
 * binary through one shared routine that takes the bits per digit.
 */
#include "io/uBitField.h"

#include <algorithm>

namespace {

// Digits of aValue in base 2^aBitsPerDigit, at least aMinDigits of them and
// never more than aMaxDigits.
std::string Digits(uint32_t aValue, int aBitsPerDigit, int aMinDigits, int aMaxDigits) {
  static constexpr char digit[] = "0123456789ABCDEF";
  std::string text;
  const uint32_t mask = (1u << aBitsPerDigit) - 1;
  // The test comes last so that zero still yields one digit.
  do {
    text.push_back(digit[aValue & mask]);
    aValue >>= aBitsPerDigit;
  } while (aValue != 0);
  // The limits bind the padding: value 10 in hexadecimal is "A", becomes "000A" when 4 digits are
  // asked for and stays "A" for 0.
  const int wanted = std::clamp(aMinDigits, 1, aMaxDigits);
  if (static_cast<int>(text.size()) < wanted) text.append(static_cast<size_t>(wanted) - text.size(), '0');
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace

std::string TBitFieldRec::ToString() const { return std::to_string(Value); }

std::string TBitFieldRec::ToHexString(int aDigits) const { return Digits(Value, 4, aDigits, 8); }

std::string TBitFieldRec::ToOctString(int aMinDigits) const { return Digits(Value, 3, aMinDigits, 11); }

std::string TBitFieldRec::ToBinString(int aMinDigits) const { return Digits(Value, 1, aMinDigits, 32); }
