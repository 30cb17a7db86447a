/*
 * Checks the conversions between numbers and their text: reading the leading number of a string,
 * writing a value in plain or exponent form, rounding, clamping and adding decimals. Tables of
 * literal results fix the general pair TextValue and NumberText. The special routines
 * WriteShortSingle and ReadShortNumber are then held against that pair, and SetSum and
 * SetDifference against Sum and Difference, so a rule changed on one side only shows up as a
 * disagreement. Random inputs come from fixed seeds, which makes a failure repeat.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/text/exact_decimal.h"
#include "core/text/number_text.h"

using namespace stankopis::core;

// Reading stops at the first character that cannot continue the number, and a text with no
// readable number gives 0. So "1.2.3" is 1.2, and "12e" is 12 because an exponent without digits
// is left off. A leading blank is skipped but a tab is not: " 7" gives 7, "\t7" gives 0.
TEST(TextValue, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"010", 10},     {"0500", 500}, {"12.50", 12.5},
      {".5", 0.5},     {"-.5", -0.5}, {"+7", 7},
      {" 7", 7},       {"12abc", 12}, {"1-2", 1},
      {"1.2.3", 1.2},  {"abc", 0},    {"-", 0},
      {".", 0},        {"", 0},       {"   ", 0},
      {"\t7", 0},      {"1 2", 1},    {"1.5E+20", 1.5e20},
      {"2E-07", 2e-7}, {"12e", 12},   {"3E+", 3},
      {"0.", 0},       {"-0.e5", 0},  {"000000000000000000001", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextValue(c.text), c.value) << '"' << c.text << '"';
}

// Results stay finite at any length: too large a number gives DBL_MAX with its sign, too small a
// one gives 0. The 17-digit exponents do not fit 32 bits, so an exponent gathered in an int would
// overflow before it could be clamped.
TEST(TextValue, SurvivesHugeAndEndlessInput) {
  const std::string million(1'000'000, '9');
  EXPECT_EQ(TextValue(million), DBL_MAX);
  EXPECT_EQ(TextValue("-" + million), -DBL_MAX);
  EXPECT_EQ(TextValue("." + std::string(1'000'000, '0') + "1"), 0.0);
  EXPECT_EQ(TextValue("1E99999999999999999"), DBL_MAX);
  EXPECT_EQ(TextValue("1E-99999999999999999"), 0.0);
  EXPECT_EQ(TextValue(std::string(1'000'000, '0')), 0.0);
}

TEST(NumberText, WritesTheTable) {
  EXPECT_EQ(NumberText(10.0), " 10");
  EXPECT_EQ(NumberText(10.0f), " 10");
  EXPECT_EQ(NumberText(std::int32_t{10}), " 10");
  EXPECT_EQ(NumberText(std::int16_t{10}), " 10");
  EXPECT_EQ(NumberText(0.0), " 0");
  EXPECT_EQ(NumberText(std::int32_t{0}), " 0");
  EXPECT_EQ(NumberText(-250.0), "-250");
  EXPECT_EQ(NumberText(std::int16_t{-250}), "-250");
  EXPECT_EQ(NumberText(0.5), " .5");
  EXPECT_EQ(NumberText(-0.5f), "-.5");
  EXPECT_EQ(NumberText(2.5), " 2.5");
  EXPECT_EQ(NumberText(10.05f), " 10.05");
  EXPECT_EQ(NumberText(0.1f), " .1");
  EXPECT_EQ(NumberText(1234567.8f), " 1234568");
  EXPECT_EQ(NumberText(1.0f / 3.0f), " .3333333");
  EXPECT_EQ(NumberText(1.0 / 3.0), " .333333333333333");
  EXPECT_EQ(NumberText(0.001), " .001");
  EXPECT_EQ(NumberText(std::int32_t{2147483647}), " 2147483647");
  // Written as a difference because 2147483648 does not fit a 32-bit int literal.
  EXPECT_EQ(NumberText(std::int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(TrimmedNumberText(0.5), ".5");
}

// The switch to exponent form depends on the type: 123456789012345.0 still has its 15 digits
// written out and 1e15 does not, while a float changes over between 1234567 and 1.5e7. On the
// small side .00001 is plain and 1E-06 is not. Negative zero and NaN are written as " 0", and
// float infinity as FLT_MAX.
TEST(NumberText, ExponentFormAndLimits) {
  EXPECT_EQ(NumberText(1e15), " 1E+15");
  EXPECT_EQ(NumberText(123456789012345.0), " 123456789012345");
  EXPECT_EQ(NumberText(1.5e7f), " 1.5E+07");
  EXPECT_EQ(NumberText(1234567.0f), " 1234567");
  EXPECT_EQ(NumberText(0.00001), " .00001");
  EXPECT_EQ(NumberText(0.000001), " 1E-06");
  EXPECT_EQ(NumberText(-2.5e-7f), "-2.5E-07");
  EXPECT_EQ(NumberText(-0.0), " 0");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), " 0");
  EXPECT_EQ(NumberText(FLT_MAX), " 3.402823E+38");
  EXPECT_EQ(NumberText(std::numeric_limits<float>::infinity()), " 3.402823E+38");
}

// Holds just for values that 15 digits, or 7 for floats, describe in full: 99999999999999.9 has
// exactly 15. A third would not come back, since the digits behind .333333333333333 are lost in
// writing.
TEST(NumberText, RoundTripsThroughTextValue) {
  const double doubles[] = {10.05, 0.001, 123.456, -98765.4321, 0.5, 99999999999999.9, 1e-5, 7e20, 3.25e-9};
  for (double v : doubles) EXPECT_EQ(TextValue(NumberText(v)), v) << v;
  const float singles[] = {10.05f, 0.1f, 1234567.0f, -2.5f, 0.0001f, 3e9f};
  // The cast is needed because TextValue returns a double: 0.1 read as a double differs from 0.1f
  // until it is rounded to float.
  for (float v : singles) EXPECT_EQ(static_cast<float>(TextValue(NumberText(v))), v) << v;
  EXPECT_EQ(TextValue(TrimmedNumberText(-0.25)), TextValue(NumberText(-0.25)));
}

// Reading and writing must keep the point even where the C locale has a decimal comma.
TEST(NumberText, IgnoresADecimalCommaLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because a later setlocale call may overwrite what the returned pointer
  // refers to.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no decimal comma locale installed";
  EXPECT_EQ(TextValue("2.5"), 2.5);
  EXPECT_EQ(NumberText(2.5), " 2.5");
  EXPECT_EQ(NumberText(2.5f), " 2.5");
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // checks above are EXPECT rather than ASSERT, so a failed one still reaches this line. The skip
  // needs no restoring, as a failed setlocale changes nothing.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Values beyond the 32-bit range take
// the nearer bound, infinity included, and NaN gives 0.
TEST(WholeNumber, RoundsHalfToEvenAndClamps) {
  struct Case {
    double value;
    std::int32_t whole;
  };
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {-1.5, -2},
                        {-2.5, -2},
                        {2.4, 2},
                        {2.6, 3},
                        {4755, 4755},
                        {1e300, INT32_MAX},
                        {-1e300, INT32_MIN},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.value), c.whole) << c.value;
}

// 0.125 and 0.375 are exact in binary, so they are true ties: 12.5 hundredths go to 12 and 37.5 to
// 38. A decimal such as 0.145 has no exact binary form and would not test the tie rule.
TEST(RoundDecimals, RoundsHalfToEven) {
  EXPECT_EQ(RoundDecimals(0.125, 2), 0.12);
  EXPECT_EQ(RoundDecimals(0.375, 2), 0.38);
  EXPECT_EQ(RoundDecimals(-0.125, 2), -0.12);
  EXPECT_EQ(RoundDecimals(0.126, 2), 0.13);
  EXPECT_EQ(RoundDecimals(0.125f, 2), 0.12f);
  EXPECT_EQ(RoundDecimals(2.5, 0), 2.0);
  EXPECT_EQ(RoundDecimals(1e300, 2), 1e300);
}

// Converting a double beyond float's range is undefined in C++, so the clamp has to come before
// the cast. Inside the range the nearest float is taken, as for 0.1.
TEST(ToSingle, ClampsToTheFiniteRange) {
  EXPECT_EQ(ToSingle(1e300), FLT_MAX);
  EXPECT_EQ(ToSingle(-1e300), -FLT_MAX);
  EXPECT_EQ(ToSingle(std::numeric_limits<double>::quiet_NaN()), 0.0f);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
}

// Just the blank character goes, and just at the ends: a leading tab stays, and so do blanks
// between words. PlainDecimal, unlike NumberText, puts no blank before a positive number.
TEST(Trimmed, RemovesBlanksOnly) {
  EXPECT_EQ(Trimmed("  N10 X5  "), "N10 X5");
  EXPECT_EQ(Trimmed("    "), "");
  EXPECT_EQ(Trimmed("\tX1 "), "\tX1");
  EXPECT_EQ(Trimmed(" a  b "), "a  b");
  EXPECT_EQ(PlainDecimal(-5), "-5");
  EXPECT_EQ(PlainDecimal(53), "53");
}

// WriteShortSingle writes what NumberText writes, trimmed if asked, or
// nothing; nothing only outside its range or where seven digits round up to 1e7.
::testing::AssertionResult WritesAsNumberText(float value, bool trimmed) {
  char buffer[kShortSingleRoom];
  const std::size_t n = WriteShortSingle(buffer, value, trimmed);
  const std::string expected = trimmed ? TrimmedNumberText(value) : NumberText(value);
  // Compared as a double, where 1e-5f lies slightly below 1e-5 and therefore counts as outside the
  // range.
  const double magnitude = std::fabs(static_cast<double>(value));
  // The condition is negated as a whole so that NaN, which fails each comparison, counts as
  // outside too. From 9999999.5 on, seven digits round up to 10000000.
  if (n == 0 && !(magnitude >= 1e-5 && magnitude < 9999999.5)) return ::testing::AssertionSuccess();
  if (std::string(buffer, n) == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << value << " written as \"" << std::string(buffer, n) << "\", not \"" << expected << "\"";
}

TEST(WriteShortSingle, WritesWhatNumberTextWrites) {
  std::vector<float> values = {0.0f,       -0.0f,      1e-5f,      9.9999e-6f,  1e7f,       9999999.0f,
                               9999999.5f, 1234566.5f, 1234567.5f, 0.1f,        0.3333333f, FLT_MAX,
                               -FLT_MAX,   FLT_MIN,    1e-45f,     0.99999996f, 9.9999996f, 99999.995f};
  // Thousandths up to 2000 and halves up to a million: short decimals as they occur in ordinary
  // use, with both signs.
  for (int k = -2'000'000; k <= 2'000'000; k += 7) {
    values.push_back(static_cast<float>(k) / 1000.0f);
    values.push_back(static_cast<float>(k) / 2.0f);
  }
  std::mt19937 random(7);
  for (int i = 0; i < 300'000; ++i) {
    // Random bits taken as a float reach exponents and subnormals that random decimal values would
    // hardly meet. The bits are copied because reading an integer through a float pointer is
    // undefined.
    std::uint32_t bits = random();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  // ASSERT ends the test at the first mismatch instead of reporting hundreds of thousands.
  for (float value : values) ASSERT_TRUE(WritesAsNumberText(value, false));
}

TEST(WriteShortSingle, TrimmedEqualsTrimmedNumberText) {
  std::vector<float> values = {0.0f,  1.0f, 0.5f,       1234567.5f, 1234568.5f, 9999999.5f, 9999999.0f, 1e7f,
                               1e-5f, 0.1f, 0.3333333f, 123.456f,   99999.995f, FLT_MAX,    FLT_MIN};
  // Around every power of ten the decade and the rounding are hardest.
  for (int e = -12; e <= 12; ++e) {
    float v = static_cast<float>(std::pow(10.0, e));
    // Steps 40 floats below the power of ten, so the next loop collects those 40, the power itself
    // and the 39 above it.
    for (int k = 0; k < 40; ++k) v = std::nextafter(v, 0.0f);
    for (int k = 0; k < 80; ++k, v = std::nextafter(v, FLT_MAX)) values.push_back(v);
  }
  std::mt19937 random(3);
  for (int k = 0; k < 400000; ++k) {
    // Positive finite floats of every exponent, weighted towards -20..20.
    const std::uint32_t exponent = k % 2 ? 127 - 66 + random() % 133 : 1 + random() % 254;
    // The sign bit stays 0. Odd k takes biased exponents 61 to 193, which is 2^-66 to 2^66 or
    // about 1e-20 to 1e20. Even k takes 1 to 254, leaving out subnormals, infinities and NaN.
    const std::uint32_t bits = exponent << 23 | (random() & 0x7FFFFF);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (const float v : values) ASSERT_TRUE(WritesAsNumberText(v, true));
}

// ReadShortNumber may decline a text, but when it accepts one its value must equal TextValue's
// exactly, and mantissa over ten to the power of decimals must give that value again.
TEST(ReadShortNumber, AgreesWithTextValueOrDeclines) {
  const char* texts[] = {"",
                         "-",
                         ".",
                         "+5",
                         "-.5",
                         "007.250",
                         "12abc",
                         "1.2.3",
                         "-0",
                         "123456789012345",
                         "1234567890123456",
                         "1E5",
                         "2e-3",
                         " 5",
                         "5 ",
                         "0.0000000000000000000001",
                         "9-9"};
  for (const char* text : texts) {
    const ShortNumber n = ReadShortNumber(text);
    if (n.ok) {
      EXPECT_EQ(n.value, TextValue(text)) << text;
      EXPECT_EQ(static_cast<double>(n.mantissa) / std::pow(10.0, n.decimals), n.value) << text;
    }
  }
  // The loop above would also pass if each text were declined, so some refusals and one acceptance
  // are fixed here. Sixteen digits are too many, while "123456789012345" may go either way.
  EXPECT_FALSE(ReadShortNumber("1E5").ok);
  EXPECT_FALSE(ReadShortNumber(" 5").ok);
  EXPECT_FALSE(ReadShortNumber("1234567890123456").ok);
  EXPECT_TRUE(ReadShortNumber("+5").ok);
  EXPECT_EQ(ReadShortNumber("+5").value, 5.0);
}

TEST(EightDigits, EachDigitInItsByte) {
  for (const std::uint32_t n :
       {0u, 1u, 9u, 10u, 99u, 100u, 9999u, 10000u, 1234567u, 10000000u, 12345678u, 99999999u}) {
    const std::uint64_t digits = EightDigits(n);
    std::string text;
    // The leftmost digit lies in the lowest byte: 1234567 is padded to 01234567, so byte 0 holds 0
    // and byte 1 holds 1. Bytes hold digit values, not characters, hence the added '0'.
    for (int k = 0; k < 8; ++k) text += static_cast<char>('0' + ((digits >> (8 * k)) & 0xFF));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08u", n);
    EXPECT_EQ(text, expected);
  }
}

// The in-place sums agree with Sum and Difference off their common path
// too: other scales, zeros, overflow of the exact range, inexact terms.
TEST(SetSum, AgreesWithSumAndDifference) {
  const Decimal::Units big = Decimal::Units(1) << 126;
  // Fields are units, scale, exact and approx: {-125, 2, true, -1.25} stands for -125 / 100. An
  // entry with exact false has its value in approx alone.
  const std::vector<Decimal> values = {
      {0, 0, true, 0.0},
      {5, 0, true, 5.0},
      {-125, 2, true, -1.25},
      {125, 2, true, 1.25},
      {1, 38, true, 1e-38},
      {big, 0, true, 8.5e37},
      {-big, 0, true, -8.5e37},
      {0, 3, true, 0.0},
      {0, 0, false, 2.5},
      {7, 1, true, 0.7},
      // Scales 18 and 19 apart, a term beyond 64 bits, a sum that leaves the range once scaled.
      {-3001, 3, true, -3.001},
      {1, 19, true, 1e-19},
      {Decimal::Units(1) << 70, 1, true, 1.2e20},
      {big, 19, true, 8.5e18},
      {9, 18, true, 9e-18},
  };
  for (const Decimal& a : values) {
    for (const Decimal& b : values) {
      for (const bool adding : {true, false}) {
        const Decimal expected = adding ? Sum(a, b) : Difference(a, b);
        // The copy serves as both target and left operand below, so the in-place forms must not
        // write a field they still have to read.
        Decimal got = a;
        if (adding)
          SetSum(got, got, b);
        else
          SetDifference(got, got, b);
        EXPECT_EQ(got.exact, expected.exact);
        EXPECT_TRUE(got.units == expected.units)
            << static_cast<double>(a.units) << (adding ? " + " : " - ") << static_cast<double>(b.units);
        EXPECT_EQ(got.scale, expected.scale);
        EXPECT_EQ(got.approx, expected.approx);
      }
    }
  }
}

TEST(DecimalFromShort, DropsTrailingZerosAsTheTextReadingDoes) {
  // Non-zero values: a zero keeps the scale it was read with, which no sum shows.
  for (const char* text : {"1.000", "-120.50", "1000", "10.10", "0.0000000000000000000010",
                           "99999999999999.0", "-.50000000000000"}) {
    const ShortNumber n = ReadShortNumber(text);
    ASSERT_TRUE(n.ok) << text;
    // Units and scale must both match: 1010 at scale 2 and 101 at scale 1 are the same number, yet
    // would fail here.
    const Decimal fromShort = Decimal::FromShort(n), fromText = Decimal::FromText(text, n.value);
    EXPECT_TRUE(fromShort.units == fromText.units) << text;
    EXPECT_EQ(fromShort.scale, fromText.scale) << text;
  }
}

// Typed input is read more strictly than by TextValue: the whole text must be a number, and
// exponents are refused. A comma counts as the point, outer blanks are dropped and an empty field
// is 0. The value is that of the rewritten text, so digits beyond the fifteenth are gone from
// both. The 400 nines exceed a double's range, and on failure text is empty and value 0.
TEST(ReadTypedNumber, KeepsTheSignTheDivisorDrops) {
  using Status = TypedNumber::Status;
  const struct {
    std::string typed;
    Status status;
    std::string text;
    double value;
  } cases[] = {
      {"-2,5", Status::Number, "-2.5", -2.5},
      {" -0.001 ", Status::Number, "-.001", -0.001},
      {"+.50", Status::Number, ".5", 0.5},
      {"-0", Status::Number, "0", 0.0},
      {"", Status::Number, "0", 0.0},
      {"-12.", Status::Number, "-12", -12.0},
      {"-123456789.0123456789", Status::Number, "-123456789.012346", -123456789.012346},
      {"-", Status::NotANumber, "", 0.0},
      {"- 5", Status::NotANumber, "", 0.0},
      {"-5-", Status::NotANumber, "", 0.0},
      {"-1e3", Status::NotANumber, "", 0.0},
      {"-" + std::string(400, '9'), Status::OutOfRange, "", 0.0},
  };
  for (const auto& c : cases) {
    const TypedNumber number = ReadTypedNumber(c.typed);
    EXPECT_EQ(number.status, c.status) << c.typed.substr(0, 20);
    EXPECT_EQ(number.text, c.text) << c.typed.substr(0, 20);
    EXPECT_EQ(number.value, c.value) << c.typed.substr(0, 20);
  }
}
