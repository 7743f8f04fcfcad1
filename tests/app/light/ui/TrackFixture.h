#pragma once
// A light track model with its view in an active offscreen window, the
// recording user interface, and helpers that click, type and look at pixels
// as a user's eye would.

#include "app/core/base/uiseam/Twips.h"
#include "app/light/LightTrack.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/ui/SystemColors.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace trackstest {

inline int Px(int32_t twips) {
    return app::Twips::ToPixels(twips);
}

// The colour a widget shows at a pixel, as drawn with its children.
inline uint32_t PixelAt(QWidget* widget, int x, int y) {
    const QImage image = widget->grab().toImage();
    return app::RgbValueFromColor(QColor(image.pixel(x, y)));
}

// An active window that a test's widgets live in, so focus moves as it does for a user.
class ActiveWindow {
    struct Application {
        Application() { testkit::EnsureQApplication(); }
    } application_;

public:
    ActiveWindow() {
        window.resize(800, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Something outside the tracks to move the focus to.
        outside = new QLineEdit(&window);
        outside->setGeometry(700, 280, 90, 18);
        outside->show();
    }
    QWidget window;
    QLineEdit* outside;
};

// One track view over one model track, 1500 twips high (tall enough for the panel).
class TrackTest : public testing::Test {
protected:
    TrackTest() {
        view = new app::KVLightTrack(ui, &host.window);
        view->SetModel(&model);
        view->SetTimeScale(2400);
        view->Place({0, 0, 12000, 1500});
        view->show();
    }

    app::KVLightTrackElement* Element(int32_t index) { return view->GetTrack(index); }
    // Clicks an element's surface away from its grip and panel.
    void Click(int32_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Element(index), button, modifiers, QPoint(2, 2));
    }
    std::vector<int32_t> SelectedElements() const {
        std::vector<int32_t> selected;
        for (int32_t i = 1; i <= view->GetTrackCount(); ++i)
            if (view->GetTrack(i)->Selected())
                selected.push_back(i);
        return selected;
    }

    ActiveWindow host;
    testkit::ScriptedRandom random;
    testkit::RecordingUi ui;
    app::LightTrack model{random, true};
    app::KVLightTrack* view;
};

} // namespace trackstest
