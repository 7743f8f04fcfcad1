// The simulator view on the light editor's "Simulator" tab, offscreen over the
// real image store: what the lights look like (probed pixel by pixel), the
// settings it records in the document, the menus, dialogs, check boxes, the
// animation timer and the layout.

#include "SimulatorViewFixture.h"

#include "app/core/base/values/KVRgbValue.h"
#include "app/ui/SystemColors.h"
#include "app/ui/controls/TripPointControl.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include <fstream>
#include <vector>

using simulatortest::SimulatorViewTest;

namespace {

// Every pixel of the image has the colour.
bool AllPixels(const QImage& image, QRgb colour) {
    // Stops at the first difference. An image without pixels passes, so callers check the size as
    // well.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// Within 256 x 256 pixels no two places share a colour, so a single probe tells which pixel of the
// picture is showing and an offset wrong by one is caught.
QRgb Gradient(int x, int y) {
    return qRgb(x % 256, y % 256, 77);
}

TEST_F(SimulatorViewTest, StartPlacesTheLightsOnTheirCircleWithNoPictures) {
    // The name with [All] reads the six lights at once, in channel order, parted by semicolons.
    // The places are 60 degrees apart at a radius of 150 around the canvas centre: 150 * cos 60 is
    // 75 and 150 * sin 60 is about 130.
    EXPECT_EQ(Setting(1, "Sim Light Position [All]"), "75,130;-75,130;-150,0;-75,-130;75,-130;150,0");
    EXPECT_EQ(Setting(0, "Sim Background Image"), "");
    for (int32_t c = 1; c <= 6; ++c)
        EXPECT_EQ(Settings().Changes(c, QStringLiteral("Sim Light Image")), "") << c;
    EXPECT_EQ(Settings().BackColor(), app::TranslateColor(app::kColorButtonFace));
    EXPECT_EQ(Light(3).toolTip(), "Channel 3");
    EXPECT_TRUE(View().AutoUpdate());

    // A light's place is its offset from the canvas centre, held inside the canvas.
    const QSize canvas = View().Canvas()->size();
    // A light is 25 pixels wide, so (width - 25) / 2 centres it and its setting is added to that.
    // On a canvas 700 wide the centre is 337, and light 1 with x = 75 lies at 412. The clamp needs
    // a canvas of at least 25 pixels each way.
    for (int32_t c = 1; c <= 6; ++c) {
        const QPoint at = Settings().LightPosition(c);
        EXPECT_EQ(Light(c).pos(),
                  QPoint(std::clamp(at.x() + (canvas.width() - 25) / 2, 0, canvas.width() - 25),
                         std::clamp(at.y() + (canvas.height() - 25) / 2, 0, canvas.height() - 25)))
            << c;
    }
    // The editor's stick control stands as high as the canvas.
    EXPECT_EQ(editor->TripPoint()->height(), View().Canvas()->height());
}

TEST_F(SimulatorViewTest, ALightWithoutPictureIsASquareInItsColourAtItsBrightness) {
    struct Case {
        int32_t colour;
        int32_t brightness;
        QRgb expected;
    };
    app::KVRgbValue half;
    half.FromColor(0xFFFFFF);
    // The expected half white comes from KVRgbValue itself, so the check follows its rounding
    // instead of assuming 127 or 128.
    const uint32_t halfWhite = half.Attenuate(50).Value();
    // Model colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue, the reverse
    // of qRgb's order.
    for (const Case& c : std::vector<Case>{{0x0000FF, 100, qRgb(255, 0, 0)},
                                           {0xFF0000, 100, qRgb(0, 0, 255)},
                                           {0x0000FF, 0, qRgb(0, 0, 0)},
                                           {0xFFFFFF, 50, app::ColorFromRgbValue(halfWhite).rgb()},
                                           {0x00FF00, 100, qRgb(0, 255, 0)}}) {
        Model().SetBrightness(2, c.brightness);
        Model().SetLightColor(2, c.colour);
        // Read after both setters, so the square must have been redrawn for the later of the two
        // changes.
        const QImage& square = Light(2).Surface();
        EXPECT_EQ(Light(2).size(), QSize(25, 25));
        EXPECT_EQ(square.size(), QSize(25, 25));
        EXPECT_TRUE(AllPixels(square, c.expected))
            << std::hex << c.colour << " at " << std::dec << c.brightness;
    }
}

TEST_F(SimulatorViewTest, BlackPixelsOfALightPictureShowWhatLiesUnderThem) {
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."),
               PictureFile("plane.bmp", 200, 150, Gradient));
    EXPECT_EQ(View().PlanePicture()->size(), QSize(200, 150));
    // The picture is shown at its own size, pixel for pixel. A bitmap keeps colours exactly, which
    // these comparisons rely on.
    EXPECT_EQ(View().PlanePicture()->Surface().pixel(123, 45), Gradient(123, 45));

    // White with a black 5 x 5 corner.
    const QString bulb = PictureFile("bulb.bmp", 20, 20, [](int x, int y) {
        return x < 5 && y < 5 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    });
    for (int32_t c : {1, 2}) {
        // Light 1 goes to the canvas centre, over the background picture, and light 2 far enough
        // to the right to lie clear of it.
        Settings().SetChanges(c, QStringLiteral("Sim Light Position"), c == 1 ? "0,0" : "250,0");
        // The right click settles which light the menu acts on; without it the picture would go to
        // the channel chosen before.
        Mouse(c, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton, Qt::RightButton);
        View().LightMenu()->hide();
        ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."), bulb);
        Model().SetLightColor(c, 0x0000FF);
        Model().SetBrightness(c, 100);
        // The light takes the size of its picture in place of the 25 pixel square.
        EXPECT_EQ(Light(c).size(), QSize(20, 20));
        EXPECT_EQ(Light(c).Surface().pixel(10, 10), qRgb(255, 0, 0)) << "tinted, light " << c;
    }
    // Light 1 lies over the background: its black pixels show the picture under them.
    const QPoint offset = Light(1).pos() - View().PlanePicture()->pos();
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 2), QPoint(3, 4)})
        EXPECT_EQ(Light(1).Surface().pixel(p), Gradient(offset.x() + p.x(), offset.y() + p.y()));
    // Light 2 lies beside it: they show the canvas colour.
    EXPECT_EQ(Light(2).Surface().pixel(2, 2), app::ColorFromRgbValue(Settings().BackColor()).rgb());
}

