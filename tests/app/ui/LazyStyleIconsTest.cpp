// The style whose standard icons are made on first use draws them exactly as
// the style it wraps.

#include "app/ui/LazyStyleIcons.h"
#include "testkit/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QToolButton>

#include <memory>

namespace {

// Draws through QIcon::paint rather than pixmap(), so the icon's own painting path is compared as
// well. The image is cleared first because a new QImage holds undefined pixels, which would make
// equal icons compare unequal.
QImage Painted(const QIcon& icon, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(), size));
    return image;
}

TEST(LazyStyleIcons, IconsLookAsTheWrappedStylesIcons) {
    testkit::EnsureQApplication();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    app::LazyStyleIcons lazy(QStyleFactory::create(QStringLiteral("Fusion")));
    QToolButton widget;
    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                         QStyle::SP_TitleBarCloseButton, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(int(which));
        // A style may answer differently for a widget than for none, so each icon is asked for
        // both ways and must match in both.
        for (const QWidget* on :
             {static_cast<const QWidget*>(nullptr), static_cast<const QWidget*>(&widget)}) {
            const QIcon expected = plain->standardIcon(which, nullptr, on);
            const QIcon icon = lazy.standardIcon(which, nullptr, on);
            EXPECT_EQ(icon.isNull(), expected.isNull());
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
            EXPECT_EQ(icon.actualSize(QSize(16, 16)), expected.actualSize(QSize(16, 16)));
            EXPECT_EQ(icon.pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
            // A size other than the 16 used above, so a match cannot come from a pixmap already
            // made for that size.
            EXPECT_EQ(Painted(icon, QSize(24, 24)), Painted(expected, QSize(24, 24)));
            // A copy made before first use is as good as the original.
            EXPECT_EQ(Painted(QIcon(lazy.standardIcon(which, nullptr, on)), QSize(16, 16)),
                      Painted(expected, QSize(16, 16)));
        }
    }
}

TEST(LazyStyleIcons, AnIconOutlivingItsWidgetStillDraws) {
    testkit::EnsureQApplication();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    app::LazyStyleIcons lazy(QStyleFactory::create(QStringLiteral("Fusion")));
    QIcon icon;
    {
        // The button is gone before anything asks the icon for pixels. An icon that held on to the
        // bare widget pointer until its first drawing would use a destroyed object here.
        QToolButton widget;
        icon = lazy.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &widget);
    }
    // The first drawing happens on this line, and the expected icon is asked for without a widget.
    EXPECT_EQ(icon.pixmap(16, 16).toImage(),
              plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage());
}

} // namespace
