#include "settings/app_paths.h"
#include "settings/config_manager.h"
#include "settings/logger.h"
#include "sync/sync_engine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

using namespace arvesto;
using namespace std::chrono_literals;

namespace {

// Statuses as "module status" or "module status: message", collected from any thread.
class StatusLog {
public:
    // The callback keeps a pointer to this object, which therefore has to outlive the engine that
    // holds it.
    StatusCallback callback() {
        return [this](const QString& module, ModuleState status, const QString& message) {
            const QString entry = module + u' ' + module_state_text(status) +
                                  (message.isEmpty() ? QString() : QStringLiteral(": ") + message);
            std::lock_guard lock(mutex);
            list.append(entry);
        };
    }
    QStringList entries() const {
        std::lock_guard lock(mutex);
        return list;
    }
    void clear() {
        std::lock_guard lock(mutex);
        list.clear();
    }

private:
    mutable std::mutex mutex;
    QStringList list;
};

// stop() reports all four modules in this order, whatever rows the engine's table holds.
QStringList four_stopped() {
    return {"declaratii stopped", "facturi stopped", "spv stopped", "etransport stopped"};
}

// Wraps the test's module runs: counts the runs begun and ended and the most that overlapped.
class RunProbe {
public:
    // The returned run captures the probe, so the probe has to outlive the engine. A body that
    // throws would skip the closing counts, so the test of throwing runs uses plain rows.
    ModuleRun row(const QString& id, std::function<void(ModuleContext&)> body = {}) {
        return {
            id, [this, body = std::move(body)](ModuleContext& context) {
                const int now_active = ++active;
                int most = most_active.load();
                // A failed exchange reloads `most`, so the loop ends once a higher count is
                // recorded. With now_active at 2 and most at 1 it stores 2; if another thread
                // stored 3 meanwhile, most becomes 3 and nothing is written.
                while (now_active > most && !most_active.compare_exchange_weak(most, now_active)) {}
                ++begun;
                if (body) body(context);
                --active;
                ++ended;
            }};
    }

    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    std::atomic<int> most_active{0};

private:
    std::atomic<int> active{0};
};

// A settings store and logger over a fresh data folder, with the given `sync_interval`.
struct Settings {
    explicit Settings(const SettingValue& interval)
        : paths(AppPaths::in_folder(dir.path() + "/Arvesto")),
          config(with_folders(paths)),
          logger(config) {
        config.set("sync_interval", interval);
    }

    // Creates the folders within the initialiser list, before the ConfigManager is built on the
    // paths.
    static AppPaths with_folders(const AppPaths& folder_paths) {
        QString error;
        if (!create_data_folders(folder_paths, &error))
            qFatal("cannot create the data folder: %s", qPrintable(error));
        return folder_paths;
    }

    // Members are built in this order, folder, paths, store and logger, each needing the one
    // before. They go in reverse, so the folder is removed last.
    QTemporaryDir dir;
    AppPaths paths;
    ConfigManager config;
    Logger logger;
};

// The time within which a stop or a restart must reach a waiting worker, with room for slow runs.
constexpr int WITHIN_A_SECOND_MS = 2500;
// How long a test watches for a cycle that must not begin: a worker woken wrongly begins one at
// once.
constexpr int NOTHING_MORE_MS = 300;

}  // namespace

class TestSyncEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void two_starts_make_one_worker();
    void stop_on_an_idle_engine_reports_only_stopped();
    void stop_during_the_wait_ends_the_worker();
    void restart_during_the_wait_begins_a_cycle_on_the_same_worker();
    void stop_during_a_run_waits_for_the_company_boundary_data();
    void stop_during_a_run_waits_for_the_company_boundary();
    void no_wait_runs_cycles_back_to_back_data();
    void no_wait_runs_cycles_back_to_back();
    void a_changed_interval_applies_from_the_next_wait();
    void a_run_that_throws_is_reported_and_the_cycle_goes_on();
    void the_end_of_each_cycle_follows_its_statuses();
    void run_one_cycle_runs_the_table_on_the_calling_thread();
    void stop_requested_before_the_cycle_begins_is_heard();
    void works_without_a_status_callback();
    void destruction_waits_for_the_worker();
    void destruction_wakes_a_waiting_worker();

private:
    QTemporaryDir appdata;
};

void TestSyncEngine::initTestCase() {
    QVERIFY(appdata.isValid());
    // Code in this process that looks up APPDATA now finds a temporary folder, which lasts as long
    // as the test object.
    qputenv("APPDATA", appdata.path().toUtf8());
}

