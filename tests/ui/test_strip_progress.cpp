// The strip's arithmetic: what the walks' reports turn into in twips.

#include <QTest>
#include <utility>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "ui/strip_progress.h"

using stankopis::ui::ProgressStrip;
namespace core = stankopis::core;

namespace {

// Single precision, as the strip reckons.
float Single(double value) { return static_cast<float>(value); }

// The strip as a walk leaves it at each report: what it would show if the
// walk stopped there.
class ReportedStrip : public ProgressStrip {
 public:
  using ProgressStrip::ProgressStrip;
  void At(std::int64_t position) override {
    ProgressStrip::At(position);
    reports_.emplace_back(position, Width());
  }
  // Whether the walk reported and every width was step x position.
  bool MovedBy(float step) const {
    for (const auto& [position, width] : reports_)
      if (width != Single(static_cast<double>(step) * static_cast<double>(position))) return false;
    return !reports_.empty();
  }

 private:
  std::vector<std::pair<std::int64_t, float>> reports_;
};

}  // namespace

class StripProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void beginAtAndFinish() {
    ReportedStrip strip(4754.6f);
    strip.Begin(9);
    QCOMPARE(strip.Width(), 0.0f);
    strip.At(4);
    strip.At(9);
    QVERIFY(strip.MovedBy(Single(static_cast<double>(4754.6f) / 9.0)));
    // The whole number of the width it began with.
    strip.Finish(false);
    QCOMPARE(strip.Width(), 4755.0f);
    QCOMPARE(strip.RedrawRequests(), 0);
    strip.Finish(true);
    QCOMPARE(strip.RedrawRequests(), 1);

    ProgressStrip empty(100.4f);
    empty.Begin(0);
    empty.At(5);
    QCOMPARE(empty.Width(), 0.0f);
    empty.Finish(false);
    QCOMPARE(empty.Width(), 100.0f);
  }

  // The end states the strip shows after each walk.
  void endStatesOfTheWalks() {
    // Zeros, renumbering and spaces report no position on the way: only
    // their ends are ever shown.
    ProgressStrip zeros(100.6f);
    core::RunOperation(core::OperationId::RemoveZeros, "N0010 X5", {}, {&zeros});
    QCOMPARE(zeros.Width(), 101.0f);
    QCOMPARE(zeros.RedrawRequests(), 1);

    ProgressStrip renumber(100.6f);
    core::RunOperation(core::OperationId::Renumber, "N5\r\nN6", {}, {&renumber});
    QCOMPARE(renumber.Width(), 101.0f);
    QCOMPARE(renumber.RedrawRequests(), 0);

    ProgressStrip spaces(100.4f);
    core::RunOperation(core::OperationId::InsertSpaces, "g0x1y2", {}, {&spaces});
    QCOMPARE(spaces.Width(), 100.0f);

    for (const char* text : {"X100 Y5", ""}) {
      ProgressStrip scale(4755.3f);
      core::OperationInputs inputs;
      inputs.divisorText = "100";
      core::RunOperation(core::OperationId::Scale, text, inputs, {&scale});
      QCOMPARE(scale.Width(), 4755.0f);
      QCOMPARE(scale.RedrawRequests(), 1);
    }

    core::ScanSums sums;
    ReportedStrip scan(100.4f);
    core::ScanCoordinates("X1", sums, &scan);
    QVERIFY(scan.MovedBy(50.2f));
    QCOMPARE(scan.Width(), 100.0f);

    ProgressStrip untouched(100.6f);
    core::RunOperation(core::OperationId::RemoveZeros, "", {}, {&untouched});
    QCOMPARE(untouched.Width(), 100.6f);
  }
};

// The strip is tested as plain arithmetic, so no GUI application is needed.
QTEST_GUILESS_MAIN(StripProgressTest)
#include "test_strip_progress.moc"
