#pragma once
// The main window as KVLink.bin's main() puts it together, in-process and over
// the real libKVLib.so of the build's output folder: the editors' end-to-end
// tests drive it with the simulated product behind a fake device tree.

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/ui/RecordingUi.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// Starts nothing: these tests run no other program.
class NoLauncher final : public app::IProcessLauncher {
public:
    bool Start(const std::string&, const std::vector<std::string>&) override { return false; }
};

struct MainWindowRig {
    using Registration = std::function<void(app::ProductEditorFactory&)>;

    // commandLine is KVLink.bin's argument text; the settings store lives at
    // registryPath; products must outlive the rig.
    MainWindowRig(const QString& registryPath, const app::KVProductList& products, const QString& commandLine,
                  const Registration& registerEditors)
        : library(&ui, OutFolder()), registry(registryPath.toStdString()),
          program(ui, library, clock, launcher, registry) {
        parsed = program.startup().ParseCommandLine(commandLine);
        link = std::make_unique<app::KVCommLink>(library, products, program.startup(), clock, sleeper);
        registerEditors(editors);
        form = std::make_unique<app::MainForm>(program, *link, editors);
    }
    ~MainWindowRig() {
        form.reset();
        library.CloseDevice();
    }
    MainWindowRig(const MainWindowRig&) = delete;
    MainWindowRig& operator=(const MainWindowRig&) = delete;

    // The build's output folder, where libKVLib.so lies; without one, the program's own folder.
    static std::string OutFolder() {
        const char* folder = std::getenv("KVLINK_OUT_DIR");
        return folder != nullptr ? folder : "";
    }

    // The editor the window shows, when it is of that kind.
    template <typename Editor> Editor* Shown() const { return dynamic_cast<Editor*>(form->UI()); }

    RecordingUi ui;
    app::KVLibBinding library;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    NoLauncher launcher;
    platform::RegistryStore registry;
    app::Program program;
    app::CommandLine parsed;
    std::unique_ptr<app::KVCommLink> link;
    app::ProductEditorFactory editors;
    std::unique_ptr<app::MainForm> form;
};

} // namespace testkit
