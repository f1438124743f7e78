// The desktop window under load, for bench/window.sh.
//
//   bench_window stall            the window on the data folder of APPDATA: START, and the
//                                 statistics refreshed again as soon as each refresh is drawn,
//                                 until every card shows the end of the first cycle; prints the
//                                 worst lateness of a 10 ms timer on the UI thread
//   bench_window paint arvesto    prints the wall clock (ns since the epoch) once the main
//   bench_window paint minimal    window, or a one-label window, has been painted, and ends
//   bench_window idle arvesto     one refresh drawn (period "Toate"), then 3 s idle: prints the
//   bench_window idle minimal     resident memory; the one-label window for comparison

#include "app/arvesto_app.h"
#include "app/colors.h"
#include "app/stats_tab.h"
#include "app/status_card.h"
#include "settings/app_paths.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

long long wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double resident_mb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// Times every event the UI thread handles, outermost only: the longest is the longest stretch
// of the program's own work on the UI thread, apart from waits for the processor.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        --depth;
        const qint64 took = timer.nsecsElapsed();
        if (took > longest_event_ns) longest_event_ns = took;
        return handled;
    }

    qint64 longest_event_ns = 0;

private:
    int depth = 0;
};

// Calls `done` once the first paint of any widget has been handled in full.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> on_painted) : done(std::move(on_painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && done) {
            QTimer::singleShot(0, qApp, std::move(done));
            done = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> done;
};

std::unique_ptr<QWidget> minimal_window() {
    auto window = std::make_unique<QLabel>(QStringLiteral("Arvesto"));
    window->resize(1000, 800);
    return window;
}

std::unique_ptr<arvesto::ArvestoApp> arvesto_window() {
    const arvesto::AppPaths paths = arvesto::AppPaths::from_environment();
    arvesto::create_data_folders(paths, nullptr);
    return std::make_unique<arvesto::ArvestoApp>(arvesto::AppSetup::standard(paths));
}

// The window fills its other tabs right after its first paint.
void wait_for_other_tabs(const arvesto::ArvestoApp& window) {
    while (window.stats_tab == nullptr)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool cycle_ended(const arvesto::ArvestoApp& window) {
    for (const auto& [id, card] : window.status_labels) {
        const QString text = card->state_text();
        if (text != QStringLiteral("✅ Finalizat") && !text.startsWith(QStringLiteral("❌")))
            return false;
    }
    return true;
}

int stall() {
    auto window = arvesto_window();
    window->show();
    wait_for_other_tabs(*window);
    window->select_tab(QStringLiteral("📈 Statistici"));
    arvesto::StatsTab* stats = window->stats_tab;
    stats->stats_period->setCurrentText(QStringLiteral("Toate"));

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    qint64 late_ticks = 0;  // more than one frame (16 ms) late
    qint64 ticks = 0;
    int refreshes = 0;
    bool was_loading = stats->loading();

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 lateness = now - last - 10'000'000;
        last = now;
        ++ticks;
        if (lateness > worst) worst = lateness;
        if (lateness > 16'000'000) ++late_ticks;
        if (was_loading && !stats->loading()) ++refreshes;
        if (!stats->loading()) stats->refresh_stats();
        was_loading = stats->loading();
        if (cycle_ended(*window)) QCoreApplication::exit(0);
    });
    QTimer::singleShot(500, window.get(), [&] {
        last = clock.nsecsElapsed();
        static_cast<TimedApplication*>(qApp)->longest_event_ns = 0;  // the window's start apart
        tick.start();
        window->start_sync();
    });
    const qint64 started = clock.elapsed();
    QApplication::exec();
    std::printf(
        "cycle %.1f s, %d statistics refreshes drawn, %lld ticks, worst lateness %.1f ms,"
        " %lld ticks later than 16 ms, longest event on the UI thread %.1f ms\n",
        double(clock.elapsed() - started) / 1000.0, refreshes, ticks, double(worst) / 1e6,
        late_ticks, double(static_cast<TimedApplication*>(qApp)->longest_event_ns) / 1e6);
    window->stop_sync();
    return 0;
}

int paint(bool arvesto) {
    FirstPaint watcher([] {
        std::printf("%lld\n", wall_ns());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    qApp->installEventFilter(&watcher);
    std::unique_ptr<QWidget> window;
    if (arvesto) {
        window = arvesto_window();
    } else {
        window = minimal_window();
    }
    window->show();
    return QApplication::exec();
}

int idle(bool arvesto) {
    std::unique_ptr<QWidget> window;
    if (arvesto) {
        auto main_window = arvesto_window();
        main_window->show();
        wait_for_other_tabs(*main_window);
        arvesto::StatsTab* stats = main_window->stats_tab;
        stats->stats_period->setCurrentText(QStringLiteral("Toate"));
        // The refresh of the building may still be under way: the one over "Toate" follows it.
        QTimer poll;
        bool requested = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (stats->loading()) return;
            if (!requested) {
                stats->refresh_stats();
                requested = true;
                return;
            }
            poll.stop();
            QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(0); });
        });
        poll.start(20);
        window = std::move(main_window);
        QApplication::exec();
    } else {
        window = minimal_window();
        window->show();
        QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
    std::printf("%.1f\n", resident_mb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    const bool arvesto = args.value(2) == QStringLiteral("arvesto");
    if (mode == QStringLiteral("stall")) {
        arvesto::apply_dark_appearance(app);
        return stall();
    }
    if (mode == QStringLiteral("paint") || mode == QStringLiteral("idle")) {
        if (arvesto) arvesto::apply_dark_appearance(app);
        return mode == QStringLiteral("paint") ? paint(arvesto) : idle(arvesto);
    }
    std::fprintf(stderr,
                 "usage: bench_window stall | paint arvesto|minimal | idle arvesto|minimal\n");
    return 2;
}
