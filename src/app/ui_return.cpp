#include "app/ui_return.h"

#include <QMetaObject>

namespace arvesto {

void ReturnLine::post(std::function<void(QObject&)> call) {
    // Under the lock the receiver cannot be destroyed between the test and the queueing: its
    // UiReturn cuts the line first, and its QObject part then drops the queued call.
    const std::lock_guard guard(lock);
    if (receiver == nullptr) return;
    QMetaObject::invokeMethod(
        receiver,
        [line = shared_from_this(), call = std::move(call)]() mutable {
            if (QObject* target = line->open_receiver()) call(*target);
        },
        Qt::QueuedConnection);
}

void ReturnLine::cut() {
    const std::lock_guard guard(lock);
    receiver = nullptr;
}

QObject* ReturnLine::open_receiver() {
    const std::lock_guard guard(lock);
    return receiver;
}

}  // namespace arvesto
