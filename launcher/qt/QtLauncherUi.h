#pragma once
// The launcher's user interface in Qt. The application object is made only
// when something is to be shown, so that starting the main program with no
// update pending needs no display.

#include "launcher/ILauncherUi.h"
#include "launcher/IUpdateUi.h"

#include <QApplication>

#include <memory>
#include <string>

namespace launcher {

class QtLauncherUi final : public ILauncherUi, public IUpdateUi {
public:
    // Qt sees only the program name: every argument belongs to the main
    // program, and Qt would take out those that look like its own options.
    QtLauncherUi(int argc, char** argv) : name_(argc > 0 && argv[0] != nullptr ? argv[0] : "KVLink") {}

    void ShowError(const std::string& text) override;
    std::unique_ptr<Mirava::Patcher::Win32::WindowBase>
    CreateUpdateWindow(Mirava::Patcher::Win32::WindowBase::Owner& owner) override;

private:
    void EnsureApplication();

    std::string name_;
    int qtArgc_ = 1;
    char* qtArgv_[2] = {name_.data(), nullptr}; // kept by Qt while the application lives
    std::unique_ptr<QApplication> application_;
};

} // namespace launcher
