#pragma once
// The editor host: it chooses the editor that is shown (following the class
// the link reports for the attached product, or an editor's request through
// the interface changer), hands the editor every packet the link receives and
// tells it when the ready state changes. The window that sites editors
// creates them when InterfaceSwapRequested asks for one.

#include "app/core/host/IProductEditor.h"
#include "app/core/host/KVInterfaceChanger.h"

#include <QObject>
#include <QString>

namespace app {

class History;
class KVCommLink;
class KVPacket;

class KVInterface : public QObject {
    Q_OBJECT
public:
    explicit KVInterface(KVCommLink& link, QObject* parent = nullptr);

    KVCommLink& Link() { return link_; }
    KVInterfaceChanger& InterfaceChanger() { return changer_; }
    // The host window, through the changer.
    QObject* Form() { return changer_.Form(); }
    const QString& InterfaceClass() const { return interfaceClass_; }
    History* InterfaceHistory() const { return history_; }
    IProductEditor* UI() const { return ui_; }
    // The shown editor suits the product the link reports.
    bool InterfaceReady() const;
    bool ready() const;

    // The first selection: className, or the link's class when it is empty.
    void Initialize(const QString& className);
    // Replaces the editor with one of newClass, when the shown one agrees
    // (UnloadUI); then refreshes the ready state. The current class does nothing.
    void SelectUI(const QString& newClass);

    // Makes editor (or none) the one that is fed, as the editor of
    // className, without asking anyone; then refreshes the ready state.
    void SetEditor(IProductEditor* editor, const QString& className);
    // Tells the editor the ready state when it changed since it was last told.
    void RefreshReadyState();

signals:
    // After a swap is complete.
    void InterfaceChanged();
    // The editor must be replaced: the handler retires ui and sets it to a
    // new editor of newClass (it may leave ui as it is when it has none).
    void InterfaceSwapRequested(app::IProductEditor*& ui, const QString& newClass);

private:
    void OnClassChanged();
    void OnPacketReceived(const KVPacket& packet);

    KVCommLink& link_;
    KVInterfaceChanger changer_;
    IProductEditor* ui_ = nullptr;
    QString interfaceClass_;
    History* history_ = nullptr;
    bool lastReady_ = false;
};

} // namespace app
