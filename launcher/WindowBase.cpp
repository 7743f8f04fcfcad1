/*
 * Turns the patcher's queued events into window text and answers the worker's pause before
 * installing. A timer tick in the concrete window enters at PumpPatcherEvents, which hands events
 * on one by one; state changes continue to OnStateChange. The latest state and message texts are
 * stored, so that UpdateText can show them again when approval changes what may be seen. Approval
 * and the announcement of installing may come in either order, and both orders end in a call to
 * Continue.
 */
#include "launcher/WindowBase.h"

namespace Mirava::Patcher::Win32 {

std::string StateCaption(PatcherState state, bool approved) {
    switch (state) {
    case StateGettingVersion:
        return "Getting version number";
    case StateGettingPatchData:
        return "Getting patch data";
    case StateGettingChangeLog:
        return "Getting change log";
    case StateCheckingFiles:
        return "Checking files";
    case StateDownloading:
        return "Downloading updates";
    case StateInstalling:
        return approved ? "Installing" : "Asking permission";
    case StateCheckingInstallation:
        return "Checking installation";
    case StateCleaningUp:
        return "Cleaning up";
    case StateUpdatingVersion:
        return "Updating version number";
    case StateFinished:
        return "Launching";
    case StateFailed:
        return "";
    default:
        return "Improper state";
    }
}

// An empty name gives an empty text whatever the counts. With a name "a.dat", 0 of 0 gives
// "a.dat", 512 of 2048 gives "a.dat (512/2048 bytes)", and 512 with an unknown total of 0 gives
// "a.dat (512 bytes)".
std::string FileProgressText(const FileProgress& progress) {
    std::string text = progress.name;
    if (!text.empty() && (progress.bytesDone != 0 || progress.bytesTotal != 0)) {
        text += " (" + std::to_string(progress.bytesDone);
        if (progress.bytesTotal != 0)
            text += "/" + std::to_string(progress.bytesTotal);
        text += " bytes)";
    }
    return text;
}

void WindowBase::ShowContactingText() {
    SetText(HeaderText, "Contacting the update server, just a second...");
}

// Before approval the message line holds the install question, so file progress is stored but not
// shown; Approve then brings out the latest stored text.
void WindowBase::UpdateText(int which) {
    if (which == 0)
        SetText(StateText, stateText_);
    else if (approved_ || errorShown_)
        SetText(MessageText, messageText_);
}

void WindowBase::Approve() {
    approved_ = true;
    // If installing was announced before approval, the stored caption was settled as "Asking
    // permission" and has to be replaced here; other captions stay as they are.
    if (stateText_ == "Asking permission")
        stateText_ = "Installing";
    owner_.Continue();
    UpdateText(0);
    UpdateText(1);
}

void WindowBase::PumpPatcherEvents(bool& launch) {
    while (!launch && owner_.HasEvents())
        HandlePatcherEvent(owner_.PopEvent(), launch);
}

void WindowBase::HandlePatcherEvent(const std::shared_ptr<Events::Event>& event, bool& launch) {
    if (auto change = std::dynamic_pointer_cast<Events::StateChangeEvent>(event))
        OnStateChange(change->GetState(), launch);
    if (auto file = std::dynamic_pointer_cast<Events::FileChangeEvent>(event)) {
        messageText_ = FileProgressText(file->GetFileProgress());
        UpdateText(1);
    }
    if (auto error = std::dynamic_pointer_cast<Events::ErrorEvent>(event)) {
        stateText_ = "Error";
        messageText_ = error->GetText();
        errorShown_ = true;
        UpdateText(0);
        SetText(MessageText, messageText_);
        ShowError();
    }
}

void WindowBase::OnStateChange(PatcherState state, bool& launch) {
    switch (state) {
    case StateGettingPatchData:
        SetText(HeaderText, "A new version is available. Here's what has changed.");
        SetText(MessageText, "Would you like to install this update?");
        // This must follow the question's SetText: a window may call Approve from within
        // AskPermission, and Approve replaces the question with the stored message. In the other
        // order the question would stay on screen.
        AskPermission();
        break;
    case StateCheckingFiles:
        SetText(ChangeLogText, owner_.GetChangeLog());
        if (ShowsWhenCheckingFiles())
            Show();
        break;
    case StateInstalling:
        // The worker always pauses after announcing installation.
        if (approved_)
            owner_.Continue();
        break;
    case StateFinished:
        launch = true;
        break;
    default:
        break;
    }
    stateText_ = StateCaption(state, approved_);
    UpdateText(0);
}

} // namespace Mirava::Patcher::Win32
