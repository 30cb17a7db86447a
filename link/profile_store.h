#pragma once
// Machine profiles kept in the settings, shared by the editor and the batch
// tool, and the short names both use for the profiles' choices.

#include <QSettings>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"

namespace stankopis::link {

// The profiles in the settings; "Станок 1" with its defaults when there are none.
std::vector<core::MachineProfile> LoadProfiles(QSettings& settings);
void SaveProfiles(QSettings& settings, const std::vector<core::MachineProfile>& profiles);
// The profile of that name, or nothing.
std::optional<core::MachineProfile> FindProfile(const std::vector<core::MachineProfile>& profiles,
                                                std::string_view name);

// The editor's own settings, as the batch tool reads them.
std::unique_ptr<QSettings> EditorSettings();

// "none", "even", "odd"; "none", "xonxoff", "rtscts"; "crlf", "lf", "cr", "crcrlf".
std::optional<core::Parity> ParityNamed(std::string_view name);
std::optional<core::FlowControl> FlowNamed(std::string_view name);
std::optional<core::EndOfBlock> EndOfBlockNamed(std::string_view name);
const char* NameOf(core::Parity parity);
const char* NameOf(core::FlowControl flow);
const char* NameOf(core::EndOfBlock endOfBlock);
// "incremental", "absolute"; "relative", "absolute".
std::optional<core::DistanceMode> DistanceModeNamed(std::string_view name);
std::optional<core::ArcCentreMode> ArcCentresNamed(std::string_view name);
const char* NameOf(core::DistanceMode mode);
const char* NameOf(core::ArcCentreMode centres);

}  // namespace stankopis::link