TEST_F(SimulatorViewTest, ReleasingADraggedLightRecordsItsNewPlaceOnce) {
    // Both parities of the free space around a light.
    for (int width : {600, 601}) {
        // The space around a 25 pixel light is 575 at width 600 and 576 at 601. Halving 575 drops
        // half a pixel, which must not shift the light when its place is turned into a setting and
        // back.
        View().resize(width, 400);
        const QPoint start = Settings().LightPosition(1);
        const int32_t before = History().Length();

        // A click without movement must not add a step to the history, or undo would have steps
        // that change nothing.
        Drag(1, 0, 0); // pressed and released in place
        Drag(1, 10, 0);
        EXPECT_EQ(History().Length(), before + 1) << width;
        EXPECT_EQ(Setting(1, "Sim Light Position"),
                  QStringLiteral("%1,%2").arg(start.x() + 10).arg(start.y()));

        // Moved away and back before the release.
        Mouse(1, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        // Mouse places are relative to the light, which has moved by the time of the second event.
        // From the grip at 5,5 the first move is +20,+3 and the second -20,-3, so the light is
        // back where it began and the release has nothing to record.
        Mouse(1, QEvent::MouseMove, {25, 8}, Qt::NoButton, Qt::LeftButton);
        Mouse(1, QEvent::MouseMove, {-15, 2}, Qt::NoButton, Qt::LeftButton);
        Mouse(1, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(History().Length(), before + 1) << width;
    }
    const QPoint last = Settings().LightPosition(1);
    History().Undo(true);
    // One undo takes back one whole drag: two were recorded over the loop's two rounds, and 10
    // pixels come off, not 20.
    EXPECT_EQ(Settings().LightPosition(1), last - QPoint(10, 0));
}

TEST_F(SimulatorViewTest, ALightStaysOnTheCanvasAndKeepsItsPlaceWhenTheCanvasShrinks) {
    View().resize(600, 400);
    // The drag aims far outside, and the light stops at the canvas corner.
    Drag(4, -5000, -5000);
    EXPECT_EQ(Light(4).pos(), QPoint(0, 0));
    const QString corner = Setting(4, "Sim Light Position");

    // A light larger than the canvas sits at a negative place.
    Mouse(5, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton, Qt::RightButton);
    View().LightMenu()->hide();
    ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."),
               PictureFile("big.bmp", 100, 100, [](int, int) { return qRgb(255, 255, 255); }));
    const QString place = Setting(5, "Sim Light Position");
    const QPoint before = Light(5).pos();
    View().resize(600, 60 + 45); // canvas 60 - 8 pixels high, under the options row
    // The light is 100 pixels high and the canvas is lower than that, so the light is held with
    // its bottom edge on the canvas edge and its top cut off.
    EXPECT_EQ(Light(5).y(), View().Canvas()->height() - 100);
    EXPECT_LT(Light(5).y(), 0);
    View().resize(600, 400);
    // Shrinking moves the light on screen but leaves the recorded setting alone. That is why it
    // returns to its exact place when the canvas grows again, and why resizing the window does not
    // alter the document.
    EXPECT_EQ(Setting(5, "Sim Light Position"), place);
    EXPECT_EQ(Light(5).pos(), before);
    EXPECT_EQ(Setting(4, "Sim Light Position"), corner);
}

TEST_F(SimulatorViewTest, MenusActOnTheLightOrButtonTheyWereOpenedFrom) {
    Mouse(3, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton, Qt::RightButton);
    // The channel is remembered from the press and is still valid after the menu is hidden, so the
    // picture chosen next goes to light 3.
    EXPECT_EQ(View().MenuChannel(), 3);
    EXPECT_TRUE(View().LightMenu()->isVisible());
    View().LightMenu()->hide();
    ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."),
               PictureFile("three.bmp", 8, 8, [](int x, int) { return qRgb(x * 30, 9, 9); }));
    EXPECT_NE(Setting(3, "Sim Light Image"), "");
    // The other lights must stay without a picture, which shows that the choice reached one
    // channel and not the whole set.
    for (int32_t c : {1, 2, 4, 5, 6})
        EXPECT_EQ(Settings().Changes(c, QStringLiteral("Sim Light Image")), "") << c;

    // The button is a second way to the same menu and replaces the remembered channel 3 by its
    // own.
    View().LightChannelButton(2)->click();
    EXPECT_EQ(View().MenuChannel(), 2);
    View().LightMenu()->hide();

    // Built by hand, since the Mouse helper addresses a light by channel and this press goes to
    // the bare canvas. The canvas counts as channel 0, the number its settings are stored under.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), View().Canvas()->mapToGlobal(QPointF(1, 1)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(View().Canvas(), &press);
    EXPECT_EQ(View().MenuChannel(), 0);
    EXPECT_TRUE(View().CanvasMenu()->isVisible());
    View().CanvasMenu()->hide();
    // A separator is an action as well, with an empty text, which gives the third entry below.
    QStringList captions;
    for (QAction* a : View().CanvasMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions,
              QStringList({"Change &Background...", "&Reset Background", "", "Set Background &Color..."}));
}

