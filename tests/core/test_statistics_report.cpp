#include "core/moves/statistics_report.h"

#include <gtest/gtest.h>

#include <limits>

namespace stankopis::core {
namespace {

TEST(StatisticsReport, DurationsAndFiguresAsWritten) {
  const struct {
    double seconds;
    const char* text;
  } durations[] = {
      {0, "0:00:00"},    {59.4, "0:00:59"},   {59.5, "0:01:00"},
      {3723, "1:02:03"}, {3599.6, "1:00:00"}, {100 * 3600 + 1, "100:00:01"},
      {-3, "0:00:00"},
  };
  for (const auto& d : durations) EXPECT_EQ(DurationText(d.seconds), d.text) << d.seconds;
  const struct {
    double value;
    int decimals;
    const char* text;
  } figures[] = {
      {12.5, 3, "12.500"},
      {-1.26, 1, "-1.3"},
      // What rounds to zero is written without a sign.
      {-0.0004, 3, "0.000"},
      {-0.0, 3, "0.000"},
      {-0.04, 1, "0.0"},
      {std::numeric_limits<double>::infinity(), 3, "—"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "—"},
  };
  for (const auto& f : figures) EXPECT_EQ(FixedText(f.value, f.decimals), f.text) << f.value;
}

// What the batch tool's golden report does not show: a program in inches
// that switches units, an axis that never moved, and the time with an
// acceleration.
TEST(StatisticsReport, UnitsSwitchStillAxesAndTheTimeWithAcceleration) {
  ProgramStatistics s;
  s.units = Units::Inches;
  s.unitsSwitch = true;
  s.bounds[0].Take(-1.0);
  s.bounds[0].Take(2.0);
  s.cuttingSeconds = 3723;
  s.accelSeconds = 3798;
  const std::string report = StatisticsReport(s, {5000, 5, 500});
  for (const char* line : {
           "Единицы: дюймы (G20), программа переключает единицы: длины пересчитаны\n",
           "  X: от -1.000 до 2.000 дюйм, размер 3.000\n",
           "  Y: не двигалась\n",
           "Время резания: 1:02:03 (3723.0 с)\n",
           "С разгоном и торможением (500 мм/с²): 1:03:18 (3798.0 с)\n",
       })
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  s.accelSeconds.reset();
  EXPECT_EQ(StatisticsReport(s, {}).find("С разгоном"), std::string::npos);
}

}  // namespace
}  // namespace stankopis::core
