// The strip's arithmetic: what the walks' reports turn into in twips.

#include <QTest>

#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/scaling.h"
#include "ui/strip_progress.h"

using stankopis::ui::ProgressStrip;
namespace core = stankopis::core;

class StripProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void beginAtAndFinish() {
    ProgressStrip strip(4754.6f);
    strip.Begin(9);
    QCOMPARE(strip.Width(), 0.0f);
    QCOMPARE(strip.Full(), 4755);
    QCOMPARE(strip.Step(), static_cast<float>(static_cast<double>(4754.6f) / 9.0));
    strip.At(9);
    QCOMPARE(strip.Width(), static_cast<float>(static_cast<double>(strip.Step()) * 9.0));
    strip.Finish(false);
    QCOMPARE(strip.Width(), 4755.0f);
    QCOMPARE(strip.RedrawRequests(), 0);
    strip.Finish(true);
    QCOMPARE(strip.RedrawRequests(), 1);

    ProgressStrip empty(100.4f);
    empty.Begin(0);
    QCOMPARE(empty.Step(), 0.0f);
    empty.Finish(false);
    QCOMPARE(empty.Width(), 100.0f);
  }

  // The end states the strip shows after each walk.
  void endStatesOfTheWalks() {
    ProgressStrip zeros(100.6f);
    core::RunOperation(core::OperationId::RemoveZeros, "N0010 X5", {}, {&zeros});
    QCOMPARE(zeros.Width(), 101.0f);
    QCOMPARE(zeros.Step(), static_cast<float>(static_cast<double>(100.6f) / 8.0));
    QCOMPARE(zeros.RedrawRequests(), 1);

    ProgressStrip renumber(100.6f);
    core::RunOperation(core::OperationId::Renumber, "N5\r\nN6", {}, {&renumber});
    QCOMPARE(renumber.Width(), 101.0f);
    QCOMPARE(renumber.RedrawRequests(), 0);

    ProgressStrip spaces(100.4f);
    core::RunOperation(core::OperationId::InsertSpaces, "g0x1y2", {}, {&spaces});
    QCOMPARE(spaces.Step(), static_cast<float>(100.0 / 8.0));
    QCOMPARE(spaces.Width(), 100.0f);
    ProgressStrip unspaced(100.4f);
    core::RunOperation(core::OperationId::InsertSpaces, "N10 G01", {}, {&unspaced});
    QCOMPARE(unspaced.Step(), static_cast<float>(static_cast<double>(100.4f) / 7.0));

    for (const char* text : {"X100 Y5", ""}) {
      ProgressStrip scale(4755.3f);
      core::ScaleCoordinates(text, 100.0f, &scale);
      QCOMPARE(scale.Width(), 4755.0f);
      QCOMPARE(scale.RedrawRequests(), 1);
    }

    core::ScanSums sums;
    ProgressStrip scan(100.4f);
    core::ScanCoordinates("X1", sums, &scan);
    QCOMPARE(scan.Step(), 50.2f);
    QCOMPARE(scan.Width(), 100.0f);

    ProgressStrip untouched(100.6f);
    core::RunOperation(core::OperationId::RemoveZeros, "", {}, {&untouched});
    QCOMPARE(untouched.Width(), 100.6f);
  }
};

QTEST_GUILESS_MAIN(StripProgressTest)
#include "test_strip_progress.moc"
