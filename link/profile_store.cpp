/*
 * Carries machine profiles between Qt settings and core::MachineProfile, one entry per machine in
 * the settings array "machines". Reading begins with the defaults, takes over what an entry holds
 * in readable form and passes the result through core::Bounded; saving replaces the whole array.
 * The two directions are tied together only by the key strings and the short names of the choices,
 * so a field added or renamed has to change in both. The dialect's keys lie flat in the same entry
 * as the others.
 */
#include "link/profile_store.h"

#include <array>
#include <memory>
#include <utility>

namespace stankopis::link {

namespace {

// The fallback stands in for a missing key only; a key stored empty comes back as an empty string.
std::string Text(const QSettings& settings, const char* key, const std::string& fallback) {
  return settings.value(QLatin1String(key), QString::fromStdString(fallback)).toString().toStdString();
}

// Text that is no number gives the fallback, not the 0 that toInt returns on failure: "96x0" kept
// for baud reads as the default baud. Ranges are left to core::Bounded.
int Number(const QSettings& settings, const char* key, int fallback) {
  bool ok = false;
  const int value = settings.value(QLatin1String(key), fallback).toInt(&ok);
  return ok ? value : fallback;
}

double Real(const QSettings& settings, const char* key, double fallback) {
  bool ok = false;
  const double value = settings.value(QLatin1String(key), fallback).toDouble(&ok);
  return ok ? value : fallback;
}

// toBool reports no failure: of stored text, "false", "0" and an empty string read as false, other
// text as true.
bool Flag(const QSettings& settings, const char* key, bool fallback) {
  return settings.value(QLatin1String(key), fallback).toBool();
}

}  // namespace

namespace {

// A profile kept before dialects were has none: it reads as the defaults.
void ReadDialect(const QSettings& settings, core::ControlDialect& dialect) {
  // Keys are looked up in the array entry the caller has selected, so this has to run between
  // setArrayIndex and endArray. A missing key falls back to the default's name, and value_or
  // catches a stored name that the lookup does not know.
  const core::ControlDialect d;
  dialect.defaultMode =
      DistanceModeNamed(Text(settings, "defaultMode", NameOf(d.defaultMode))).value_or(d.defaultMode);
  dialect.arcCentres =
      ArcCentresNamed(Text(settings, "arcCentres", NameOf(d.arcCentres))).value_or(d.arcCentres);
  dialect.scaledLetters = Text(settings, "scaledLetters", d.scaledLetters);
}

}  // namespace

std::vector<core::MachineProfile> LoadProfiles(QSettings& settings) {
  std::vector<core::MachineProfile> profiles;
  // Gives 0 when the array is absent; the loop is then skipped and the default profile is added
  // below.
  const int count = settings.beginReadArray(QStringLiteral("machines"));
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    const core::MachineProfile d;
    core::MachineProfile p;
    p.name = Text(settings, "name", d.name);
    p.port = Text(settings, "port", d.port);
    p.baud = Number(settings, "baud", d.baud);
    p.dataBits = Number(settings, "dataBits", d.dataBits);
    p.parity = ParityNamed(Text(settings, "parity", NameOf(d.parity))).value_or(d.parity);
    p.stopBits = Number(settings, "stopBits", d.stopBits);
    p.flow = FlowNamed(Text(settings, "flow", NameOf(d.flow))).value_or(d.flow);
    p.endOfBlock = EndOfBlockNamed(Text(settings, "endOfBlock", NameOf(d.endOfBlock))).value_or(d.endOfBlock);
    p.leader = Number(settings, "leader", d.leader);
    p.trailer = Number(settings, "trailer", d.trailer);
    p.addPercent = Flag(settings, "addPercent", d.addPercent);
    p.waitForDc1 = Flag(settings, "waitForDc1", d.waitForDc1);
    p.blockDelayMs = Number(settings, "blockDelayMs", d.blockDelayMs);
    p.upperCase = Flag(settings, "upperCase", d.upperCase);
    p.dropComments = Flag(settings, "dropComments", d.dropComments);
    p.checkBeforeSending = Flag(settings, "checkBeforeSending", d.checkBeforeSending);
    p.receiveSilenceSeconds = Number(settings, "receiveSilenceSeconds", d.receiveSilenceSeconds);
    p.rapidMmPerMin = Real(settings, "rapidMmPerMin", d.rapidMmPerMin);
    p.toolChangeSeconds = Real(settings, "toolChangeSeconds", d.toolChangeSeconds);
    p.accelMmPerS2 = Real(settings, "accelMmPerS2", d.accelMmPerS2);
    ReadDialect(settings, p.dialect);
    if (!p.name.empty()) profiles.push_back(core::Bounded(p));
  }
  settings.endArray();
  // Callers can count on at least one profile; an empty list that was saved comes back as one
  // default machine.
  if (profiles.empty()) profiles.emplace_back();
  return profiles;
}

