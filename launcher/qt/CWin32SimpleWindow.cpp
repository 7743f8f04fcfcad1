#include "launcher/qt/CWin32SimpleWindow.h"

#include <QFrame>

namespace Mirava::Patcher::Win32 {

CWin32SimpleWindow::CWin32SimpleWindow()
    : UpdateDialog(221, 47, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("CWin32SimpleWindow");
    // The sunken client edge.
    auto* edge = new QFrame(this);
    edge->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    edge->setGeometry(rect());
    message_ = AddTextLine("message", Dlu(6, 6, 210, 24), true);
    state_ = AddTextLine("state", Dlu(6, 30, 156, 10));
    close_ = new QPushButton("Close", this);
    close_->setObjectName("close");
    close_->setGeometry(Dlu(168, 30, 50, 14));
    close_->hide();
    connect(close_, &QPushButton::clicked, this, &UpdateDialog::CloseByUser);
}

} // namespace Mirava::Patcher::Win32
