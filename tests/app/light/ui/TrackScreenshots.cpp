// track_screenshots <file>: saves a picture of the light editor's track stack
// with normal, "P" and "PT" segments, one of them selected, for the
// documentation. Run under Xvfb by scripts/screenshot-tracks.

#include "app/core/base/system/SystemRandom.h"
#include "app/light/LightProgram.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/ui/QtUi.h"
#include "testkit/qt/Screenshot.h"

#include <QApplication>

#include <cstdio>

using namespace app;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: track_screenshots <file.png>\n");
        return 2;
    }
    QtUi ui;
    SystemRandom random;
    LightProgram program(random);
    // Channel 1 in amber, channel 2 in blue; channel 3 a binary-looking blink.
    program.SetData(1, QStringLiteral("Light Color"), QStringLiteral("30B0FF"));
    program.SetData(2, QStringLiteral("Light Color"), QStringLiteral("FF9040"));
    LightTrack& top1 = program.Track(1);
    top1.AddTrack(1.0, 100);
    top1.InsertTrack(2, 1.5, 100, QStringLiteral("P"), 10);
    top1.AddTrack(0.5, 30);
    top1.AddTrack(0.8, 70);
    LightTrack& bottom1 = program.Track(2);
    bottom1.InsertTrack(1, 2.0, 90, QStringLiteral("PT"), 20);
    bottom1.AddTrack(0.3, 0);
    bottom1.AddTrack(1.2, 60);
    LightTrack& top2 = program.Track(3);
    top2.InsertTrack(1, 1.2, 100, QStringLiteral("PT"), 40);
    top2.AddTrack(0.6, 50);
    top2.InsertTrack(3, 1.4, 20, QStringLiteral("P"), 100);
    LightTrack& bottom2 = program.Track(4);
    for (int i = 0; i < 6; ++i)
        bottom2.AddTrack(0.5, i % 2 == 0 ? 100 : 0);

    KVLightScrollableTracks stack(ui);
    stack.setWindowTitle(QStringLiteral("Tracks"));
    stack.resize(720, 420);
    stack.SetTrackCount(LightProgram::kTrackCount);
    for (int32_t t = 1; t <= 4; ++t) {
        stack.track(t)->SetModel(&program.Track(t));
        stack.SetTrackVisible(t, true);
    }
    stack.show();
    stack.track(1)->SetSelectedIndex(2);
    return testkit::SaveScreenshot(&stack, QString::fromLocal8Bit(argv[1]), "track_screenshots") ? 0 : 1;
}
