// The main program's window with its update band over the real libKVLib.so,
// as KVLink.bin builds it, for a test that copies this program into an
// installation folder as KVLink.bin and clicks the band's buttons by text
// commands on standard input: "yes", "restart". It reports on standard output
// every change of the band ("state <n>", with the offer "log <first line of
// the change log>") and every program it starts ("start <path> <argument
// count> ok|failed").

#include "StartPage.h"
#include "app/core/base/system/ProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/QtUi.h"
#include "app/ui/main/MainForm.h"
#include "app/ui/main/SoftwareUpdateBand.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <string>

using namespace app;

namespace {

void Say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The real process start, reported.
class ReportingLauncher final : public IProcessLauncher {
public:
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override {
        const bool started = real_.Start(path, arguments);
        Say(QStringLiteral("start %1 %2 %3")
                .arg(QString::fromStdString(path))
                .arg(arguments.size())
                .arg(started ? QStringLiteral("ok") : QStringLiteral("failed")));
        return started;
    }

private:
    ProcessLauncher real_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QtUi ui;
    KVLibBinding library(&ui);
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    ReportingLauncher launcher;
    // The test starts this program with its own $XDG_CONFIG_HOME, as a user's run has.
    platform::RegistryStore registry(platform::RegistryStore::DefaultPath());
    Program program(ui, library, clock, launcher, registry);
    KVCommLink link(library, KVProducts::ProductList(), program.startup(), clock, sleeper);
    ProductEditorFactory editors;
    editors.Register(EditorClasses::kDefaultControl, [](const EditorServices&, QWidget* parent) {
        return new updateband_test::StartPage(parent);
    });

    MainForm form(program, link, editors);
    ui.SetParent(&form);
    SoftwareUpdateBand* band = form.UpdateBand();
    QObject::connect(&band->Model(), &SoftwareUpdateBandModel::Changed, [band, last = -1]() mutable {
        const int32_t state = band->Model().State();
        if (state == last)
            return;
        last = state;
        Say(QStringLiteral("state %1").arg(state));
        if (state == SoftwareUpdateBandModel::Offer)
            Say(QStringLiteral("log ") + band->findChild<QPlainTextEdit*>(QStringLiteral("ChangeLogText"))
                                             ->toPlainText()
                                             .section('\n', 0, 0));
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            const char* button = command == "yes"       ? "YesButton"
                                 : command == "restart" ? "RestartButton"
                                                        : nullptr;
            if (button)
                band->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        }
    });

    form.Initialize(QString());
    form.show();
    return QApplication::exec();
}
