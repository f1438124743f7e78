// On a real X display with a tray host (trayer), where Qt's tray icon lives: the icons are the
// windows embedded into the host's panel window. Run under xvfb-run.

#include "app/arvesto_app.h"
#include "app/tray_icon.h"
#include "app_fixture.h"
#include "sync/sync_engine.h"

#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using arvesto::ArvestoApp;
using arvesto::test::AppFixture;

namespace {

// Blocks for at most ten seconds and returns standard output alone; the exit code is not looked
// at. A program that cannot be started gives an empty string, which icons_in_tray reads as no
// icons.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10'000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The windows of this process's icons in the tray host's panel, with their places on screen
// (the icon's own geometry() reports no screen position for an embedded icon).
QList<QRect> icons_in_tray() {
    // Two calls are needed: the tree of the root window gives the id of trayer's panel, and the
    // tree of that id lists the icons in it.
    const QString tree = run(QStringLiteral("xwininfo"), {"-root", "-tree"});
    const QRegularExpressionMatch panel =
        QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"panel\": \\(\"panel\" \"trayer\"\\)"))
            .match(tree);
    // No panel yields an empty list, so icon_count is 0 both before the host has its panel and
    // while the panel holds no icon.
    if (!panel.hasMatch()) return {};
    const QString icons = run(QStringLiteral("xwininfo"), {"-id", panel.captured(1), "-tree"});
    // 0x400010 "test_tray": ("test_tray" "test_tray")  22x30+0+0  +1257+1
    const QRegularExpression line(
        QStringLiteral(
            "\\(\"%1\" [^)]*\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)")
            .arg(QRegularExpression::escape(QCoreApplication::applicationName())));
    QList<QRect> found;
    for (auto match = line.globalMatch(icons); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // The size comes first in the line but last in QRect: 22x30+0+0 +1257+1 becomes
        // QRect(1257, 1, 22, 30), and icon_center then gives (1267, 15). The first pair of offsets
        // is matched but not captured, as it is relative to the parent window.
        found.append(QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                           m.captured(2).toInt()));
    }
    return found;
}

int icon_count() {
    return int(icons_in_tray().size());
}

// Without an icon this is the point (0, 0), the corner of the screen, so the tests wait for
// icon_count to reach 1 before the first click.
QPoint icon_center() {
    const QList<QRect> icons = icons_in_tray();
    return icons.isEmpty() ? QPoint() : icons.front().center();
}

// Button 1 is the left one, 3 the right one. run waits for xdotool to exit, but the application
// handles the click only once its event loop runs, hence the QTRY checks afterwards.
void click(QPoint at, int button) {
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                    "click", QString::number(button)});
}

}  // namespace

class TestTray : public QObject {
    Q_OBJECT

    QProcess tray_host;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        tray_host.start(QStringLiteral("trayer"),
                        {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                         "32", "--expand", "true"});
        QVERIFY2(tray_host.waitForStarted(), "trayer is installed by scripts/install-deps");
        // waitForStarted covers only the start of the process; the host takes over the system tray
        // some time later, so this polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10'000);
        QTRY_COMPARE(icon_count(), 0);
    }

    void cleanupTestCase() {
        tray_host.kill();
        tray_host.waitForFinished();
    }

    // Follows one icon through its life: made at the first minimize, kept while the window is
    // shown, reused at the second minimize and removed by quit_app. office is declared before app
    // and so outlives it.
    void one_icon_across_hide_show_hide() {
        AppFixture office;
        ArvestoApp app(office.setup());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(icon_count(), 0);

        app.minimize_to_tray();
        QVERIFY(!app.isVisible());
        QVERIFY(app.tray_icon != nullptr);
        QTRY_COMPARE(icon_count(), 1);
        QSystemTrayIcon* icon = app.tray_icon;

        app.show_window();
        QTRY_VERIFY(app.isVisible());
        QCOMPARE(icon_count(), 1);
        app.minimize_to_tray();
        QVERIFY(!app.isVisible());
        QCOMPARE(app.tray_icon, icon);
        // A check for 1 would pass at once even if a second icon were still on its way into the
        // panel, so a fixed wait comes first.
        QTest::qWait(300);
        QCOMPARE(icon_count(), 1);

        app.quit_app();
        QVERIFY(app.tray_icon == nullptr);
        QTRY_COMPARE(icon_count(), 0);
    }

    // The notification of an error goes out through the window's own icon, which also shows
    // how the last cycle went.
    void error_notified_through_the_icon() {
        AppFixture office;
        arvesto::AppSetup setup = office.setup();
        setup.cycle[3].run = [](arvesto::ModuleContext& context) {
            context.report(arvesto::ModuleState::Error, QStringLiteral("disc plin"));
        };
        QList<QSystemTrayIcon*> icons;
        setup.notify = [&icons](QSystemTrayIcon* icon, const QString&, const QString&) {
            icons.append(icon);
        };
        ArvestoApp app(setup);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.minimize_to_tray();
        QTRY_COMPARE(icon_count(), 1);
        app.start_sync();
        QTRY_COMPARE(icons.size(), 1);
        QCOMPARE(icons.front(), app.tray_icon);
        QTRY_VERIFY(app.tray_icon->toolTip().endsWith(": erori la e-Transport"));
        app.quit_app();
    }

    void click_on_the_icon_brings_the_window_back() {
        AppFixture office;
        ArvestoApp app(office.setup());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.minimize_to_tray();
        QTRY_COMPARE(icon_count(), 1);

        click(icon_center(), 1);
        QTRY_VERIFY(app.isVisible());
        QTRY_VERIFY(app.isActiveWindow());
        QCOMPARE(icon_count(), 1);
        app.quit_app();
    }

    void menu_items_reach_the_window() {
        AppFixture office;
        ArvestoApp app(office.setup());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.minimize_to_tray();
        QTRY_COMPARE(icon_count(), 1);
        QMenu* menu = static_cast<arvesto::TrayIcon*>(app.tray_icon)->menu();
        QStringList items;
        for (const QAction* action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, QStringList({"Deschide", "Start", "Stop", "-", "Ieșire"}));
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("Deschide"));

        // Opens the menu with the right button, then clicks the middle of the item, whose place on
        // screen is worked out once the menu is visible. The index counts the separator too, so
        // Ieșire is 4 and not 3.
        const auto choose = [&](int item) {
            click(icon_center(), 3);
            QTRY_VERIFY(menu->isVisible());
            click(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(item)).center()), 1);
            QTRY_VERIFY(!menu->isVisible());
        };

        choose(1);  // Start, while the window is hidden
        QTRY_VERIFY(app.sync_engine->is_running());
        QVERIFY(!app.isVisible());
        choose(0);  // Deschide
        QTRY_VERIFY(app.isVisible());
        QVERIFY(!app.btn_start->isEnabled());
        QVERIFY(app.btn_stop->isEnabled());

        // The spy records only signals sent after its creation, so it has to exist before the
        // click. Sync is still running here, and quitting must stop it.
        QSignalSpy ended(&app, &ArvestoApp::ended);
        choose(4);  // Ieșire
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!app.sync_engine->is_running());
        QVERIFY(!app.isVisible());
        QTRY_COMPARE(icon_count(), 0);
    }
};

QTEST_MAIN(TestTray)
#include "test_tray.moc"
