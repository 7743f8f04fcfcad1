#pragma once
// The widget under an update progress window: laid out in dialog units, with
// the window's 125 ms timer. It refuses to close unless its owner allows it, so
// an update cannot be abandoned while files are being installed.

#include <QLabel>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Mirava::Patcher::Win32 {

class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 125;

    UpdateDialog(int widthDlu, int heightDlu, Qt::WindowFlags flags);

    QTimer& Timer() { return timer_; }
    void SetCloseAllowed(std::function<bool()> allowed) { closeAllowed_ = std::move(allowed); }
    // Hides the dialog and reports closedByUser (the window's Close/Exit/Cancel commands).
    void CloseByUser();
    void CentreOnScreen();
    // Grows a label that wraps, and the dialog with it, until the label's
    // text shows whole; what lies below the label moves down and the dialog
    // keeps its centre. A failure message can be several lines long.
    void ShowWhole(QLabel* label);

signals:
    void closedByUser();

protected:
    // Dialog units to pixels with this dialog's font, as dialog templates are laid out.
    QRect Dlu(int x, int y, int width, int height) const;
    // A plain-text line at a place in dialog units: it shows file names and server messages.
    QLabel* AddTextLine(const char* name, const QRect& place, bool wrap = false);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer timer_;
    std::function<bool()> closeAllowed_;
};

} // namespace Mirava::Patcher::Win32
