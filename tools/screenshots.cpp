// Writes a PNG of each tab of the main window, of a status card with a long error in the
// smallest window, of the wizard, of a box refusing a save, and of the tray menu when the
// desktop has a tray, into the folder given as the first argument. The window runs on the data
// folder that APPDATA names, as the program would. Font files given after the folder are added
// to the fonts the window may draw with, for a system that has them but does not offer them.

#include "app/arvesto_app.h"
#include "app/colors.h"
#include "app/settings_tab.h"
#include "app/stats_tab.h"
#include "app/status_card.h"
#include "app/tray_icon.h"
#include "settings/app_paths.h"
#include "settings/config_manager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void wait_events(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool all_finished(const arvesto::ArvestoApp& window) {
    for (const auto& [id, card] : window.status_labels) {
        if (card->state_text() != QStringLiteral("✅ Finalizat")) return false;
    }
    return true;
}

bool save(const QPixmap& picture, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    const bool saved = picture.save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    arvesto::apply_dark_appearance(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: arvesto-screenshots OUTPUT_FOLDER [FONT_FILE...]\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        if (QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i])) < 0) {
            std::fprintf(stderr, "arvesto-screenshots: cannot read the font %s\n", argv[i]);
            return 2;
        }
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));

    const arvesto::AppPaths paths = arvesto::AppPaths::from_environment();
    arvesto::create_data_folders(paths, nullptr);
    arvesto::AppSetup setup = arvesto::AppSetup::standard(paths);
    arvesto::ArvestoApp window(std::move(setup));
    window.show();
    // The tabs besides the status tab are filled right after the first paint.
    while (window.stats_tab == nullptr) wait_events(20);

    // One cycle over the demo office, as START runs it, so the cards show its outcome.
    window.start_sync();
    QDeadlineTimer cycle(60'000);
    while (!cycle.hasExpired() && !all_finished(window)) wait_events(50);
    window.stats_tab->refresh_stats();
    while (window.stats_tab->loading()) wait_events(50);
    wait_events(300);

    bool all_saved = true;
    const QStringList names{QStringLiteral("status.png"), QStringLiteral("statistici.png"),
                            QStringLiteral("directoare.png"), QStringLiteral("setari.png")};
    for (int i = 0; i < window.tabview->count(); ++i) {
        window.tabview->setCurrentIndex(i);
        wait_events(200);
        all_saved = save(window.grab(), folder, names.at(i)) && all_saved;
    }
    window.tabview->setCurrentIndex(1);
    if (auto* area = window.stats_tab->findChild<QScrollArea*>()) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        wait_events(200);
        all_saved = save(window.grab(), folder, QStringLiteral("statistici_jos.png")) && all_saved;
    }

    // The lower halves of the two settings tabs, scrolled to their ends.
    const QStringList settings_tabs{QStringLiteral("📁 Directoare"),
                                    QStringLiteral("⚙️ Setări")};
    const QStringList lower_names{QStringLiteral("directoare_jos.png"),
                                  QStringLiteral("setari_jos.png")};
    for (qsizetype i = 0; i < settings_tabs.size(); ++i) {
        window.select_tab(settings_tabs.at(i));
        QScrollBar* bar =
            window.tab(settings_tabs.at(i))->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        wait_events(200);
        all_saved = save(window.grab(), folder, lower_names.at(i)) && all_saved;
        bar->setValue(0);
    }

    // A share's error names long paths: the card shortens it, in the smallest window too.
    window.select_tab(QStringLiteral("📊 Status"));
    const QRect place = window.geometry();
    window.resize(window.minimumSize());
    window.update_module_status(
        QStringLiteral("facturi"), arvesto::ModuleState::Error,
        QStringLiteral("Nu s-a putut copia \\\\server-contabilitate\\Kelmora\\ABC SRL\\"
                       "03. Contabilitate\\03. Acte primare\\2025\\1 - IANUARIE\\1. Intrari"
                       "\\1. eFacturi\\factura_4412_furnizor_servicii_contabile.pdf: spațiu "
                       "insuficient pe disc (cod 112)"));
    wait_events(300);
    all_saved = save(window.grab(), folder, QStringLiteral("status_eroare_lunga.png")) && all_saved;
    window.setGeometry(place);
    wait_events(200);

    // The first-run wizard over the window; closed without storing anything.
    window.show_setup_wizard();
    wait_events(500);
    if (QWidget* wizard = QApplication::activeModalWidget()) {
        all_saved = save(wizard->grab(), folder, QStringLiteral("wizard.png")) && all_saved;
        wizard->close();
        wait_events(200);
    } else {
        std::printf("FAILED no wizard opened\n");
        all_saved = false;
    }

    // The box that refuses a save with an interval the program could not use; it stores nothing.
    window.select_tab(QStringLiteral("⚙️ Setări"));
    const QString interval = window.settings_tab->interval_var->text();
    window.settings_tab->interval_var->setText(QStringLiteral("20 min"));
    bool refused = false;
    QTimer::singleShot(500, &window, [&] {
        QWidget* box = QApplication::activeModalWidget();
        refused = box != nullptr && save(box->grab(), folder, QStringLiteral("refuzare.png"));
        if (box != nullptr) box->close();
    });
    window.settings_tab->save_button->click();
    if (!refused) std::printf("FAILED no refusal box\n");
    all_saved = refused && all_saved;
    window.settings_tab->interval_var->setText(interval);
    window.tabview->setCurrentIndex(0);

    // The tray host may still be claiming the tray when the window is ready.
    QDeadlineTimer tray_wait(5'000);
    while (!tray_wait.hasExpired() && !QSystemTrayIcon::isSystemTrayAvailable()) wait_events(50);
    window.minimize_to_tray();
    wait_events(500);
    auto* tray = qobject_cast<arvesto::TrayIcon*>(window.tray_icon);
    if (tray == nullptr) {
        std::printf("no tray on this desktop: no picture of the tray menu\n");
        return all_saved ? 0 : 1;
    }
    window.show_window();
    wait_events(300);
    const QRect icon = tray->geometry();
    tray->menu()->popup(icon.isValid() ? icon.bottomLeft() : QPoint(40, 40));
    wait_events(500);
    all_saved = save(tray->menu()->grab(), folder, QStringLiteral("tray_menu.png")) && all_saved;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        all_saved = save(screen->grabWindow(0), folder, QStringLiteral("desktop.png")) && all_saved;
    tray->menu()->hide();
    window.quit_app();
    return all_saved ? 0 : 1;
}
