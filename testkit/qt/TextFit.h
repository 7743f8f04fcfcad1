#pragma once
// Which texts of a window a user cannot read whole: every shown label,
// button, option button, check box and group box title measured in its own
// font against the room its widget gives it (a label that wraps, against its
// height), and every tab strip that hides or shortens a tab. The editors' text-fit tests walk each window
// with it.

#include "app/ui/CaptionFit.h"

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace testkit {

// One line per cut text, naming the widget's class, its text and its room;
// empty when everything fits. Hidden widgets are not looked at.
inline QStringList CutTexts(const QWidget& root) {
    QStringList cut;
    auto describe = [&cut](const QWidget& w, const QString& text, double shortfall) {
        cut << QStringLiteral("%1 \"%2\": %3 times too narrow (%4 px)")
                   .arg(QString::fromLatin1(w.metaObject()->className()), text)
                   .arg(shortfall, 0, 'f', 2)
                   .arg(w.width());
    };
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (const auto* strip = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < strip->count(); ++i) {
                const QRect tab = strip->tabRect(i);
                if (tab.right() >= strip->width() ||
                    strip->fontMetrics().horizontalAdvance(strip->tabText(i)) > tab.width())
                    cut << QStringLiteral("tab \"%1\" hidden or shortened").arg(strip->tabText(i));
            }
            continue;
        }
        // A label that wraps its text is cut when the lines need more height than it has.
        if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && label->wordWrap()) {
            const QRect room = label->contentsRect();
            const int needed = label->heightForWidth(label->width()) - (label->height() - room.height());
            if (!label->text().isEmpty() && needed > room.height())
                cut << QStringLiteral("wrapped label \"%1\": %2 px high, needs %3")
                           .arg(label->text())
                           .arg(room.height())
                           .arg(needed);
            continue;
        }
        const double shortfall = app::CaptionFit::Shortfall(*w);
        if (shortfall > 1) {
            const auto* box = qobject_cast<const QGroupBox*>(w);
            describe(*w, box != nullptr ? box->title() : w->property("text").toString(), shortfall);
        }
    }
    return cut;
}

} // namespace testkit
