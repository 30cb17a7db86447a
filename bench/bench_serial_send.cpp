// A 1,000,000-block program sent from the editor through a pseudo-terminal
// at full speed: throughput, the editor's peak memory, and the longest gap
// between two ticks of a 10 ms timer on the window's event loop meanwhile.
// Not a test: figures for the record.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "bench_support.h"
#include "link/profile_store.h"
#include "scripted_services.h"
#include "ui/machine_controller.h"

using namespace stankopis;

namespace {

// Resident memory now, from /proc/self/statm.
double ResidentMB() {
  long pages = 0, resident = 0;
  // If the file cannot be opened or parsed, the result is 0 MB. Both counts are in pages, so 25600
  // resident pages of 4096 bytes give 100 MB.
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A high-water mark that never falls: the figure taken after sending also covers opening the
// program and generating its text.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 1000000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.nc"));
  {
    // The scope frees the text before the window exists, and the temporary stream is closed, so
    // flushed, before the file is opened.
    const std::string program = bench::GeneratedProgram(blocks, bench::Shape::Walk);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(program.data(), static_cast<std::streamsize>(program.size()));
  }

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(master);
  ::unlockpt(master);
  // Held open for the whole run: with no slave descriptor open, reads from the master fail with
  // EIO on Linux.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  std::atomic<long long> received{0};
  std::atomic<bool> done{false};
  // Plays the machine by draining the master; otherwise the pty's buffer would fill and stall the
  // sender. The 50 ms poll timeout lets the loop notice done when nothing arrives.
  std::thread machine([&] {
    char buffer[1 << 16];
    while (!done) {
      pollfd watched{master, POLLIN, 0};
      if (::poll(&watched, 1, 50) <= 0) continue;
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) received += got;
    }
  });

  ui::testing::ScriptedServices services;
  core::BlockTable table;
  ui::MainWindow window(services, table);
  window.show();
  window.OpenProgramFile(path);
  const long openedKiB = PeakKiB();
  core::MachineProfile profile;
  profile.port = ::ptsname(master);
  profile.flow = core::FlowControl::None;
  profile.checkBeforeSending = false;
  link::SaveProfiles(services.Settings(), {profile});
  ui::MachineController& controller = *window.findChild<ui::MachineController*>();
  controller.ReloadProfile();

  const double residentBefore = ResidentMB();
  double residentDuring = residentBefore;
  QElapsedTimer clock;
  qint64 lastTick = 0, longestGap = 0;
  QTimer ticks;
  ticks.setInterval(10);
  // Ticks at 10, 20 and 95 ms give a longest gap of 75. Memory is sampled here too, so a rise and
  // fall between ticks goes unseen.
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
    residentDuring = std::max(residentDuring, ResidentMB());
  });
  clock.start();
  ticks.start();
  QElapsedTimer startClock;
  startClock.start();
  window.findChild<QAction*>(QStringLiteral("sendAction"))->trigger();
  const qint64 startMs = startClock.elapsed();
  QEventLoop loop;
  QTimer check;
  check.setInterval(20);
  // Also ends the wait when the send stops early, so the printed status and byte count tell how it
  // went. Polling can add about 20 ms to the measured time.
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (!controller.IsBusy()) loop.quit();
  });
  check.start();
  loop.exec();
  // Taken before the sleep below, which therefore does not lower the throughput.
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  ticks.stop();
  // Let the reader take what the pty still holds.
  QThread::msleep(200);
  // The reader uses master and received, so it is stopped and joined before the count is printed
  // and the descriptor closed.
  done = true;
  machine.join();
  std::printf("blocks %d, bytes %lld, %.2f s, %.1f MB/s\n", blocks, received.load(), seconds,
              static_cast<double>(received.load()) / seconds / 1e6);
  std::printf("status: %s\n",
              window.findChild<QLabel*>(QStringLiteral("machineStatus"))->text().toUtf8().constData());
  std::printf("peak memory: %.1f MB after opening, %.1f MB after sending\n", openedKiB / 1024.0,
              PeakKiB() / 1024.0);
  std::printf("resident: %.1f MB before the send, at most %.1f MB during it\n", residentBefore,
              residentDuring);
  std::printf("longest gap between 10 ms ticks: %lld ms (starting the send took %lld ms)\n",
              static_cast<long long>(longestGap), static_cast<long long>(startMs));
  ::close(slave);
  ::close(master);
  services.AnswerMessage(ui::MessageAnswer::Yes);
  return 0;
}
