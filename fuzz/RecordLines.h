#pragma once
// What the record fuzz targets share: a user interface that answers nothing,
// and the reading of their input as record lines. Lines are separated by
// '\n', fields by '\t'; a line's first byte picks its record name from the
// editor's vocabulary (or takes the first field as the name when it picks
// none). Every record that deserialises must write a line that reads back
// to the same line before it is handed on.

#include "app/core/base/uiseam/IUi.h"
#include "app/core/documents/History.h"
#include "app/core/documents/IHistoryLoader.h"

#include <cstdlib>
#include <functional>
#include <span>

namespace fuzzsupport {

class SilentUi final : public app::IUi {
public:
    app::MessageResult MessageBox(const QString&, const QString&, app::MessageIcon, app::MessageButtons,
                                  int) override {
        return app::MessageResult::No;
    }
    std::optional<QString> OpenFileName(const app::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const app::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return std::nullopt; }
    void SetBusyCursor(bool) override {}
    void Beep(app::BeepKind) override {}
};

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Hands each record of the input that deserialises, and writes itself back
// unchanged, to apply.
inline void ForEachRecord(const uint8_t* data, size_t size, std::span<const char* const> names,
                          app::IHistoryLoader& loader, app::History& history,
                          const std::function<void(const app::ChangePtr&)>& apply) {
    const QString input =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : input.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        QStringList fields = line.mid(1).split(QLatin1Char('\t'));
        const size_t pick = static_cast<unsigned char>(line[0].toLatin1());
        QString name = pick < names.size() ? QString::fromLatin1(names[pick]) : fields.takeFirst();
        app::ChangePtr record = loader.Load(name);
        if (!record || !record->Deserialize(history, name, fields))
            continue;

        QString written;
        QStringList writtenFields;
        record->Serialize(written, writtenFields);
        app::ChangePtr again = loader.Load(written);
        Check(again && again->Deserialize(history, written, writtenFields));
        QString rewritten;
        QStringList rewrittenFields;
        again->Serialize(rewritten, rewrittenFields);
        Check(rewritten == written && rewrittenFields == writtenFields);
        apply(record);
    }
}

} // namespace fuzzsupport