// The picture dialog starts in the folder of the light document once it has
// one; before, the user interface picks the folder.
TEST_F(SimulatorViewTest, PictureDialogStartsInTheDocumentsFolder) {
    // A cancelled dialog still leaves its request behind, and the request's start folder is what
    // matters here.
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."), std::nullopt);
    const QString document = QString::fromStdString(folder.File("show.kvlight"));
    // Queued before saving, because the save dialog takes its answer from this list.
    ui.saveAnswers.push_back(document);
    ASSERT_TRUE(History().SaveHistoryAs());
    ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."), std::nullopt);
    ASSERT_EQ(ui.openRequests.size(), 2u);
    EXPECT_EQ(ui.openRequests[0].initialPath, "");
    // The folder alone, without the document's file name.
    EXPECT_EQ(ui.openRequests[1].initialPath, QFileInfo(document).absolutePath());
}

TEST_F(SimulatorViewTest, PictureDialogCancelAndUnreadableFilesRecordNothing) {
    // The starting length of the history; the steps down to the colour dialog must all leave it
    // unchanged.
    const int32_t before = History().Length();
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."), std::nullopt);
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_EQ(ui.openRequests[0].title, "Change Picture");
    // Upper-case names are listed too; the last entry takes every file.
    EXPECT_TRUE(ui.openRequests[0].filter.startsWith(
        "All Picture Files (*.bmp *.BMP *.gif *.GIF *.jpg *.JPG *.jpeg *.JPEG);;Bitmaps (*.bmp *.BMP);;"))
        << ui.openRequests[0].filter.toStdString();
    EXPECT_TRUE(ui.openRequests[0].filter.endsWith(";;All Files (*)"));
    EXPECT_TRUE(ui.boxes.empty());

    const QString broken = QString::fromStdString(folder.File("broken.jpg"));
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the view tries to read it.
    std::ofstream(broken.toStdString()) << "not a picture";
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."), broken);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Could not read the picture file.");
    EXPECT_EQ(ui.boxes[0].title, "Error");
    EXPECT_EQ(ui.boxes[0].icon, app::MessageIcon::Critical);

    // Resetting what is not set, and choosing the colour the canvas has.
    View().LightChannelButton(4)->click();
    // Clicking the button made channel 4 the menu's target, a light that has no picture to reset.
    View().LightMenu()->hide();
    Trigger(View().LightMenu(), QStringLiteral("&Reset Picture"));
    Trigger(View().CanvasMenu(), QStringLiteral("&Reset Background"));
    // Answers the colour dialog with the present colour: accepting it counts as no change, just
    // like cancelling.
    ui.colorAnswers.push_back(Settings().BackColor());
    Trigger(View().CanvasMenu(), QStringLiteral("Set Background &Color..."));
    EXPECT_EQ(History().Length(), before);

    // The same picture twice records once; resetting it records again.
    const QString plane = PictureFile("small.bmp", 30, 20, Gradient);
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."), plane);
    // The second choice gives the setting the value it already has, so the count below is one more
    // and not two.
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."), plane);
    EXPECT_EQ(History().Length(), before + 1);
    Trigger(View().CanvasMenu(), QStringLiteral("&Reset Background"));
    EXPECT_EQ(History().Length(), before + 2);
    EXPECT_EQ(Setting(0, "Sim Background Image"), "");
    // Without a picture the background item shrinks to nothing, so no old picture stays visible.
    EXPECT_EQ(View().PlanePicture()->size(), QSize(0, 0));
}

