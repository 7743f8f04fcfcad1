/*
 * Pairs a line edit with a list of notations and keeps a byte value that typing changes just when
 * valid text is committed. A real loss of focus goes from eventFilter through PartLeft: for the
 * text box to ValidateText, which announces new bytes and then stores them, for the list to a
 * signal and SetDataType. Typing itself merely updates the tint. current_ points into converters_,
 * which owns the objects, and is set in the constructor before the control is used.
 */
#include "app/ui/controls/BinHexTextBox.h"

#include "app/core/base/binhex/BinHexTextBoxASCIIConverter.h"
#include "app/core/base/binhex/BinHexTextBoxBinaryConverter.h"
#include "app/core/base/binhex/BinHexTextBoxHexConverter.h"
#include "app/core/base/binhex/BinHexTextBoxUInt8Converter.h"
#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "app/ui/SystemColors.h"
#include "app/ui/controls/WheelNeedsFocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include <algorithm>

namespace app {

namespace {

// Red in the stored byte order, where the lowest byte is red.
constexpr uint32_t kPureRed = 0x000000FF;

} // namespace

BinHexTextBox::BinHexTextBox(QWidget* parent)
    : QWidget(parent), text_(new QLineEdit(this)), types_(new QComboBox(this)) {
    // The order here is the order of the list, and index 3 is the default that both this
    // constructor and SetDataType pick. Moving the entries means changing those indexes too.
    converters_[0] = std::make_unique<BinHexTextBoxASCIIConverter>();
    converters_[1] = std::make_unique<BinHexTextBoxBinaryConverter>();
    converters_[2] = std::make_unique<BinHexTextBoxHexConverter>();
    converters_[3] = std::make_unique<BinHexTextBoxUInt8Converter>();
    for (const auto& converter : converters_)
        types_->addItem(converter->Name());
    types_->adjustSize();
    // A wheel that passes over the list on its way down a list of fields
    // scrolls that list.
    WheelNeedsFocus::Apply(types_);
    text_->installEventFilter(this);
    types_->installEventFilter(this);
    connect(text_, &QLineEdit::textChanged, this, [this] { ShowValidity(); });
    // activated is raised by the user's choice and not by setCurrentText, so SetConverter can
    // update the list without being called again from here.
    GuardedConnect(types_, &QComboBox::activated, this, [this] { SetDataType(types_->currentText()); });
    SetConverter(converters_[3].get());
    setFixedHeight(text_->sizeHint().height());
    resize(text_->sizeHint().width() + types_->width(), height());
}

BinHexTextBox::~BinHexTextBox() = default;

QString BinHexTextBox::DataType() const {
    return current_->Name();
}

void BinHexTextBox::SetDataType(const QString& name) {
    const QString wanted = name.isEmpty() ? converters_[3]->Name() : name;
    if (current_->Name() == wanted)
        return;
    const auto found = std::find_if(converters_.begin(), converters_.end(),
                                    [&](const auto& converter) { return converter->Name() == wanted; });
    KVDebug::Assert(found != converters_.end());
    SetConverter(found->get());
}

QString BinHexTextBox::Text() const {
    return text_->text();
}

bool BinHexTextBox::TextIsValid() const {
    return current_->IsValid(Text());
}

void BinHexTextBox::SetDataValue(const ByteArray& value) {
    // An equal value returns before the text is rewritten, so an unfinished entry stays as typed.
    if (KVLib::ByteArraysEqual(value, value_))
        return;
    value_ = value;
    ShowValue();
}

void BinHexTextBox::ShowValue() {
    text_->setText(current_->FromBytes(value_));
    // A long value shows from its start.
    text_->setCursorPosition(0);
}

// Rewrites the text from value_ in the new notation, so text that was not committed is replaced by
// the last accepted value.
void BinHexTextBox::SetConverter(IBinHexTextBoxConverter* converter) {
    KVDebug::Assert(converter != nullptr);
    if (converter == current_)
        return;
    // Has to come before ShowValue: setting the text can raise textChanged, whose handler asks
    // current_, still null on the first call.
    current_ = converter;
    ShowValue();
    types_->setCurrentText(current_->Name());
    // Needed even after ShowValue, since a text that comes out the same raises no textChanged
    // although the new converter may judge it differently.
    ShowValidity();
}

void BinHexTextBox::ShowValidity() {
    const uint32_t colour =
        TextIsValid() ? TranslateColor(kColorWindow) : BlendSystemColor(kColorWindow, kPureRed);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, ColorFromRgbValue(colour));
    text_->setPalette(palette);
}

// Invalid text stays on display, tinted, and leaves value_ as it was.
void BinHexTextBox::ValidateText() {
    const QString text = Text();
    if (current_->IsValid(text)) {
        ByteArray fresh = current_->ToBytes(text);
        if (!KVLib::ByteArraysEqual(fresh, value_))
            emit DataValueChanged(fresh);
        // Converted again from the text read above, so what a slot writes into the signal's
        // argument does not reach value_.
        value_ = current_->ToBytes(text);
    }
    ShowValidity();
}

bool BinHexTextBox::FieldLeft(const QFocusEvent& event) const {
    // Focus that only passes to a popup (a context menu, the type list's own
    // drop-down) or to another window comes back here: the field was not left.
    if (event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason)
        return false;
    // With the focus on no widget at all, the field counts as left. Focus inside the drop-down, on
    // the view or one of its children, does not.
    const QWidget* now = QApplication::focusWidget();
    QAbstractItemView* dropDown = types_->view();
    return now == nullptr || (now != dropDown && !dropDown->isAncestorOf(now));
}

bool BinHexTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && FieldLeft(*static_cast<QFocusEvent*>(event)))
        KVDebug::RunHandler([&] { PartLeft(watched); });
    // The event is watched and not consumed, so the line edit and the list still handle their own
    // loss of focus.
    return QWidget::eventFilter(watched, event);
}

// Serves a caller that needs the entry while the focus is still here and no FocusOut has come.
// With the focus elsewhere it does nothing.
void BinHexTextBox::CommitPendingEntry() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == text_ || types_->isAncestorOf(focus)))
        PartLeft(focus == text_ ? static_cast<const QObject*>(text_) : types_);
}

void BinHexTextBox::PartLeft(const QObject* part) {
    if (part == text_) {
        ValidateText();
    } else if (part == types_) {
        // Emitted whenever the list is left, even with the notation unchanged. A choice made
        // through activated is already in force by then, and SetDataType returns early.
        emit DataTypeChanged(types_->currentText());
        SetDataType(types_->currentText());
    }
}

void BinHexTextBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list keeps its width and the text box takes the rest: at 200 wide with a list of 80, the
    // text gets 120. Narrower than the list, the text box shrinks to 0.
    const int textWidth = std::max(0, width() - types_->width());
    text_->setGeometry(0, 0, textWidth, text_->sizeHint().height());
    types_->move(textWidth, 0);
    types_->resize(types_->width(), text_->height());
}

} // namespace app
