#pragma once
// What the light editor's open benchmarks share: documents of one track's
// segments written through libKVLib.so, and their open timed into a fresh
// editor shown on the offscreen platform or into a widget-free document.
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "bench/LibraryFolder.h"
#include "bench/PairedRuns.h"
#include "platform/Clock.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QCoreApplication>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace bench {

struct LightOpenBench {
    LightOpenBench()
        : library(&ui, LibraryFolder()),
          link(library, app::KVProducts::ProductList(), startup, clock, sleeper) {}

    // count segments on channel 1's top track, one insert record each, every
    // one at the front or every one after the last; name tells the file.
    std::string Write(int32_t count, bool front, const std::string& name) {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("kvlink-bench-" + name + ".kvlight")).string();
        app::KVIOWriter writer(library);
        const QString n = QString::number(count);
        writer.WriteArray("KVLight", {n, n, "0", "2"});
        for (int32_t i = 1; i <= count; ++i)
            writer.WriteArray(
                "KVLightTrackInsert",
                {"1", "0", front ? QStringLiteral("1") : QString::number(i), QString::number(i % 101), ".1"});
        if (writer.Save(QString::fromStdString(path)) != 0)
            failed = true;
        return path;
    }

    // The open alone, into a fresh editor shown in a window; the editor's
    // construction and teardown are not timed.
    double Open(const std::string& path, int32_t expected) {
        auto window = std::make_unique<QWidget>();
        auto* editor = new app::KVLightControl(link, ui, random, clock, false, window.get());
        window->resize(1000, 640);
        window->show();
        QCoreApplication::processEvents();
        const double seconds = PairedRuns::Seconds([&] {
            failed |= !editor->HistoryObject()->OpenHistory(QString::fromStdString(path));
            QCoreApplication::processEvents();
        });
        failed |= editor->Model().SegmentCount() != expected;
        window.reset();
        QCoreApplication::processEvents();
        return seconds;
    }

    // The same open into a fresh document with no widget.
    double OpenDocument(const std::string& path, int32_t expected) {
        auto document = std::make_unique<app::LightDocument>(ui, library, random, clock, 0);
        const double seconds = PairedRuns::Seconds(
            [&] { failed |= !document->history().OpenHistory(QString::fromStdString(path)); });
        failed |= document->Program().SegmentCount() != expected;
        return seconds;
    }

    testkit::RecordingUi ui;
    app::KVLibBinding library;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    app::Startup startup;
    app::KVCommLink link;
    testkit::ScriptedRandom random;
    bool failed = false;
};

} // namespace bench