// Repeated starts, at once and later during the wait, must leave one worker. A second worker would
// begin its own cycle and raise `begun` to 2 within the time watched.
void TestSyncEngine::two_starts_make_one_worker() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("declaratii")});

    engine.start();
    engine.start();
    QTRY_COMPARE(probe.ended.load(), 1);
    // A start while running and waiting changes nothing either: the wait goes on.
    engine.start();
    QTest::qWait(NOTHING_MORE_MS);
    QCOMPARE(probe.begun.load(), 1);
    QCOMPARE(probe.most_active.load(), 1);
    QVERIFY(statuses.entries().isEmpty());

    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
}

// The table has two rows, yet all four modules are reported stopped. With no worker, a wait of 0
// already finds the engine idle.
void TestSyncEngine::stop_on_an_idle_engine_reports_only_stopped() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("declaratii"), probe.row("facturi")});

    engine.stop();

    QCOMPARE(statuses.entries(), four_stopped());
    QVERIFY(!engine.is_running());
    QVERIFY(engine.wait_until_idle(0));
    QCOMPARE(probe.begun.load(), 0);
}

void TestSyncEngine::stop_during_the_wait_ends_the_worker() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("spv", [](ModuleContext& context) {
                          context.report(ModuleState::Success, {});
                      })});

    engine.start();
    QTRY_COMPARE(probe.ended.load(), 1);
    // `ended` only says that the module run is over; the pause lets the worker finish its cycle
    // and enter the wait before it is stopped.
    QTest::qWait(100);
    // Drops the run's own success, so that the list holds just what stop() and the ending worker
    // report.
    statuses.clear();

    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
    QCOMPARE(statuses.entries(), four_stopped());
    QCOMPARE(probe.begun.load(), 1);
}

// The start follows the stop with no wait for idleness, so the worker may not have noticed the
// stop yet. With an hour's interval, a second cycle within 2.5 seconds has to come from the
// restart.
void TestSyncEngine::restart_during_the_wait_begins_a_cycle_on_the_same_worker() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("declaratii")});

    engine.start();
    QTRY_COMPARE(probe.ended.load(), 1);
    QTest::qWait(100);

    engine.stop();
    engine.start();
    QTRY_COMPARE_WITH_TIMEOUT(probe.begun.load(), 2, WITHIN_A_SECOND_MS);
    // A second worker would begin a third cycle once the first left its wait.
    QTest::qWait(NOTHING_MORE_MS);
    QCOMPARE(probe.begun.load(), 2);
    QCOMPARE(probe.most_active.load(), 1);

    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
}

void TestSyncEngine::stop_during_a_run_waits_for_the_company_boundary_data() {
    QTest::addColumn<bool>("restart");
    QTest::newRow("stop") << false;
    QTest::newRow("stop then start") << true;
}

// A stop takes effect where a module run next looks at `running`. The worker is held in company 2,
// past that look: after a plain stop it finishes 2 and breaks at 3, giving 0, 1, 2. With a start
// before the release, `running` is true again and the run goes through to 4 without noticing.
void TestSyncEngine::stop_during_a_run_waits_for_the_company_boundary() {
    QFETCH(bool, restart);
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    std::binary_semaphore reached(0);
    std::binary_semaphore proceed(0);
    std::vector<int> companies_done;  // written by the worker, read after it is idle or blocked
    std::atomic<bool> next_run_saw_running{false};

    const auto over_companies = [&](ModuleContext& context) {
        context.report(ModuleState::Running, {});
        for (int company = 0; company < 5; ++company) {
            if (!context.running) break;
            if (company == 2) {
                // Tells the test that company 2 is under way, then holds the run until the test
                // has made its calls, for ten seconds at most.
                reached.release();
                (void)proceed.try_acquire_for(10s);
            }
            companies_done.push_back(company);
        }
        context.report(ModuleState::Success, {});
    };
    // Shows that the cycle goes on to the next row even when stopped: the row is called with
    // `running` false and has to end itself.
    const auto next_run = [&](ModuleContext& context) {
        context.report(ModuleState::Running, {});
        next_run_saw_running = context.running.load();
        context.report(ModuleState::Success, {});
    };
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("facturi", over_companies), probe.row("spv", next_run)});

    engine.start();
    QVERIFY(reached.try_acquire_for(10s));
    engine.stop();
    if (restart) engine.start();
    proceed.release();

    if (restart) {
        QTRY_COMPARE(probe.ended.load(), 2);
        QCOMPARE(companies_done, (std::vector<int>{0, 1, 2, 3, 4}));
        QVERIFY(next_run_saw_running);
        // Two rows, one cycle: the restart joins the cycle under way and adds no other.
        QCOMPARE(probe.begun.load(), 2);
        QCOMPARE(probe.most_active.load(), 1);
        engine.stop();
    }
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));

    if (!restart) {
        QCOMPARE(companies_done, (std::vector<int>{0, 1, 2}));
        QVERIFY(!next_run_saw_running);
        // The stopped lines come from stop() on the test's thread while facturi is held; the
        // worker's remaining lines can follow only after the release.
        const QStringList expected = QStringList{"facturi running"} + four_stopped() +
                                     QStringList{"facturi success", "spv running", "spv success"};
        QCOMPARE(statuses.entries(), expected);
    }
}

