#include "app/ui/CoreEditors.h"

#include "app/core/KVCommLink.h"
#include "app/core/KVInterfaceChanger.h"
#include "app/core/Program.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/ProgrammerControl.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kvapp {

namespace {

// The start page: keeps the link polling so that an attached product
// identifies itself, and agrees to be replaced.
class StartPage : public QWidget, public IProductEditor {
public:
    StartPage(const EditorServices& services, QWidget* parent) : QWidget(parent) {
        services.link.SetMaintainConnection(true);
        auto* layout = new QVBoxLayout(this);
        auto* logo = new QLabel(this);
        logo->setPixmap(BrandingForm::Shared().Logo());
        logo->setAlignment(Qt::AlignCenter);
        auto* helper = new QLabel(
            QStringLiteral(
                "Please plug in a supported Corvane Engineering product, or choose one from below:"),
            this);
        helper->setAlignment(Qt::AlignCenter);
        layout->addStretch();
        layout->addWidget(logo);
        layout->addWidget(helper);
        layout->addStretch();
    }
    void ProcessPacket(const KVPacket&) override {}
    void UpdateReadyState(bool) override {}
    bool UnloadUI() override { return true; }
    bool SetInterfaceChanger(KVInterfaceChanger* changer) override {
        changer_ = changer;
        return true;
    }

private:
    KVInterfaceChanger* changer_ = nullptr;
};

} // namespace

void RegisterCoreEditors(ProductEditorFactory& editors) {
    editors.Register<StartPage>(QStringLiteral("KVLink.DefaultControl"));
    editors.Register(QStringLiteral("KVLink.ProgrammerControl"),
                     [](const EditorServices& services, QWidget* parent) {
                         return new ProgrammerControl(services.link.Api(), services.program.ui(),
                                                      BrandingForm::Shared().Logo(), parent);
                     });
}

} // namespace kvapp
