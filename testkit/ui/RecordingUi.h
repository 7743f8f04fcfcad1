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
    app::MessageIcon icon;
    app::MessageButtons buttons;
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

class RecordingUi final : public app::IUi {
public:
    app::MessageResult MessageBox(const QString& text, const QString& title, app::MessageIcon icon,
                                  app::MessageButtons buttons, int defaultButton = 0) override;
    std::optional<QString> OpenFileName(const app::FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const app::FileDialogRequest& request) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText = QString()) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial, const QString& title) override;
    void SetBusyCursor(bool busy) override;
    void Beep(app::BeepKind kind) override;

    // Scripted answers, used in order.
    std::deque<app::MessageResult> boxAnswers;
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<uint32_t>> colorAnswers; // both colour choosers

    // What happened.
    std::vector<RecordedBox> boxes;
    std::vector<app::FileDialogRequest> openRequests;
    std::vector<app::FileDialogRequest> saveRequests;
    std::vector<RecordedInput> inputRequests;
    std::vector<RecordedColorRequest> colorRequests;
    std::vector<bool> cursorCalls;
    std::vector<app::BeepKind> beeps;
    bool busy = false;

    // The result of the given 0-based button of a button set.
    static app::MessageResult ButtonResult(app::MessageButtons buttons, int index);
};

} // namespace testkit
