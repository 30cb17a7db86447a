#include "core/operations/scaling.h"

#include "core/operations/number_stages.h"
#include "core/operations/operation_catalogue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "../common/same_lines.h"
#include "cleanup_test_support.h"
#include "core/text/number_text.h"
#include "progress_recorder.h"
#include "whole_text_runs.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;
using testing::Lines;

using testing::ScaledWhole;

std::string Scale(std::string_view text, std::string_view divisorText) {
  return ScaledWhole(text, DivisorValue(divisorText));
}

// One number run as scaling rewrites it behind a letter.
std::string Divided(std::string_view run, double divisor) {
  return ScaledWhole("X" + std::string(run), divisor).substr(1);
}

// The divisor as the decimal the double stands for: its shortest digits
// and the exponent of their last digit.
std::pair<std::string, int> DivisorDigits(double divisor) {
  // Without a precision, to_chars writes the fewest digits that read back as the same double,
  // which fit easily in 48 characters. The sign is taken off here and dealt with by the caller.
  char buffer[48];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(divisor), std::chars_format::scientific).ptr;
  const std::string text(buffer, end);
  const std::size_t e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e))
    if (c != '.') digits += c;
  // The exponent written belongs to the first digit; taking off the number of digits behind it
  // gives that of the last. 25.4 is written 2.54e+01, so the digits are 254 and the exponent is 1
  // - 2 = -1.
  int exponent = std::stoi(text.substr(e + 1)) - static_cast<int>(digits.size() - 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back(), ++exponent;
  return {digits, exponent};
}

// digits x 10^exponent written out in full, then stripped: "0" in front below 1.
std::string PlainWithHead(std::string digits, long exponent, bool negative) {
  // A positive exponent becomes zeros at the end, so that from here on the exponent can only be
  // zero or count digits behind the point.
  if (exponent >= 0) {
    digits.append(static_cast<std::size_t>(exponent), '0');
    exponent = 0;
  }
  const std::size_t fraction = static_cast<std::size_t>(-exponent);
  // Pads until one digit stands before the point, or the split below would reach in front of the
  // text. Digits 5 with exponent -3 become 0005, split into 0 and 005, and end as 0.005.
  if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - fraction),
              part = digits.substr(digits.size() - fraction);
  // With zeros alone the search gives npos; the minimum turns that into erasing the whole part.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!part.empty() && part.back() == '0') part.pop_back();
  // A negative value gets the leading 0 even if it has whole digits, and its sign comes behind
  // that 0: -0.5 is written 0-.5.
  std::string out = negative || whole.empty() ? "0" : "";
  if (negative) out += '-';
  out += whole;
  if (!part.empty()) out += "." + part;
  return out;
}

