#include "app/tray_icon.h"

#include "app/colors.h"
#include "settings/app_identity.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>

namespace arvesto {

// A missing file is not an error and gives the coloured square; a file that exists but cannot be
// decoded is one, and leaves the reader's message in *error.
std::optional<QImage> tray_image(const QString& icon_path, QString* error) {
    if (!QFileInfo::exists(icon_path)) {
        QImage square(64, 64, QImage::Format_RGBA8888);
        square.fill(QColor(COLORS.primary));
        return square;
    }
    QImageReader reader(icon_path);
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("%1: %2").arg(icon_path, reader.errorString());
        return std::nullopt;
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

TrayIcon::TrayIcon(const QImage& image, TrayActions actions, QObject* parent)
    : QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), parent), menu_(std::make_unique<QMenu>()) {
    const QString name = QString::fromLatin1(APP_NAME);
    setToolTip(name);
    menu_->setTitle(name);

    // The menu's items run their work as tasks queued to the UI thread, never inside the
    // menu's own handling.
    const auto add = [this](const QString& text, std::function<void()> action) {
        QAction* item = menu_->addAction(text);
        // Each action is moved into its own connection, with the icon as context, so the
        // connection ends with the icon.
        connect(item, &QAction::triggered, this, std::move(action), Qt::QueuedConnection);
        return item;
    };
    QAction* open = add(QStringLiteral("Deschide"), actions.show_window);
    menu_->setDefaultAction(open);
    add(QStringLiteral("Start"), actions.start_sync);
    add(QStringLiteral("Stop"), actions.stop_sync);
    menu_->addSeparator();
    add(QStringLiteral("Ieșire"), actions.quit_app);
    // The base class does not take ownership of the menu; menu_ keeps it alive.
    setContextMenu(menu_.get());

    connect(
        this, &QSystemTrayIcon::activated, this,
        [show = actions.show_window](ActivationReason reason) {
            // Other activation reasons, such as the right click that opens the menu, must not
            // bring up the window.
            if (reason == Trigger || reason == DoubleClick) show();
        },
        Qt::QueuedConnection);
}

// menu_ is destroyed before the base class, so the base must let go of the menu first.
TrayIcon::~TrayIcon() {
    setContextMenu(nullptr);
}

TrayIcon* make_tray_icon(const QString& icon_path, TrayActions actions, QObject* parent,
                         QString* error) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        *error = QStringLiteral("the desktop has no notification area");
        return nullptr;
    }
    const std::optional<QImage> image = tray_image(icon_path, error);
    if (!image) return nullptr;
    // The parent owns the icon, so callers must not delete it while the parent lives.
    auto* icon = new TrayIcon(*image, std::move(actions), parent);
    icon->show();
    return icon;
}

}  // namespace arvesto
