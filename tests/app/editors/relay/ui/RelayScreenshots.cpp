// relay_screenshots <folder>: saves the main window with the relay editor
// (relay-editor.png) and with its simulator page (relay-simulator.png), for
// the documentation. Run under Xvfb by scripts/screenshot-relay; the editor
// shows a document it writes first, with no adapter attached.

#include "app/core/documents/KVIOWriter.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVProductList.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/main/CoreEditors.h"
#include "app/ui/main/MainForm.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/qt/Screenshot.h"

#include <QApplication>
#include <QFile>
#include <QTabBar>

#include <cstdio>

using namespace app;

namespace {

bool Save(QWidget* window, const QString& path) {
    return testkit::SaveScreenshot(window, path, "relay_screenshots");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: relay_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    testkit::MainWindowRig rig(QString::fromStdString(platform::RegistryStore::DefaultPath()),
                               KVProducts::ProductList(), QString(), [](ProductEditorFactory& editors) {
                                   RegisterCoreEditors(editors);
                                   editors.Register<KVRelayControl>(EditorClasses::kKVRelayControl);
                               });

    // Trip point 65 %, a band of 10 %, the relay on at loss of signal.
    const QString document = folder + QStringLiteral("/Tow Hook.relay");
    {
        KVIOWriter writer(rig.library);
        writer.WriteArray(QStringLiteral("KVRelay"), {"3", "3", "0", "1"});
        writer.WriteArray(QStringLiteral("KVRelayText"), {"0", "Trip Point", "50", "65"});
        writer.WriteArray(QStringLiteral("KVRelayText"), {"0", "Hysteresis", "0", "10"});
        writer.WriteArray(QStringLiteral("KVRelayText"), {"2", "Relay", "", "ON"});
        if (writer.Save(document) != 0)
            return 1;
    }

    MainForm& form = *rig.form;
    form.Initialize(document);
    form.show();
    auto* relay = dynamic_cast<KVRelayControl*>(form.UI());
    if (relay == nullptr)
        return 1;
    if (!Save(&form, folder + QStringLiteral("/relay-editor.png")))
        return 1;

    relay->TabStrip()->setCurrentIndex(1);
    relay->TripPoint()->SetValue(80); // the stick above the band: relay and LED on
    const bool saved = Save(&form, folder + QStringLiteral("/relay-simulator.png"));
    QFile::remove(document);
    return saved && testkit::NoBoxesShown(rig.ui, "relay_screenshots") ? 0 : 1;
}
