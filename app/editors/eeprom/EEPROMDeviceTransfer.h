#pragma once
// Program and Read Settings of the EEPROM editor: every entry in list order
// is written into the product's EEPROM, or read back from it, through a
// GenericEEPROMProgrammer that exists only while one of them runs. Both
// block (the link is stepped inside) and report each entry and the outcome
// as a status text; a failing entry does not stop the others. Values read
// become ordinary undoable edits of the open document.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace app {

class EEPROMDocument;
class EEPROMEntry;
class GenericEEPROMProgrammer;
class IUi;
class KVCommLink;
class KVPacket;

class EEPROMDeviceTransfer : public QObject {
    Q_OBJECT
public:
    EEPROMDeviceTransfer(EEPROMDocument& document, KVCommLink& link, IUi& ui, QObject* parent = nullptr);
    ~EEPROMDeviceTransfer() override;

    void Program();
    void ReadSettings();
    // Hands the packet to the programmer while one runs.
    void ProcessPacket(const KVPacket& packet);

signals:
    // An entry's or the run's outcome, to be shown at once.
    void StatusChanged(const QString& text, bool isError);

private:
    class Run;
    // The status texts of a run; the entry texts take the entry's label ("2/5").
    struct Texts {
        QString entryDone;
        QString entryFailed;
        QString done;
        QString failed;
    };

    // Connects, runs step on every entry in list order (false: that entry
    // failed), reports each and the run's outcome, and disconnects.
    void ForEachEntry(const Texts& texts,
                      const std::function<bool(GenericEEPROMProgrammer& programmer, int32_t i,
                                               const EEPROMEntry& entry, const QString& label)>& step);

    // Asks whether to pad or cut a value that does not fill its field;
    // returns the byte count to write.
    int32_t AskLength(const EEPROMEntry& entry, int32_t byteCount);
    // False (after a message box) when byteCount bytes at address cannot be
    // exchanged in one piece: requests address 16 bits and a verified
    // exchange takes at most 255 bytes.
    bool CheckRange(int32_t address, int32_t byteCount, const QString& label);
    void SetStatus(const QString& text, bool isError);

    EEPROMDocument& document_;
    KVCommLink& link_;
    IUi& ui_;
    std::shared_ptr<GenericEEPROMProgrammer> programmer_;
};

} // namespace app
