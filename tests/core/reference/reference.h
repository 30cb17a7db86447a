#pragma once
// Plain whole-text versions of the operations and of the program reader,
// written for reading rather than speed, that the tests hold the product's
// stages to. Never linked into the product.

#include <string>
#include <string_view>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "core/text/program_comments.h"
#include "core/text/program_reader.h"

namespace stankopis::reference {

using core::InComments;

// Whether each byte of the text stands in a comment: "(" to the next ")" or
// the CR of the CR LF that ends its line, ";" to that CR, both ends included.
std::vector<bool> CommentBytes(std::string_view text);
// Whether each byte stands in an expression: from a "[" outside comments to
// its matching "]", or to the CR LF that ends the line when none matches.
std::vector<bool> ExpressionBytes(std::string_view text);

// Zeros, plus signs and spaces leave the bytes in comments alone but with Change.
std::string RemoveZeros(std::string_view text, InComments inComments = InComments::Leave);
std::string RenumberBlocks(std::string_view text);
// Plus signs in expressions stay, but for those of a comment in one with Change.
std::string RemovePlusSigns(std::string_view text, InComments inComments = InComments::Leave);
// No blank at the start of the text or of a line (behind a CR LF), nor behind a letter.
std::string InsertSpaces(std::string_view text, InComments inComments = InComments::Leave);
// The replacement is put as given; an empty search text returns the text.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
// The lines of a text as the insertion panel lists them: cut at CR LF only,
// no empty last line behind a final CR LF.
std::vector<std::string> SplitLines(std::string_view text);
// Ticks beyond ticked.size() count as unticked.
std::string InsertLines(const std::vector<std::string>& lines, const std::vector<bool>& ticked,
                        std::string_view before, std::string_view after);
core::ProgramText ParseProgram(std::string_view bytes);
// One number run divided as scaling divides it behind a letter, by long
// division over decimal digits, a digit at a time; divisor is not 0.
std::string DivideNumberText(std::string_view numberText, double divisor);

// The sum check line by line with the general readers (every X, Y and Z
// read by ReadAxisWord, TextValue and Decimal::FromText, every figure
// written by NumberText): its listing, and its sums as the report reads them.
struct SumCheckResult {
  std::string listing;
  core::ScanSums sums;
};
SumCheckResult SumCheck(std::string_view text);

}  // namespace stankopis::reference
