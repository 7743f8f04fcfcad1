#include "app/ui/AfterFirstPaint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace app {

void AfterFirstPaint::Schedule(QWidget& window, int maxWaitMs, std::function<void()> work) {
    auto* hook = new AfterFirstPaint(window, std::move(work));
    QTimer::singleShot(maxWaitMs, hook, [hook] { hook->Run(); });
}

AfterFirstPaint::AfterFirstPaint(QWidget& window, std::function<void()> work)
    : QObject(&window), work_(std::move(work)) {
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    // The widget paints while the expose event is handled; the work goes after it.
    if (event->type() == QEvent::Expose && !done_)
        QTimer::singleShot(0, this, [this, watched] {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                Run();
        });
    return false;
}

void AfterFirstPaint::Run() {
    if (done_)
        return;
    done_ = true;
    // The painted image on its way to the display server before the work starts.
    QGuiApplication::sync();
    work_();
    deleteLater();
}

} // namespace app