void SaveProfiles(QSettings& settings, const std::vector<core::MachineProfile>& profiles) {
  // Writing an array touches only the entries it is given: going from three machines to one would
  // leave the keys of the second and third behind.
  settings.remove(QStringLiteral("machines"));
  settings.beginWriteArray(QStringLiteral("machines"), static_cast<int>(profiles.size()));
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    settings.setArrayIndex(static_cast<int>(i));
    const core::MachineProfile& p = profiles[i];
    settings.setValue(QStringLiteral("name"), QString::fromStdString(p.name));
    settings.setValue(QStringLiteral("port"), QString::fromStdString(p.port));
    settings.setValue(QStringLiteral("baud"), p.baud);
    settings.setValue(QStringLiteral("dataBits"), p.dataBits);
    // Choices are stored by name, so reordering the enumerators leaves kept settings valid, while
    // renaming one makes old entries read as the default.
    settings.setValue(QStringLiteral("parity"), QLatin1String(NameOf(p.parity)));
    settings.setValue(QStringLiteral("stopBits"), p.stopBits);
    settings.setValue(QStringLiteral("flow"), QLatin1String(NameOf(p.flow)));
    settings.setValue(QStringLiteral("endOfBlock"), QLatin1String(NameOf(p.endOfBlock)));
    settings.setValue(QStringLiteral("leader"), p.leader);
    settings.setValue(QStringLiteral("trailer"), p.trailer);
    settings.setValue(QStringLiteral("addPercent"), p.addPercent);
    settings.setValue(QStringLiteral("waitForDc1"), p.waitForDc1);
    settings.setValue(QStringLiteral("blockDelayMs"), p.blockDelayMs);
    settings.setValue(QStringLiteral("upperCase"), p.upperCase);
    settings.setValue(QStringLiteral("dropComments"), p.dropComments);
    settings.setValue(QStringLiteral("checkBeforeSending"), p.checkBeforeSending);
    settings.setValue(QStringLiteral("receiveSilenceSeconds"), p.receiveSilenceSeconds);
    settings.setValue(QStringLiteral("rapidMmPerMin"), p.rapidMmPerMin);
    settings.setValue(QStringLiteral("toolChangeSeconds"), p.toolChangeSeconds);
    settings.setValue(QStringLiteral("accelMmPerS2"), p.accelMmPerS2);
    settings.setValue(QStringLiteral("defaultMode"), QLatin1String(NameOf(p.dialect.defaultMode)));
    settings.setValue(QStringLiteral("arcCentres"), QLatin1String(NameOf(p.dialect.arcCentres)));
    settings.setValue(QStringLiteral("scaledLetters"), QString::fromStdString(p.dialect.scaledLetters));
  }
  settings.endArray();
  // Written out now, not at a later turn of the event loop, so that another process opening the
  // settings finds the new list.
  settings.sync();
}

std::optional<core::MachineProfile> FindProfile(const std::vector<core::MachineProfile>& profiles,
                                                std::string_view name) {
  // The comparison is exact, case included; of two profiles with one name the earlier wins, and
  // the caller gets a copy.
  for (const core::MachineProfile& profile : profiles) {
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

// Organisation and application are spelled out, so the store does not depend on the names set in
// the running program's QCoreApplication.
std::unique_ptr<QSettings> EditorSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("stankopis"), QStringLiteral("stankopis"));
}

}  // namespace stankopis::link