void TestSyncEngine::no_wait_runs_cycles_back_to_back_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    // Less than a whole second counts as no wait.
    QTest::newRow("fraction below one") << "0.9";
    // The escaped quotes belong to the stored value, which makes it a text with spaces around the
    // digit, not a number.
    QTest::newRow("text zero") << "\" 0 \"";
}

void TestSyncEngine::no_wait_runs_cycles_back_to_back() {
    QFETCH(QString, stored);
    Settings settings(SettingValue::parse(stored.toStdString()));
    RunProbe probe;
    std::mutex order_lock;
    QStringList order;
    const auto record = [&](ModuleContext& context) {
        std::this_thread::sleep_for(5ms);
        std::lock_guard lock(order_lock);
        order.append(context.module_id);
    };
    SyncEngine engine(settings.config, settings.logger, {},
                      {probe.row("declaratii", record), probe.row("facturi", record)});

    engine.start();
    QTRY_VERIFY_WITH_TIMEOUT(probe.ended.load() >= 10, 5000);
    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));

    QCOMPARE(probe.most_active.load(), 1);
    for (qsizetype i = 0; i < order.size(); ++i)
        QCOMPARE(order[i], i % 2 == 0 ? QString("declaratii") : QString("facturi"));
}

// The worker reads the interval when a wait begins, not during it. The new 0 is thus without
// effect until a restart ends the hour's wait.
void TestSyncEngine::a_changed_interval_applies_from_the_next_wait() {
    Settings settings(3600);
    RunProbe probe;
    SyncEngine engine(settings.config, settings.logger, {}, {probe.row("etransport")});

    engine.start();
    QTRY_COMPARE(probe.ended.load(), 1);
    QTest::qWait(100);  // the worker has read the interval and is waiting
    settings.config.set("sync_interval", 0);
    QTest::qWait(NOTHING_MORE_MS);
    QCOMPARE(probe.begun.load(), 1);  // the wait under way keeps its hour

    // A restart ends that wait; the waits after the next cycle are the new, empty ones.
    engine.stop();
    engine.start();
    // Run 1 came before the change and run 2 from the restart; runs 3 and 4 need waits of the new
    // length.
    QTRY_VERIFY(probe.ended.load() >= 4);

    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
}

// An exception ends only its own row. A std::exception is reported with its text, anything else,
// such as the int 7, with a fixed message, and the row after them still runs.
void TestSyncEngine::a_run_that_throws_is_reported_and_the_cycle_goes_on() {
    Settings settings(3600);
    StatusLog statuses;
    SyncEngine engine(
        settings.config, settings.logger, statuses.callback(),
        {{"declaratii", [](ModuleContext&) { throw std::runtime_error("disc plin"); }},
         {"facturi", [](ModuleContext&) { throw 7; }},
         {"spv", [](ModuleContext& context) { context.report(ModuleState::Success, {}); }}});

    engine.run_one_cycle();

    QCOMPARE(statuses.entries(), (QStringList{"declaratii error: disc plin",
                                              "facturi error: Eroare necunoscută", "spv success"}));
}

void TestSyncEngine::the_end_of_each_cycle_follows_its_statuses() {
    Settings settings(3600);
    StatusLog statuses;
    const StatusCallback report = statuses.callback();
    SyncEngine* stopping = nullptr;
    SyncEngine engine(
        settings.config, settings.logger, report,
        {{"declaratii", [](ModuleContext& context) { context.report(ModuleState::Success, {}); }},
         {"spv",
          [&stopping](ModuleContext& context) {
              context.report(ModuleState::Error, QStringLiteral("disc plin"));
              if (stopping) stopping->stop();
          }}},
        [&report](bool completed) {
            report(QStringLiteral("cycle"), completed ? ModuleState::Success : ModuleState::Stopped,
                   {});
        });

    engine.run_one_cycle();
    QCOMPARE(statuses.entries(),
             (QStringList{"declaratii success", "spv error: disc plin", "cycle success"}));

    statuses.clear();
    stopping = &engine;
    engine.run_one_cycle();
    QCOMPARE(statuses.entries(), QStringList({"declaratii success", "spv error: disc plin"}) +
                                     four_stopped() + QStringList{"cycle stopped"});
}

