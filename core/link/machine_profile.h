#pragma once
// A machine's serial link settings, as a profile names them. Plain values:
// the link layer turns them into port settings, the shaping into bytes.

#include <optional>
#include <string>
#include <string_view>

#include "core/moves/program_moves.h"

namespace stankopis::core {

enum class Parity { None, Even, Odd };
enum class FlowControl { None, XonXoff, RtsCts };
enum class EndOfBlock { CrLf, Lf, Cr, CrCrLf };

struct MachineProfile {
  std::string name = "Станок 1";
  std::string port;  // a path such as /dev/ttyUSB0; empty until chosen
  int baud = 9600;
  int dataBits = 7;
  Parity parity = Parity::Even;
  int stopBits = 2;
  FlowControl flow = FlowControl::XonXoff;
  EndOfBlock endOfBlock = EndOfBlock::CrLf;
  int leader = 0;   // NUL characters before the program
  int trailer = 0;  // and after it
  bool addPercent = true;
  bool waitForDc1 = false;
  int blockDelayMs = 0;
  bool upperCase = false;
  bool dropComments = false;
  bool checkBeforeSending = true;
  int receiveSilenceSeconds = 10;
  // What the machining time is reckoned with.
  double rapidMmPerMin = 5000.0;
  double toolChangeSeconds = 5.0;
  double accelMmPerS2 = 0.0;  // 0: not reckoned
  // How this machine's control reads what a program leaves unsaid.
  ControlDialect dialect;

  bool operator==(const MachineProfile&) const = default;
};

inline constexpr int kMinBaud = 110;
inline constexpr int kMaxBaud = 115200;
inline constexpr int kMaxLeader = 500;
inline constexpr double kMaxRapidMmPerMin = 1e6;
inline constexpr double kMaxToolChangeSeconds = 3600.0;
inline constexpr double kMaxAccelMmPerS2 = 1e5;

// The letters scaling divides, as typed ("X Y Z I J", "xyzijkr"): upper case,
// blanks and commas dropped; nothing when a letter is not a Latin one, is
// repeated, or names a code or a number rather than a length (G, M, N, O, T).
std::optional<std::string> ScaledLettersFrom(std::string_view typed);

// The profile with every value brought into its range (a hand-edited
// settings file may hold anything).
MachineProfile Bounded(MachineProfile profile);

// The short names both the settings and the batch tool use for the choices:
// "none", "even", "odd"; "none", "xonxoff", "rtscts"; "crlf", "lf", "cr", "crcrlf".
std::optional<Parity> ParityNamed(std::string_view name);
std::optional<FlowControl> FlowNamed(std::string_view name);
std::optional<EndOfBlock> EndOfBlockNamed(std::string_view name);
const char* NameOf(Parity parity);
const char* NameOf(FlowControl flow);
const char* NameOf(EndOfBlock endOfBlock);
// "incremental", "absolute"; "relative", "absolute".
std::optional<DistanceMode> DistanceModeNamed(std::string_view name);
std::optional<ArcCentreMode> ArcCentresNamed(std::string_view name);
const char* NameOf(DistanceMode mode);
const char* NameOf(ArcCentreMode centres);

// Bits on the line for one character: start, data, parity and stop bits.
int BitsPerCharacter(const MachineProfile& profile);

}  // namespace stankopis::core
