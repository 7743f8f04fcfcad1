/*
 * Turns finished edits in one row's boxes into messages and redraws the boxes from the entry they
 * show. Leaving the address, length or comments box reaches BoxLeft through the event filter; the
 * text is compared with the entry there, and a difference goes out through Report. The byte-field
 * box sends its own signals, which are forwarded the same way. The entry's Changed signal leads
 * back to Refresh, so a recorded edit comes back to the boxes from the entry. Invalid value text
 * is the exception: it is stored straight in the entry.
 */
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/editors/eeprom/EEPROMEntry.h"
#include "app/ui/SystemColors.h"
#include "app/ui/controls/BinHexTextBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

constexpr uint32_t kYellow = 0x0000FFFF;
// Widths in twips, matched to the column edges in the header so that 60 stay free between
// neighbours: the address box spans 375 to 1275 and the length box starts at 1335. Change a width
// together with the edges to its right.
constexpr int32_t kRemoveWidth = 315;
constexpr int32_t kNumberWidth = 900;
constexpr int32_t kCommentsWidth = 2400;

void SetBackground(QLineEdit* box, uint32_t colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, ColorFromRgbValue(colour));
    box->setPalette(palette);
}

// Leaves a box alone when its text already matches, because setText moves the cursor and drops the
// selection and undo steps, and Refresh runs on each Changed signal of the entry.
void SetTextIfDifferent(QLineEdit* box, const QString& text) {
    if (box->text() == text)
        return;
    box->setText(text);
    // A long text shows from its start, as typed.
    box->setCursorPosition(0);
}

} // namespace

EEPROMEntryRow::EEPROMEntryRow(std::shared_ptr<EEPROMEntry> entry, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), remove_(new QPushButton(QStringLiteral("x"), this)),
      address_(new QLineEdit(this)), length_(new QLineEdit(this)), comments_(new QLineEdit(this)),
      contents_(new BinHexTextBox(this)) {
    setObjectName(entry_->objectName());
    address_->setObjectName(QStringLiteral("txtAddress"));
    length_->setObjectName(QStringLiteral("txtLength"));
    comments_->setObjectName(QStringLiteral("txtComments"));
    contents_->setObjectName(QStringLiteral("ctlContents"));
    for (QLineEdit* box : {address_, length_, comments_})
        box->installEventFilter(this);
    connect(remove_, &QPushButton::clicked, this, [this] { Report(QStringLiteral("Removing")); });
    connect(contents_, &BinHexTextBox::DataTypeChanged, this, [this](const QString& name) {
        // Passing through the type list without choosing another is no edit.
        if (name != entry_->DataType())
            Report(QStringLiteral("DataTypeChanged"), name);
    });
    connect(contents_, &BinHexTextBox::DataValueChanged, this, [this](ByteArray& bytes) {
        Report(QStringLiteral("DataValueChanged"), QVariant::fromValue(bytes));
    });
    connect(entry_.get(), &EEPROMEntry::Changed, this, [this] { Refresh(); });
    setFixedHeight(contents_->height());
    // Runs before textChanged is connected below: a valid value put into the box would otherwise
    // clear the entry's invalid text before it could be restored.
    Refresh();
    // A value text left invalid while an earlier row showed the entry.
    if (!entry_->InvalidValueText().isEmpty()) {
        contents_->txtData()->setText(entry_->InvalidValueText());
        contents_->txtData()->setCursorPosition(0);
    }
    // From here on the entry keeps whatever invalid text the box shows.
    connect(contents_->txtData(), &QLineEdit::textChanged, this, [this](const QString& text) {
        entry_->SetInvalidValueText(contents_->TextIsValid() ? QString() : text);
    });
}

// isAncestorOf leaves out the row itself and widgets in another window, so focus in a popup does
// not count.
bool EEPROMEntryRow::HasFocusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && isAncestorOf(focus);
}

void EEPROMEntryRow::Refresh() {
    SetTextIfDifferent(address_, QString::number(entry_->Address()));
    SetTextIfDifferent(length_, QString::number(entry_->Length()));
    SetTextIfDifferent(comments_, entry_->Comments());
    contents_->SetDataValue(entry_->DataValue());
    contents_->SetDataType(entry_->DataType());
    const uint32_t background =
        entry_->AddressConflicts() ? BlendSystemColor(kColorWindow, kYellow) : TranslateColor(kColorWindow);
    SetBackground(address_, background);
    SetBackground(length_, background);
}

void EEPROMEntryRow::Report(const QString& message, const QVariant& value) {
    // The lambda captures by reference, so it has to run before Report returns.
    KVDebug::RunHandler([&] {
        // A row whose entry has left the list reports nothing.
        if (Messenger* messenger = entry_->GetMessenger())
            messenger->Notify(message, entry_.get(), value);
    });
}

// Compares numbers, not text: with 12 in the entry, a typed 0012 sends nothing, and Refresh then
// rewrites the box as 12. Without a report no Changed signal need follow, hence the direct call to
// Refresh.
void EEPROMEntryRow::AddressOrLengthLeft(QLineEdit* box, const QString& message, int32_t current) {
    const int32_t typed = EEPROMEntry::FieldNumber(box->text());
    if (typed != current)
        Report(message, typed);
    // A typed 0012 or 70000 shows as the number it stands for.
    Refresh();
}

void EEPROMEntryRow::CommentsLeft() {
    if (comments_->text() != entry_->Comments())
        Report(QStringLiteral("CommentsChanged"), comments_->text());
    Refresh();
}

bool EEPROMEntryRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Focus that only visits a popup or another window comes back: the box was not left.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            BoxLeft(watched);
    }
    return QWidget::eventFilter(watched, event);
}

void EEPROMEntryRow::CommitPendingEntry() {
    if (!HasFocusInside())
        return;
    // The focus does not move, so really leaving the box later compares again and reports nothing
    // if the entry took the value. BoxLeft ignores the button and the byte-field box; the latter
    // commits for itself.
    BoxLeft(QApplication::focusWidget());
    contents_->CommitPendingEntry();
}

void EEPROMEntryRow::BoxLeft(const QObject* box) {
    if (box == address_)
        AddressOrLengthLeft(address_, QStringLiteral("AddressChanged"), entry_->Address());
    else if (box == length_)
        AddressOrLengthLeft(length_, QStringLiteral("LengthChanged"), entry_->Length());
    else if (box == comments_)
        CommentsLeft();
}

void EEPROMEntryRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    remove_->setGeometry(0, 0, Twips::ToPixels(kRemoveWidth), h);
    address_->setGeometry(Twips::ToPixels(kAddressLeft), 0, Twips::ToPixels(kNumberWidth), h);
    length_->setGeometry(Twips::ToPixels(kLengthLeft), 0, Twips::ToPixels(kNumberWidth), h);
    comments_->setGeometry(Twips::ToPixels(kCommentsLeft), 0, Twips::ToPixels(kCommentsWidth), h);
    const int valueLeft = Twips::ToPixels(kValueLeft);
    // At 15 twips a pixel the value box starts at 317; a row 300 wide then gives it width 0
    // instead of -17.
    contents_->setGeometry(valueLeft, 0, std::max(0, width() - valueLeft), h);
}

} // namespace app
