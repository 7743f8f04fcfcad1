#pragma once
// One QCoreApplication for a test program of the main program's logic, which
// needs an event loop but no widgets.

#include <QCoreApplication>

namespace testkit {

inline void EnsureCoreApplication() {
    static int argc = 1;
    static char arg0[] = "logic-tests";
    static char* argv[] = {arg0, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

} // namespace testkit
