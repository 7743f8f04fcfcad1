#pragma once
// The EEPROM editor: the list of fields of an EEPROM document, shown in
// address order in a scrolling area with overlapping fields tinted, and the
// commands New Variable, Program and Read Settings with their status line.
// It talks to the device only inside those commands, so it keeps no
// connection to the product while it is shown.
//
// Rows are widgets only while they are in view (and while one holds the
// keyboard focus), so a document with very many fields stays quick.

#include "app/core/host/IProductEditor.h"

#include <QWidget>

#include <memory>
#include <unordered_map>

class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace app {

class EEPROMDeviceTransfer;
class EEPROMDocument;
class EEPROMEntry;
class EEPROMEntryRow;
class IUi;
class KVCommLink;

class EEPROMEditorControl : public QWidget, public IProductEditor {
    Q_OBJECT
public:
    EEPROMEditorControl(KVCommLink& link, IUi& ui, QWidget* parent = nullptr);
    ~EEPROMEditorControl() override;

    // --- editor host ---------------------------------------------------------
    void ProcessPacket(const KVPacket& packet) override;
    void UpdateReadyState(bool) override {}
    History* HistoryObject() override;
    std::optional<QString> ProductName() const override { return QStringLiteral("EEPROM Editor"); }
    void CommitPendingEntry() override;

    EEPROMDocument& Document() { return *document_; }
    int32_t EntryCount() const;
    // i in 1..n.
    EEPROMEntry& Entry(int32_t i) const;
    // The row that shows entry i, null while it is out of view.
    EEPROMEntryRow* EntryAsControl(int32_t i) const;
    EEPROMEntryRow* RowOf(const EEPROMEntry* entry) const;

    QPushButton* NewVariableButton() const { return newVariable_; }
    QPushButton* ProgramButton() const { return program_; }
    QPushButton* ReadSettingsButton() const { return readSettings_; }
    QLabel* ProgrammingLabel() const { return status_; }
    QWidget* EntriesPicture() const { return entriesPicture_; }
    QWidget* EntriesPictureInner() const { return entriesInner_; }
    QScrollBar* VScroll() const { return vScroll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrangeEntries();
    // Arranges the rows and scrolls an added entry into view.
    void ArrangeNow();
    void HoldArrangementUntilRelease();
    void ShowEntry(const EEPROMEntry* entry);
    void SetStatus(const QString& text, bool isError);
    void ClearStatus() { SetStatus(QString(), false); }
    // Program writes what the window shows, so a value text left invalid
    // stops it before any field is written; true when it was told so.
    bool RefusedForInvalidText();
    int RowPitch() const;
    EEPROMEntryRow* MakeRow(int displayPosition);
    void DropRow(std::unordered_map<const EEPROMEntry*, EEPROMEntryRow*>::iterator row);

    IUi& ui_;
    std::unique_ptr<EEPROMDocument> document_;
    std::unique_ptr<EEPROMDeviceTransfer> transfer_;
    QTabWidget* tabs_;
    QFrame* mainFrame_;
    QPushButton* newVariable_;
    QPushButton* program_;
    QPushButton* readSettings_;
    QLabel* status_;
    std::vector<QLabel*> columnLabels_;
    QWidget* entriesPicture_;
    QWidget* entriesInner_;
    QScrollBar* vScroll_;
    std::unordered_map<const EEPROMEntry*, EEPROMEntryRow*> rows_;
    // An added entry to scroll into view once the list is arranged.
    const EEPROMEntry* pendingShow_ = nullptr;
    bool arranging_ = false;
    // The document was re-sorted during a mouse press; the rows move once
    // the button is released.
    bool arrangementHeld_ = false;
    bool forwardingWheel_ = false;
    int rowHeight_ = 0;
};

} // namespace app
