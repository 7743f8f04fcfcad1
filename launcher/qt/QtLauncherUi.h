#pragma once
// The launcher's user interface in Qt. The application object is made only
// when something is to be shown, so that starting the main program with no
// update pending needs no display.

#include "launcher/ILauncherUi.h"

#include <QApplication>

#include <memory>

namespace kvlauncher {

class QtLauncherUi final : public ILauncherUi {
public:
    // argc and argv must outlive this object (Qt keeps them).
    QtLauncherUi(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    void ShowError(const std::string& text) override;
    std::unique_ptr<Mirava::Patcher::Win32::WindowBase>
    CreateUpdateWindow(Mirava::Patcher::Win32::WindowBase::Owner& owner) override;

private:
    void EnsureApplication();

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> application_;
};

} // namespace kvlauncher
