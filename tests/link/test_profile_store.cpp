/*
 * Writes machine profiles through QSettings to an INI file in a temporary directory and checks
 * what LoadProfiles makes of it. The store is read in three states: empty, freshly saved by
 * SaveProfiles, and altered key by key as if by hand. The altered state builds on the saved one,
 * so the steps of the second test depend on their order. Each test has its own directory, so no
 * settings pass from one to the other.
 */
#include "link/profile_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace stankopis::link {
namespace {

TEST(MachineProfiles, FirstRunOffersTheDefaultMachine) {
  QTemporaryDir dir;
  // Nothing has been written at this path yet, so the profile below comes from the loader and not
  // from stored keys.
  QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
  const std::vector<core::MachineProfile> profiles = LoadProfiles(settings);
  ASSERT_EQ(profiles.size(), 1u);
  const core::MachineProfile& p = profiles[0];
  EXPECT_EQ(p.name, "Станок 1");
  EXPECT_EQ(p.baud, 9600);
  EXPECT_EQ(p.dataBits, 7);
  EXPECT_EQ(p.parity, core::Parity::Even);
  EXPECT_EQ(p.stopBits, 2);
  EXPECT_EQ(p.flow, core::FlowControl::XonXoff);
  EXPECT_EQ(p.endOfBlock, core::EndOfBlock::CrLf);
  EXPECT_TRUE(p.addPercent);
  EXPECT_TRUE(p.checkBeforeSending);
  EXPECT_EQ(p.dialect.defaultMode, core::DistanceMode::Incremental);
  EXPECT_EQ(p.dialect.arcCentres, core::ArcCentreMode::Relative);
  EXPECT_EQ(p.dialect.scaledLetters, "XYZIJKR");
}

TEST(MachineProfiles, RoundTripAndOutOfRangeValues) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.ini"));
  // Wherever the first test shows a default, the value set here differs from it (baud 19200
  // against 9600, parity Odd against Even), so a field lost in saving or loading shows up as its
  // default.
  core::MachineProfile lathe;
  lathe.name = "Токарный";
  lathe.port = "/dev/ttyUSB1";
  lathe.baud = 19200;
  lathe.dataBits = 8;
  lathe.parity = core::Parity::Odd;
  lathe.stopBits = 1;
  lathe.flow = core::FlowControl::RtsCts;
  lathe.endOfBlock = core::EndOfBlock::CrCrLf;
  lathe.leader = 120;
  lathe.trailer = 30;
  lathe.addPercent = false;
  lathe.waitForDc1 = true;
  lathe.blockDelayMs = 25;
  lathe.upperCase = true;
  lathe.dropComments = true;
  lathe.checkBeforeSending = false;
  lathe.receiveSilenceSeconds = 7;
  lathe.rapidMmPerMin = 12000.5;
  lathe.toolChangeSeconds = 2.5;
  lathe.accelMmPerS2 = 800;
  lathe.dialect = {core::DistanceMode::Absolute, core::ArcCentreMode::Absolute, "XYZIJ"};
  {
    // Leaving this scope destroys the QSettings, which flushes its changes to the file before a
    // second object opens the same path.
    QSettings settings(path, QSettings::IniFormat);
    SaveProfiles(settings, {core::MachineProfile{}, lathe});
  }
  QSettings settings(path, QSettings::IniFormat);
  const std::vector<core::MachineProfile> loaded = LoadProfiles(settings);
  ASSERT_EQ(loaded.size(), 2u);
  const core::MachineProfile& p = loaded[1];
  EXPECT_EQ(p.name, lathe.name);
  EXPECT_EQ(p.port, lathe.port);
  EXPECT_EQ(p.baud, 19200);
  EXPECT_EQ(p.dataBits, 8);
  EXPECT_EQ(p.parity, core::Parity::Odd);
  EXPECT_EQ(p.stopBits, 1);
  EXPECT_EQ(p.flow, core::FlowControl::RtsCts);
  EXPECT_EQ(p.endOfBlock, core::EndOfBlock::CrCrLf);
  EXPECT_EQ(p.leader, 120);
  EXPECT_EQ(p.trailer, 30);
  EXPECT_FALSE(p.addPercent);
  EXPECT_TRUE(p.waitForDc1);
  EXPECT_EQ(p.blockDelayMs, 25);
  EXPECT_TRUE(p.upperCase);
  EXPECT_TRUE(p.dropComments);
  EXPECT_FALSE(p.checkBeforeSending);
  EXPECT_EQ(p.receiveSilenceSeconds, 7);
  // Compared without a tolerance: a fraction of .5 is exact in binary, so it must come back
  // unchanged.
  EXPECT_EQ(p.rapidMmPerMin, 12000.5);
  EXPECT_EQ(p.toolChangeSeconds, 2.5);
  EXPECT_EQ(p.accelMmPerS2, 800);
  EXPECT_EQ(loaded[0].accelMmPerS2, 0) << "no acceleration unless one is given";
  EXPECT_EQ(p.dialect.defaultMode, core::DistanceMode::Absolute);
  EXPECT_EQ(p.dialect.arcCentres, core::ArcCentreMode::Absolute);
  EXPECT_EQ(p.dialect.scaledLetters, "XYZIJ");
  // The first profile keeps the defaults it was saved with.
  EXPECT_EQ(loaded[0].dialect.defaultMode, core::DistanceMode::Incremental);
  EXPECT_EQ(loaded[0].dialect.scaledLetters, "XYZIJKR");
  EXPECT_EQ(FindProfile(loaded, "Токарный")->baud, 19200);
  EXPECT_FALSE(FindProfile(loaded, "нет такого"));

