#pragma once
// A timer for an editor's periodic work. Its ticks come from the event loop,
// and the link's blocking loops run the event loop so that windows paint; a
// tick that arrives while a blocking loop runs is skipped, so an editor's
// handler never re-enters the link from inside a connect, a programming run
// or a transfer. A skipped single-shot tick is taken again an interval later.
// Every handler runs through KVDebug::RunHandler.
//
// The editor sets the interval and starts and stops the timer through
// Timer(), as with any QTimer.

#include <QObject>
#include <QTimer>

#include <functional>

namespace app {

class KVCommLink;

class EditorTimer : public QObject {
    Q_OBJECT
public:
    EditorTimer(KVCommLink& link, std::function<void()> handler, QObject* parent = nullptr);

    QTimer& Timer() { return timer_; }

private:
    void OnTimeout();

    KVCommLink& link_;
    std::function<void()> handler_;
    QTimer timer_;
};

} // namespace app
