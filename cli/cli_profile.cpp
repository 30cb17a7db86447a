/*
 * Layers the dialect from built-in defaults, the named profile and the command line, storing it
 * only on success; loadProfile is called only when a profile is named, so it may otherwise be
 * null.
 */
#include "cli/cli_profile.h"

namespace stankopis::cli {

std::string ChooseDialect(Invocation& invocation, ProfileLoader loadProfile) {
  core::ControlDialect dialect;
  if (!invocation.profile.empty()) {
    std::string error;
    const auto profile = loadProfile(invocation.profile, error);
    if (!profile) return error;
    dialect = profile->dialect;
  }
  if (invocation.defaultMode) dialect.defaultMode = *invocation.defaultMode;
  if (invocation.scaledLetters) dialect.scaledLetters = *invocation.scaledLetters;
  invocation.args.SetDialect(std::move(dialect));
  return {};
}

}  // namespace stankopis::cli
