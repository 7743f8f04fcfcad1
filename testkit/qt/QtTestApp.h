#pragma once
// One QApplication for a widget test program (offscreen platform).

#include <QApplication>

namespace testkit {

inline void EnsureQApplication() {
    static int argc = 1;
    static char arg0[] = "widget-tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

} // namespace testkit
