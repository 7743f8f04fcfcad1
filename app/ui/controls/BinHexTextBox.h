#pragma once
// A byte-field text box: the text of a byte value in one of four notations,
// with the notation list beside it. Invalid text is tinted and never changes
// the value. The list takes the mouse wheel only while it has the focus.

#include "app/core/base/binhex/IBinHexTextBoxConverter.h"
#include "app/core/base/bytes/ByteArray.h"

#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QFocusEvent;
class QLineEdit;

namespace app {

class BinHexTextBox : public QWidget {
    Q_OBJECT
public:
    explicit BinHexTextBox(QWidget* parent = nullptr);
    ~BinHexTextBox() override;

    QString DataType() const;
    // Selects the converter of that name; the empty name selects
    // "Integer (U8)"; an unknown name fails an assertion.
    void SetDataType(const QString& name);
    QString Text() const;
    bool TextIsValid() const;
    ByteArray DataValue() const { return value_; }
    // Takes and shows a different value; raises no event.
    void SetDataValue(const ByteArray& value);
    // While the text box or the type list has the focus: finishes the edit
    // as leaving that part does.
    void CommitPendingEntry();

    QLineEdit* txtData() const { return text_; }
    QComboBox* cmbDataType() const { return types_; }

signals:
    // The user left the text box with valid text of new bytes; b holds them
    // and the control takes them right after.
    void DataValueChanged(ByteArray& b);
    // The user left the type list showing s (before that converter is selected).
    void DataTypeChanged(const QString& s);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetConverter(IBinHexTextBoxConverter* converter);
    void ShowValue();
    void ShowValidity();
    void ValidateText();
    // Whether a focus loss of the text box or the type list is the user
    // leaving it (and not a popup or another window taking focus for a while).
    bool FieldLeft(const QFocusEvent& event) const;
    void PartLeft(const QObject* part);

    std::array<std::unique_ptr<IBinHexTextBoxConverter>, 4> converters_;
    IBinHexTextBoxConverter* current_ = nullptr;
    ByteArray value_;
    QLineEdit* text_;
    QComboBox* types_;
};

} // namespace app
