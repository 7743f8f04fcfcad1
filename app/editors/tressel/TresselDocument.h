#pragma once
// The Tressel editor without its widgets: the controller's two programs of
// PWM bytes (one byte per 1/50 s), each with its own document (a History of
// TresselPWM records), the four commands per program (download from and
// upload to the controller, load from and save to disk), the captions and
// progress texts the widgets show, and the Options menu's controller
// configuration. The widgets forward user actions here and redraw on the
// signals.
//
// While it exists the link sends no hellos: the controller is talked to only
// inside the commands, each one blocking click (connect, request and wait in
// turn, disconnect).

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/documents/History.h"
#include "app/editors/tressel/TresselRequester.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace app {

class IUi;
class KVCommLink;
class KVPacket;
class MenuList;
class Messenger;

class TresselDocument : public QObject {
    Q_OBJECT
public:
    static inline const QString kTypeCode = QStringLiteral("Tressel");
    static constexpr int32_t kVersionCode = 1;
    static inline const QString kFilter = QStringLiteral("Tressel Programs (*.Tressel)|*.Tressel");
    static inline const QString kConfigureItem = QStringLiteral("Configure &Controller...");
    static constexpr int32_t kProgramCount = 2;
    static constexpr int32_t kSamplesPerSecond = 50;

    TresselDocument(KVCommLink& link, IUi& ui, QObject* parent = nullptr);
    ~TresselDocument() override;

    History& ProgramHistory(int32_t program);
    const KVBuffer& Program(int32_t program) const;
    int32_t currentProgram() const { return currentProgram_; }
    // "Program n" with the document's name and modified mark.
    QString FrameCaption(int32_t program) const;
    // The length in seconds, e.g. "2.50 seconds".
    QString InfoCaption(int32_t program) const;
    // The transfer percentage, empty outside a transfer.
    const QString& ProgressCaption(int32_t program) const;
    MenuList& OptionsMenu() { return *optionsMenu_; }

    // The change records' work on the current program.
    void AddBlock(int32_t value);
    void RemoveBlock();

    // --- the commands, for program 0 or 1 ------------------------------------
    void Download(int32_t program);
    void Upload(int32_t program);
    void LoadFromDisk(int32_t program);
    // Load from Disk of the document at path (asking for one when empty);
    // false when it was not opened.
    bool OpenDocument(int32_t program, const QString& path);
    void SaveToDisk(int32_t program);
    // Reads the receiver setting; its reply raises ConfigurationRead.
    void ConfigureController();
    // Writes the receiver setting (the receiver number minus 1); true when the
    // controller acknowledged it.
    bool WriteOptions(int32_t setting);
    void ProcessPacket(const KVPacket& packet);

signals:
    // The frame and info captions of the program changed.
    void CaptionsChanged(int32_t program);
    // Its progress caption changed; shown at once.
    void ProgressChanged(int32_t program);
    // The controller's setting arrived: the configuration dialog opens.
    void ConfigurationRead(int32_t setting);

private:
    class Session;

    void OnMessage(const QString& message, const QVariant& value);
    void ShowProgress(int32_t done, int32_t total);
    // Whether the download may go on after the save question.
    bool DownloadProgram(int32_t program);
    void UploadProgram(int32_t program, const KVBuffer& data);
    // Each false for a reply too short for its fields, which changes nothing.
    bool TakeLength(const KVBuffer& reply);
    // Also false for a chunk of another length than the one asked for.
    bool TakeChunk(const KVBuffer& reply);
    bool TakeSetting(const KVBuffer& reply);

    KVCommLink& link_;
    IUi& ui_;
    TresselRequester requester_;
    std::array<KVBuffer, kProgramCount> programs_;
    std::array<History*, kProgramCount> histories_{};
    std::array<QString, kProgramCount> progress_;
    int32_t currentProgram_ = 0;
    int32_t transferOffset_ = 0;
    int32_t transferLength_ = 0;
    // Bytes asked for in the chunk being requested.
    int32_t transferCount_ = 0;
    // The data bytes of a chunk refused for its length.
    std::optional<int32_t> badChunkLength_;
    bool downloadAllZero_ = false;
    std::shared_ptr<Messenger> myMessenger_;
    std::unique_ptr<MenuList> optionsMenu_;
};

} // namespace app
