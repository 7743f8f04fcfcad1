/*
 * Checks the rules that decide whether a screenshot shows something gone wrong. SaysFailure judges
 * one debug line by its wording, while Find combines that with the titles and kinds of the shown
 * windows and returns one description per fault. Nothing here opens a window; the windows are
 * plain values.
 */
#include "testkit/screenshot/PictureFaults.h"

#include <gtest/gtest.h>

using testkit::PictureFaults;
using testkit::ShownWindow;

namespace {

TEST(PictureFaultsTest, DebugLinesThatTellOfAFailureOrSomethingMissing) {
    // The pairs mark the borders of the rule: capitals or small letters both count, and
    // "Errorless" shows that a failure word inside a longer word does not.
    const struct {
        const char* line;
        bool failure;
    } cases[] = {
        {"There is no editor for the class KVLink.KVLightControl; the start page stays.", true},
        {"FAILURE! Too many retries. Giving up.", true},
        {"ERROR! No response!", true},
        {"Unable to connect to the KVLight.", true},
        {"The picture file was not found.", true},
        {"Could not open the port", true},
        {"missing record \"Light Color\"", true},
        {"Starting...", false},
        {"Kind 5 (1 2 3).", false},
        {"TX: 170 4 0 12", false},
        {"Connected to the adapter; KVLight found.", false},
        {"Errorless run", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFaults::SaysFailure(QString::fromLatin1(c.line)), c.failure) << c.line;
}

TEST(PictureFaultsTest, ErrorWindowsMessageBoxesAndFailureLinesAreReportedInOrder) {
    // The third window is caught by its title alone. The fourth has an ordinary title and is
    // caught because its flag marks it as a message box.
    const std::vector<ShownWindow> windows = {
        {QStringLiteral("KVLink"), false, QString()},
        {QStringLiteral("Debug Output"), false, QString()},
        {QStringLiteral("Error"), false, QString()},
        {QStringLiteral("KVLink"), true, QStringLiteral("Unable to connect\nto the KVLight.")},
    };
    const QStringList lines = {QStringLiteral("Starting..."),
                               QStringLiteral("There is no editor for the class X; the start page stays.")};
    // Window faults come before line faults, each group in input order. The line break in the box
    // text becomes a space, so a fault stays on one line.
    EXPECT_EQ(PictureFaults::Find(windows, lines),
              QStringList(
                  {QStringLiteral("window titled \"Error\""),
                   QStringLiteral("message box \"KVLink\": Unable to connect to the KVLight."),
                   QStringLiteral("debug line: There is no editor for the class X; the start page stays.")}));
}

TEST(PictureFaultsTest, APlainWindowWithPlainLinesHasNoFault) {
    EXPECT_TRUE(
        PictureFaults::Find({{QStringLiteral("KVLink"), false, QString()}}, {QStringLiteral("Starting...")})
            .isEmpty());
}

} // namespace
