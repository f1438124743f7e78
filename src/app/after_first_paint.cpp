#include "app/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace arvesto {
namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> then)
        : QObject(widget), watched(widget), task(std::move(then)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched && event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The paint itself ends first: the task waits for the next turn of the event loop.
            QTimer::singleShot(0, watched, std::move(task));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* watched;
    std::function<void()> task;
};

}  // namespace

void after_first_paint(QWidget* widget, std::function<void()> then) {
    new FirstPaintWatch(widget, std::move(then));
}

}  // namespace arvesto
