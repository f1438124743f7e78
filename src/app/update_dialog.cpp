#include "app/update_dialog.h"

#include "app/colors.h"
#include "app/message_box.h"
#include "app/update_rules.h"
#include "app/widget_style.h"
#include "platform/native_path.h"
#include "update/installer_download.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace arvesto {
namespace {

// Shared by create_ui and set_ready, so the button reads the same after a failed or declined
// attempt as it did at first.
const QString READY_TEXT = QStringLiteral("⬇️ Descarcă și Instalează");

QPushButton* make_button(const QString& text, int points, bool bold, int height,
                         QLatin1StringView color, QLatin1StringView hover) {
    auto* button = new QPushButton(text);
    button->setFont(ui_font(points, bold));
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                       " border-radius: 8px; }"
                       " QPushButton:hover { background-color: %2; }"
                       " QPushButton:disabled { color: %3; }")
            .arg(color, hover, COLORS.text_secondary));
    return button;
}

// The panel has no parent yet; adding it to a layout installed on a widget gives it an owner. The
// same holds for make_button.
QFrame* make_panel(const QString& name, QLatin1StringView fill, int radius) {
    auto* panel = new QFrame;
    panel->setObjectName(name);
    panel->setStyleSheet(panel_style(name, fill, radius));
    return panel;
}

}  // namespace

UpdateDialog::UpdateDialog(QWidget* parent, UpdateInfo info, UpdateDialogSetup dialog_setup)
    : QDialog(parent),
      update_info(std::move(info)),
      setup(std::move(dialog_setup)),
      force_mode(update_info.force_update) {
    create_ui();
}

UpdateDialog::~UpdateDialog() {
    cut_link();
}

void UpdateDialog::cut_link() {
    download_events.cut();
    // A transfer still running is of no use to anyone now.
    *download_cancelled = true;
}

