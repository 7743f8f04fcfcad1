#pragma once
// What the editors' text-change records share: one setting of an editor,
// addressed by index and name, going from an old text to a new one. Record
// line: the record's name, index, setting name, old text, new text.
//
// Editor reads a setting with Data(index, name). Each record adds its name,
// how a text is stored (Apply) and how the fields read back are checked.

#include "app/core/documents/IUndoableChange.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace app {

template <typename Editor, typename Base = IUndoableChange> class UndoableTextChange : public Base {
public:
    // editor: the document a record read from a file changes (its loader's).
    explicit UndoableTextChange(Editor* editor = nullptr) : editor_(editor) {}

    // Takes the old text from the editor as it is now.
    void Initialize(Editor& editor, int32_t index, const QString& name, const QString& newText) {
        editor_ = &editor;
        index_ = index;
        name_ = name;
        newText_ = newText;
        oldText_ = editor.Data(index, name);
    }
    // Undo puts back the text this Redo replaced. In a document the editor
    // wrote that is the old text; one whose old texts were made elsewhere
    // would otherwise leave them behind when its redo tail is checked on open.
    void Redo() override {
        QString current = Current();
        Apply(newText_);
        replaced_ = current == oldText_ ? oldText_ : std::move(current);
    }
    void Undo() override { Apply(replaced_ ? *replaced_ : oldText_); }

    int32_t Index() const { return index_; }

protected:
    // Index, setting name, old text and new text.
    static constexpr qsizetype kFields = 4;

    // Stores text under the record's setting in its editor.
    virtual void Apply(const QString& text) = 0;
    // The setting's text as it is now (Data); a record whose setting does not
    // exist answers the old text and lets Apply refuse it.
    virtual QString Current() const = 0;

    // Keeps fields that the record has checked (at least kFields of them),
    // with the index already read from the first.
    void Take(int32_t index, const QStringList& fields) {
        index_ = index;
        name_ = fields[1];
        oldText_ = fields[2];
        newText_ = fields[3];
    }
    void Write(const QString& recordName, QString& name, QStringList& fields) const {
        name = recordName;
        fields = {QString::number(index_), name_, oldText_, newText_};
    }

    // The editor owns the history that owns this record, so it outlives it.
    Editor* editor_ = nullptr;
    int32_t index_ = 0;
    QString name_;
    QString oldText_;
    QString newText_;
    // Set by Redo (shares oldText_'s text when they agree).
    std::optional<QString> replaced_;
};

} // namespace app