TEST_F(SimulatorViewTest, BackgroundColourDialogRecordsTheChosenColour) {
    ui.colorAnswers.push_back(0x0000FFu);
    Trigger(View().CanvasMenu(), QStringLiteral("Set Background &Color..."));
    ASSERT_EQ(ui.colorRequests.size(), 1u);
    EXPECT_EQ(ui.colorRequests[0].title, "Set Background Color");
    // The document stores the colour as text in the order red, green, blue, whereas the number
    // from the dialog has red in its lowest byte: 0x0000FF becomes 255,0,0.
    EXPECT_EQ(Setting(0, "Sim Background Color"), "255,0,0");
    EXPECT_EQ(Settings().BackColor(), 0x0000FFu);
    EXPECT_EQ(View().Canvas()->palette().color(QPalette::Window), QColor(255, 0, 0));
    ui.colorAnswers.push_back(std::nullopt); // cancelled
    const int32_t length = History().Length();
    Trigger(View().CanvasMenu(), QStringLiteral("Set Background &Color..."));
    EXPECT_EQ(History().Length(), length);
    // One step is enough to get back to the default, since the cancelled dialog added none.
    History().Undo(true);
    EXPECT_EQ(Settings().BackColor(), app::TranslateColor(app::kColorButtonFace));
}

