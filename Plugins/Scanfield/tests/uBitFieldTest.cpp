/*
 * Pins down how a 32-bit field reads, writes, shifts and prints its bits, and that the LAS record
 * types read their raw values by the same rules.
 */
#include <gtest/gtest.h>

#include "io/pclLASTypes.h"
#include "io/uBitField.h"

TEST(BitField, RunsOfBitsEndAtTheirHighestBitAndStopAtBitZero) {
  const TBitFieldRec r(0b1011'0110u);
  struct Case {
    int h, n;
    uint32_t expected;
  };
  // h is the highest bit of the run and n its length: {7, 4} reads bits 7..4, which are 1011. {1,
  // 4} has only bits 1..0 to give, so it yields 10 with nothing padded in below.
  const Case cases[] = {{7, 4, 0b1011}, {3, 4, 0b0110}, {2, 3, 0b110}, {1, 4, 0b10}, {0, 1, 0}, {31, 32, 0b1011'0110u}};
  for (const Case& c : cases) EXPECT_EQ(r.GetBitField(c.h, c.n), c.expected) << c.h << " " << c.n;

  TBitFieldRec s(0xFFFF'FFFFu);
  s.SetBitField(5, 3, 0b010);  // bits 3..5
  EXPECT_EQ(s.Value, 0xFFFF'FFD7u);
  s.SetBitField(1, 4, 0);  // only bits 0..1 exist below bit 1
  EXPECT_EQ(s.Value, 0xFFFF'FFD4u);
}

TEST(BitField, BitsSetsAndShiftsUseTheLowFiveBitsOfTheirNumbers) {
  TBitFieldRec r(0);
  r.SetBit(33, true);  // bit 1
  EXPECT_EQ(r.Value, 2u);
  EXPECT_TRUE(r.GetBit(1));
  EXPECT_TRUE(In(1, r));
  // Set membership does not wrap as SetBit and the shift do: 33 is not taken for 1.
  EXPECT_FALSE(In(33, r));
  EXPECT_EQ((TBitFieldRec(1u) << 33).Value, 2u);
  EXPECT_EQ(Include(r, TBitSet32{0x10}).Value, 0x12u);
  EXPECT_EQ(Exclude(TBitFieldRec(0x13u), TBitSet32{0x11}).Value, 0x2u);
  EXPECT_TRUE(LogicalAnd(TBitFieldRec(6u), TBitFieldRec(2u)));
  // 4 and 2 are both non-zero but share no bit, so the result tests the bits in common, not two
  // truth values.
  EXPECT_FALSE(LogicalAnd(TBitFieldRec(4u), TBitFieldRec(2u)));
  EXPECT_TRUE(LogicalXor(TBitFieldRec(4u), TBitFieldRec(2u)));
}

TEST(BitField, PartsAndTextForms) {
  TBitFieldRec r(0x1234'ABCDu);
  EXPECT_EQ(r.HiWord(), 0x1234);
  EXPECT_EQ(r.Bytes(0), 0xCD);
  r.SwapByte(0, 3);
  EXPECT_EQ(r.Value, 0xCD34'AB12u);
  r.SwapWord();
  EXPECT_EQ(r.Value, 0xAB12'CD34u);
  EXPECT_EQ(TBitFieldRec(255u).ToHexString(4), "00FF");
  EXPECT_EQ(TBitFieldRec(8u).ToOctString(1), "10");
  // Digit counts beyond what 32 bits need are cut, to 11 in octal and 32 in binary.
  EXPECT_EQ(TBitFieldRec(0xFFFF'FFFFu).ToOctString(20), "37777777777");
  EXPECT_EQ(TBitFieldRec(5u).ToBinString(6), "000101");
  EXPECT_EQ(TBitFieldRec(5u).ToBinString(40).size(), 32u);
  EXPECT_EQ(TBitFieldRec(4000000000u).ToString(), "4000000000");
}

TEST(BitField, TheLASRecordsReadTheirFieldsFromTheRawByte) {
  lasPointDataReturn8Type r{{0b1101'0011}};  // return 3, of 2 returns, scan direction 1, edge 1
  EXPECT_EQ(r.GetBitField3(2), 3);
  EXPECT_EQ(r.GetBitField3(5), 2);
  EXPECT_TRUE(r.GetBit(6));
  // Bits 5..3 turn from 010 to 101 and the other five stay: 11'010'011 becomes 11'101'011.
  r.SetBitField3(5, 5);
  EXPECT_EQ(r.Law, 0b1110'1011);
  lasPointDataReturn16Type w{{0x9A5C}};
  EXPECT_EQ(w.GetBitField4(3), 0xC);
  EXPECT_EQ(w.GetBitField2(13), 0b01);
  lasPointDataClassification1Type c{{0b1010'0110}};
  EXPECT_EQ(c.GetBitField5(4), 6);
  EXPECT_TRUE(c.GetBit(7));
}
