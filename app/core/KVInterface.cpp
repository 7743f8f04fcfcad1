#include "app/core/KVInterface.h"

#include "app/core/IProductEditor.h"
#include "app/core/KVCommLink.h"

namespace kvapp {

KVInterface::KVInterface(KVCommLink& link, QObject* parent) : QObject(parent), link_(link) {
    connect(&link_, &KVCommLink::ClassChanged, this, &KVInterface::OnClassChanged, Qt::DirectConnection);
    connect(&link_, &KVCommLink::PacketReceived, this, &KVInterface::OnPacketReceived, Qt::DirectConnection);
    connect(&link_, &KVCommLink::ReadyStateChanged, this, &KVInterface::RefreshReadyState,
            Qt::DirectConnection);
}

bool KVInterface::InterfaceReady() const {
    return interfaceClass_ == link_.Class();
}

bool KVInterface::ready() const {
    return InterfaceReady() && link_.ready();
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
    if (ui_ != nullptr) {
        ui_->UpdateReadyState(lastReady_);
    }
}

void KVInterface::OnClassChanged() {
    // The product changed: the shown editor may no longer suit it. (Choosing
    // the editor for the new class comes before this refresh.)
    RefreshReadyState();
}

void KVInterface::OnPacketReceived(const KVPacket& packet) {
    // A packet that arrives while no editor is shown is dropped.
    if (ui_ != nullptr) {
        ui_->ProcessPacket(packet);
    }
}

} // namespace kvapp
