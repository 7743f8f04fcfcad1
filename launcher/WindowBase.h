#pragma once
// The update progress window's logic, apart from any widget: it drains the
// patcher's events on each timer tick, turns state changes, file progress and
// errors into a state line and a message line, lets the worker go on past its
// pause before installing once permission is given, and offers a way out after
// an error. Concrete windows supply the dialog (SetText, Show, ...).

#include "patcher/async/Events.h"

#include <memory>
#include <string>

namespace Mirava::Patcher::Win32 {

class WindowBase {
public:
    // What the window needs of the update run it shows.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual bool HasEvents() = 0;
        virtual std::shared_ptr<Events::Event> PopEvent() = 0;
        // Lets a paused worker go on.
        virtual void Continue() = 0;
        // Written by the worker before it announces checking files.
        virtual std::string GetChangeLog() = 0;
    };

    // Kinds of text a window may show.
    enum TextKind : int { ChangeLogText = 0, MessageText = 1, StateText = 2, HeaderText = 3 };

    explicit WindowBase(Owner& owner) : owner_(owner) {}
    virtual ~WindowBase() = default;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // Makes the dialog (hidden) and starts its 125 ms timer.
    virtual void Create() = 0;
    // Runs the dialog's messages until the next timer tick, on which it shows
    // the patcher's events. False once the dialog is gone (the user closed it).
    virtual bool PumpMessages(bool& launch) = 0;
    virtual void Show() = 0;
    virtual void SetText(int kind, const std::string& text) = 0;
    virtual bool ShowsWhenCheckingFiles() { return true; }
    virtual void ShowError() = 0;
    virtual void AskPermission() = 0;

    // Drains the queue in order, stopping as soon as launch becomes true.
    void PumpPatcherEvents(bool& launch);
    void HandlePatcherEvent(const std::shared_ptr<Events::Event>& event, bool& launch);

    bool Approved() const { return approved_; }
    bool ErrorShown() const { return errorShown_; }

protected:
    void ShowContactingText();
    // 0 refreshes the state line, 1 the message line (only once it may be shown).
    void UpdateText(int which);
    // Permission to install: the worker may go on past its pause.
    void Approve();

private:
    void OnStateChange(PatcherState state, bool& launch);

    Owner& owner_;
    bool approved_ = false;
    bool errorShown_ = false;
    std::string stateText_;
    std::string messageText_;
};

// The state line's text for a state; installing reads "Asking permission" until approved.
std::string StateCaption(PatcherState state, bool approved);
// A file's name, with "(done/total bytes)" once its transfer has begun.
std::string FileProgressText(const FileProgress& progress);

} // namespace Mirava::Patcher::Win32
