#include "launcher/qt/UpdateDialog.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>

#include <cmath>

// The icon is compiled into this static library; its registration must be
// asked for by name.
static void InitLauncherIconResources() {
    Q_INIT_RESOURCE(launcher_icon);
}

namespace Mirava::Patcher::Win32 {

namespace {

// The program's icon, shared by every window of the launcher.
QIcon ProgramIcon() {
    InitLauncherIconResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/launcher/icon%1.png").arg(size));
    return icon;
}

} // namespace

UpdateDialog::UpdateDialog(int widthDlu, int heightDlu, Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    setFixedSize(Dlu(0, 0, widthDlu, heightDlu).size());
    setWindowIcon(ProgramIcon());
    timer_.setInterval(kTimerMs);
}

QRect UpdateDialog::Dlu(int x, int y, int width, int height) const {
    // A horizontal unit is a quarter of the font's average character width,
    // a vertical unit an eighth of its height.
    QFontMetricsF metrics(font());
    const double unitX =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 / 4.0;
    const double unitY = metrics.height() / 8.0;
    auto px = [](double value) { return static_cast<int>(std::lround(value)); };
    return QRect(px(x * unitX), px(y * unitY), px(width * unitX), px(height * unitY));
}

QLabel* UpdateDialog::AddTextLine(const char* name, const QRect& place, bool wrap) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

void UpdateDialog::CloseByUser() {
    hide();
    emit closedByUser();
}

void UpdateDialog::CentreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void UpdateDialog::ShowWhole(QLabel* label) {
    const int extra = label->heightForWidth(label->width()) - label->height();
    if (!label->wordWrap() || extra <= 0)
        return;
    const QRect before = rect();
    const int labelBottom = label->geometry().bottom();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->geometry() == before) // a frame around the whole dialog
            child->resize(child->width(), child->height() + extra);
        else if (child != label && child->y() > labelBottom)
            child->move(child->x(), child->y() + extra);
    }
    label->resize(label->width(), label->height() + extra);
    setFixedSize(width(), height() + extra);
    move(x(), y() - extra / 2);
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (closeAllowed_ && closeAllowed_())
        CloseByUser();
}

void UpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close(); // goes through closeEvent and its rule
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Mirava::Patcher::Win32
