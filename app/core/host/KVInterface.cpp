#include "app/core/host/KVInterface.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/KVCommLink.h"

namespace app {

KVInterface::KVInterface(KVCommLink& link, QObject* parent) : QObject(parent), link_(link) {
    connect(&link_, &KVCommLink::ClassChanged, this, &KVInterface::OnClassChanged, Qt::DirectConnection);
    connect(&link_, &KVCommLink::PacketReceived, this, &KVInterface::OnPacketReceived, Qt::DirectConnection);
    connect(&link_, &KVCommLink::ReadyStateChanged, this, &KVInterface::RefreshReadyState,
            Qt::DirectConnection);
    connect(&changer_, &KVInterfaceChanger::ClassChanging, this, &KVInterface::SelectUI,
            Qt::DirectConnection);
}

bool KVInterface::InterfaceReady() const {
    return interfaceClass_ == link_.Class();
}

bool KVInterface::ready() const {
    return InterfaceReady() && link_.ready();
}

void KVInterface::Initialize(const QString& className) {
    SelectUI(className.isEmpty() ? link_.Class() : className);
    RefreshReadyState();
}

void KVInterface::SelectUI(const QString& newClass) {
    if (newClass == interfaceClass_) {
        return;
    }
    bool agreed = true;
    if (ui_ != nullptr) {
        // Only an editor that agrees is replaced; one that fails to answer stays.
        agreed = false;
        KVDebug::RunHandler([&] { agreed = ui_->UnloadUI(); });
    }
    if (agreed) {
        interfaceClass_ = newClass;
        emit InterfaceSwapRequested(ui_, newClass);
        history_ = nullptr;
        if (ui_ != nullptr) {
            KVDebug::RunHandler([&] { ui_->SetInterfaceChanger(&changer_); });
            KVDebug::RunHandler([&] { history_ = ui_->HistoryObject(); });
        }
        emit InterfaceChanged();
    }
    RefreshReadyState();
}

void KVInterface::SetEditor(IProductEditor* editor, const QString& className) {
    ui_ = editor;
    interfaceClass_ = className;
    RefreshReadyState();
}

void KVInterface::RefreshReadyState() {
    const bool now = ready();
    if (now == lastReady_) {
        return;
    }
    lastReady_ = now;
    // Called from the link's update: an editor's assertion ends here, not in
    // the link's loop.
    if (ui_ != nullptr) {
        KVDebug::RunHandler([this] { ui_->UpdateReadyState(lastReady_); });
    }
}

void KVInterface::OnClassChanged() {
    SelectUI(link_.Class());
    RefreshReadyState();
}

void KVInterface::OnPacketReceived(const KVPacket& packet) {
    // A packet that arrives while no editor is shown is dropped.
    // An editor's assertion abandons this packet only; the link goes on
    // handing on the packets after it.
    if (ui_ != nullptr) {
        KVDebug::RunHandler([&] { ui_->ProcessPacket(packet); });
    }
}

} // namespace app
