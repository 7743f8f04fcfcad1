/*
 * Lays out the small progress dialog and refits it when its message changes. The constructor
 * records the built heights of dialog and message, and FitMessage uses them as lower limits.
 */
#include "launcher/qt/CWin32SimpleWindow.h"

#include <QFrame>

#include <algorithm>

namespace Mirava::Patcher::Win32 {

CWin32SimpleWindow::CWin32SimpleWindow()
    : UpdateDialog(221, 47, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("CWin32SimpleWindow");
    // The sunken client edge.
    auto* edge = new QFrame(this);
    edge->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The edge covers the whole dialog, so it is made first: later children lie above it and the
    // button can be clicked.
    edge->setGeometry(rect());
    message_ = AddTextLine("message", Dlu(6, 6, 210, 24), true);
    state_ = AddTextLine("state", Dlu(6, 30, 156, 10));
    close_ = new QPushButton("Close", this);
    close_->setObjectName("close");
    close_->setGeometry(Dlu(168, 30, 50, 14));
    close_->hide();
    connect(close_, &QPushButton::clicked, this, &UpdateDialog::CloseByUser);
    edge_ = edge;
    templateHeight_ = height();
    messageHeight_ = message_->height();
}

void CWin32SimpleWindow::FitMessage() {
    const int needed = std::max(messageHeight_, message_->heightForWidth(message_->width()));
    // Negative when the text gets shorter: with a built height of 40, a text needing 100 gives 60,
    // and a short one afterwards gives 40 - 100 = -60, which moves everything back up.
    const int grow = needed - message_->height();
    if (grow == 0)
        return;
    message_->resize(message_->width(), needed);
    state_->move(state_->x(), state_->y() + grow);
    close_->move(close_->x(), close_->y() + grow);
    setFixedSize(width(), std::max(templateHeight_, height() + grow));
    edge_->setGeometry(rect());
    if (isVisible())
        CentreOnScreen();
}

} // namespace Mirava::Patcher::Win32
