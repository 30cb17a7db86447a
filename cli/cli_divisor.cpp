/*
 * Maps the status that core::ReadDivisorText gives a --divisor text to a usage message, so the
 * batch tool refuses exactly what that reader refuses.
 */
#include "cli/cli_divisor.h"

#include "core/operations/scaling.h"

namespace stankopis::cli {

std::string DivisorUsageError(std::string_view text) {
  switch (core::ReadDivisorText(text).status) {
    case core::DivisorReading::Status::Number:
      return {};
    case core::DivisorReading::Status::NotANumber:
      return std::string("--divisor: ") + core::kDivisorNotANumber;
    case core::DivisorReading::Status::OutOfRange:
      return std::string("--divisor: ") + core::kDivisorOutOfRange;
  }
  return {};
}

}  // namespace stankopis::cli
