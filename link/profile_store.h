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

// The short names of the profiles' choices, kept in the settings.
using core::ArcCentresNamed;
using core::DistanceModeNamed;
using core::EndOfBlockNamed;
using core::FlowNamed;
using core::NameOf;
using core::ParityNamed;

}  // namespace stankopis::link
