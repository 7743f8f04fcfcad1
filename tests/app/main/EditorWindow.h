#pragma once
// The main window with every editor registered, started as KVLink.bin is with
// the given arguments, for the tests of what commands and keys do to the
// shown editor's document.
#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/main/Editors.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"

#include <gtest/gtest.h>

namespace editorwindow {

struct Window : testkit::MainWindowRig {
    Window(const QString& registryPath, const QString& commandLine)
        : MainWindowRig(registryPath, app::KVProducts::ProductList(), commandLine, app::RegisterEditors) {}
    app::History& Document() const { return *form->HistoryObject(); }
};

// The shown editor, which the test expects to be of this kind.
template <typename Editor> Editor& Shown(Window& w) {
    auto* editor = w.Shown<Editor>();
    EXPECT_NE(editor, nullptr);
    return *editor;
}

} // namespace editorwindow
