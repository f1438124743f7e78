#pragma once

#include <QFrame>
#include <QLatin1StringView>

class QImage;
class QPushButton;

namespace arvesto {

// How START or STOP looks while the engine is stopped or running.
struct ButtonLook {
    bool enabled;
    QLatin1StringView fill, hover, border;
};
ButtonLook start_button_look(bool running);
ButtonLook stop_button_look(bool running);

// The band across the top: icon, title and subtitle on the left, START and STOP on the right.
class Header : public QFrame {
    Q_OBJECT

public:
    // `picture` is the icon file as read; none when there is no usable file.
    Header(const QImage& picture, QWidget* parent = nullptr);

    // Both buttons in the style of the engine's state.
    void show_engine_running(bool running);

    QPushButton* btn_start;
    QPushButton* btn_stop;
};

}  // namespace arvesto
