/*
 * Gives a document test scripted user answers and one ordered log of what its history did. Editor
 * ties the parts together: its history shows dialogs through LoggingUi, loads records through
 * StepLoader and reports its events through LogEvents, and all of them write to the same log.
 * Step's Redo and Undo treat the model's applied list as a stack, so a change undone out of turn
 * is noticed. Queued answers are used up from the front, one per box or file dialog.
 */
#include "testkit/documents/DocumentTestSupport.h"

#include <stdexcept>

namespace testkit {

namespace {
std::string Str(const QString& s) {
    return s.toStdString();
}
} // namespace

app::MessageResult LoggingUi::MessageBox(const QString& text, const QString& title, app::MessageIcon icon,
                                         app::MessageButtons, int) {
    // Critical boxes are marked "!" and other icons "?", so a critical box titled T with the text
    // X is logged as "box:T!:X".
    log_.push_back("box:" + Str(title) + (icon == app::MessageIcon::Critical ? "!" : "?") + ":" + Str(text));
    boxTexts.push_back(text);
    if (boxAnswers.empty())
        return app::MessageResult::Cancel;
    auto answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

std::optional<QString> LoggingUi::OpenFileName(const app::FileDialogRequest& request) {
    log_.push_back("open-dialog");
    dialogs.push_back(request);
    return NextFile();
}

std::optional<QString> LoggingUi::SaveFileName(const app::FileDialogRequest& request) {
    log_.push_back("save-dialog:" + Str(request.initialPath));
    dialogs.push_back(request);
    return NextFile();
}

std::optional<QString> LoggingUi::NextFile() {
    std::optional<QString> answer;
    // Nothing is returned both for an empty queue and for a queued empty answer; the latter
    // cancels just this dialog and leaves the later answers in place.
    if (!fileAnswers.empty()) {
        answer = std::move(fileAnswers.front());
        fileAnswers.pop_front();
    }
    return answer;
}

void LoggingUi::SetBusyCursor(bool on) {
    log_.push_back(on ? "busy" : "idle");
    busy = on;
}

void Step::Redo() {
    // Logged before the throw, so a failed attempt shows in the log while the applied list stays
    // as it was.
    model_.log.push_back("redo:" + Str(id_));
    if (id_.startsWith("throw-redo"))
        throw std::runtime_error("redo failed");
    model_.applied.push_back(id_);
}

void Step::Undo() {
    model_.log.push_back("undo:" + Str(id_));
    if (id_.startsWith("throw-undo"))
        throw std::runtime_error("undo failed");
    // Only the newest applied step may be undone: with a and then b applied, undoing a throws and
    // leaves both in place.
    if (model_.applied.empty() || model_.applied.back() != id_)
        throw std::logic_error("undo out of order: " + Str(id_));
    model_.applied.pop_back();
}

bool Step::Deserialize(app::History&, const QString&, const QStringList& fields) {
    // Mirrors Serialize, which writes the id as the single field. A rejected or throwing record
    // keeps its former id.
    if (fields.size() != 1 || fields[0] == "reject")
        return false;
    if (fields[0] == "throw")
        throw std::runtime_error("bad fields");
    id_ = fields[0];
    return true;
}

void Step::Serialize(QString& name, QStringList& fields) {
    name = "Step";
    fields = {id_};
}

app::ChangePtr StepLoader::Load(const QString& recordName) {
    if (recordName != "Step")
        return nullptr;
    // The new step has an empty id until Deserialize fills it in.
    return std::make_shared<Step>(model_);
}

void LogEvents(app::History& h, Log& log) {
    using app::History;
    // Each connection holds a copy of this lambda, but the log itself is held by reference, so it
    // must outlive the history's events. Editor declares its log before its history for that.
    auto add = [&log](std::string s) { log.push_back(std::move(s)); };
    QObject::connect(&h, &History::Changed, [add] { add("Changed"); });
    QObject::connect(&h, &History::NewFileCreating, [add] { add("NewFileCreating"); });
    QObject::connect(&h, &History::NewFileCreated, [add] { add("NewFileCreated"); });
    QObject::connect(&h, &History::FileOpened, [add](const QString& f) { add("FileOpened:" + Str(f)); });
    QObject::connect(&h, &History::FileOpenFailed,
                     [add](const QString& f) { add("FileOpenFailed:" + Str(f)); });
    QObject::connect(&h, &History::FileSaved, [add](const QString& f, const QString& p) {
        add("FileSaved:" + Str(f) + "<" + Str(p));
    });
    // Neither the record nor the last flag is changed here, so logging does not influence the
    // filtering.
    QObject::connect(&h, &History::FilteringRequested, [add](app::ChangePtr& o, bool undoing, bool&) {
        auto* step = dynamic_cast<Step*>(o.get());
        add(std::string("Filtering:") + (undoing ? "undo:" : "redo:") + (step ? Str(step->Id()) : "other"));
    });
    QObject::connect(&h, &History::Freezing, [add] { add("Freezing"); });
    QObject::connect(&h, &History::ResettingToDefaults, [add] { add("ResettingToDefaults"); });
    QObject::connect(&h, &History::SaveStateChanged, [add] { add("SaveStateChanged"); });
    QObject::connect(&h, &History::UndoStateChanged, [add] { add("UndoStateChanged"); });
    QObject::connect(&h, &History::Unfreezing,
                     [add](bool quick) { add(quick ? "Unfreezing:quick" : "Unfreezing"); });
}

Editor::Editor(app::ILinkApi& api) : history(ui, api) {
    history.SetFilter("KVLight Programs (*.kvlight)|*.kvlight");
    history.SetTypeCode("KVLight");
    history.SetVersionCode(2);
    history.SetHistoryLoader(std::make_shared<StepLoader>(model));
    // Connected last, so that events raised by the setup above stay out of the log.
    LogEvents(history, log);
}

void Editor::Record(std::initializer_list<const char*> ids, bool keepClean) {
    for (const char* id : ids)
        history.Record(std::make_shared<Step>(model, id), keepClean);
}

} // namespace testkit
