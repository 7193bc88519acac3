// A 32-bit value seen as a whole, as two words or as four bytes, with
// access to single bits and to runs of bits. The packed bit fields of the
// LAS records are read and written through it.
#pragma once

#include <cstdint>
#include <string>

// A set of bit numbers 0..31, one bit each.
struct TBitSet32 {
  uint32_t Bits = 0;
  friend constexpr bool operator==(const TBitSet32&, const TBitSet32&) = default;
};

class TBitFieldRec {
 public:
  constexpr TBitFieldRec() = default;
  constexpr TBitFieldRec(uint32_t aValue) : Value(aValue) {}  // NOLINT: converts as a number does
  constexpr operator uint32_t() const { return Value; }       // NOLINT

  // Words 0 (low) and 1 (high); bytes 0 (lowest) to 3. Indexes are taken
  // modulo the number of parts.
  constexpr uint16_t Words(int i) const { return static_cast<uint16_t>(Value >> (16 * (i & 1))); }
  constexpr void SetWords(int i, uint16_t aWord) {
    const int shift = 16 * (i & 1);
    Value = (Value & ~(0xFFFFu << shift)) | (static_cast<uint32_t>(aWord) << shift);
  }
  constexpr uint16_t LoWord() const { return Words(0); }
  constexpr uint16_t HiWord() const { return Words(1); }
  constexpr void SetLoWord(uint16_t aWord) { SetWords(0, aWord); }
  constexpr void SetHiWord(uint16_t aWord) { SetWords(1, aWord); }
  constexpr uint8_t Bytes(int i) const { return static_cast<uint8_t>(Value >> (8 * (i & 3))); }
  constexpr void SetBytes(int i, uint8_t aByte) {
    const int shift = 8 * (i & 3);
    Value = (Value & ~(0xFFu << shift)) | (static_cast<uint32_t>(aByte) << shift);
  }

  // Bit i, by the low five bits of i.
  constexpr bool GetBit(int i) const { return (Value >> (i & 31)) & 1u; }
  constexpr void SetBit(int i, bool aOn) {
    const uint32_t mask = 1u << (i & 31);
    Value = aOn ? (Value | mask) : (Value & ~mask);
  }
  // The n bits whose highest is bit h, shifted down to bit 0; fewer when the
  // run would start below bit 0.
  constexpr uint32_t GetBitField(int h, int n) const {
    int low = 0, width = 0;
    Run(h, n, low, width);
    return width == 0 ? 0 : (Value >> low) & Mask(width);
  }
  // Replaces those bits with the low bits of v; the others stay.
  constexpr void SetBitField(int h, int n, uint32_t v) {
    int low = 0, width = 0;
    Run(h, n, low, width);
    if (width == 0) return;
    const uint32_t mask = Mask(width) << low;
    Value = (Value & ~mask) | ((v << low) & mask);
  }

  std::string ToString() const;  // decimal
  // Upper-case hexadecimal, at least aDigits digits.
  std::string ToHexString(int aDigits) const;
  // Octal and binary with at least aMinDigits digits (at most 11 and 32).
  std::string ToOctString(int aMinDigits) const;
  std::string ToBinString(int aMinDigits) const;

  constexpr void SwapByte(int i, int j) {
    const uint8_t a = Bytes(i), b = Bytes(j);
    SetBytes(i, b);
    SetBytes(j, a);
  }
  constexpr void SwapWord() { Value = (Value << 16) | (Value >> 16); }

  // Arithmetic wraps modulo 2^32; shifts use the low five bits of the count.
  constexpr TBitFieldRec operator-() const { return 0u - Value; }
  constexpr TBitFieldRec operator+() const { return *this; }
  constexpr TBitFieldRec operator~() const { return ~Value; }
  constexpr TBitFieldRec& operator++() { ++Value; return *this; }
  constexpr TBitFieldRec& operator--() { --Value; return *this; }
  constexpr TBitFieldRec operator++(int) { TBitFieldRec old = *this; ++Value; return old; }
  constexpr TBitFieldRec operator--(int) { TBitFieldRec old = *this; --Value; return old; }
  friend constexpr TBitFieldRec operator+(TBitFieldRec a, TBitFieldRec b) { return a.Value + b.Value; }
  friend constexpr TBitFieldRec operator-(TBitFieldRec a, TBitFieldRec b) { return a.Value - b.Value; }
  friend constexpr TBitFieldRec operator*(TBitFieldRec a, TBitFieldRec b) { return a.Value * b.Value; }
  friend constexpr TBitFieldRec operator/(TBitFieldRec a, TBitFieldRec b) { return a.Value / b.Value; }
  friend constexpr TBitFieldRec operator%(TBitFieldRec a, TBitFieldRec b) { return a.Value % b.Value; }
  friend constexpr TBitFieldRec operator&(TBitFieldRec a, TBitFieldRec b) { return a.Value & b.Value; }
  friend constexpr TBitFieldRec operator|(TBitFieldRec a, TBitFieldRec b) { return a.Value | b.Value; }
  friend constexpr TBitFieldRec operator^(TBitFieldRec a, TBitFieldRec b) { return a.Value ^ b.Value; }
  friend constexpr TBitFieldRec operator<<(TBitFieldRec a, int n) { return a.Value << (n & 31); }
  friend constexpr TBitFieldRec operator>>(TBitFieldRec a, int n) { return a.Value >> (n & 31); }
  friend constexpr auto operator<=>(TBitFieldRec a, TBitFieldRec b) { return a.Value <=> b.Value; }
  friend constexpr bool operator==(TBitFieldRec a, TBitFieldRec b) { return a.Value == b.Value; }

  // The Boolean forms: and - any bit in common; or - either is not zero;
  // xor - the two values differ.
  friend constexpr bool LogicalAnd(TBitFieldRec a, TBitFieldRec b) { return (a.Value & b.Value) != 0; }
  friend constexpr bool LogicalOr(TBitFieldRec a, TBitFieldRec b) { return a.Value != 0 || b.Value != 0; }
  friend constexpr bool LogicalXor(TBitFieldRec a, TBitFieldRec b) { return a.Value != b.Value; }

  // The bits of a set switched on or off; whether bit aBit is on (false for
  // bit numbers outside 0..31).
  friend constexpr TBitFieldRec Include(TBitFieldRec a, TBitSet32 aSet) { return a.Value | aSet.Bits; }
  friend constexpr TBitFieldRec Exclude(TBitFieldRec a, TBitSet32 aSet) { return a.Value & ~aSet.Bits; }
  friend constexpr bool In(int aBit, TBitFieldRec a) { return aBit >= 0 && aBit < 32 && ((a.Value >> aBit) & 1u); }

  uint32_t Value = 0;

 private:
  static constexpr uint32_t Mask(int aWidth) { return aWidth >= 32 ? 0xFFFFFFFFu : (1u << aWidth) - 1; }
  static constexpr void Run(int h, int n, int& aLow, int& aWidth) {
    h &= 31;
    if (n <= 0) {
      aLow = 0, aWidth = 0;
      return;
    }
    aLow = h - n + 1 < 0 ? 0 : h - n + 1;
    aWidth = h - aLow + 1;
  }
};
