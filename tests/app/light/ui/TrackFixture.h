#pragma once
// A light document's track with its view in an active offscreen window, the
// recording user interface, and helpers that click, type and look at pixels
// as a user's eye would. The view's edits go to the document through a
// recorder that notes each; its menu commands to a recording stand-in for
// the editor, which carries them out above the views.

#include "app/core/base/uiseam/Twips.h"
#include "app/light/ISegmentEditor.h"
#include "app/light/LightTrack.h"
#include "app/light/document/LightDocument.h"
#include "app/light/ui/ISegmentCommands.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/ui/SystemColors.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/link/FakeLinkApi.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trackstest {

inline int Px(int32_t twips) {
    return app::Twips::ToPixels(twips);
}

// The colour a widget shows at a pixel, as drawn with its children.
inline uint32_t PixelAt(QWidget* widget, int x, int y) {
    const QImage image = widget->grab().toImage();
    return app::RgbValueFromColor(QColor(image.pixel(x, y)));
}

// The document's segment editor, noting each edit ("brightness <segment>
// <value>", with the track first when withTrack is set) before passing it on
// to target, when there is one.
class RecordingEditor : public app::ISegmentEditor {
public:
    explicit RecordingEditor(app::ISegmentEditor* target, bool withTrack = false)
        : target_(target), withTrack_(withTrack) {}
    void RecordBrightness(int32_t track, int32_t index, int32_t value, bool second) override {
        Note(second ? "brightness2" : "brightness", track, index, std::to_string(value));
        if (target_ != nullptr)
            target_->RecordBrightness(track, index, value, second);
    }
    bool RecordFunction(int32_t track, int32_t index, const QString& code) override {
        Note("function", track, index, code.toStdString());
        return target_ != nullptr && target_->RecordFunction(track, index, code);
    }
    void RecordTime(int32_t track, int32_t index, double time) override {
        Note("time", track, index, QString::number(time).toStdString());
        if (target_ != nullptr)
            target_->RecordTime(track, index, time);
    }
    std::vector<std::string> calls;

private:
    void Note(const char* what, int32_t track, int32_t index, const std::string& value) {
        std::string line = what;
        if (withTrack_)
            line += " " + std::to_string(track);
        calls.push_back(line + " " + std::to_string(index) + " " + value);
    }
    app::ISegmentEditor* target_;
    bool withTrack_;
};

// The editor's segment commands: each call noted ("add", "insert", "delete",
// "cut", "copy", "paste <track> <segment>", "paste state").
class RecordingCommands : public app::ISegmentCommands {
public:
    void AddSegment(bool append) override { calls.emplace_back(append ? "add" : "insert"); }
    void DeleteSelectedSegments() override { calls.emplace_back("delete"); }
    void CutSelectedSegments() override { calls.emplace_back("cut"); }
    void CopySelectedSegments() override { calls.emplace_back("copy"); }
    void Paste(int32_t track, int32_t index) override {
        calls.push_back("paste " + std::to_string(track) + " " + std::to_string(index));
    }
    bool CanPaste() const override {
        calls.emplace_back("paste state");
        return canPaste;
    }
    bool canPaste = false;
    mutable std::vector<std::string> calls;
};

// A light document without widgets over the in-memory library.
struct Document {
    testkit::ScriptedRandom random;
    testkit::RecordingUi ui;
    testkit::ManualClock clock{1000};
    testkit::FakeLinkApi api{&clock};
    app::LightDocument document{ui, api, random, clock, 0xC0C0C0};
};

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

// One track view over the document's track 1 (a top track), 1500 twips high
// (tall enough for the panel).
class TrackTest : public testing::Test {
protected:
    TrackTest() {
        view = new app::KVLightTrack(ui, &host.window);
        view->SetModel(&model);
        view->SetEditing(1, &edits, &commands);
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
    Document doc;
    testkit::ScriptedRandom& random = doc.random;
    testkit::RecordingUi& ui = doc.ui;
    app::LightTrack& model = doc.document.Program().Track(1);
    RecordingEditor edits{&doc.document};
    RecordingCommands commands;
    app::KVLightTrack* view;
};

} // namespace trackstest
