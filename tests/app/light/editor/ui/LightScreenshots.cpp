// light_screenshots <folder>: saves the main window with the light editor
// showing a program on several channels, one segment selected
// (light-editor.png), and its simulator playing the program over a picture
// of the model (light-simulator.png), for the documentation. Run under Xvfb by
// scripts/screenshot-light; the program is written as a document first and
// opened as the command line would, with no adapter attached.

#include "app/core/base/system/SystemRandom.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/main/Editors.h"
#include "app/ui/ImageBitmap.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/MainForm.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/Screenshot.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>

#include <cstdio>
#include <functional>

using namespace app;

namespace {

// The image store's text of a picture.
QString ImageText(ILinkApi& library, QImage image) {
    ImageBitmap bitmap(image);
    library.SetImage(bitmap.get());
    std::u16string text;
    library.SaveImage(text);
    return QString::fromStdU16String(text);
}

// A station building seen from the front, for the simulator's background.
QImage StationPicture() {
    QImage image(420, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 50, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 200, 420, 40, QColor(90, 80, 70));
    p.setBrush(QColor(150, 110, 80));
    p.setPen(Qt::NoPen);
    p.drawRect(60, 80, 300, 120);
    p.setBrush(QColor(110, 40, 40));
    p.drawPolygon(QPolygon({QPoint(40, 85), QPoint(210, 20), QPoint(380, 85)}));
    p.setBrush(QColor(60, 40, 30));
    p.drawRect(185, 130, 50, 70);
    p.setBrush(QColor(180, 200, 220));
    for (int x : {90, 145, 255, 310})
        p.drawRect(x, 110, 28, 36);
    return image;
}

// A round lamp: white where it shines, black where the picture shows through.
QImage LampPicture(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, size - 4, size - 4);
    return image;
}

// The simulator's settings of the document: the station, a lamp on every
// light and the lights on the building.
void AddSimulatorSettings(ILinkApi& library,
                          const std::function<void(int32_t, const char*, const QString&)>& set) {
    set(0, "Sim Background Image", ImageText(library, StationPicture()));
    set(0, "Sim Background Color", QStringLiteral("40,50,70"));
    for (int32_t c = 1; c <= 6; ++c)
        set(c, "Sim Light Image", ImageText(library, LampPicture(c <= 2 ? 30 : 22)));
    set(1, "Sim Light Position [All]", QStringLiteral("-120,-20;120,-20;-55,-15;55,-15;0,-70;0,60"));
}

// A model railway's lights: a beacon, a proportional headlight, a flasher on
// channel 3 and a switched horn light on a binary track.
bool WriteDocument(ILinkApi& library, const QString& path) {
    SystemRandom random;
    testkit::RecordingUi ui;
    testkit::ManualClock clock;
    LightDocument document(ui, library, random, clock, 0xC0C0C0);
    LightProgram& program = document.Program();
    History& history = document.history();
    auto add = [&](int32_t channel, bool onState, int32_t index, int32_t brightness, double time,
                   const char* function, int32_t brightness2) {
        auto change = std::make_shared<KVLightUndoableTrackChange>();
        change->Initialize(program, true, channel, onState, index, brightness, time,
                           QString::fromLatin1(function), brightness2);
        history.Record(change);
    };
    auto set = [&](int32_t channel, const char* name, const char* value) {
        document.RecordSetting(channel, QString::fromLatin1(name), QString::fromLatin1(value));
    };
    add(1, false, 1, 100, 0.4, "", 0);
    add(1, false, 2, 10, 0.6, "", 0);
    add(1, false, 3, 60, 0.3, "", 0);
    add(1, true, 1, 30, 1.2, "", 0);
    add(1, true, 2, 90, 0.8, "P", 20);
    add(2, false, 1, 80, 1.5, "PT", 0);
    add(2, true, 1, 25, 0.5, "", 0);
    add(2, true, 2, 75, 0.5, "", 0);
    add(3, false, 1, 100, 0.2, "", 0);
    add(3, false, 2, 0, 0.2, "", 0);
    add(3, false, 3, 100, 0.2, "", 0);
    add(3, false, 4, 0, 0.9, "", 0);
    add(5, true, 1, 100, 0.7, "", 0);
    add(5, true, 2, 0, 0.3, "", 0);
    set(1, "Light Color", "80FFFF");
    set(2, "Light Color", "FFFF");
    set(3, "Light Color", "4040FF");
    set(1, "Max Current", "150");
    AddSimulatorSettings(library, [&](int32_t channel, const char* name, const QString& value) {
        document.RecordSetting(channel, QString::fromLatin1(name), value);
    });
    ui.saveAnswers.push_back(path);
    return history.SaveHistoryAs();
}

bool Save(QWidget* window, const QString& path) {
    return testkit::SaveScreenshot(window, path, "light_screenshots");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: light_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    testkit::MainWindowRig rig(QString::fromStdString(platform::RegistryStore::DefaultPath()),
                               KVProducts::ProductList(), QString(), RegisterEditors);
    const QString document = folder + QStringLiteral("/Station Lights.kvlight");
    if (!WriteDocument(rig.library, document))
        return 1;

    MainForm& form = *rig.form;
    form.Initialize(document);
    form.resize(1000, 620);
    form.show();
    auto* light = dynamic_cast<KVLightControl*>(form.UI());
    if (light == nullptr)
        return 1;
    light->TabStrip()->setCurrentIndex(0);
    light->AdvancedButton()->click();
    light->Tracks()->SetSelectedIndex(2);
    light->Tracks()->track(2)->SetSelectedIndex(2);
    light->Tracks()->FocusOnSelection();
    bool saved = Save(&form, folder + QStringLiteral("/light-editor.png"));
    // The simulator plays the program for a while before the picture.
    light->SelectTab(9);
    light->Document().SetStickPosition(75);
    light->UpdateTripPoint();
    testkit::ProcessEventsFor(600);
    saved = Save(&form, folder + QStringLiteral("/light-simulator.png")) && saved;
    QFile::remove(document);
    return saved && testkit::NoBoxesShown(rig.ui, "light_screenshots") ? 0 : 1;
}
