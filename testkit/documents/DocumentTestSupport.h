#pragma once
// What the document tests share: one log in which the history's events, the
// user-interface calls and the records' Redo/Undo appear in the order they
// happened; a recording change record with its editor data; its loader.

#include "app/core/base/uiseam/IUi.h"
#include "app/core/documents/History.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace testkit {

using Log = std::vector<std::string>;

class LoggingUi final : public kvapp::IUi {
public:
    explicit LoggingUi(Log& log) : log_(log) {}
    kvapp::MessageResult MessageBox(const QString& text, const QString& title, kvapp::MessageIcon icon,
                                    kvapp::MessageButtons buttons, int defaultButton = 0) override;
    std::optional<QString> OpenFileName(const kvapp::FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const kvapp::FileDialogRequest& request) override;
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return std::nullopt; }
    void SetBusyCursor(bool busy) override;
    void Beep(kvapp::BeepKind) override {}

    std::deque<kvapp::MessageResult> boxAnswers;    // empty: Cancel
    std::deque<std::optional<QString>> fileAnswers; // empty: the dialog is cancelled
    std::vector<kvapp::FileDialogRequest> dialogs;
    std::vector<QString> boxTexts;
    bool busy = false;

private:
    std::optional<QString> NextFile();
    Log& log_;
};

// The editor's data: the ids of the applied steps, oldest first.
struct Model {
    Log& log;
    std::vector<QString> applied;
};

// A change record that logs itself. Ids starting "throw-redo" or "throw-undo"
// throw there; Deserialize rejects the field "reject" and throws on "throw".
class Step final : public kvapp::IUndoableChange {
public:
    Step(Model& model, QString id = QString()) : model_(model), id_(std::move(id)) {}
    void Redo() override;
    void Undo() override;
    bool Deserialize(kvapp::History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;
    const QString& Id() const { return id_; }

private:
    Model& model_;
    QString id_;
};

// Knows the record name "Step".
class StepLoader final : public kvapp::IHistoryLoader {
public:
    explicit StepLoader(Model& model) : model_(model) {}
    kvapp::ChangePtr Load(const QString& recordName) override;

private:
    Model& model_;
};

// Logs every event of the history.
void LogEvents(kvapp::History& history, Log& log);

// A light editor's history with its data, user interface and event log.
struct Editor {
    explicit Editor(kvapp::ILinkApi& api);
    void Record(std::initializer_list<const char*> ids, bool keepClean = false);

    Log log;
    Model model{log, {}};
    LoggingUi ui{log};
    kvapp::History history;
};

} // namespace testkit
