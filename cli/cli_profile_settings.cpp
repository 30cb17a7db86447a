/*
 * Looks a profile up by name among those loaded from the editor's settings, writing error only
 * when the name is not found.
 */
#include "cli/cli_profile.h"
#include "link/profile_store.h"

namespace stankopis::cli {

std::optional<core::MachineProfile> LoadNamedProfile(std::string_view name, std::string& error) {
  const auto settings = link::EditorSettings();
  std::optional<core::MachineProfile> found = link::FindProfile(link::LoadProfiles(*settings), name);
  if (!found) error = "нет профиля станка «" + std::string(name) + "»";
  return found;
}

}  // namespace stankopis::cli
