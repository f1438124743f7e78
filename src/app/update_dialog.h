#pragma once

#include "app/ui_return.h"
#include "platform/code_signature.h"
#include "platform/installer_file.h"
#include "update/https_get.h"
#include "update/update_info.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCloseEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace arvesto {

// How the dialog reaches the outside: the download's server trust, signer and time-out, the
// start of the installer, the program's tray icon and the end of the process. Tests put their
// own server's root, their own signer and stand-ins for the last three.
struct UpdateDialogSetup {
    ServerTrust trust;
    platform::SignaturePolicy signature;
    int timeout_seconds = 30;
    std::function<bool(platform::InstallerFile&, std::string&)> start_installer =
        platform::start_installer;
    std::function<void()> hide_tray;    // before the end; nothing to hide unless set
    std::function<void()> end_process;  // ends at once with exit code 0 unless set
};

// The modal window that offers a newer version, downloads its installer on a thread of its
// own, checks the signature and starts it. In force mode it cannot be dismissed.
class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    UpdateDialog(QWidget* parent, UpdateInfo info, UpdateDialogSetup setup = {});
    ~UpdateDialog() override;

    void start_download();
    void update_progress(double fraction, std::int64_t downloaded, std::int64_t total);
    void download_error(const QString& error);
    void launch_installer(std::shared_ptr<platform::InstallerFile> installer);
    void close_application();
    void on_later();

    UpdateInfo update_info;
    std::optional<QString> result;  // "later" or "update"
    std::optional<QString> installer_path;

    QFrame* progress_frame = nullptr;
    QLabel* progress_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* progress_percent = nullptr;
    QFrame* btn_frame = nullptr;
    QPushButton* btn_download = nullptr;
    QPushButton* btn_later = nullptr;  // none in force mode

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void create_ui();
    // From now on nothing the download thread posts reaches this dialog, and its transfer stops.
    void cut_link();
    void set_ready();
    void set_downloading();

    UpdateDialogSetup setup;
    bool force_mode = false;
    // Shared with the download thread: the flag it tests before each block, and where its
    // events go.
    std::shared_ptr<std::atomic<bool>> download_cancelled = std::make_shared<std::atomic<bool>>();
    UiReturn<UpdateDialog> download_events{*this};
};

}  // namespace arvesto
