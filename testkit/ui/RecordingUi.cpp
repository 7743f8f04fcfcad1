/*
 * Records user-interface calls in lists and answers those that need a result from the matching
 * scripted queue. The request is stored before the answer is picked, so a test can read it even
 * when nothing was scripted. Both colour choosers end in the titled overload and share one queue.
 * The busy flag set by the cursor call is copied into the boxes shown after it.
 */
#include "testkit/ui/RecordingUi.h"

namespace testkit {

using app::MessageButtons;
using app::MessageResult;

namespace {

// A scripted answer is used up by one call. A scripted nullopt is taken off the queue like any
// other, so it can stand for a cancel between two real answers.
template <typename T> T Next(std::deque<T>& queue, T fallback) {
    if (!queue.empty()) {
        fallback = std::move(queue.front());
        queue.pop_front();
    }
    return fallback;
}

} // namespace

MessageResult RecordingUi::ButtonResult(MessageButtons buttons, int index) {
    // The rows must stand in the order of the enumerators' numeric values, since the cast below
    // indexes with them.
    static const std::vector<std::vector<MessageResult>> sets = {
        {MessageResult::Ok},
        {MessageResult::Ok, MessageResult::Cancel},
        {MessageResult::Yes, MessageResult::No},
        {MessageResult::Yes, MessageResult::No, MessageResult::Cancel},
        {MessageResult::Retry, MessageResult::Cancel},
        {MessageResult::Abort, MessageResult::Retry, MessageResult::Ignore},
    };
    const auto& set = sets[static_cast<size_t>(buttons)];
    // An index outside the set gives the first button: for Yes and No, 1 gives No, while 2 or -1
    // gives Yes.
    return index >= 0 && index < static_cast<int>(set.size()) ? set[static_cast<size_t>(index)] : set.front();
}

MessageResult RecordingUi::MessageBox(const QString& text, const QString& title, app::MessageIcon icon,
                                      MessageButtons buttons, int defaultButton) {
    boxes.push_back({text, title, icon, buttons, defaultButton, busy});
    return Next(boxAnswers, ButtonResult(buttons, defaultButton));
}

std::optional<QString> RecordingUi::OpenFileName(const app::FileDialogRequest& request) {
    openRequests.push_back(request);
    return Next<std::optional<QString>>(openAnswers, std::nullopt);
}

std::optional<QString> RecordingUi::SaveFileName(const app::FileDialogRequest& request) {
    saveRequests.push_back(request);
    return Next<std::optional<QString>>(saveAnswers, std::nullopt);
}

std::optional<QString> RecordingUi::InputBox(const QString& prompt, const QString& title,
                                             const QString& defaultText) {
    inputRequests.push_back({prompt, title, defaultText});
    return Next<std::optional<QString>>(inputAnswers, std::nullopt);
}

std::optional<uint32_t> RecordingUi::ChooseColor(uint32_t initial) {
    return ChooseColor(initial, QString());
}

std::optional<uint32_t> RecordingUi::ChooseColor(uint32_t initial, const QString& title) {
    colorRequests.push_back({initial, title});
    return Next<std::optional<uint32_t>>(colorAnswers, std::nullopt);
}

void RecordingUi::SetBusyCursor(bool value) {
    cursorCalls.push_back(value);
    busy = value;
}

void RecordingUi::Beep(app::BeepKind kind) {
    beeps.push_back(kind);
}

} // namespace testkit
