#pragma once
// What the main program's logic asks of the user interface. The Qt layer in
// app/ui implements it; tests use a recording fake. Logic never includes a
// widget header.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace app {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class BeepKind { Default, Exclamation, Critical, Question };

// The title of boxes that name none of their own (the program's title).
inline constexpr const char* kDefaultTitle = "KVLink";
// The title of error boxes.
inline constexpr const char* kErrorTitle = "Error";

struct FileDialogRequest {
    QString title;
    QString filter;      // Qt filter text, e.g. "KVLink light program (*.KVLight)"
    QString initialPath; // folder or file name to start from
};

class IUi {
public:
    virtual ~IUi() = default;

    // Shows a modal box; defaultButton is the 0-based button that Enter picks.
    virtual MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                                     MessageButtons buttons, int defaultButton = 0) = 0;
    // Empty when the user cancels.
    virtual std::optional<QString> OpenFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> SaveFileName(const FileDialogRequest& request) = 0;
    // Asks for one line of text, starting from defaultText; empty when the
    // user cancels (an accepted empty line is an empty string).
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText = QString()) = 0;
    // 0x00BBGGRR as the settings keep colours; empty when cancelled.
    virtual std::optional<uint32_t> ChooseColor(uint32_t initial) = 0;
    // The same, the dialog titled by what the colour is for.
    virtual std::optional<uint32_t> ChooseColor(uint32_t initial, const QString& title) = 0;
    // Idempotent: setting busy twice then clearing once clears it.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void Beep(BeepKind kind) = 0;
};

} // namespace app
