#include "cli/cli_sum_op.h"

#include "core/coordinate_scan.h"

namespace stankopis::cli {

namespace {

std::optional<std::string> Sum(std::string_view text, const OperationArgs&) {
  core::BlockTable table;
  core::ScanSums sums;
  core::ProgressStrip strip;
  const core::ScanOutput out = core::ScanCoordinates(text, table, sums, strip);
  std::string result;
  result.reserve(out.report.size() + 8 + out.listing.size());
  // The message box breaks its lines at a lone CR; a file needs CR LF.
  for (char c : out.report) {
    result += c;
    if (c == '\r') result += '\n';
  }
  result += "\r\n";
  result += out.listing;
  return result;
}

}  // namespace

Operation SumOperation() {
  return {"sum", "суммы и количество X, Y, Z и приращения каждого кадра («Сумма»)", {}, Sum};
}

}  // namespace stankopis::cli
