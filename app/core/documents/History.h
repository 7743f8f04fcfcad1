#pragma once
// A document: the ordered list of changes made to the product's defaults, with
// the number applied (position) and an undo stop point, the file it lives in,
// its modified flag, and the commands New, Open, Save and Save As with their
// dialogs and the question about unsaved changes. It knows no product: each
// editor sets its type code, version, file filter and record loader, records
// every edit with Record and redraws on the events.
//
// Records 1..position are applied; the rest form the redo tail, which a new
// Record drops. Events are raised synchronously (direct connections).

#include "app/core/documents/IHistoryLoader.h"
#include "app/core/documents/IUndoableChange.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

class ILinkApi;
class IUi;

class History : public QObject {
    Q_OBJECT
public:
    // managingControl is the editor that sites this history.
    History(IUi& ui, ILinkApi& api, QObject* managingControl = nullptr);
    ~History() override;

    QString GetCaption(const QString& prefix, bool fileNameOnly) const;
    const QString& savePath() const { return savePath_; }
    // The folder of the document's file; empty while it has none.
    QString DocumentFolder() const;
    bool SaveDirty() const { return saveDirty_; }
    bool CanUndo() const { return position_ > stopPoint_; }
    bool CanRedo() const { return position_ < Length(); }
    int32_t Length() const { return static_cast<int32_t>(records_.size()) - 1; }

    void Redo(bool quiet);
    void Undo(bool quiet);
    // Appends the change (dropping the redo tail) and applies it.
    void Record(ChangePtr change, bool keepClean = false);

    QObject* ManagingControl() const { return managingControl_; }
    // Pairs of a description and a pattern, all joined by '|'.
    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    const std::shared_ptr<IHistoryLoader>& HistoryLoader() const { return loader_; }
    void SetHistoryLoader(std::shared_ptr<IHistoryLoader> loader) { loader_ = std::move(loader); }
    const QString& TypeCode() const { return typeCode_; }
    void SetTypeCode(const QString& typeCode) { typeCode_ = typeCode; }
    int32_t VersionCode() const { return versionCode_; }
    void SetVersionCode(int32_t versionCode) { versionCode_ = versionCode; }

    // The save question; true when the caller may discard the document.
    bool ExitHistory();
    // False when the user cancelled.
    bool NewHistory();
    // An empty path shows the open dialog.
    bool OpenHistory(QString path);
    void SaveHistory();
    bool SaveHistoryAs();
    void SetUndoStopPoint() { stopPoint_ = position_; }
    void Freeze();
    void QuickFreeze();
    void QuickUnfreeze();
    void Unfreeze();

    // Freezes the history (a quick freeze when quick is set) for as long as it
    // lives, so a handler abandoned by an assertion still unfreezes it.
    class FreezeGuard {
    public:
        explicit FreezeGuard(History& history, bool quick = false);
        ~FreezeGuard();
        FreezeGuard(const FreezeGuard&) = delete;
        FreezeGuard& operator=(const FreezeGuard&) = delete;

    private:
        History& history_;
        bool quick_;
    };

signals:
    void Changed();
    void NewFileCreating();
    void NewFileCreated();
    void FileOpened(const QString& filename);
    void FileOpenFailed(const QString& filename);
    void FileSaved(const QString& filename, const QString& previousFilename);
    // Before a non-quiet Undo or Redo applies record o; a handler may set cancel.
    void FilteringRequested(app::ChangePtr& o, bool undoing, bool& cancel);
    void Freezing();
    void ResettingToDefaults();
    void SaveStateChanged();
    void UndoStateChanged();
    void Unfreezing(bool quick);

private:
    struct Document {
        std::vector<ChangePtr> records; // index 0 holds nothing
        int32_t position = 0;
        int32_t stopPoint = 0;
    };

    class BusyCursor;

    // The end of an undo or redo step: its events and the end of its freeze.
    void FinishStep(bool quiet);
    // Inside a catch block, after the step was taken back: rethrows, except
    // that a record's refusal of a user's step (not quiet) is shown and
    // becomes an abandon of the command.
    [[noreturn]] void RethrowRefusal(bool quiet);
    bool AskToSave();
    void UndoAll();
    void Replay(const Document& document);
    void CheckRedoTail();
    std::optional<Document> LoadDocument(const QString& path, BusyCursor& busy);
    bool LoadFailed(const QString& message, BusyCursor& busy);
    bool ReplaceDocument(Document loaded, const QString& path, BusyCursor& busy);
    bool SaveDocument(const QString& path);

    IUi& ui_;
    ILinkApi& api_;
    QObject* managingControl_;
    std::vector<ChangePtr> records_{nullptr};
    int32_t position_ = 0;
    int32_t stopPoint_ = 0;
    QString savePath_;
    bool saveDirty_ = false;
    int32_t freezeCount_ = 0;
    QString filter_;
    QString typeCode_;
    int32_t versionCode_ = 0;
    std::shared_ptr<IHistoryLoader> loader_;
};

} // namespace app
