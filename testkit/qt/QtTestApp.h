#pragma once
// One QApplication for a widget test or benchmark program, on the offscreen
// platform unless QT_QPA_PLATFORM names another.

#include <QApplication>

#include <cstdlib>

namespace testkit {

inline void EnsureQApplication() {
    static int argc = 1;
    static char arg0[] = "widget-tests";
    static char* argv[] = {arg0, nullptr};
    if (qApp)
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Left for the process's end to reclaim: a QApplication destroyed among
    // the exit handlers crashes in Qt's input-device teardown.
    new QApplication(argc, argv);
}

} // namespace testkit
