/*
 * Places forms on the screen and passes targets to the desktop. CentreForm converts between the
 * twips of its callers and the pixels of Qt, and leaves the choice of the centre point to
 * DesktopCentre. CentreOnOwner works in pixels throughout.
 */
#include "app/ui/KVOSWidgets.h"

#include "app/core/base/system/KVOS.h"
#include "app/core/base/uiseam/Twips.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace app::KVOS {

void CentreForm(QWidget* form, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight) {
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    std::optional<PixelRect> workArea;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The right and bottom edges are exclusive here, whereas QRect::right() is one less: a
        // width of 1920 from 0 gives 1920, not 1919. Without a valid area workArea stays empty.
        if (area.isValid())
            workArea =
                PixelRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        screenWidth = Twips::FromPixels(screen->geometry().width());
        screenHeight = Twips::FromPixels(screen->geometry().height());
    }
    const TwipsPoint centre = DesktopCentre(workArea, screenWidth, screenHeight);
    // The position comes from width and height, the size from newWidth and newHeight, so the form
    // is off centre when the two pairs differ.
    form->setGeometry(Twips::ToPixels(centre.x - width / 2), Twips::ToPixels(centre.y - height / 2),
                      Twips::ToPixels(newWidth), Twips::ToPixels(newHeight));
}

void CentreOnOwner(QWidget* form) {
    const QWidget* parent = form->parentWidget();
    if (parent == nullptr)
        return;
    const QWidget* owner = parent->window();
    // Must come before size() is read, or the form would be centred by its old size.
    form->adjustSize();
    QRect placed(QPoint(0, 0), form->size());
    placed.moveCenter(owner->frameGeometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // The outer max lets the left edge win when the form is wider than the screen. In an area
        // 1920 wide from 0, a form 400 wide at 1700 moves to 1520.
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    form->move(placed.topLeft());
}

void ShellOpen(const QString& target) {
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

} // namespace app::KVOS