  // A hand-edited file: values out of range are brought back, unknown names fall back.
  settings.setValue(QStringLiteral("machines/2/baud"), 5000000);
  // Groups count from one: machines/2 is loaded[1], the lathe.
  settings.setValue(QStringLiteral("machines/2/leader"), 9999);
  settings.setValue(QStringLiteral("machines/2/parity"), QStringLiteral("mark"));
  // Text that is no number gives the default 7, not the 8 saved before.
  settings.setValue(QStringLiteral("machines/2/dataBits"), QStringLiteral("x"));
  settings.setValue(QStringLiteral("machines/2/rapidMmPerMin"), -5);
  // Qt's text conversion accepts "nan" as a number, and NaN compares false with both ends of a
  // range, yet the load must still end at 0.0.
  settings.setValue(QStringLiteral("machines/2/toolChangeSeconds"), QStringLiteral("nan"));
  settings.setValue(QStringLiteral("machines/2/accelMmPerS2"), 1e300);
  // The fallback is the default Incremental, although the lathe was saved as Absolute.
  settings.setValue(QStringLiteral("machines/2/defaultMode"), QStringLiteral("G90"));
  // One letter that is not accepted discards the whole set: the result is the default XYZIJKR, not
  // XY.
  settings.setValue(QStringLiteral("machines/2/scaledLetters"), QStringLiteral("XYG"));
  const core::MachineProfile edited = LoadProfiles(settings)[1];
  EXPECT_EQ(edited.baud, core::kMaxBaud);
  EXPECT_EQ(edited.leader, core::kMaxLeader);
  EXPECT_EQ(edited.parity, core::Parity::Even);
  EXPECT_EQ(edited.dataBits, 7);
  EXPECT_EQ(edited.rapidMmPerMin, 1.0);
  EXPECT_EQ(edited.toolChangeSeconds, 0.0);
  EXPECT_EQ(edited.accelMmPerS2, core::kMaxAccelMmPerS2);
  EXPECT_EQ(edited.dialect.defaultMode, core::DistanceMode::Incremental);
  EXPECT_EQ(edited.dialect.scaledLetters, "XYZIJKR");
  // Typed in lower case with blanks, the letters are kept as scaling reads them.
  settings.setValue(QStringLiteral("machines/2/scaledLetters"), QStringLiteral("x y z"));
  EXPECT_EQ(LoadProfiles(settings)[1].dialect.scaledLetters, "XYZ");
}

}  // namespace
}  // namespace stankopis::link
