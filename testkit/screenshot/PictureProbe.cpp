#include "testkit/screenshot/PictureProbe.h"

#include "testkit/screenshot/PictureFaults.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QWidget>

namespace testkit {

QStringList PictureProbe::Look() {
    std::vector<ShownWindow> windows;
    QStringList debugLines;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        auto* box = qobject_cast<QMessageBox*>(window);
        windows.push_back({window->windowTitle(), box != nullptr, box != nullptr ? box->text() : QString()});
        // The class is named, not linked: the probe is loaded into programs
        // that may not have a debug window at all.
        if (!window->inherits("app::DebugForm"))
            continue;
        // The window shows its queued lines a moment later; the picture
        // is judged by all of them.
        QMetaObject::invokeMethod(window, "Flush", Qt::DirectConnection);
        for (const QPlainTextEdit* text : window->findChildren<QPlainTextEdit*>())
            debugLines << text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return PictureFaults::Find(windows, debugLines);
}

} // namespace testkit
