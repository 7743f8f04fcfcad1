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

class LoggingUi final : public app::IUi {
public:
    explicit LoggingUi(Log& log) : log_(log) {}
    app::MessageResult MessageBox(const QString& text, const QString& title, app::MessageIcon icon,
                                  app::MessageButtons buttons, int defaultButton = 0) override;
    std::optional<QString> OpenFileName(const app::FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const app::FileDialogRequest& request) override;
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return std::nullopt; }
    void SetBusyCursor(bool busy) override;
    void Beep(app::BeepKind) override {}

    std::deque<app::MessageResult> boxAnswers;      // empty: Cancel
    std::deque<std::optional<QString>> fileAnswers; // empty: the dialog is cancelled
    std::vector<app::FileDialogRequest> dialogs;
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
class Step final : public app::IUndoableChange {
public:
    Step(Model& model, QString id = QString()) : model_(model), id_(std::move(id)) {}
    void Redo() override;
    void Undo() override;
    bool Deserialize(app::History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;
    const QString& Id() const { return id_; }

private:
    Model& model_;
    QString id_;
};

// Knows the record name "Step".
class StepLoader final : public app::IHistoryLoader {
public:
    explicit StepLoader(Model& model) : model_(model) {}
    app::ChangePtr Load(const QString& recordName) override;

private:
    Model& model_;
};

// Logs every event of the history.
void LogEvents(app::History& history, Log& log);

// A light editor's history with its data, user interface and event log.
struct Editor {
    explicit Editor(app::ILinkApi& api);
    void Record(std::initializer_list<const char*> ids, bool keepClean = false);

    Log log;
    Model model{log, {}};
    LoggingUi ui{log};
    app::History history;
};

} // namespace testkit
