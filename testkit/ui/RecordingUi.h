#pragma once
// A recording fake of the user-interface seam: it keeps every box, dialog,
// input, cursor change and beep, and answers from scripted queues (boxes answer the
// default button's result when nothing is scripted; dialogs answer cancel).

#include "app/core/base/uiseam/IUi.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace testkit {

struct RecordedBox {
    QString text;
    QString title;
    kvapp::MessageIcon icon;
    kvapp::MessageButtons buttons;
    int defaultButton;
    bool busyWhenShown; // whether the busy cursor was still set
};

struct RecordedInput {
    QString prompt;
    QString title;
    QString defaultText;
};

struct RecordedColorRequest {
    uint32_t initial;
    QString title; // empty from the untitled chooser
};

class RecordingUi final : public kvapp::IUi {
public:
    kvapp::MessageResult MessageBox(const QString& text, const QString& title, kvapp::MessageIcon icon,
                                    kvapp::MessageButtons buttons, int defaultButton = 0) override;
    std::optional<QString> OpenFileName(const kvapp::FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const kvapp::FileDialogRequest& request) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText = QString()) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial, const QString& title) override;
    void SetBusyCursor(bool busy) override;
    void Beep(kvapp::BeepKind kind) override;

    // Scripted answers, used in order.
    std::deque<kvapp::MessageResult> boxAnswers;
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<uint32_t>> colorAnswers; // both colour choosers

    // What happened.
    std::vector<RecordedBox> boxes;
    std::vector<kvapp::FileDialogRequest> openRequests;
    std::vector<kvapp::FileDialogRequest> saveRequests;
    std::vector<RecordedInput> inputRequests;
    std::vector<RecordedColorRequest> colorRequests;
    std::vector<bool> cursorCalls;
    std::vector<kvapp::BeepKind> beeps;
    bool busy = false;

    // The result of the given 0-based button of a button set.
    static kvapp::MessageResult ButtonResult(kvapp::MessageButtons buttons, int index);
};

} // namespace testkit
