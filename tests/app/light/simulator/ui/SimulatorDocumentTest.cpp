// A document that sets the simulator's background, light pictures, positions
// and colour, saved and opened again in a new editor, shows the same canvas.

#include "SimulatorViewFixture.h"

#include <QMenu>

using simulatortest::SimulatorViewTest;

namespace {

// Builds a simulator canvas through the menus, file dialogs and mouse drags a user would use, then
// keeps its picture and its settings text in local variables. The document is saved, the editor
// deleted, and a fresh editor opens the file. Comparing both the settings and the pixels catches a
// value that comes back in the settings but not on the canvas.
TEST_F(SimulatorViewTest, ASavedDocumentOpensToTheSameCanvas) {
    ChooseFile(View().CanvasMenu(), QStringLiteral("Change &Background..."),
               PictureFile("plane.bmp", 300, 200, [](int x, int y) { return qRgb(x % 256, y % 256, 40); }));
    View().LightChannelButton(1)->click();
    View().LightMenu()->hide();
    ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."),
               PictureFile("ring.bmp", 30, 30, [](int x, int y) {
                   const int dx = x - 15, dy = y - 15;
                   return dx * dx + dy * dy < 100 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
               }));
    View().LightChannelButton(4)->click();
    View().LightMenu()->hide();
    ChooseFile(View().LightMenu(), QStringLiteral("Change &Picture..."),
               PictureFile("bar.bmp", 40, 12,
                           [](int x, int) { return x < 20 ? qRgb(0, 0, 0) : qRgb(200, 200, 0); }));
    Drag(1, -90, -60); // over the background
    Drag(2, 14, -33);
    ui.colorAnswers.push_back(0x336699u);
    Trigger(View().CanvasMenu(), QStringLiteral("Set Background &Color..."));

    const QString settings = Setting(1, "Sim Light Position [All]") + Setting(0, "Sim Background Color");
    // Held by value, so it outlives the editor it was grabbed from.
    const QImage saved = View().Canvas()->grab().toImage();
    ui.saveAnswers.push_back(QString::fromStdString(folder.File("canvas.kvlight")));
    ASSERT_TRUE(History().SaveHistoryAs());

    // View(), History() and Setting() all go through editor, so assigning the new one redirects
    // them, and the fixture's destructor deletes it in turn.
    delete editor;
    editor = NewEditor(window);
    editor->show();
    editor->SelectTab(kSimulatorTab);
    EXPECT_NE(View().Canvas()->grab().toImage(), saved); // a new document's canvas differs
    ASSERT_TRUE(History().OpenHistory(QString::fromStdString(folder.File("canvas.kvlight"))));

    EXPECT_EQ(Setting(1, "Sim Light Position [All]") + Setting(0, "Sim Background Color"), settings);
    const QImage opened = View().Canvas()->grab().toImage();
    // The loop below reads opened at saved's coordinates, so a size mismatch has to stop the test
    // first.
    ASSERT_EQ(opened.size(), saved.size());
    int differing = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            differing += opened.pixel(x, y) != saved.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
