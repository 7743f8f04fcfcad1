#pragma once
// The light editor offscreen on its "Simulator" tab over the real image store
// of libKVLib.so, with the recording user interface and a manual clock, and
// helpers that make picture files and drive a light with the mouse.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/simulator/ui/KVLightSimulatorControl.h"
#include "app/light/simulator/ui/PictureBox.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace simulatortest {

inline std::string OutDir() {
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    return dir != nullptr ? dir : std::string();
}

class SimulatorViewTest : public testing::Test {
    struct Application {
        Application() { testkit::EnsureQApplication(); }
    } application_;

protected:
    static constexpr int32_t kSimulatorTab = 9;

    SimulatorViewTest() {
        app::KVDebug::Attach(&ui, &startup);
        editor = NewEditor(window);
        window.show();
        editor->SelectTab(kSimulatorTab);
    }
    ~SimulatorViewTest() override {
        delete editor;
        app::KVDebug::Attach(nullptr, nullptr);
    }

    // An editor of 1000 x 640 pixels in parent.
    app::KVLightControl* NewEditor(QWidget& parent) {
        auto* e = new app::KVLightControl(link, ui, random, clock, false, &parent);
        parent.resize(1000, 640);
        e->resize(1000, 640);
        return e;
    }

    app::KVLightSimulatorControl& View() { return *editor->SimulatorView(); }
    app::KVLightSimulator& Model() { return editor->Document().Simulator(); }
    app::LightSimulatorSettings& Settings() { return editor->Document().SimulatorSettings(); }
    app::History& History() { return *editor->HistoryObject(); }
    app::PictureBox& Light(int32_t c) { return *View().LightPicture(c); }
    QString Setting(int32_t c, const char* name) { return Settings().Changes(c, QString::fromLatin1(name)); }

    // A picture file of the given size; pixel(x, y) gives each pixel.
    QString PictureFile(const char* name, int w, int h, const std::function<QRgb(int, int)>& pixel) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, pixel(x, y));
        const QString path = QString::fromStdString(folder.File(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Chooses path in the file dialog of the menu command caption.
    void ChooseFile(QMenu* menu, const QString& caption, std::optional<QString> path) {
        ui.openAnswers.push_back(std::move(path));
        Trigger(menu, caption);
    }
    static void Trigger(QMenu* menu, const QString& caption) {
        for (QAction* action : menu->actions())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no command " << caption.toStdString();
    }
    // A mouse event sent to light c at pos (relative to the light).
    void Mouse(int32_t c, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget& light = Light(c);
        QMouseEvent event(type, QPointF(pos), light.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&light, &event);
    }
    // Presses light c at (5, 5), moves by (dx, dy) and releases there.
    void Drag(int32_t c, int dx, int dy) {
        Mouse(c, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        if (dx != 0 || dy != 0)
            Mouse(c, QEvent::MouseMove, {5 + dx, 5 + dy}, Qt::NoButton, Qt::LeftButton);
        // The light has moved under the mouse: the release is at the press point again.
        Mouse(c, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    }

    testkit::ManualClock clock{1000};
    testkit::RecordingUi ui;
    app::Startup startup;
    testkit::ScriptedRandom random;
    app::KVLibBinding library{nullptr, OutDir()};
    app::KVCommLink link{library, app::KVProducts::ProductList(), startup, clock, clock};
    testkit::TempFolder folder{"kvsimview"};
    QWidget window;
    app::KVLightControl* editor = nullptr;
};

} // namespace simulatortest