// The rules of one number, worked with 128-bit whole numbers: enough for
// runs of up to 30 digits and divisors of up to 3.
std::string ReferenceDivide(std::string_view number, double& divisor) {
  // Comes before the zero divisor is replaced, so an empty number leaves the caller's divisor
  // untouched.
  if (number.empty()) return {};
  if (divisor == 0.0) divisor = 100.0;
  std::string head;
  // The first sign is set aside and copied to the front of the result without taking part in the
  // division. For "-250" the number worked on is 250. A second sign does belong to the number, so
  // "--5" by 10 gives "-0-.5".
  if (number[0] == '-' || number[0] == '+') head = number.substr(0, 1), number.remove_prefix(1);
  bool negative = false;
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '-' || number[i] == '+')) negative = number[i++] == '-';
  std::string digits;
  long exponent = 0;
  bool point = false;
  // Reading stops at a second point or at a sign, and what follows is dropped: "1-2" counts as 1.
  // Each digit behind the point lowers the exponent by one, so 0.25 is held as 025 with exponent
  // -2.
  for (; i < number.size(); ++i) {
    if (number[i] >= '0' && number[i] <= '9') {
      digits += number[i];
      exponent -= point ? 1 : 0;
    } else if (number[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Zeros in front carry no value and must not count as significant digits, while those at the end
  // do count. If nothing is left the value is zero, written as 00 behind the sign set aside.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return head + "00";
  negative = negative != (divisor < 0);
  const auto [divisorDigits, divisorExponent] = DivisorDigits(divisor);
  // Dividing by digits x 10^e takes e off the exponent. When the digits are a bare 1 that is the
  // entire division: the point moves and no digit is rounded, however long the number.
  exponent -= divisorExponent;
  if (divisorDigits == "1") return head + PlainWithHead(digits, exponent, negative);
  const std::size_t significant = std::max<std::size_t>(7, digits.size());
  // These limits keep the work inside 128 bits. With 30 and 3 digits, the widened number below has
  // 30 + 3 + 2 = 35 digits, and 128 bits hold any number of 38.
  EXPECT_LE(significant, 30u);
  EXPECT_LE(divisorDigits.size(), 3u);
  // __extension__ keeps a pedantic build from complaining about the 128-bit type, which is not
  // standard C++.
  __extension__ typedef unsigned __int128 Wide;
  Wide n = 0, m = 0, unit = 1;
  for (const char c : digits) n = n * 10 + static_cast<unsigned>(c - '0');
  for (const char c : divisorDigits) m = m * 10 + static_cast<unsigned>(c - '0');
  // Two digits more than kept, then cut back exactly.
  long zeros = static_cast<long>(significant + divisorDigits.size() + 2 - digits.size());
  // For 10 / 3 seven digits are kept, so 8 zeros are added: n is 10^9 and q is 333333333,
  // remainder 1. The unit becomes 100, which leaves 3333333 as the kept digits and 33 cut off. The
  // exponent ends at 0 - 8 + 2 = -6, giving 3.333333.
  for (long z = 0; z < zeros; ++z) n *= 10;
  Wide q = n / m, r = n % m, limit = 1;
  for (std::size_t d = 0; d < significant; ++d) limit *= 10;
  while (q / unit >= limit) unit *= 10;
  // The part cut off is measured in units of the divisor and includes the division's own
  // remainder. Leaving out r could make a value just above the half look like a tie.
  const Wide kept = q / unit, cut = (q % unit) * m + r, whole = unit * m;
  // Above the half goes up, and an exact half goes to the even digit: 4999999.5 becomes 5000000,
  // while 4999998.5 becomes 4999998.
  const Wide rounded = kept + (2 * cut > whole || (2 * cut == whole && kept % 2 == 1) ? 1 : 0);
  long dropped = 0;
  for (Wide u = unit; u > 1; u /= 10) ++dropped;
  std::string text;
  for (Wide v = rounded; v != 0; v /= 10)
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
  return head + PlainWithHead(text, exponent - zeros + dropped, negative);
}

// Whether position p of t is inside a comment: "(" to ")" or the line's end,
// ";" to the line's end, lines ending at CR LF.
bool InComment(std::string_view t, std::size_t p) {
  // p is 0-based here. The search starts at p - 2 so that a CR LF found lies wholly before p;
  // without one the line begins at the start of the text.
  std::size_t lineStart = 0;
  if (p >= 2)
    if (const std::size_t found = t.rfind("\r\n", p - 2); found != std::string_view::npos)
      lineStart = found + 2;
  bool inside = false, toLineEnd = false;
  // Comments do not nest: in "((X10)X10)" the first ")" closes the comment and the second X10 is
  // outside. A ";" inside parentheses is plain text, and a ";" outside them holds to the line's
  // end whatever follows.
  for (std::size_t k = lineStart; k < p; ++k) {
    if (toLineEnd) continue;
    if (!inside && t[k] == ';')
      toLineEnd = inside = true;
    else if (!inside && t[k] == '(')
      inside = true;
    else if (inside && t[k] == ')')
      inside = false;
  }
  return inside;
}

// Whether position p of t is inside an expression: from a "[" outside
// comments to its matching "]", or to the end of its line.
bool InExpression(std::string_view t, std::size_t p) {
  std::size_t lineStart = 0;
  if (p >= 2)
    if (const std::size_t found = t.rfind("\r\n", p - 2); found != std::string_view::npos)
      lineStart = found + 2;
  bool inside = false, toLineEnd = false;
  std::size_t depth = 0;
  for (std::size_t k = lineStart; k < p; ++k) {
    if (toLineEnd) continue;
    if (inside) {
      inside = t[k] != ')';
    } else if (t[k] == ';') {
      toLineEnd = inside = true;
    } else if (t[k] == '(') {
      inside = true;
    } else if (t[k] == '[') {
      ++depth;
    } else if (t[k] == ']' && depth > 0) {
      --depth;
    }
  }
  return depth > 0;
}

// One pass a letter as written for the window: each occurrence rebuilds the
// text, the divisor is read from its text before each run; an occurrence
// inside a comment is passed over unless comments are changed too, and one
// inside an expression always. Blanks may stand before the number.
std::string FivePasses(std::string t, std::string_view divisorText, InComments inComments = InComments::Leave,
                       std::string_view letters = "xyzijkr") {
  auto isNumberCharacter = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; };
  for (const char letter : letters) {
    for (std::size_t s = 0;;) {
      std::size_t k = s;
      while (k < t.size() && ((t[k] | 0x20) != letter ||
                              (inComments == InComments::Leave && InComment(t, k)) || InExpression(t, k)))
        ++k;
      if (k >= t.size()) break;
      std::size_t q = k + 1;
      while (q < t.size() && t[q] == ' ') ++q;
      std::size_t e = q;
      while (e < t.size() && isNumberCharacter(t[e])) ++e;
      double d = DivisorValue(divisorText);
      const std::string r = ReferenceDivide(t.substr(q, e - q), d);
      t = t.substr(0, q) + r + t.substr(e);
      s = q + r.size() + 1;
    }
  }
  return t;
}

TEST(Scaling, Table) {
  struct Case {
    std::string text, divisor, result;
  };
  const Case cases[] = {
      {"N10 G01 X100 Y-250 Z0.5", "100", "N10 G01 X1 Y-2.5 Z0.005"},
      {"X123", ".001", "X123000"},
      {"X123", ".01", "X12300"},
      {"X123", ".1", "X1230"},
      {"X123", "10", "X12.3"},
      {"X123", "100", "X1.23"},
      {"X123", "1000", "X0.123"},
      {"X1.5 I-0.25", ".001", "X1500 I-250"},
      {"G01 Z1. Y82.494", ".001", "G01 Z1000 Y82494"},
      {"x10", "100", "x0.1"},
      {"X0 Y-0", "100", "X00 Y-00"},
      {"X100", "100", "X1"},
      {"G02 X10 Y10 I5 J5 R5 F100", "10", "G02 X1 Y1 I0.5 J0.5 R0.5 F100"},
      {"G18 G03 X10 Z-5 I5 K-2.5", "10", "G18 G03 X1 Z-0.5 I0.5 K-0.25"},
      // A number behind blanks, the blanks kept.
      {"Y -0.25 X  +5", "10", "Y -0.025 X  +0.5"},
      {"X (5)", "10", "X (5)"},
      // Nothing of an expression is a word; a parameter is no number.
      {"X[#1+10] Y10 Z#2 I[2*[J5]]", "10", "X[#1+10] Y1 Z#2 I[2*[J5]]"},
      {Lines("X[1+(a]Y5)Y5] Y5|X[1 Y5|Y5"), "10", Lines("X[1+(a]Y5)Y5] Y0.5|X[1 Y5|Y0.5")},
      {"(Z10)", "10", "(Z10)"},
      {"X1-2", "100", "X0.01"},
      {Lines("X100|X100|X100"), "100", Lines("X1|X1|X1")},
      {"G01 X10", "100", "G01 X0.1"},
      {"G01 X", "100", "G01 X"},
      {"X Y", "100", "X Y"},
      {"", "100", ""},
      {"X100", "0", "X1"},  // an emptied box reads 0: divide by 100
      {"X+50 j+200", "100", "X+0.5 j+2"},
      // The character that ended a run is skipped by that letter's search.
      {"X5X7", "10", "X0.5X7"},
      {"XX5", "10", "XX5"},
      {"X5Y7", "10", "X0.5Y0.7"},
      {"X5 X7", "10", "X0.5 X0.7"},
      {"\xD5X5\xF8y5", "10", "\xD5X0.5\xF8y0.5"},
      // Every digit kept: a power of ten moves the point.
      {"X123456.789", "1", "X123456.789"},
      {"Y12345.6789", ".001", "Y12345678.9"},
      {"X1.500 Y-0.0986", "100", "X0.015 Y-0.000986"},
      {"X123 Y10", "3", "X41 Y3.333333"},
      {"X123456.789", "3", "X41152.263"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scale(c.text, c.divisor), c.result) << c.text << " / " << c.divisor;
    EXPECT_EQ(FivePasses(c.text, c.divisor), c.result) << "reference: " << c.text;
  }
}

TEST(NumberDivision, Rules) {
  struct Case {
    std::string number;
    double divisor;
    std::string result;
  };
  const Case cases[] = {
      {"-250", 100.0f, "-2.5"},
      {"0.5", 100.0f, "0.005"},
      {"100", 100.0f, "1"},
      {"0", 100.0f, "00"},
      {"-0", 100.0f, "-00"},
      {"+0", 100.0f, "+00"},
      {"", 100.0f, ""},
      {"-", 100.0f, "-00"},
      {".", 100.0f, "00"},
      {"1-2", 100.0f, "0.01"},
      {"--5", 10.0f, "-0-.5"},  // the second sign belongs to the number read
      {"1234567.8", 1.0, "1234567.8"},
      {"123456.789", 1.0, "123456.789"},
      {"12345.6789", 0.001, "12345678.9"},
      {"-0.0986", 100.0, "-0.000986"},  // single precision wrote -0.0009860001
      {"1", 3.0, "0.3333333"},
      {"10", 3.0, "3.333333"},
      {"123", 2.5, "49.2"},
      {"1", 2.5, "0.4"},
      // Seven significant digits, or as many as the number has as written.
      {"12345678", 7.0, "1763668.3"},
      {"1.0000000000", 3.0, "0.33333333333"},
      {"2.00", 3.0, "0.6666667"},
      {"0.0012", 7.0, "0.0001714286"},
      // Ties to even, at the last kept digit.
      {"9999999", 2.0, "5000000"},
      {"9999997", 2.0, "4999998"},
      {"9999999", 0.2, "50000000"},
      {"-0.9999997", 0.2, "-4.999998"},
      {"1234567", 2.0, "617283.5"},  // exact in seven digits
      {"99999999", 1.1, "90909090"},
      {"9999999.9", 0.999999, "10000010"},
      // Plain decimal, never the exponent form a control cannot read.
      {"1", 1e7, "0.0000001"},
      {"1", 1e6, "0.000001"},
      {"-3", 1e9, "-0.000000003"},
      {"12345678", 0.0001, "123456780000"},
      // The divisor is the decimal its double stands for: ".001" multiplies by 1000.
      {"1.", 0.001, "1000"},
      {"82.494", 0.001, "82494"},
      {"-0.25", 0.001, "-250"},
      {"1", 0.001, "1000"},
      {"1", 1e-300, "1" + std::string(300, '0')},
      {"7", 3e300, "0." + std::string(299, '0') + "2333333"},
      {"-5", -10.0, "-0-.5"},  // a sign of its own for a negative quotient, as before
      {"5", -10.0, "0-.5"},
      // Far beyond the single range every digit stays.
      {std::string(60, '9'), 0.001, std::string(60, '9') + "000"},
      {"-" + std::string(60, '9'), 1e-30, "-" + std::string(60, '9') + std::string(30, '0')},
      {std::string(60, '9'), 9.0, std::string(60, '1')},
      {"2" + std::string(40, '0'), 3.0, std::string(40, '6') + ".7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Divided(c.number, c.divisor), c.result) << c.number << " / " << c.divisor;
}

TEST(NumberDivision, MatchesWideArithmeticOnRandomRuns) {
  std::mt19937 random(11);
  const std::string characters = "0123456789.-+";
  const double divisors[] = {100.0, 0.001, 10.0, 1.0,   3.0,   0.7,  2.5,
                             25.4,  1.5,   7e-6, 0.125, 1e-30, 1e30, 999.0};
  for (int round = 0; round < 200000; ++round) {
    std::string run;
    const std::size_t length = random() % 20;
    for (std::size_t k = 0; k < length; ++k)
      run += random() % 8 == 0 ? characters[10 + random() % 3] : characters[random() % 10];
    double divisor = divisors[random() % std::size(divisors)];
    double reference = divisor;
    ASSERT_EQ(Divided(run, divisor), ReferenceDivide(run, reference)) << run << " / " << divisor;
  }
}

TEST(NumberDivision, MillionDigitRunsInOneWalk) {
  // A walk that went back over the digits would not end within the test's time.
  const std::string nines(1000000, '9');
  double divisor = 3.0;
  EXPECT_EQ(Divided(nines, divisor), std::string(1000000, '3'));
  divisor = 0.001;
  EXPECT_EQ(Divided("-" + nines, divisor), "-" + nines + "000");
  divisor = 1000.0;
  EXPECT_EQ(Divided("." + nines, divisor), "0.000" + nines);
  divisor = 7.0;
  const std::string seventh = Divided("1" + std::string(999999, '0'), divisor);
  EXPECT_EQ(seventh.size(), 1000001u);  // a million significant digits and the point
  EXPECT_EQ(seventh.substr(0, 12), "142857142857");
}

TEST(NumberDivision, PresetThenItsInverseGivesBackTheNumber) {
  const std::pair<double, double> presets[] = {{0.001, 1000.0}, {0.01, 100.0}, {0.1, 10.0},
                                               {10.0, 0.1},     {100.0, 0.01}, {1000.0, 0.001}};
  for (const std::string number :
       {"123456.789", "-0.0986", "1", "-12345678901234567890.0123456789", "0.5", "+7.250"}) {
    double one = 1.0;
    const std::string plain = Divided(number, one);  // the same value, as scaling writes it
    for (auto [there, back] : presets)
      EXPECT_EQ(Divided(Divided(number, there), back), plain) << number << " / " << there;
  }
}

TEST(NumberDivision, ZeroDivisorBecomes100InCallersVariable) {
  double divisor = 0.0;
  std::string out;
  AppendScaledCoordinates("X250", divisor, out);
  EXPECT_EQ(out, "X2.5");
  EXPECT_EQ(divisor, 100.0);
  double untouched = 0.0;
  out.clear();
  AppendScaledCoordinates("X Y#1", untouched, out);
  EXPECT_EQ(out, "X Y#1");
  EXPECT_EQ(untouched, 0.0);  // no number run does nothing at all
}

// Unlike the box functions, this reading refuses a text instead of trimming it: "5x" is no number
// here, where NormaliseDivisorText makes it 5. A comma serves as the decimal point, blanks around
// the number and one sign in front are dropped, and an empty text reads as 0.
TEST(ReadDivisorText, TakesWhatAPersonTypes) {
  using Status = DivisorReading::Status;
  struct Case {
    std::string typed;
    Status status;
    std::string text;  // for a number
  };
  // 294 zeros behind 15 digits bring the value to the top of the double range, about
  // 1.797693134862316E+308. Ending the digits in 231 stays below it and in 232 goes beyond it. At
  // the other end 1E-307 is still a normal double and 1E-308 no longer is.
  const std::string zeros(294, '0');
  const Case cases[] = {
      {"2.5", Status::Number, "2.5"},
      {"2,5", Status::Number, "2.5"},
      {" 4 ", Status::Number, "4"},
      {"-5", Status::Number, "5"},
      {"+5", Status::Number, "5"},
      {"", Status::Number, "0"},
      {"   ", Status::Number, "0"},
      {"0", Status::Number, "0"},
      {"-0,000", Status::Number, "0"},
      {"0.50", Status::Number, ".5"},
      {"12.", Status::Number, "12"},
      {",001", Status::Number, ".001"},
      {"1000", Status::Number, "1000"},
      {"0.0000001", Status::Number, ".0000001"},  // never the exponent form the box could not take back
      {"007", Status::Number, "7"},
      // Fifteen significant digits, ties to even.
      {"123456789012345678", Status::Number, "123456789012346000"},
      {"2.000000000000005", Status::Number, "2"},
      {"2.000000000000015", Status::Number, "2.00000000000002"},
      {"2.0000000000000051", Status::Number, "2.00000000000001"},
      {"9999999999999999", Status::Number, "10000000000000000"},
      {"abc", Status::NotANumber, ""},
      {"1.2.3", Status::NotANumber, ""},
      {"2,5,1", Status::NotANumber, ""},
      {"2.5,1", Status::NotANumber, ""},
      {"1e3", Status::NotANumber, ""},
      {"1E3", Status::NotANumber, ""},
      {"5x", Status::NotANumber, ""},
      {".", Status::NotANumber, ""},
      {"-", Status::NotANumber, ""},
      {"--5", Status::NotANumber, ""},
      {"1 000", Status::NotANumber, ""},
      {"\t5", Status::NotANumber, ""},
      // Only what a double holds in its normal range.
      {std::string(400, '9'), Status::OutOfRange, ""},
      {"0." + std::string(400, '0') + "1", Status::OutOfRange, ""},
      {"179769313486231" + zeros, Status::Number, "179769313486231" + zeros},
      {"179769313486232" + zeros, Status::OutOfRange, ""},
      {"0." + std::string(306, '0') + "1", Status::Number, "." + std::string(306, '0') + "1"},
      {"0." + std::string(307, '0') + "1", Status::OutOfRange, ""},
      {"1" + std::string(1000000, '0'), Status::OutOfRange, ""},
  };
  for (const auto& c : cases) {
    const DivisorReading reading = ReadDivisorText(c.typed);
    EXPECT_EQ(reading.status, c.status) << c.typed.substr(0, 40);
    EXPECT_EQ(reading.text, c.text) << c.typed.substr(0, 40);
    if (reading.status != Status::Number) continue;
    EXPECT_EQ(reading.value, TextValue(c.text)) << c.typed.substr(0, 40);
    // The text handed back must be acceptable as input and read as itself, or putting it in the
    // box would change it again.
    EXPECT_EQ(ReadDivisorText(reading.text).text, reading.text) << "read back: " << c.typed.substr(0, 40);
  }
  for (const char* preset : {".001", ".01", ".1", "10", "100", "1000"})
    EXPECT_EQ(ReadDivisorText(preset).text, preset);
}

TEST(ReadDivisorText, SaysWhenItDropsTheSign) {
  const struct {
    const char* typed;
    const char* notice;
  } cases[] = {
      {"-5", "Знак делителя не учитывается: деление на 5"},
      {"-0,25", "Знак делителя не учитывается: деление на .25"},
      {"5", ""},
      {"+5", ""},
      {"-0", ""},  // a zero divides by 100 whatever its sign
      {"-x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DivisorSignNotice(ReadDivisorText(c.typed)), c.notice) << c.typed;
}

TEST(Scaling, EndsAtPositionZeroWithOneRedraw) {
  const struct {
    std::string text, log;
  } cases[] = {
      {"X100 Y5", "Begin 7, At 0, Finish redraw"},
      {"G1", "Begin 2, At 0, Finish redraw"},
      {"", "Begin 0, At 0, Finish redraw"},
  };
  for (const auto& c : cases) {
    testing::ProgressRecorder walk;
    OperationInputs inputs;
    inputs.divisorText = "100";
    RunOperation(OperationId::Scale, c.text, inputs, {&walk});
    EXPECT_EQ(walk.Log(), c.log) << c.text;
  }
}

TEST(Scaling, LeavesCommentsAsTheyStand) {
  struct Case {
    std::string text, divisor, left, changed;
  };
  const Case cases[] = {
      {"(X20 Y5 Z) X20", "100", "(X20 Y5 Z) X0.2", "(X0.2 Y0.05 Z) X0.2"},
      {"X5(Z10)Y5", "10", "X0.5(Z10)Y0.5", "X0.5(Z1)Y0.5"},
      {Lines("X1 ;X10 (Y10)|Y10"), "100", Lines("X0.01 ;X10 (Y10)|Y0.1"), Lines("X0.01 ;X0.1 (Y0.1)|Y0.1")},
      {Lines("(open X10|X10"), "10", Lines("(open X10|X1"), Lines("(open X1|X1")},
      {"(a\nX10)X10", "10", "(a\nX10)X1", "(a\nX1)X1"},  // a lone LF ends no line
      {"(a\rX10)X10", "10", "(a\rX10)X1", "(a\rX1)X1"},
      {"(a)X10(b)x10", "10", "(a)X1(b)x1", "(a)X1(b)x1"},
      {"X10(", "10", "X1(", "X1("},
      {"X10;", "10", "X1;", "X1;"},
      {"((X10)X10)", "10", "((X10)X1)", "((X1)X1)"},
      {"X10)Y10(", "10", "X1)Y1(", "X1)Y1("},
      {"X10(Y10", "10", "X1(Y10", "X1(Y1"},
  };
  for (const auto& c : cases) {
    const double divisor = DivisorValue(c.divisor);
    EXPECT_EQ(ScaledWhole(c.text, divisor), c.left) << c.text;
    EXPECT_EQ(ScaledWhole(c.text, divisor, InComments::Change), c.changed) << c.text;
    EXPECT_EQ(FivePasses(c.text, c.divisor), c.left) << "reference: " << c.text;
    EXPECT_EQ(FivePasses(c.text, c.divisor, InComments::Change), c.changed) << "reference: " << c.text;
  }
}

TEST(Scaling, MatchesFivePassesOnRandomTexts) {
  std::mt19937 random(36);
  const std::string alphabet = "xXyYzZiIjJkRr0123456789.-+  \r\nGE();[]#";
  const char* const divisors[] = {"100", ".001", "0", "3", ".7", "1E-40", "1E+30", "2.5"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = random() % 30;
    for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    const char* divisor = divisors[random() % std::size(divisors)];
    const InComments inComments = round % 2 == 0 ? InComments::Leave : InComments::Change;
    ASSERT_EQ(ScaledWhole(text, DivisorValue(divisor), inComments), FivePasses(text, divisor, inComments))
        << text << " / " << divisor;
  }
}

// The profile chooses the letters: the old X, Y, Z, I and J leave K and R.
TEST(Scaling, TheLettersOfTheProfile) {
  EXPECT_EQ(ScaledWhole("X10 I10 K10 R10 A10", 10.0, InComments::Leave, "XYZIJ"), "X1 I1 K10 R10 A10");
  EXPECT_EQ(ScaledWhole("X10 I10 K10 R10 A10", 10.0, InComments::Leave, "AXX"), "X1 I10 K10 R10 A1");
  EXPECT_EQ(FivePasses("X10 I10 K10 R10 A10", "10", InComments::Leave, "xyzij"), "X1 I1 K10 R10 A10");
}

// The lines whose axis words stand for values known only when the program
// runs are named, once each, whole or in pieces.
TEST(Scaling, NamesTheLinesItCouldNotScale) {
  const std::string text =
      Lines("X10|Z#1 X#2|(X#3) X[#2+1]|Y 5|Y [1]|") + std::string(200000, 'G') + "\r\nZ#1";
  OperationInputs inputs;
  inputs.divisorText = "10";
  const OperationResult result = RunOperation(OperationId::Scale, text, inputs);
  EXPECT_EQ(result.notice, UnscaledLinesNotice({1, 2, 4, 6}));
  EXPECT_NE(result.notice.find("В строках 2, 3, 5, 7 "), std::string::npos) << result.notice;
  std::vector<std::string> notices;
  const auto stage = ScalingStage(10.0, InComments::Leave, {1, 3}, "XYZIJKR", &notices);
  EXPECT_EQ(RunInPieces(*stage, text, 7), result.text);
  EXPECT_EQ(notices, std::vector<std::string>{result.notice});
  EXPECT_EQ(RunOperation(OperationId::Scale, "X10", inputs).notice, "");

  // Counted across parts of many lines each.
  std::string many;
  for (int line = 0; line < 9000; ++line) many += line == 3000 || line == 8999 ? "Z#1\r\n" : "X10 Y2\r\n";
  notices.clear();
  const auto parts = ScalingStage(10.0, InComments::Leave, {1u << 14, 3}, "XYZIJKR", &notices);
  RunInPieces(*parts, many, 4096);
  EXPECT_EQ(notices, std::vector<std::string>{UnscaledLinesNotice({3000, 8999})});
}

TEST(Scaling, MatchesFivePassesOnCorpus) {
  const auto corpus = CorpusTexts();
  if (corpus.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : corpus) {
    // The reference rebuilds the text at each number: keep it short.
    const std::string head = text.substr(0, 20000);
    for (const char* divisor : {"100", ".001", "25.4"})
      ASSERT_TRUE(testing_common::SameLines(FivePasses(head, divisor), Scale(head, divisor)))
          << name << " / " << divisor;
  }
}

}  // namespace
}  // namespace stankopis::core