void UpdateDialog::create_ui() {
    setWindowTitle(QStringLiteral("🔄 Actualizare Disponibilă"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(COLORS.bg_dark));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(update_dialog_geometry(screen->size()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame* main = make_panel(QStringLiteral("update_main"), COLORS.bg_dark, 0);
    outer->addWidget(main);
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(25, 25, 25, 25);

    QLabel* icon = make_label(force_mode ? QStringLiteral("⚠️") : QStringLiteral("🎉"), 48);
    icon->setObjectName(QStringLiteral("update_icon"));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel* heading =
        force_mode
            ? make_label(QStringLiteral("Actualizare Obligatorie"), 22, true, COLORS.error)
            : make_label(QStringLiteral("Actualizare Disponibilă"), 22, true, COLORS.success);
    heading->setObjectName(QStringLiteral("update_heading"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    QFrame* versions = make_panel(QStringLiteral("update_versions"), COLORS.bg_medium, 10);
    auto* versions_layout = new QVBoxLayout(versions);
    versions_layout->addWidget(
        make_label(QStringLiteral("Versiunea ta: ") + update_info.current_version, 13, false,
                   COLORS.text_secondary));
    versions_layout->addWidget(
        make_label(QStringLiteral("Versiunea nouă: ") + version_text(update_info.latest_version),
                   15, true, COLORS.success));
    for (int i = 0; i < versions_layout->count(); ++i)
        versions_layout->itemAt(i)->setAlignment(Qt::AlignCenter);
    layout->addWidget(versions);

    if (!update_info.changelog.isEmpty()) {
        QLabel* caption = make_label(QStringLiteral("📋 Noutăți:"), 13, true);
        caption->setObjectName(QStringLiteral("update_changelog_caption"));
        layout->addWidget(caption, 0, Qt::AlignLeft);
        QFrame* panel = make_panel(QStringLiteral("update_changelog"), COLORS.bg_light, 8);
        auto* panel_layout = new QVBoxLayout(panel);
        QLabel* entries =
            make_label(changelog_text(update_info.changelog), 11, false, COLORS.text_secondary);
        entries->setObjectName(QStringLiteral("update_changelog_text"));
        entries->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        entries->setWordWrap(true);
        panel_layout->addWidget(entries);
        layout->addWidget(panel);
    }
    layout->addStretch(1);

    progress_frame = make_panel(QStringLiteral("update_progress"), COLORS.bg_medium, 10);
    auto* progress_layout = new QVBoxLayout(progress_frame);
    progress_label =
        make_label(QStringLiteral("Se descarcă actualizarea..."), 12, false, COLORS.text_secondary);
    progress_bar = new QProgressBar;
    progress_bar->setFixedSize(400, 20);
    progress_bar->setRange(0, 1000);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    progress_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 4px; }"
                       " QProgressBar::chunk { background-color: %2; border-radius: 4px; }")
            .arg(COLORS.bg_light, COLORS.success));
    progress_percent = make_label(QStringLiteral("0%"), 11, false, COLORS.text_secondary);
    // The bar is read by the line above it, which says how far the download has come.
    progress_label->setBuddy(progress_bar);
    progress_layout->addWidget(progress_label, 0, Qt::AlignCenter);
    progress_layout->addWidget(progress_bar, 0, Qt::AlignCenter);
    progress_layout->addWidget(progress_percent, 0, Qt::AlignCenter);
    layout->addWidget(progress_frame);
    layout->addSpacing(10);
    progress_frame->hide();

    btn_frame = new QFrame;
    btn_frame->setObjectName(QStringLiteral("update_buttons"));
    btn_frame->setStyleSheet(QStringLiteral("#update_buttons { background: transparent; }"));
    auto* buttons = new QVBoxLayout(btn_frame);
    buttons->setContentsMargins(0, 0, 0, 0);
    btn_download =
        make_button(READY_TEXT, 14, true, 45, COLORS.success, QLatin1StringView("#218838"));
    connect(btn_download, &QPushButton::clicked, this, &UpdateDialog::start_download);
    buttons->addWidget(btn_download);
    if (!force_mode) {
        btn_later = make_button(QStringLiteral("⏭️ Amintește-mi mai târziu"), 12, false, 35,
                                COLORS.bg_light, COLORS.bg_medium);
        connect(btn_later, &QPushButton::clicked, this, &UpdateDialog::on_later);
        buttons->addWidget(btn_later);
    }
    layout->addWidget(btn_frame);
}

// Makes another attempt possible after a failed download, a missing file, a declined installation
// or a failed launch.
void UpdateDialog::set_ready() {
    btn_download->setEnabled(true);
    btn_download->setText(READY_TEXT);
    if (btn_later != nullptr) btn_later->setEnabled(true);
}

// Disabling the download button keeps a second click from starting another thread while one is at
// work.
void UpdateDialog::set_downloading() {
    progress_frame->show();
    btn_download->setEnabled(false);
    btn_download->setText(QStringLiteral("⏳ Se descarcă..."));
    if (btn_later != nullptr) btn_later->setEnabled(false);
}

void UpdateDialog::start_download() {
    const QUrl address(update_info.download_url);
    if (update_info.download_url.isEmpty() || !is_https_address(address)) {
        MessageBox::error(this, QStringLiteral("Eroare"),
                          QStringLiteral("URL-ul de descărcare nu este disponibil!"));
        return;
    }
    set_downloading();
    *download_cancelled = false;

    DownloadRequest request{address,     update_info.latest_version,   setup.timeout_seconds,
                            setup.trust, update_info.installer_sha256, setup.signature};
    std::thread([request = std::move(request), back = download_events.sender(),
                 cancelled = download_cancelled] {
        DownloadEvents events;
        events.progress = [&back](double fraction, std::int64_t received, std::int64_t size) {
            back.post(
                [=](UpdateDialog& dialog) { dialog.update_progress(fraction, received, size); });
        };
        events.failed = [&back](const QString& error) {
            back.post([error](UpdateDialog& dialog) { dialog.download_error(error); });
        };
        events.verified = [&back](std::shared_ptr<platform::InstallerFile> installer) {
            back.post([installer = std::move(installer)](UpdateDialog& dialog) mutable {
                dialog.launch_installer(std::move(installer));
            });
        };
        download_installer(request, *cancelled, events);
    }).detach();
}

void UpdateDialog::update_progress(double fraction, std::int64_t downloaded, std::int64_t total) {
    if (progress_bar == nullptr) return;
    // The cast drops the remainder: 0.4567 of 1000 gives step 456, while the label beside it reads
    // 45%.
    progress_bar->setValue(static_cast<int>(fraction * progress_bar->maximum()));
    progress_percent->setText(download_percent_text(fraction));
    progress_label->setText(download_progress_text(downloaded, total));
}

void UpdateDialog::download_error(const QString& error) {
    // The buttons come back before the message is shown, so the user can try again once it is
    // closed.
    set_ready();
    MessageBox::error(this, QStringLiteral("Eroare Descărcare"),
                      QStringLiteral("Nu s-a putut descărca actualizarea:\n%1\n\n"
                                     "Verifică conexiunea la internet și încearcă din nou.")
                          .arg(error));
}

// Runs on the UI thread with the downloaded installer. It checks that the file is there, asks the
// user, then starts it. Each way out before the launch calls set_ready, so the dialog does not
// stay stuck with disabled buttons.
void UpdateDialog::launch_installer(std::shared_ptr<platform::InstallerFile> installer) {
    installer_path = from_native(installer->path());
    if (!QFileInfo::exists(*installer_path)) {
        MessageBox::error(this, QStringLiteral("Eroare"),
                          QStringLiteral("Fișierul installer nu a fost găsit!"));
        set_ready();
        return;
    }
    progress_label->setText(QStringLiteral("✅ Descărcare completă! Se lansează instalarea..."));
    progress_bar->setValue(progress_bar->maximum());
    progress_percent->setText(QStringLiteral("100%"));
    const bool go_on = MessageBox::ask_ok_cancel(
        this, QStringLiteral("Instalare Actualizare"),
        QStringLiteral("Actualizarea a fost descărcată cu succes!\n\n"
                       "Aplicația Arvesto se va închide și va porni instalarea.\n"
                       "După instalare, poți relansa aplicația.\n\n"
                       "Continui cu instalarea?"));
    // Declining keeps the dialog open; another click on the button goes through start_download
    // again.
    if (!go_on) {
        set_ready();
        return;
    }
    std::string reason;
    if (!setup.start_installer(*installer, reason)) {
        MessageBox::error(
            this, QStringLiteral("Eroare"),
            QStringLiteral("Nu s-a putut lansa installer-ul:\n") + QString::fromStdString(reason));
        set_ready();
        return;
    }
    // Set only once the installer has started, because run_update_check takes this value as proof
    // that a forced update went ahead.
    result = QStringLiteral("update");
    // Half a second passes before the shutdown, with the event loop still running. The dialog is
    // the timer's context, so nothing fires if it is destroyed first.
    QTimer::singleShot(500, this, &UpdateDialog::close_application);
}

void UpdateDialog::close_application() {
    QWidget* window = parentWidget();
    if (setup.hide_tray) setup.hide_tray();
    // The process ends at once, so closing the windows stands for destroying them: the
    // main window may live on main's stack.
    cut_link();
    done(QDialog::Accepted);
    if (window != nullptr) window->hide();
    if (setup.end_process) {
        setup.end_process();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// The result is stored before done(), so it is in place when exec() returns to the caller.
void UpdateDialog::on_later() {
    result = QStringLiteral("later");
    cut_link();
    done(QDialog::Rejected);
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    // The event is refused in both modes. When closing is allowed, on_later ends the dialog
    // through done(), so the result is recorded.
    event->ignore();
    if (!force_mode) on_later();
}

// QDialog sends the Escape key here. In force mode the call does nothing, which keeps the dialog
// open.
void UpdateDialog::reject() {
    if (!force_mode) on_later();
}

}  // namespace arvesto
