#pragma once
// The editor host: it follows the link for the editor that is shown, hands
// it every packet the link receives and tells it when the ready state
// changes. Choosing and swapping editors builds on SetEditor.

#include <QObject>
#include <QString>

namespace kvapp {

class IProductEditor;
class KVCommLink;
class KVPacket;

class KVInterface : public QObject {
    Q_OBJECT
public:
    explicit KVInterface(KVCommLink& link, QObject* parent = nullptr);

    KVCommLink& Link() { return link_; }
    const QString& InterfaceClass() const { return interfaceClass_; }
    IProductEditor* UI() const { return ui_; }
    // The shown editor suits the product the link reports.
    bool InterfaceReady() const;
    bool ready() const;

    // Makes editor (or none) the one that is fed, as the editor of
    // className, then refreshes the ready state.
    void SetEditor(IProductEditor* editor, const QString& className);
    // Tells the editor the ready state when it changed since it was last told.
    void RefreshReadyState();

private:
    void OnClassChanged();
    void OnPacketReceived(const KVPacket& packet);

    KVCommLink& link_;
    IProductEditor* ui_ = nullptr;
    QString interfaceClass_;
    bool lastReady_ = false;
};

} // namespace kvapp
