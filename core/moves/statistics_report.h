#pragma once
// The statistics as the user reads them, in Russian (UTF-8): the window
// shows this text and the batch tool prints it.

#include <string>

#include "core/moves/program_statistics.h"

namespace stankopis::core {

// "1:02:03" for 3723 s; whole seconds, rounded.
std::string DurationText(double seconds);
// A length or a rate with three decimals and a point: "12.500".
std::string FixedText(double value, int decimals = 3);

std::string StatisticsReport(const ProgramStatistics& statistics, const MachineRates& rates);

// How the time with an acceleration is reckoned, for the window's help.
std::string AccelerationRule();

}  // namespace stankopis::core
