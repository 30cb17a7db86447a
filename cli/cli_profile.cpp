#include "cli/cli_profile.h"

#include "link/profile_store.h"

namespace stankopis::cli {

std::optional<core::MachineProfile> LoadNamedProfile(std::string_view name, std::string& error) {
  const auto settings = link::EditorSettings();
  std::optional<core::MachineProfile> found = link::FindProfile(link::LoadProfiles(*settings), name);
  if (!found) error = "нет профиля станка «" + std::string(name) + "»";
  return found;
}

std::string ChooseDialect(Invocation& invocation) {
  core::ControlDialect dialect;
  if (!invocation.profile.empty()) {
    std::string error;
    const auto profile = LoadNamedProfile(invocation.profile, error);
    if (!profile) return error;
    dialect = profile->dialect;
  }
  if (invocation.defaultMode) dialect.defaultMode = *invocation.defaultMode;
  if (invocation.scaledLetters) dialect.scaledLetters = *invocation.scaledLetters;
  invocation.args.SetDialect(std::move(dialect));
  return {};
}

}  // namespace stankopis::cli