TEST_F(SimulatorViewTest, SettingsTextsAreReadDefensively) {
    struct Case {
        int32_t channel;
        const char* name;
        const char* value;
        const char* read; // the setting read back from the same name and channel
    };
    // Gives both settings a value other than their default, so a rejected text can be told from a
    // reset: the earlier value has to survive it.
    Settings().SetChanges(0, QStringLiteral("Sim Background Color"), "1,2,3");
    Settings().SetChanges(1, QStringLiteral("Sim Light Position"), "10,20");
    // The rows build on each other, as each is read back after the ones before. Too few parts
    // leave the old value: 4,5 keeps 1,2,3. Otherwise each part is read by itself and held in
    // range, 0 to 255 for colours, and parts beyond the needed ones are dropped: 300,-5,20,9
    // becomes 255,0,20. Halves round to the even number, so both 1.5 and 2.5 give 2. Places stop
    // at 32768 either way, and text that is no number counts as 0.
    for (const Case& c :
         std::vector<Case>{{0, "Sim Background Color", "4,5", "1,2,3"},
                           {0, "Sim Background Color", "", "1,2,3"},
                           {0, "Sim Background Color", "300,-5,20,9", "255,0,20"},
                           {0, "Sim Background Color", "99999999999,1.5,2.5", "255,2,2"},
                           {0, "Sim Background Color", "255,0,0", "255,0,0"},
                           {1, "Sim Light Position", "7", "10,20"},
                           {1, "Sim Light Position", "x,y", "0,0"},
                           {1, "Sim Light Position", "99999999999,-99999999999,5", "32768,-32768"},
                           {1, "Sim Light Position", "-75,130", "-75,130"},
                           {7, "Sim Light Position", "1,1", ""},
                           {0, "Sim Light Image", "AAAA", ""},
                           {-3, "Sim Light Image", "AAAA", ""},
                           {1, "Sim Unknown", "1", ""},
                           {0, "Sim Background Image", "not base64 at all", ""}}) {
        // The call reports success even for a value, name or channel it does not take up; reading
        // the setting back is what shows the outcome.
        EXPECT_TRUE(
            Settings().SetChanges(c.channel, QString::fromLatin1(c.name), QString::fromLatin1(c.value)));
        EXPECT_EQ(Settings().Changes(c.channel, QString::fromLatin1(c.name)), c.read)
            << c.name << " " << c.channel << " " << c.value;
    }
    // More parts than lights: the extra ones are left alone.
    Settings().SetChanges(1, QStringLiteral("Sim Light Position [All]"), "1,1;2,2;3,3;4,4;5,5;6,6;7,7;8,8");
    EXPECT_EQ(Setting(1, "Sim Light Position [All]"), "1,1;2,2;3,3;4,4;5,5;6,6");
    // Still the red from the last colour row: the rows after it, with other names and channels,
    // did not touch it.
    EXPECT_EQ(Settings().BackColor(), 0x0000FFu);
}

TEST_F(SimulatorViewTest, CheckBoxesDriveTheModel) {
    // A click goes through the box's own signals as a user's would. Slow motion plays at a quarter
    // of the speed, and the second click must bring back full speed.
    View().SlowMotionCheck()->click();
    EXPECT_EQ(Model().MotionMultiplier(), 0.25);
    View().SlowMotionCheck()->click();
    EXPECT_EQ(Model().MotionMultiplier(), 1.0);
    View().SimulateHysteresisCheck()->click();
    View().SimulateLossOfSignalCheck()->click();
    EXPECT_TRUE(Model().SimulateHysteresis());
    EXPECT_TRUE(Model().SimulateLossOfSignal());
    EXPECT_EQ(View().SlowMotionCheck()->text(), "Slow Motion");
    EXPECT_EQ(View().SimulateLossOfSignalCheck()->text(), "Simulate Loss of Signal");
}

