#pragma once

#include <QImage>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace arvesto {

// What the tray menu asks of the window; each runs as a task queued to the UI thread.
struct TrayActions {
    std::function<void()> show_window, start_sync, stop_sync, quit_app;
};

// The icon's image: the picture at icon_path, or a solid 64 x 64 square in `primary` when
// there is no such file; none with *error set when the file cannot be read.
std::optional<QImage> tray_image(const QString& icon_path, QString* error);

// The notification-area icon with its menu "Deschide" / "Start" / "Stop" / "Ieșire".
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT

public:
    TrayIcon(const QImage& image, TrayActions actions, QObject* parent);
    ~TrayIcon() override;

    QMenu* menu() const { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
};

// The icon, shown, or none with *error set when the system has no tray or the image fails.
TrayIcon* make_tray_icon(const QString& icon_path, TrayActions actions, QObject* parent,
                         QString* error);

}  // namespace arvesto
