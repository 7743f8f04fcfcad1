/*
 * Measures how far captions overrun the widgets that hold them. ScaleFor walks a widget tree and
 * keeps the largest Shortfall, which picks the measurement by widget type; each one compares the
 * caption's width in the widget's font with the room the widget has, through Ratio. The figures
 * come from the current geometry and font, so both must be set before measuring.
 */
#include "app/ui/CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace app::CaptionFit {

namespace {

double Ratio(int needed, int available) {
    if (needed <= 0)
        return 0;
    // A caption of 150 in a room of 100 gives 1.5. With no room at all the huge figure stands in
    // for a division by zero and outweighs any ordinary ratio.
    return available > 0 ? static_cast<double>(needed) / available : 1e9;
}

// The room the style leaves for a button's caption, and the caption's width.
double ButtonShortfall(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // The contents rectangle depends on the kind of button: radio buttons and check boxes lose
    // room to their indicator. Other kinds, such as tool buttons, are not measured and return 0.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton*>(&button) != nullptr)
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox*>(&button) != nullptr)
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QPushButton*>(&button) == nullptr)
        return 0;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    // The ampersand marks the shortcut key and is not drawn, so it must not count. text() returns
    // a copy; the button keeps its caption.
    const int needed = button.fontMetrics().horizontalAdvance(button.text().remove(QLatin1Char('&')));
    return Ratio(needed, room.width());
}

double LabelShortfall(const QLabel& label) {
    // Wrapped text can continue on another line, and the plain width of rich text would include
    // its tags, so neither is measured.
    if (label.wordWrap() || label.text().isEmpty() || label.textFormat() == Qt::RichText)
        return 0;
    const QRect room = label.contentsRect();
    const int needed = label.fontMetrics().horizontalAdvance(label.text());
    return Ratio(needed, room.width());
}

// A group box's title from where the style puts it to the box's right edge.
double GroupBoxShortfall(const QGroupBox& box) {
    if (box.title().isEmpty())
        return 0;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const int needed = box.fontMetrics().horizontalAdvance(box.title().remove(QLatin1Char('&')));
    // The room is what the box leaves right of the title's start.
    return Ratio(needed, box.width() - label.left());
}

} // namespace

double Shortfall(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return LabelShortfall(*label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return ButtonShortfall(*button);
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return GroupBoxShortfall(*box);
    return 0;
}

double ScaleFor(const QWidget& root) {
    // Starting at 1 means a layout is never shrunk: shortfalls of 0.8 and 1.25 give 1.25, and 0.8
    // alone gives 1.
    double scale = 1;
    for (const QWidget* child : root.findChildren<QWidget*>())
        scale = std::max(scale, Shortfall(*child));
    return scale;
}

} // namespace app::CaptionFit
