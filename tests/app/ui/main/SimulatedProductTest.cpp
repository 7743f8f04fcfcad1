// The main window over the real libKVLib.so: the library finds the simulated
// adapter in a fake sysfs tree and talks to the simulated product on a
// pseudo-terminal, stepped by the window's own 50 ms timer.

#include "app/core/host/KVInterface.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/ui/main/CoreEditors.h"
#include "app/ui/main/MainForm.h"
#include "app/ui/pages/DefaultControl.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace app;

namespace {

struct ProductCase {
    const char* name;
    const char* commandLine;
    uint8_t major, minor;
    const char* firstClass; // selected at start
    const char* identifiedClass;
};

TEST(MainFormWithSimulatedProduct, StartsOnTheStartPageAndFollowsTheIdentifiedProduct) {
    const ProductCase cases[] = {
        // A normal start selects the light editor, which is not built in:
        // the start page stands in for it.
        {"normal start, relay product", "", 2, 1, "KVLink.KVLightControl", "KVLink.KVRelayControl"},
        {"program mode, light product", "-program", 1, 2, "KVLink.DefaultControl", "KVLink.KVLightControl"},
    };
    testkit::EnsureQApplication();
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::SimOptions options;
        options.deviceMajor = c.major;
        options.deviceMinor = c.minor;
        testkit::SimulatedAdapter adapter(options);
        adapter.Export();

        testkit::TempFolder settingsFolder{"simulated-product"};
        testkit::MainWindowRig window(QString::fromStdString(settingsFolder.File("registry")),
                                      KVProducts::ProductList(), QString::fromLatin1(c.commandLine),
                                      RegisterCoreEditors);
        window.form->Initialize(QString());
        const std::unique_ptr<MainForm>& form = window.form;
        KVCommLink& link = *window.link;
        EXPECT_EQ(form->Interface().InterfaceClass(), c.firstClass);
        QPointer<QWidget> startPage = form->UIWidget();
        ASSERT_TRUE(startPage);
        EXPECT_NE(dynamic_cast<DefaultControl*>(form->UI()), nullptr);

        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return form->Interface().InterfaceClass() == c.identifiedClass; }));
        EXPECT_TRUE(adapter.Product().Identified());
        EXPECT_EQ(link.Class(), c.identifiedClass);
        // No editor for that product here: the start page stays.
        EXPECT_EQ(form->UIWidget(), startPage.data());
        EXPECT_TRUE(form->Interface().InterfaceReady());
        EXPECT_TRUE(window.ui.boxes.empty());
    }
}

TEST(MainFormWithSimulatedProduct, PowerCycleKeepsTheLinkMaintainedAsItWas) {
    testkit::EnsureQApplication();
    testkit::TempFolder home{"simulated-product-home"};
    qputenv("XDG_CONFIG_HOME", home.Path().c_str());
    testkit::SimulatedAdapter adapter;
    adapter.Export();
    testkit::TempFolder settingsFolder{"simulated-product"};
    testkit::MainWindowRig window(QString::fromStdString(settingsFolder.File("registry")),
                                  KVProducts::ProductList(), QStringLiteral("-program"), RegisterCoreEditors);
    window.form->Initialize(QString());
    KVCommLink& link = *window.link;
    testkit::SimulatedProduct& product = adapter.Product();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return link.ready() && product.Identified(); }));

    // The start page keeps the link maintained: after the cycle the product
    // is detected again.
    window.form->Item("mnuHelpTroubleshootingPowerCycle")->trigger();
    EXPECT_TRUE(product.WaitUntil([](const testkit::SimulatedProduct& p) { return p.ResetCount() > 0; }));
    EXPECT_TRUE(link.MaintainConnection());
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return link.ready() && product.Identified(); }));

    // A page that lets the link go keeps it let go.
    link.SetMaintainConnection(false);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !product.Identified(); }));
    const uint32_t resets = product.ResetCount();
    window.form->Item("mnuHelpTroubleshootingPowerCycle")->trigger();
    EXPECT_TRUE(
        product.WaitUntil([&](const testkit::SimulatedProduct& p) { return p.ResetCount() > resets; }));
    EXPECT_FALSE(link.MaintainConnection());
    EXPECT_FALSE(link.ready());
    EXPECT_TRUE(window.ui.boxes.empty());
}

} // namespace
