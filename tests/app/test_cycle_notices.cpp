#include "app/cycle_notices.h"

#include <QtTest>

using namespace arvesto;

namespace {

const QDateTime ENDED(QDate(2025, 3, 7), QTime(14, 5, 9));

}  // namespace

class TestCycleNotices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notice_names_the_module_and_the_error() {
        const TrayNotice notice = error_notice(u"eFacturi", "Folderul sursă nu există: W:\\F");
        QCOMPARE(notice.title, "Arvesto: eroare la eFacturi");
        QCOMPARE(notice.text, "Folderul sursă nu există: W:\\F");

        const QString path_error = "Eroare: " + QString(400, u'x');
        const TrayNotice long_notice = error_notice(u"SPV", path_error);
        QCOMPARE(long_notice.text.size(), NOTICE_TEXT_LIMIT);
        QVERIFY(long_notice.text.endsWith(u'…'));
        QVERIFY(path_error.startsWith(long_notice.text.chopped(1)));
    }

    void tooltip_data() {
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("tip");
        QTest::newRow("no errors") << QStringList() << true
                                   << "Arvesto\nUltimul ciclu s-a încheiat la 2025-03-07 14:05: "
                                      "fără erori";
        QTest::newRow("two in error")
            << QStringList{"eFacturi", "SPV"} << true
            << "Arvesto\nUltimul ciclu s-a încheiat la 2025-03-07 14:05: erori la eFacturi, SPV";
        QTest::newRow("stopped") << QStringList() << false
                                 << "Arvesto\nUltimul ciclu a fost oprit la 2025-03-07 14:05";
        QTest::newRow("stopped after an error")
            << QStringList{"Declarații"} << false
            << "Arvesto\nUltimul ciclu a fost oprit la 2025-03-07 14:05: erori la Declarații";
    }
    void tooltip() {
        QFETCH(QStringList, failed);
        QFETCH(bool, completed);
        QFETCH(QString, tip);
        QCOMPARE(cycle_tooltip(ENDED, failed, completed), tip);
    }

    // One notification a module a cycle, only for errors and only while the window is hidden;
    // the tooltip lists the modules in error in cycle order.
    void one_notice_a_module_a_cycle() {
        CycleNotices notices;
        QVERIFY(!notices.module_reported("declaratii", ModuleState::Running, {}, true));
        QVERIFY(!notices.module_reported("declaratii", ModuleState::Success, {}, true));
        QVERIFY(!notices.module_reported("etransport", ModuleState::Error, "shown", false));
        const std::optional<TrayNotice> first =
            notices.module_reported("spv", ModuleState::Error, "disc plin", true);
        QVERIFY(first);
        QCOMPARE(first->title, "Arvesto: eroare la SPV");
        QCOMPARE(first->text, "disc plin");
        QVERIFY(!notices.module_reported("spv", ModuleState::Error, "again", true));
        QVERIFY(!notices.module_reported("etransport", ModuleState::Error, "hidden now", true));
        QVERIFY(!notices.module_reported("necunoscut", ModuleState::Error, "x", true));
        QCOMPARE(notices.cycle_ended(ENDED, true),
                 "Arvesto\nUltimul ciclu s-a încheiat la 2025-03-07 14:05: erori la SPV, "
                 "e-Transport");

        // The next cycle starts afresh.
        QVERIFY(notices.module_reported("spv", ModuleState::Error, "disc plin", true));
        QVERIFY(!notices.module_reported("spv", ModuleState::Stopped, {}, true));
        QCOMPARE(notices.cycle_ended(ENDED, false),
                 "Arvesto\nUltimul ciclu a fost oprit la 2025-03-07 14:05: erori la SPV");
        QCOMPARE(notices.cycle_ended(ENDED, true),
                 "Arvesto\nUltimul ciclu s-a încheiat la 2025-03-07 14:05: fără erori");
    }
};

QTEST_GUILESS_MAIN(TestCycleNotices)
#include "test_cycle_notices.moc"
