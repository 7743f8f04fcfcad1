#pragma once
// The start page: it keeps the link saying hello so that an attached product
// identifies itself (the host then shows that product's editor instead), and
// it shows a picture of each product family that opens its editor without a
// device. It always agrees to be replaced.

#include "app/core/host/IProductEditor.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace app {

class KVCommLink;
struct EditorServices;

class DefaultControl : public QWidget, public IProductEditor {
    Q_OBJECT
public:
    // With the program's shared logo.
    DefaultControl(const EditorServices& services, QWidget* parent);
    DefaultControl(KVCommLink& link, const QPixmap& logo, QWidget* parent = nullptr);

    void ProcessPacket(const KVPacket& packet) override;
    void UpdateReadyState(bool ready) override;
    bool UnloadUI() override { return true; }
    bool SetInterfaceChanger(KVInterfaceChanger* changer) override;

    QWidget* MainFrame() const { return mainFrame_; }
    QLabel* KVLightPicture() const { return lightPicture_; }
    QLabel* KVLightLabel() const { return lightLabel_; }
    QLabel* NubblePicture() const { return nubblePicture_; }
    QLabel* NubbleLabel() const { return nubbleLabel_; }
    QLabel* HelperLabel() const { return helperLabel_; }
    QLabel* Logo() const { return logo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnPictureClicked(QObject* picture);

    QWidget* mainFrame_;
    QLabel* logo_;
    QLabel* helperLabel_;
    QLabel* lightPicture_;
    QLabel* lightLabel_;
    QLabel* nubblePicture_;
    QLabel* nubbleLabel_;
    KVInterfaceChanger* interfaceChanger_ = nullptr;
};

} // namespace app