// run_one_cycle blocks until the table is done, so the plain variables set by the run can be read
// right after it.
void TestSyncEngine::run_one_cycle_runs_the_table_on_the_calling_thread() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    QStringList planned;
    std::thread::id run_thread;
    bool saw_running = false;
    bool saw_dry_run = false;
    SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                      {probe.row("facturi", [&](ModuleContext& context) {
                          run_thread = std::this_thread::get_id();
                          saw_running = context.running;
                          saw_dry_run = context.options.dry_run;
                          context.options.plan("copiere de test");
                          context.log("Intrare de test");
                          context.report(ModuleState::Success, {});
                      })});
    RunOptions options;
    options.dry_run = true;
    options.plan = [&](const QString& line) { planned.append(line); };
    engine.set_run_options(options);

    engine.run_one_cycle();

    QCOMPARE(run_thread, std::this_thread::get_id());
    QVERIFY(saw_running);
    QVERIFY(saw_dry_run);
    QCOMPARE(planned, QStringList{"copiere de test"});
    QVERIFY(!engine.is_running());
    QCOMPARE(statuses.entries(), QStringList{"facturi success"});
    // The entry reaches the module's log even with dry_run set, so leaving the log alone in a dry
    // run is up to the module itself.
    QFile log(settings.config.get_text("log_facturi"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains("Intrare de test"));

    // A started engine keeps its one worker; a cycle of the caller's own does not begin beside it.
    engine.start();
    // One run comes from the caller's cycle and one from the worker; the call below must leave the
    // count at 2.
    QTRY_COMPARE(probe.ended.load(), 2);
    engine.run_one_cycle();
    QCOMPARE(probe.begun.load(), 2);
    QVERIFY(engine.is_running());
    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
}

void TestSyncEngine::stop_requested_before_the_cycle_begins_is_heard() {
    // A signal that comes before run_one_cycle has set `running`: the cycle finds the engine
    // stopped and begins no module run.
    Settings settings(3600);
    int runs = 0;
    SyncEngine engine(settings.config, settings.logger, {},
                      {{QStringLiteral("spv"), [&](ModuleContext&) { ++runs; }}});
    std::atomic<bool> stop_requested{true};
    engine.stop();
    engine.run_one_cycle(&stop_requested);
    QCOMPARE(runs, 0);
    QVERIFY(!engine.is_running());

    // The earlier stop leaves no mark: with the flag lowered, the next cycle runs.
    stop_requested = false;
    engine.run_one_cycle(&stop_requested);
    QCOMPARE(runs, 1);
}

void TestSyncEngine::works_without_a_status_callback() {
    Settings settings(3600);
    RunProbe probe;
    const auto reporting = [](ModuleContext& context) {
        context.report(ModuleState::Running, {});
        context.report(ModuleState::Success, {});
    };
    SyncEngine engine(settings.config, settings.logger, {}, {probe.row("declaratii", reporting)});

    engine.update_status("spv", ModuleState::Error, "nimeni nu ascultă");
    engine.start();
    QTRY_COMPARE(probe.ended.load(), 1);
    engine.stop();
    QVERIFY(engine.wait_until_idle(WITHIN_A_SECOND_MS));
    engine.run_one_cycle();
    QCOMPARE(probe.ended.load(), 2);
}

// Destroys the engine in the middle of a run that would take 10 seconds, 1000 steps of 10 ms, if
// `running` stayed true. The destructor has to lower it and wait for the run to end. Unlike
// stop(), it reports no module as stopped.
void TestSyncEngine::destruction_waits_for_the_worker() {
    Settings settings(3600);
    StatusLog statuses;
    RunProbe probe;
    std::atomic<bool> finished{false};
    {
        SyncEngine engine(settings.config, settings.logger, statuses.callback(),
                          {probe.row("declaratii", [&](ModuleContext& context) {
                              for (int company = 0; company < 1000 && context.running; ++company)
                                  std::this_thread::sleep_for(10ms);
                              context.report(ModuleState::Success, {});
                              finished = true;
                          })});
        engine.start();
        QTRY_COMPARE(probe.begun.load(), 1);
    }
    QVERIFY(finished);
    QCOMPARE(statuses.entries(), QStringList{"declaratii success"});
}

void TestSyncEngine::destruction_wakes_a_waiting_worker() {
    Settings settings(3600);
    RunProbe probe;
    auto engine = std::make_unique<SyncEngine>(settings.config, settings.logger, StatusCallback(),
                                               std::vector<ModuleRun>{probe.row("declaratii")});
    engine->start();
    QTRY_COMPARE(probe.ended.load(), 1);
    QTest::qWait(100);  // the worker waits its hour

    // Destroying the engine on another thread lets the test measure it against a time limit.
    std::future<void> destroyed = std::async(std::launch::async, [&engine] { engine.reset(); });
    QCOMPARE(destroyed.wait_for(std::chrono::milliseconds(WITHIN_A_SECOND_MS)),
             std::future_status::ready);
    // The woken worker ends without beginning another cycle.
    QCOMPARE(probe.begun.load(), 1);
}

QTEST_GUILESS_MAIN(TestSyncEngine)
#include "test_sync_engine.moc"
