#pragma once
// One row of the EEPROM editor, showing an entry: a remove button "x", the
// address, length and comment boxes and the typed byte-field box. The row
// only decides whether the user changed something and reports it through
// the entry's messenger; the document records it, and the row redraws from
// the entry.

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace app {

class BinHexTextBox;
class EEPROMEntry;

class EEPROMEntryRow : public QWidget {
    Q_OBJECT
public:
    // Left edges of the columns in twips, from the row's left edge; the
    // editor puts its column labels over them.
    static constexpr int32_t kAddressLeft = 375;
    static constexpr int32_t kLengthLeft = 1335;
    static constexpr int32_t kCommentsLeft = 2295;
    static constexpr int32_t kValueLeft = 4755;

    EEPROMEntryRow(std::shared_ptr<EEPROMEntry> entry, QWidget* parent = nullptr);

    EEPROMEntry& Entry() const { return *entry_; }
    QPushButton* RemoveButton() const { return remove_; }
    QLineEdit* txtAddress() const { return address_; }
    QLineEdit* txtLength() const { return length_; }
    QLineEdit* txtComments() const { return comments_; }
    BinHexTextBox* ctlContents() const { return contents_; }
    // Whether the keyboard focus is in the row.
    bool HasFocusInside() const;
    // Finishes the edit of the box that has the focus, as leaving it does.
    void CommitPendingEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    void Report(const QString& message, const QVariant& value = QVariant());
    void AddressOrLengthLeft(QLineEdit* box, const QString& message, int32_t current);
    void CommentsLeft();
    void BoxLeft(const QObject* box);

    std::shared_ptr<EEPROMEntry> entry_;
    QPushButton* remove_;
    QLineEdit* address_;
    QLineEdit* length_;
    QLineEdit* comments_;
    BinHexTextBox* contents_;
};

} // namespace app
