#pragma once
// The page shown in program mode when the link finds a bare adapter chip: one
// button writes the KVLink identity into the chip. Once shown it stays for the
// rest of the run (it never agrees to be replaced).

#include "app/core/host/IProductEditor.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace app {

class ILinkApi;
class IRandom;
class IUi;

class ProgrammerControl : public QWidget, public IProductEditor {
    Q_OBJECT
public:
    // api: the library that programs the open adapter; ui: cursor, beep and
    // message boxes; random: draws the serial number; logo: the program's logo picture.
    ProgrammerControl(ILinkApi& api, IUi& ui, IRandom& random, const QPixmap& logo,
                      QWidget* parent = nullptr);

    void ProcessPacket(const KVPacket& packet) override;
    // The button follows readiness; every change clears the status text.
    void UpdateReadyState(bool ready) override;

    QLabel* Logo() const { return logo_; }
    QLabel* Label1() const { return label1_; }
    QLabel* StateLabel() const { return stateLabel_; }
    QPushButton* ProgramButton() const { return programButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnProgramClicked();

    ILinkApi& api_;
    IUi& ui_;
    IRandom& random_;
    QLabel* logo_;
    QLabel* label1_;
    QLabel* stateLabel_;
    QPushButton* programButton_;
};

} // namespace app
