/*
 * Tests the statistics tab with a fake parser in place of the real log reader. Building the tab
 * starts a parse on a worker thread, so a test sets up the fake's answer, gate and failure first,
 * then waits until loading ends and reads the widgets. The gate holds a parse open, which makes it
 * possible to act on the tab, or to destroy it, while the worker is still busy. Some panels are
 * drawn in later event loop tasks, so certain tests go on waiting after loading has ended.
 */
#include "app/stats_tab.h"
#include "settings/config_manager.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using arvesto::StatisticsRecord;
using arvesto::StatsTab;

namespace {

// A parse that the test controls: it counts its calls, remembers what it was asked, waits for
// the gate when one is set, and answers `answer`, or throws when `fails`.
struct FakeParse {
    // The counters are atomic because the worker thread raises them while the test thread polls
    // them. The other fields are plain and may be changed only while no parse is running.
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    QString module, firma;  // of the last call; read only once that call has finished
    std::unique_ptr<QSemaphore> gate;
    // Starts as an empty record, which means a successful parse with nothing counted. Without a
    // value it means that the logs could not be read.
    std::optional<StatisticsRecord> answer = StatisticsRecord{};
    bool fails = false;

    // The returned function holds a shared pointer to the fake, so a worker that ends late still
    // finds it alive. The caller passes that pointer in, because the object cannot obtain it from
    // this.
    arvesto::StatsParser parser(const std::shared_ptr<FakeParse>& self) {
        return [self](const arvesto::ConfigManager&, arvesto::LocalDateTime, const QString& m,
                      const QString& f) {
            // Raised before the gate, so a test can see that a parse has begun while it is still
            // held there.
            ++self->calls;
            if (self->gate) self->gate->acquire();
            self->module = m;
            self->firma = f;
            // Raised after module and firma are written, so a test that sees the new count can
            // read them. It also comes before the throw, so a failing parse counts as finished.
            ++self->finished;
            if (self->fails) throw std::runtime_error("unreadable");
            return self->answer;
        };
    }
};

struct Fixture {
    QTemporaryDir dir;
    // Shared ownership lets a test drop its own reference while a worker is still reading.
    std::shared_ptr<arvesto::ConfigManager> config = std::make_shared<arvesto::ConfigManager>(
        arvesto::AppPaths::in_folder(dir.filePath(QStringLiteral("Arvesto"))));
    std::shared_ptr<FakeParse> parse = std::make_shared<FakeParse>();

    // The tab begins to parse as soon as it is built, so the fake has to be prepared before this
    // call.
    std::unique_ptr<StatsTab> make_tab() {
        return std::make_unique<StatsTab>(config, parse->parser(parse));
    }
};

QStringList label_texts(const QWidget* area) {
    QStringList texts;
    for (const QLabel* label : area->findChildren<QLabel*>()) texts.append(label->text());
    return texts;
}

QString summary_title(const StatsTab& tab) {
    // Without a title label the result is an empty string, so a comparison fails with a readable
    // message instead of a crash.
    const auto* title = tab.stats_container->findChild<QLabel*>(QStringLiteral("summary_title"));
    return title ? title->text() : QString();
}

QStringList firma_list(const StatsTab& tab) {
    QStringList items;
    for (int i = 0; i < tab.stats_firma->count(); ++i) items.append(tab.stats_firma->itemText(i));
    return items;
}

// setCurrentIndex does not emit activated, the signal for a choice made by the user, so it is
// emitted by hand. The function must return void because QVERIFY leaves it with a bare return.
void choose(QComboBox* menu, const QString& text) {
    const int index = menu->findText(text);
    QVERIFY(index >= 0);
    menu->setCurrentIndex(index);
    Q_EMIT menu->activated(index);
}

}  // namespace

class TestStatsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void one_parse_right_after_building() {
        Fixture f;
        auto tab = f.make_tab();
        QVERIFY(tab->loading());
        QVERIFY(label_texts(tab->stats_container).contains("⏳ Se încarcă statisticile..."));
        QTRY_VERIFY(!tab->loading());
        // Leaves time for a second parse to show up, which the count of 1 would then reveal.
        QTest::qWait(100);
        QCOMPARE(f.parse->calls.load(), 1);
        QCOMPARE(f.parse->module, QStringLiteral("Toate"));
        QCOMPARE(f.parse->firma, QStringLiteral("Toate"));
        QCOMPARE(summary_title(*tab), QStringLiteral("📊 Rezumat - Ultima lună"));
    }

    void a_trigger_while_loading_is_dropped() {
        Fixture f;
        f.parse->gate = std::make_unique<QSemaphore>();
        auto tab = f.make_tab();
        choose(tab->stats_period, QStringLiteral("Astăzi"));
        choose(tab->stats_module, QStringLiteral("SPV"));
        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        // Releases more permits than this parse needs, so that the refresh further down does not
        // stop at the gate.
        f.parse->gate->release(10);
        QTRY_VERIFY(!tab->loading());
        QTest::qWait(100);
        QCOMPARE(f.parse->calls.load(), 1);
        QCOMPARE(f.parse->module, QStringLiteral("Toate"));
        // The title must describe the filters the parse was started with, not those chosen while
        // it ran.
        QCOMPARE(summary_title(*tab), QStringLiteral("📊 Rezumat - Ultima lună"));

        // The next trigger takes the filters as they stand now.
        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(f.parse->calls.load(), 2);
        QCOMPARE(f.parse->module, QStringLiteral("SPV"));
        QCOMPARE(summary_title(*tab), QStringLiteral("📊 Rezumat - Astăzi"));
    }

    void failed_parse_shows_the_error_text_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("no record") << false;
        QTest::newRow("the parse throws") << true;
    }

    void failed_parse_shows_the_error_text() {
        QFETCH(bool, throws);
        Fixture f;
        f.parse->answer = StatisticsRecord{};
        f.parse->answer->all_firme = {"Beta SRL"};
        auto tab = f.make_tab();
        QTRY_VERIFY(!tab->loading());
        // The first, successful parse fills the company list, so that the end of the test can show
        // that a failure leaves it alone.
        QCOMPARE(firma_list(*tab), QStringList({"Toate", "Beta SRL"}));

        // Changed only after loading has ended, since the worker reads both fields without a lock.
        f.parse->answer.reset();
        f.parse->fails = throws;
        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        QTRY_VERIFY(!tab->loading());
        // The whole list is compared: the error text must be the only label left, with no summary
        // or loading text beside it.
        QCOMPARE(label_texts(tab->stats_container),
                 QStringList{QStringLiteral("❌ Eroare la citirea logurilor.")});
        QCOMPARE(firma_list(*tab), QStringList({"Toate", "Beta SRL"}));
    }

    void result_after_the_tab_is_gone_is_discarded() {
        Fixture f;
        f.parse->gate = std::make_unique<QSemaphore>();
        auto tab = f.make_tab();
        // Waits until the worker has entered the parse, so the tab is destroyed in the middle of
        // it and not before it starts.
        QTRY_COMPARE(f.parse->calls.load(), 1);
        tab.reset();
        f.config.reset();  // the worker keeps what it reads
        f.parse->gate->release();
        QTRY_COMPARE(f.parse->finished.load(), 1);
        // Gives a late result the chance to arrive at the destroyed tab. There is nothing to
        // compare; the test passes if that does no harm.
        QTest::qWait(50);
    }

    void nothing_counted_shows_zeros_only() {
        Fixture f;
        auto tab = f.make_tab();
        QTRY_VERIFY(!tab->loading());
        QStringList values;
        for (const QLabel* label : tab->stats_container->findChildren<QLabel*>()) {
            // The accessible name marks the labels that carry a number and leaves out titles and
            // captions.
            if (!label->accessibleName().isEmpty()) values.append(label->text());
        }
        QCOMPARE(values, QStringList({"0", "0", "0", "0", "0"}));
        QTest::qWait(50);  // the panels after the summary come as tasks of their own
        QVERIFY(!tab->stats_container->findChild<QTableWidget*>());
        QVERIFY(!tab->stats_container->findChild<QWidget*>(QStringLiteral("recent_panel")));
    }

    void results_drawn_in_order() {
        Fixture f;
        // A reference into the fake's answer, so the record is filled in place. All of it must be
        // done before make_tab starts the worker.
        StatisticsRecord& record = *f.parse->answer;
        const QString long_name = QString(50, QLatin1Char('L')) + QStringLiteral("0123456789");
        // Twelve companies; C, D and E tie and keep the order in which they were counted.
        const QList<std::pair<QString, qint64>> counts{
            {"A", 1}, {"C", 5}, {"D", 5}, {"B", 9}, {"E", 5}, {long_name, 7},
            {"F", 2}, {"G", 2}, {"H", 3}, {"I", 4}, {"J", 1}, {"K", 1}};
        record.per_firma = counts;
        // Agrees with both breakdowns: the company counts add up to 45, and so do the module
        // counts, 40 + 5.
        record.total = 45;
        record.per_module = {40, 0, 5, 0};
        for (int i = 0; i < 250; ++i) record.recent.append(QStringLiteral("linia %1").arg(i));
        record.all_firme = {"beta", "Alfa"};
        auto tab = f.make_tab();
        // Waits for the recent lines and not for the end of loading, because the panels come
        // later. The table is looked up straight afterwards, so it must have been drawn by then.
        QTRY_VERIFY(tab->stats_container->findChild<QPlainTextEdit*>());

        const auto* table = tab->stats_container->findChild<QTableWidget*>();
        QVERIFY(table);
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows.append(table->item(row, 0)->text() + QLatin1Char('=') +
                        table->item(row, 1)->text());
        // Ten of the twelve companies remain, highest count first. A, J and K all have 1, and A
        // keeps the last row because it was counted first. The 60-character name is cut to 50.
        QCOMPARE(rows, QStringList({"B=9", QString(50, QLatin1Char('L')) + "=7", "C=5", "D=5",
                                    "E=5", "I=4", "H=3", "F=2", "G=2", "A=1"}));

        const auto* recent =
            tab->stats_container->findChild<QPlainTextEdit*>(QStringLiteral("recent_lines"));
        QVERIFY(recent);
        const QStringList lines = recent->toPlainText().split(QLatin1Char('\n'));
        // Of 250 lines the newest 200 are shown, from 249 down to 50.
        QCOMPARE(lines.size(), 200);
        QCOMPARE(lines.front(), QStringLiteral("linia 249"));
        QCOMPARE(lines.back(), QStringLiteral("linia 50"));
        QCOMPARE(firma_list(*tab), QStringList({"Toate", "Alfa", "beta"}));
    }

    void typed_company_is_parsed_as_typed_then_completed() {
        Fixture f;
        // Given in unsorted order on purpose: after sorting, Alfa comes before Zeta and so becomes
        // the first name that contains "trans".
        f.parse->answer->all_firme = {"Zeta Trans SRL", "Alfa Trans SRL"};
        f.parse->answer->per_firma = {{"Zeta Trans SRL", 2}};
        auto tab = f.make_tab();
        QTRY_VERIFY(!tab->loading());

        tab->stats_firma->setEditText(QStringLiteral("trans"));
        QTest::qWait(20);
        QCOMPARE(f.parse->calls.load(), 1);  // typing alone parses nothing
        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(f.parse->firma, QStringLiteral("trans"));
        QCOMPARE(summary_title(*tab), QStringLiteral("📊 Rezumat - Ultima lună - trans"));
        QTest::qWait(50);
        // The record does hold a count for one company, yet no table is expected once the parse
        // was made for a company text.
        QVERIFY(!tab->stats_container->findChild<QTableWidget*>());
        // The completion comes after the parse, so the title still shows "trans" while the entry
        // already holds the full name. The next refresh then parses with that full name.
        QCOMPARE(tab->stats_firma->currentText(), QStringLiteral("Alfa Trans SRL"));

        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(f.parse->firma, QStringLiteral("Alfa Trans SRL"));
    }
};

QTEST_MAIN(TestStatsTab)
#include "test_stats_tab.moc"
