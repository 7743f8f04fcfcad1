#include "app/ui/BrandingForm.h"

#include <QString>

#include <memory>

// The pictures are compiled into this static library; their registration
// must be asked for by name.
static void InitBrandingResources() {
    Q_INIT_RESOURCE(branding);
}

namespace app {

namespace {

std::unique_ptr<BrandingForm>& Instance() {
    static std::unique_ptr<BrandingForm> instance;
    return instance;
}

} // namespace

BrandingForm::BrandingForm() {
    InitBrandingResources();
}

// Each picture is read when first asked for: the window's first appearance
// needs neither, and reading the first image costs Qt a look through its
// image plugins. The format is named, so the reader need not guess it.
const QIcon& BrandingForm::Icon() {
    if (!icon_) {
        icon_.emplace();
        for (int size : {16, 32, 48, 64})
            icon_->addPixmap(QPixmap(QStringLiteral(":/branding/icon%1.png").arg(size), "PNG"));
    }
    return *icon_;
}

const QPixmap& BrandingForm::Logo() {
    if (!logo_)
        logo_.emplace(QStringLiteral(":/branding/logo.png"), "PNG");
    return *logo_;
}

BrandingForm& BrandingForm::Shared() {
    std::unique_ptr<BrandingForm>& instance = Instance();
    if (!instance)
        instance.reset(new BrandingForm());
    return *instance;
}

void BrandingForm::Unload() {
    Instance().reset();
}

} // namespace app
