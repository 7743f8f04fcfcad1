#pragma once
// Keeps the document and the editor still while a transfer with the product
// runs. A transfer's blocking loops let windows paint, and its message boxes
// run event loops of their own, so events that change the document or the
// editor (a second start's document hand-over) could otherwise land in the
// middle of it: a read would write into a document opened meanwhile, a
// programmer would send a program the window no longer shows. Such actions
// go through RunOrHold; while a Scope lives they wait, and once the last
// Scope has ended they run in the order they came, from the event loop.

#include <QObject>

#include <deque>
#include <functional>

namespace app {

class TransferHold : public QObject {
public:
    explicit TransferHold(QObject* parent = nullptr);
    ~TransferHold() override;

    // Whether a transfer runs now.
    bool Active() const { return depth_ > 0; }
    // Actions waiting for the transfer to end.
    size_t HeldCount() const { return held_.size(); }
    // Runs the action now, or after the transfer and every action held
    // before it.
    void RunOrHold(std::function<void()> action);

    // Marks a transfer for as long as it lives; scopes may nest.
    class Scope {
    public:
        explicit Scope(TransferHold& hold) : hold_(hold) { ++hold_.depth_; }
        ~Scope() { hold_.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TransferHold& hold_;
    };

private:
    void Leave();
    void RunHeld();

    int depth_ = 0;
    bool running_ = false;
    bool flushPosted_ = false;
    std::deque<std::function<void()>> held_;
};

} // namespace app
