/*
 * Keeps a document as a list of changes and moves the editor's state along it: Record, Redo and
 * Undo apply or revert one change, shift position_ and announce the step within a Freeze and
 * Unfreeze pair. New and Open ask about unsaved changes, then return to the defaults through
 * UndoAll. Open parses the records in LoadDocument before ReplaceDocument touches the current
 * list, replays them, and tries to restore the previous document if one fails. Slot 0 of records_
 * stays empty, so position_ is also the index of the last applied record.
 */
#include "app/core/documents/History.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/DialogFilter.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/documents/KVDoNothingChange.h"
#include "app/core/documents/KVIO.h"
#include "app/core/documents/KVIOReader.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/core/documents/RecordError.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace app {

namespace {

const char* const kNotFound = "File not found.";
const char* const kBadFormat = "Can't understand the file format.";
const char* const kNewerVersion = "This file was made with a newer version of the program.\r\n\r\n"
                                  "You will need to get the new version to view it.";
const char* const kUnknownRecord = "Can't understand the file format (unrecognized prefix).";
// Shown when a record's fields cannot be read and also when a readable record fails to apply in
// ReplaceDocument.
const char* const kBadRecord = "Can't understand the file format (deserialization error).";
const char* const kCantSave = "Can't save the file.";
const char* const kSaveQuestion = "Changes have been made. Would you like to save them?";

} // namespace

