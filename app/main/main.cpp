// KVLink.bin: the main program. It registers the link-trace callbacks, reads
// the command line, hands a document to an instance that already runs (or
// waits for it to go), then shows the main window until it closes.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/ProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/host/InstanceChannel.h"
#include "app/core/host/InstanceClient.h"
#include "app/core/host/InstanceLock.h"
#include "app/core/host/InstanceServer.h"
#include "app/core/host/SingleInstance.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/FileDialogFolder.h"
#include "app/core/startup/Program.h"
#include "app/core/startup/Startup.h"
#include "app/main/Editors.h"
#include "app/ui/AfterFirstPaint.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/FontWarmUp.h"
#include "app/ui/LazyStyleIcons.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/QtUi.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStyle>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>

using namespace app;

namespace {

// When the window never appears (started minimised), the link starts after this anyway.
constexpr int kLinkStartLatestMs = 1000;
// Threads Qt may use for painting (see main).
constexpr int kPaintThreads = 2;

// "-register" writes the file associations and ends; it needs no display, so
// it runs before any window system is opened.
bool IsRegisterRun(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Startup probe;
    return probe.ParseCommandLine(Startup::ArgumentText(arguments)).startupSwitch == StartupSwitch::Register;
}

int RegisterAssociations(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    KVLibBinding library;
    Startup::RegisterTraceCallbacks(library);
    platform::RegistryStore registry(platform::RegistryStore::DefaultPath());
    Startup startup;
    startup.ParseCommandLine(QStringLiteral("-register"));
    startup.RegisterAllFileAssociations(registry);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (IsRegisterRun(argc, argv))
        return RegisterAssociations(argc, argv);

    // The font configuration is read while the application connects to the
    // display and the program sets itself up; the window's first text waits for it.
    FontWarmUp fonts;
    QApplication application(argc, argv);
    // The style chosen as usual (command line, environment, desktop), wrapped.
    QApplication::setStyle(new LazyStyleIcons(QStyleFactory::create(QApplication::style()->name())));
    // Qt's painter splits large gradient fills (slider grooves, scroll bars)
    // among the threads of the global pool and waits for them. For a window
    // of this size the hand-overs cost more than they save: with one thread
    // per core the first paint took a fifth longer, and longer still on a
    // busy machine. Nothing else of ours uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(kPaintThreads);
    // The installed desktop entry (packaging/desktop/kvlink.desktop), so the
    // desktop matches the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kvlink"));
    QtUi ui;
    KVLibBinding library(&ui);
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    ProcessLauncher launcher;
    platform::RegistryStore registry(platform::RegistryStore::DefaultPath());
    FileDialogFolder dialogFolder(registry, QDir::homePath());
    ui.SetDialogFolder(&dialogFolder);
    Program program(ui, library, clock, launcher, registry);
    Startup& startup = program.startup();

    Startup::RegisterTraceCallbacks(library);
    const CommandLine commandLine =
        startup.ParseCommandLine(Startup::ArgumentText(QApplication::arguments().mid(1)));

    const QString folder = InstanceChannel::Folder();
    const InstanceLock lock(folder);
    if (lock.PreviousInstance()) {
        InstanceClient finder(folder);
        if (SingleInstance::Search(finder, sleeper, commandLine.documentPath) != InstanceOutcome::StartAlone)
            return 0;
    }

    KVCommLink link(library, KVProducts::ProductList(), startup, clock, sleeper);
    link.SetPaintHook([] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    ProductEditorFactory editors;
    RegisterEditors(editors);

    fonts.Join();
    MainForm form(program, link, editors);
    ui.SetParent(&form);
    InstanceServer mark;
    mark.Listen(folder);
    QObject::connect(&mark, &InstanceServer::Found, &form, [&form] {
        if (form.isMinimized())
            form.showNormal();
        form.raise();
        form.activateWindow();
    });
    QObject::connect(&mark, &InstanceServer::DocumentReceived, &form, &MainForm::HandOver);
    const QString programFolder = QString::fromStdString(platform::ProgramFolder().string());
    form.SetShutDown([&] {
        mark.Close();
        startup.ShutDown(launcher, ui, registry, programFolder);
        BrandingForm::Unload();
    });

    form.Initialize(commandLine.documentPath);
    form.show();
    // The link's first look for adapters (it loads the FTDI library and walks
    // the device tree) and the window icon (reading images loads Qt's image
    // plugins) wait until the window has been painted, so that they do not
    // delay the window's first appearance.
    form.UpdateTimer()->stop();
    AfterFirstPaint::Schedule(form, kLinkStartLatestMs, [&form] {
        form.setWindowIcon(BrandingForm::Shared().Icon());
        form.UpdateTimer()->start();
    });
    return QApplication::exec();
}
