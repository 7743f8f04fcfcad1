#pragma once
// A second start's document waits until the window is free: no modal window
// of the program open, no command and no transfer running. Opening it in the
// middle of one would let that command act on the other document (a Save As
// would save the handed-over document's records under the name the user
// typed for the first). Only the newest document waits: a later hand-over
// replaces one that has not been opened yet.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace app {

class HandOverHold : public QObject {
public:
    // How often a waiting document looks again whether the window is free.
    static constexpr int kRetryMs = 50;

    // busy tells whether the window is in the middle of something; open
    // opens a document.
    HandOverHold(std::function<bool()> busy, std::function<void(const QString&)> open,
                 QObject* parent = nullptr);
    ~HandOverHold() override;
    HandOverHold(const HandOverHold&) = delete;
    HandOverHold& operator=(const HandOverHold&) = delete;

    // Opens path from the event loop once the window is free.
    void Offer(const QString& path);
    // The document waiting to be opened, if any.
    const std::optional<QString>& Waiting() const { return waiting_; }

private:
    void TryOpen();

    std::function<bool()> busy_;
    std::function<void(const QString&)> open_;
    QTimer* timer_;
    std::optional<QString> waiting_;
    bool opening_ = false;
};

} // namespace app