TEST_F(SimulatorViewTest, TheTimerAnimatesAndRedrawsOnlyLightsThatChanged) {
    // Channel 1 plays 0.5 s at 20, then 0.5 s at 80; the other channels have no segments.
    editor->Model().Track(1).AddTrack(0.5, 20);
    editor->Model().Track(1).AddTrack(0.5, 80);
    View().Tick(); // the first tick after switching on restarts
    EXPECT_EQ(Model().time(1), 0.0);
    EXPECT_EQ(Model().brightness(1), 20);

    std::vector<qint64> keys;
    // Tells for each light whether its image was replaced or repainted since the last call, as
    // QImage changes its cache key with its content. It also stores the new keys, so each call
    // compares with the one before.
    auto drawn = [&] {
        std::vector<qint64> now;
        for (int32_t c = 1; c <= 6; ++c)
            now.push_back(Light(c).Surface().cacheKey());
        std::vector<bool> changed;
        for (size_t i = 0; i < now.size() && i < keys.size(); ++i)
            changed.push_back(now[i] != keys[i]);
        keys = now;
        return changed;
    };
    // There are no stored keys yet, so this call returns an empty list and just sets the starting
    // point.
    drawn();
    clock.Advance(300);
    View().Tick();
    EXPECT_EQ(drawn(), std::vector<bool>(6, false)); // still 20: nothing redrawn
    // Together 0.6 s have been played, which is past the first segment's 0.5 s. Light 1 changes
    // from 20 to 80 and is the only one redrawn.
    clock.Advance(300);
    View().Tick();
    EXPECT_EQ(Model().brightness(1), 80);
    EXPECT_EQ(drawn(), std::vector<bool>({true, false, false, false, false, false}));

    // Off and on again: the next tick starts from 0.
    View().SetAutoUpdate(false);
    EXPECT_FALSE(View().AutoUpdate());
    View().SetAutoUpdate(true);
    // Had the play time carried on across the break, it would now be 0.6 + 0.3 = 0.9.
    clock.Advance(300);
    View().Tick();
    EXPECT_EQ(Model().time(1), 0.0);

    // Leaving the tab stops the timer.
    editor->SelectTab(1);
    EXPECT_FALSE(View().AutoUpdate());
}

TEST_F(SimulatorViewTest, LayoutPutsTheOptionsBottomRightAndTheCanvasAboveThem) {
    View().resize(700, 400);
    // The options frame keeps its size and sticks to the lower right corner: at 700 x 400 it
    // starts at 363,359.
    EXPECT_EQ(View().OptionsFrame()->geometry(), QRect(700 - 337, 400 - 41, 337, 41));
    // Taller than the options row: centring it would take it below the bottom edge.
    EXPECT_EQ(View().ChecksFrame()->geometry(), QRect(0, 400 - 49, 167, 49));
    // The canvas takes the full width and ends 8 pixels above the options, at 351, which is also
    // where the 49 pixel high checks begin.
    EXPECT_EQ(View().Canvas()->geometry(), QRect(0, 0, 700, 400 - 41 - 8));
    // This height is given in fifteenths of a pixel: 351 * 15 = 5265.
    EXPECT_EQ(View().CanvasHeight(), (400 - 41 - 8) * 15);
    View().resize(700, 20); // the checks never go below the bottom edge
    // QRect counts the bottom as the last row inside, so 19 is the lowest row of a view 20 high.
    // The checks stick out at the top instead.
    EXPECT_EQ(View().ChecksFrame()->geometry().bottom(), 19);
    // 20 - 41 - 8 would be -29; the height is held at 0.
    EXPECT_EQ(View().Canvas()->height(), 0);
}

} // namespace
