/*
 * Translates a machine profile's choices to and from their short names, and brings typed axis
 * letters into one form. Each enum has a single table that serves both directions, so a name that
 * is written can be read back.
 */
#include "core/link/machine_profile.h"

#include <array>
#include <utility>

namespace stankopis::core {

namespace {

// Compares contents exactly, case included: "even" is found, while "Even" gives nothing and leaves
// the fallback to the caller.
template <typename Value, std::size_t N>
std::optional<Value> Named(const std::array<std::pair<const char*, Value>, N>& names, std::string_view name) {
  for (const auto& [text, value] : names) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// Never returns null: a value without a row gets the first row's name. A new enum value therefore
// needs its own row, or it would be written as "none" or "crlf" and read back as a different
// choice.
template <typename Value, std::size_t N>
const char* NameIn(const std::array<std::pair<const char*, Value>, N>& names, Value value) {
  for (const auto& [text, named] : names) {
    if (named == value) return text;
  }
  return names[0].first;
}

constexpr std::array<std::pair<const char*, Parity>, 3> kParities{
    {{"none", Parity::None}, {"even", Parity::Even}, {"odd", Parity::Odd}}};
constexpr std::array<std::pair<const char*, FlowControl>, 3> kFlows{
    {{"none", FlowControl::None}, {"xonxoff", FlowControl::XonXoff}, {"rtscts", FlowControl::RtsCts}}};
constexpr std::array<std::pair<const char*, EndOfBlock>, 4> kEnds{{{"crlf", EndOfBlock::CrLf},
                                                                   {"lf", EndOfBlock::Lf},
                                                                   {"cr", EndOfBlock::Cr},
                                                                   {"crcrlf", EndOfBlock::CrCrLf}}};
constexpr std::array<std::pair<const char*, DistanceMode>, 2> kDistanceModes{
    {{"incremental", DistanceMode::Incremental}, {"absolute", DistanceMode::Absolute}}};
constexpr std::array<std::pair<const char*, ArcCentreMode>, 2> kArcCentres{
    {{"relative", ArcCentreMode::Relative}, {"absolute", ArcCentreMode::Absolute}}};

}  // namespace

std::optional<Parity> ParityNamed(std::string_view name) { return Named(kParities, name); }
std::optional<FlowControl> FlowNamed(std::string_view name) { return Named(kFlows, name); }
std::optional<EndOfBlock> EndOfBlockNamed(std::string_view name) { return Named(kEnds, name); }
const char* NameOf(Parity parity) { return NameIn(kParities, parity); }
const char* NameOf(FlowControl flow) { return NameIn(kFlows, flow); }
const char* NameOf(EndOfBlock endOfBlock) { return NameIn(kEnds, endOfBlock); }
std::optional<DistanceMode> DistanceModeNamed(std::string_view name) { return Named(kDistanceModes, name); }
std::optional<ArcCentreMode> ArcCentresNamed(std::string_view name) { return Named(kArcCentres, name); }
const char* NameOf(DistanceMode mode) { return NameIn(kDistanceModes, mode); }
const char* NameOf(ArcCentreMode centres) { return NameIn(kArcCentres, centres); }

// "x, y z" gives "XYZ". Letters keep the order in which they were typed, and input of nothing but
// blanks and commas gives nothing.
std::optional<std::string> ScaledLettersFrom(std::string_view typed) {
  std::string letters;
  for (const char c : typed) {
    if (c == ' ' || c == ',') continue;
    // Folded before the checks below, so that "Xx" counts as a repeat and "g" is refused like "G".
    // Other bytes pass unchanged and fail the range test.
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    if (std::string_view("GMNOT").find(upper) != std::string_view::npos) return std::nullopt;
    if (letters.find(upper) != std::string::npos) return std::nullopt;
    letters.push_back(upper);
  }
  if (letters.empty()) return std::nullopt;
  return letters;
}

}  // namespace stankopis::core
