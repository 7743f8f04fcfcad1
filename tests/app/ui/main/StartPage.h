#pragma once
// The smallest editor the main window can host as its start page.

#include "app/core/host/IProductEditor.h"

#include <QWidget>

namespace updateband_test {

class StartPage final : public QWidget, public app::IProductEditor {
public:
    using QWidget::QWidget;
    void ProcessPacket(const app::KVPacket&) override {}
    void UpdateReadyState(bool) override {}
    bool UnloadUI() override { return true; }
};

} // namespace updateband_test
