#pragma once
// The application style with its standard icons made when first drawn or
// measured rather than when asked for. Every menu bar asks for its overflow
// button's icon as it is built, and making that icon reads an image file,
// which first has Qt look through all of its image format plugins: work the
// window's first appearance need not wait for. The icons look the same.

#include <QProxyStyle>

namespace app {

class LazyStyleIcons final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace app