// Sets the hourglass at most once and always clears it when the scope ends, so
// an exception from a record cannot leave it on.
class History::BusyCursor {
public:
    explicit BusyCursor(IUi& ui) : ui_(ui) {}
    ~BusyCursor() { Set(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void Set(bool busy) {
        // Only a change of state reaches the UI, so the destructor's Set(false) does nothing after
        // LoadFailed has already cleared the hourglass.
        if (busy != busy_)
            ui_.SetBusyCursor(busy);
        busy_ = busy;
    }

private:
    IUi& ui_;
    bool busy_ = false;
};

History::History(IUi& ui, ILinkApi& api, QObject* managingControl)
    : QObject(managingControl), ui_(ui), api_(api), managingControl_(managingControl) {}

History::~History() = default;

// With prefix "Editor" and a modified document at /docs/a.txt, the full form gives "Editor -
// /docs/a.txt*"; a modified document without a file gives "Editor*".
QString History::GetCaption(const QString& prefix, bool fileNameOnly) const {
    QString caption = prefix;
    QString path = KVLib::TrimBlanks(savePath_);
    if (!path.isEmpty())
        caption += QStringLiteral(" - ") + (fileNameOnly ? KVIO::GetFileName(path) : path);
    if (saveDirty_)
        caption += QLatin1Char('*');
    return caption;
}

// The list and position_ are updated before the change is applied, so the change runs with itself
// already in place as the current record. If it throws, every one of these steps is taken back
// before the exception goes on.
void History::Record(ChangePtr change, bool keepClean) {
    KVDebug::Assert(change != nullptr);
    // The redo tail is copied before it is cut off, so a refused change does not cost the user the
    // redo steps. With 5 records and position_ 3, this holds records 4 and 5.
    std::vector<ChangePtr> tail(records_.begin() + position_ + 1, records_.end());
    bool wasDirty = saveDirty_;
    ++position_;
    // position_ is already raised, so this keeps slots 0 to position_ - 1 and the new change lands
    // exactly at index position_. In the example above, the size becomes 4 and the change goes to
    // index 4.
    records_.resize(position_);
    records_.push_back(change);
    Freeze();
    if (!keepClean)
        saveDirty_ = true;
    try {
        change->Redo();
    } catch (...) {
        // The change never took effect: the list is as it was.
        records_.pop_back();
        --position_;
        records_.insert(records_.end(), tail.begin(), tail.end());
        saveDirty_ = wasDirty;
        // The freeze must end before the refusal is shown, since RethrowRefusal never returns
        // here.
        Unfreeze();
        RethrowRefusal(false);
    }
    emit UndoStateChanged();
    emit SaveStateChanged();
    Unfreeze();
    emit Changed();
}

void History::Redo(bool quiet) {
    KVDebug::Assert(CanRedo());
    if (!quiet) {
        bool cancel = false;
        // The handler receives the slot of the list itself, not a copy, so it can also exchange
        // the record; that is why the slot is checked for null afterwards. A quiet step skips the
        // question altogether.
        emit FilteringRequested(records_[position_ + 1], false, cancel);
        if (cancel)
            return;
        KVDebug::Assert(records_[position_ + 1] != nullptr);
    }
    Freeze();
    // The position moves before the record runs here and after it in Undo, so in both directions
    // the record sees itself counted in position_ while it works.
    ++position_;
    try {
        records_[position_]->Redo();
    } catch (...) {
        --position_;
        Unfreeze();
        RethrowRefusal(quiet);
    }
    FinishStep(quiet);
}

void History::Undo(bool quiet) {
    KVDebug::Assert(CanUndo());
    if (!quiet) {
        bool cancel = false;
        emit FilteringRequested(records_[position_], true, cancel);
        if (cancel)
            return;
        KVDebug::Assert(records_[position_] != nullptr);
    }
    Freeze();
    try {
        // When the record throws, position_ has not moved yet, so only the freeze has to be taken
        // back.
        records_[position_]->Undo();
    } catch (...) {
        Unfreeze();
        RethrowRefusal(quiet);
    }
    --position_;
    if (stopPoint_ > position_)
        stopPoint_ = position_;
    FinishStep(quiet);
}

void History::RethrowRefusal(bool quiet) {
    try {
        // Raises the exception now being handled once more so that it can be sorted by type.
        // Anything other than a RecordError passes through to the caller unchanged.
        throw;
    } catch (const RecordError& error) {
        if (quiet)
            throw;
        // The user's step is refused, and the command that asked for it abandoned.
        const QString text = QString::fromStdString(error.what());
        ui_.MessageBox(text, QStringLiteral("Error"), MessageIcon::Critical, MessageButtons::Ok);
        throw AbandonError(text);
    }
}

// Quiet steps leave the modified flag alone, which lets UndoAll and the restoring of a document
// run without marking it as changed. Changed comes after Unfreeze, so in an outermost step its
// handlers run with the history thawed.
void History::FinishStep(bool quiet) {
    if (!quiet) {
        saveDirty_ = true;
        emit SaveStateChanged();
    }
    emit UndoStateChanged();
    Unfreeze();
    emit Changed();
}

// Freezes nest: only the outermost one raises Freezing, and only the matching last Unfreeze raises
// Unfreezing. Each call therefore needs its counterpart on every way out, exceptions included.
void History::Freeze() {
    if (freezeCount_ == 0)
        emit Freezing();
    ++freezeCount_;
}

void History::Unfreeze() {
    --freezeCount_;
    if (freezeCount_ == 0)
        emit Unfreezing(false);
}

// The quick pair bypasses freezeCount_, so it raises its events even inside a running freeze; the
// true passed by QuickUnfreeze lets handlers tell the two kinds apart.
void History::QuickFreeze() {
    emit Freezing();
}

void History::QuickUnfreeze() {
    emit Unfreezing(true);
}

History::FreezeGuard::FreezeGuard(History& history, bool quick) : history_(history), quick_(quick) {
    if (quick_)
        history_.QuickFreeze();
    else
        history_.Freeze();
}

History::FreezeGuard::~FreezeGuard() {
    // The guard may end while an abandon unwinds: an Unfreezing handler that
    // asserts must not throw a second exception out of a destructor.
    KVDebug::RunHandler([this] {
        if (quick_)
            history_.QuickUnfreeze();
        else
            history_.Unfreeze();
    });
}

// True means the caller may go on and drop the document. Answering Yes is not enough for that: a
// cancelled save dialog or a failed write also yields false, so the changes are kept.
bool History::AskToSave() {
    if (!saveDirty_)
        return true;
    switch (ui_.MessageBox(QString::fromLatin1(kSaveQuestion), QStringLiteral("KVLink"),
                           MessageIcon::Question, MessageButtons::YesNoCancel)) {
    case MessageResult::Yes:
        return SaveHistoryAs();
    case MessageResult::No:
        return true;
    default:
        return false;
    }
}

bool History::ExitHistory() {
    return AskToSave();
}

// Reverts the applied records from last to first, then drops the list. The modified flag and the
// path are left to the caller.
void History::UndoAll() {
    // A stop point stored in an opened document must not stop the reset.
    stopPoint_ = 0;
    // This outer freeze keeps the freezes of the single Undo calls from raising Freezing and
    // Unfreezing for each record.
    Freeze();
    try {
        while (position_ >= 1)
            Undo(true);
    } catch (...) {
        // The records are still all in the list here, and position_ tells how many remain applied;
        // ReplaceDocument relies on this to redo its way back.
        Unfreeze();
        throw;
    }
    Unfreeze();
    emit ResettingToDefaults();
    // Keeps the empty slot 0, so Length() is 0 and the next change gets index 1.
    records_.resize(1);
}

bool History::NewHistory() {
    if (!AskToSave())
        return false;
    {
        // The inner scope clears the hourglass before the events below are raised.
        BusyCursor busy(ui_);
        busy.Set(true);
        UndoAll();
    }
    saveDirty_ = false;
    savePath_.clear();
    emit UndoStateChanged();
    emit SaveStateChanged();
    emit NewFileCreating();
    emit NewFileCreated();
    return true;
}

void History::Replay(const Document& document) {
    // The editors redraw on every notification: a document is replayed as one
    // step, with one notification at its end, however many records it has.
    const int32_t start = position_;
    auto notify = [this, start] {
        if (position_ > start) {
            emit UndoStateChanged();
            emit Changed();
        }
    };
    try {
        while (position_ < document.position) {
            records_[position_ + 1]->Redo();
            // Counted only after the record succeeded, so after an exception position_ covers just
            // the records that UndoAll has to revert.
            ++position_;
            // The stop point is set on passing it. A stored value of 0 is never met here, as the
            // count is at least 1 by now, but UndoAll has already left stopPoint_ at 0.
            if (position_ == document.stopPoint)
                SetUndoStopPoint();
        }
    } catch (...) {
        // What was applied is announced before the caller reverts it.
        notify();
        throw;
    }
    notify();
}

void History::CheckRedoTail() {
    // A redo tail that does not apply fails the open, not a later Redo: each
    // record past the position is applied in turn and all are reverted again.
    // An exception leaves position_ counting what is applied.
    const int32_t position = position_;
    // For a file with 5 records and position 3, records 4 and 5 are applied, then 5 and 4
    // reverted, and position_ is back at 3.
    while (position_ < Length()) {
        records_[position_ + 1]->Redo();
        ++position_;
    }
    while (position_ > position) {
        records_[position_]->Undo();
        --position_;
    }
}

bool History::OpenHistory(QString path) {
    bool opened = false;
    if (AskToSave()) {
        KVDebug::Assert(!filter_.isEmpty());
        if (path.isEmpty()) {
            auto chosen = ui_.OpenFileName({QString(), DialogFilter(filter_), DocumentFolder()});
            // Cancelling the dialog is no failure: no path was chosen, so FileOpenFailed is not
            // raised.
            if (!chosen)
                return false;
            path = *chosen;
        }
        BusyCursor busy(ui_);
        busy.Set(true);
        // A file that cannot be parsed ends here with the current document untouched; only a
        // complete list is handed on.
        if (std::optional<Document> loaded = LoadDocument(path, busy))
            opened = ReplaceDocument(std::move(*loaded), path, busy);
    }
    if (!opened && !path.isEmpty())
        emit FileOpenFailed(path);
    return opened;
}

// The hourglass goes off before the message box waits for the user. The constant false lets a
// caller return the result directly as its own failure.
bool History::LoadFailed(const QString& message, BusyCursor& busy) {
    busy.Set(false);
    ui_.MessageBox(message, QStringLiteral("Error"), MessageIcon::Critical, MessageButtons::Ok);
    return false;
}

std::optional<History::Document> History::LoadDocument(const QString& path, BusyCursor& busy) {
    KVDebug::Assert(loader_ != nullptr);
    KVDebug::Assert(!typeCode_.isEmpty());
    KVIOReader reader(api_);
    int32_t code = reader.Load(path);
    if (code != 0) {
        LoadFailed(QString::fromLatin1(code == 1 ? kNotFound : kBadFormat), busy);
        return std::nullopt;
    }
    auto badFormat = [this, &busy] {
        LoadFailed(QString::fromLatin1(kBadFormat), busy);
        return std::nullopt;
    };

    QString name;
    QStringList fields;
    // The header line carries the type code as its name and then count, position, stop point and
    // version, in the order SaveDocument writes them. Additional fields are accepted and ignored.
    if (!reader.TryReadArray(name, fields) || fields.size() < 4 || name != typeCode_)
        return badFormat();
    // Numbers beyond 32 bits are held to its range: a far newer version still
    // reads as newer, and a huge count or position fails the checks below.
    const int32_t count = NumberReader::ReadInt32(fields[0]);
    const int32_t position = NumberReader::ReadInt32(fields[1]);
    const int32_t stop = NumberReader::ReadInt32(fields[2]);
    const int32_t version = NumberReader::ReadInt32(fields[3]);
    // The version is judged before the counts, so a newer file gets the message about versions
    // rather than the one about its format.
    if (version > versionCode_) {
        LoadFailed(QString::fromLatin1(kNewerVersion), busy);
        return std::nullopt;
    }
    // The replay relies on 0 <= stop <= position <= count and on count record lines.
    if (count < 0 || count > reader.Remaining() || stop < 0 || stop > position || position > count)
        return badFormat();

    Document document;
    document.records.reserve(static_cast<size_t>(count) + 1);
    // The empty slot 0 that position_ and the loops starting at 1 count on.
    document.records.push_back(nullptr);
    for (int32_t i = 1; i <= count; ++i) {
        if (!reader.TryReadArray(name, fields))
            return badFormat();
        // Marker records are created here for every editor; all other names are left to the
        // editor's loader, and a null from it means the name is unknown.
        ChangePtr record =
            name == QLatin1String("Marker") ? std::make_shared<KVDoNothingChange>() : loader_->Load(name);
        if (!record) {
            LoadFailed(QString::fromLatin1(kUnknownRecord), busy);
            return std::nullopt;
        }
        bool valid = false;
        try {
            valid = record->Deserialize(*this, name, fields);
        } catch (...) {
            // An exception while reading the fields counts as a malformed record, so it ends in a
            // message instead of leaving the open command.
            valid = false;
        }
        if (!valid) {
            LoadFailed(QString::fromLatin1(kBadRecord), busy);
            return std::nullopt;
        }
        document.records.push_back(std::move(record));
    }
    document.position = position;
    document.stopPoint = stop;
    return document;
}

// Swaps in the loaded document under one freeze. The copy of the old list shares its records by
// pointer, so they can be applied again if the new document fails.
bool History::ReplaceDocument(Document loaded, const QString& path, BusyCursor& busy) {
    const Document previous{records_, position_, stopPoint_};
    const QString previousPath = savePath_;
    const bool previousDirty = saveDirty_;
    // Set ahead of the replay, so handlers of its events already see the new path and a clean
    // document.
    savePath_ = path;
    saveDirty_ = false;
    Freeze();
    try {
        UndoAll();
        records_ = std::move(loaded.records);
        position_ = 0;
        KVDebug::Assert(stopPoint_ == 0);
        // Only position and stopPoint are still read from loaded; its records have just been moved
        // into records_.
        Replay(loaded);
        CheckRedoTail();
        KVDebug::Assert(!saveDirty_);
    } catch (...) {
        // A record that cannot be applied fails the open: revert what was
        // replayed and bring the previous document back.
        try {
            // Equal lists mean that UndoAll failed before dropping the old records, so redoing
            // from the present position_ is enough. Otherwise the replayed records are reverted
            // first and the old list is put back at position 0.
            if (records_ != previous.records) {
                UndoAll();
                records_ = previous.records;
                position_ = 0;
            }
            while (position_ < previous.position)
                Redo(true);
            stopPoint_ = previous.stopPoint;
        } catch (...) {
            // The editor cannot return to it either; the history at least stays usable.
        }
        savePath_ = previousPath;
        saveDirty_ = previousDirty;
        emit UndoStateChanged();
        emit SaveStateChanged();
        Unfreeze();
        return LoadFailed(QString::fromLatin1(kBadRecord), busy);
    }
    emit UndoStateChanged();
    emit SaveStateChanged();
    emit FileOpened(path);
    Unfreeze();
    return true;
}

QString History::DocumentFolder() const {
    return savePath_.isEmpty() ? QString() : QFileInfo(savePath_).absolutePath();
}

void History::SaveHistory() {
    if (!savePath_.isEmpty())
        SaveDocument(savePath_);
    else
        SaveHistoryAs();
}

bool History::SaveHistoryAs() {
    KVDebug::Assert(!filter_.isEmpty());
    auto chosen = ui_.SaveFileName({QString(), DialogFilter(filter_), savePath_});
    if (!chosen)
        return false;
    return SaveDocument(*chosen);
}

bool History::SaveDocument(const QString& path) {
    KVDebug::Assert(!typeCode_.isEmpty());
    // Copied before savePath_ changes, because FileSaved reports both names and SaveHistory passes
    // savePath_ itself as the path.
    const QString previous = savePath_;
    int32_t code = 0;
    {
        BusyCursor busy(ui_);
        busy.Set(true);
        KVIOWriter writer(api_);
        // Numbers are written locale-free.
        writer.WriteArray(typeCode_, {QString::number(Length()), QString::number(position_),
                                      QString::number(stopPoint_), QString::number(versionCode_)});
        // Runs to Length(), not position_, so the redo tail is saved too and can be redone after
        // opening.
        for (int32_t i = 1; i <= Length(); ++i) {
            QString name;
            QStringList fields;
            records_[i]->Serialize(name, fields);
            writer.WriteArray(name, fields);
        }
        code = writer.Save(path);
    }
    if (code != 0) {
        ui_.MessageBox(QString::fromLatin1(kCantSave), QStringLiteral("Error"), MessageIcon::Critical,
                       MessageButtons::Ok);
        return false;
    }
    // Path and modified flag change only after a successful write; a failed save leaves the
    // document modified and under its old name.
    saveDirty_ = false;
    savePath_ = path;
    emit SaveStateChanged();
    emit UndoStateChanged();
    emit FileSaved(path, previous);
    return true;
}

} // namespace app
