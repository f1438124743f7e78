#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace arvesto {

// What joins one receiver on the UI thread to the threads that post to it.
class ReturnLine : public std::enable_shared_from_this<ReturnLine> {
public:
    explicit ReturnLine(QObject& target) : receiver(&target) {}

    // Queues `call` to the receiver's thread; it runs there only while the line is open.
    void post(std::function<void(QObject&)> call);
    // Closes the line for good: nothing posted before or after runs any more. On the
    // receiver's thread.
    void cut();

private:
    QObject* open_receiver();

    std::mutex lock;
    QObject* receiver;
};

// The one way results of a worker thread come back to a window part. The receiver keeps a
// UiReturn as a member; a worker keeps a copy of its sender and posts calls to the receiver from
// any thread. A call runs on the receiver's thread while the receiver lives; once it is gone (or
// cut() ran), whatever is still posted or on its way is dropped.
template <typename Receiver>
class UiReturn {
public:
    class Sender {
    public:
        // `call(receiver)` on the receiver's thread, or nothing once the receiver is gone.
        template <typename Call>
        void post(Call call) const {
            line->post([call = std::move(call)](QObject& receiver) mutable {
                call(static_cast<Receiver&>(receiver));
            });
        }

    private:
        friend class UiReturn;
        explicit Sender(std::shared_ptr<ReturnLine> return_line) : line(std::move(return_line)) {}

        std::shared_ptr<ReturnLine> line;
    };

    explicit UiReturn(Receiver& target) : line(std::make_shared<ReturnLine>(target)) {}
    // Runs before the receiver's QObject part goes, which drops what is still queued to it.
    ~UiReturn() { line->cut(); }
    UiReturn(const UiReturn&) = delete;
    UiReturn& operator=(const UiReturn&) = delete;

    Sender sender() const { return Sender(line); }
    void cut() { line->cut(); }

private:
    std::shared_ptr<ReturnLine> line;
};

}  // namespace arvesto
