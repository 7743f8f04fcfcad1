// Portfit: starts the package installer that gives the user access to the
// link adapters, waits for it to end and ends. It takes no arguments.

#include "installer/KVLibOsQueries.h"
#include "installer/ProcessLayer.h"
#include "installer/ui/MainForm.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    // Qt sees only the program name, so no argument changes what Portfit does.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("Portfit"), nullptr};
    QApplication application(qtArgc, qtArgv);
    // The window is a tool window, which Qt does not count as the last one;
    // the program ends when the window says so.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::filesystem::path folder = platform::ProgramFolder();
    installer::KVLibOsQueries os(folder);
    installer::ProcessLayer processes;
    installer::MainForm form(os, processes, folder.string());
    QObject::connect(&form, &installer::MainForm::Unloaded, &application,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // Loaded once the event loop runs, so that ending from inside the load
    // (a failed start) ends the loop.
    QTimer::singleShot(0, &form, &installer::MainForm::Load);
    return QApplication::exec();
}
