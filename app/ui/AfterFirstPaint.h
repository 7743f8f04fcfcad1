#pragma once
// Runs work once a window has been exposed and painted for the first time, or
// after maxWaitMs when it never is (a window started minimised): start-up work
// that the first sight of the window does not need waits behind it.

#include <QObject>

#include <functional>

class QWidget;

namespace app {

class AfterFirstPaint final : public QObject {
    Q_OBJECT
public:
    // Call after window.show(); the object belongs to the window.
    static void Schedule(QWidget& window, int maxWaitMs, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget& window, std::function<void()> work);
    void Run();

    std::function<void()> work_;
    bool done_ = false;
};

} // namespace app
