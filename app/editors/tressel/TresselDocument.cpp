/*
 * Moves PWM bytes between two in-memory programs, their document histories and the controller.
 * Commands on a program make it current first, because change records, reply checks and progress
 * texts all work on currentProgram_. A controller command then opens a Session, connects, sends
 * its requests one at a time and disconnects. While a request waits, ProcessPacket takes the
 * reply, checks it and leaves the result in the transfer fields, which the command reads once
 * Request has returned.
 */
#include "app/editors/tressel/TresselDocument.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/values/PercentText.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "app/editors/tressel/TresselChannels.h"
#include "app/editors/tressel/TresselHistoryLoader.h"
#include "app/editors/tressel/TresselUndoablePWMChange.h"

#include <algorithm>

namespace app {

using namespace TresselChannels;

namespace {

// The cast keeps the low byte of each value, so callers split 16-bit numbers themselves: a length
// of 300 is passed as 300 % 256 = 44 and 300 / 256 = 1, low byte first.
KVBuffer Bytes(std::initializer_list<int32_t> values) {
    KVBuffer buffer;
    for (int32_t value : values)
        buffer.Append(static_cast<uint8_t>(value));
    return buffer;
}

} // namespace

// One command on the controller: the hourglass and the hold on document
// changes for as long as it runs, and the progress caption cleared and the
// pointer reset when it ends, however it ends.
class TresselDocument::Session {
public:
    explicit Session(TresselDocument& model) : model_(model), hold_(model.link_.Transfers()) {
        model_.ui_.SetBusyCursor(true);
    }
    ~Session() {
        // A done count of 0 gives the empty text. The caption cleared is that of currentProgram_,
        // so it must not change during a session. The call runs slots, and an exception leaving
        // this destructor would end the program.
        KVDebug::RunHandler([this] { model_.ShowProgress(0, 0); });
        model_.ui_.SetBusyCursor(false);
    }
    // A copy would clear the caption and reset the pointer a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    TresselDocument& model_;
    // Released after the destructor's body has run, so changes stay held until the caption and the
    // pointer are back to normal.
    TransferHold::Scope hold_;
};

TresselDocument::TresselDocument(KVCommLink& link, IUi& ui, QObject* parent)
    : QObject(parent), link_(link), ui_(ui), requester_(link, ui),
      myMessenger_(std::make_shared<Messenger>()), optionsMenu_(std::make_unique<MenuList>()) {
    optionsMenu_->Initialize(myMessenger_);
    optionsMenu_->Add(kConfigureItem);
    // Choices in the Options menu come back as messages through this messenger; the sender
    // argument is not needed.
    connect(myMessenger_.get(), &Messenger::MessageReceived, this,
            [this](const QString& message, QObject*&, QVariant& value) { OnMessage(message, value); });
    link_.SetMaintainConnection(false);
    for (int32_t i = 0; i < kProgramCount; ++i) {
        auto* history = new History(ui, link.Api(), this);
        history->SetFilter(kFilter);
        history->SetTypeCode(kTypeCode);
        history->SetVersionCode(kVersionCode);
        history->SetHistoryLoader(std::make_shared<TresselHistoryLoader>(*this));
        // i is captured by value because the signal comes long after the loop has ended.
        connect(history, &History::SaveStateChanged, this, [this, i] { emit CaptionsChanged(i); });
        histories_[static_cast<size_t>(i)] = history;
    }
}

TresselDocument::~TresselDocument() = default;

// at() throws for an index other than 0 or 1; a negative one becomes huge in the cast and throws
// as well.
History& TresselDocument::ProgramHistory(int32_t program) {
    return *histories_.at(static_cast<size_t>(program));
}

const KVBuffer& TresselDocument::Program(int32_t program) const {
    return programs_.at(static_cast<size_t>(program));
}

QString TresselDocument::FrameCaption(int32_t program) const {
    return histories_.at(static_cast<size_t>(program))
        ->GetCaption(QStringLiteral("Program ") + QString::number(program + 1), true);
}

// At 50 bytes a second, 1 byte reads "0.02 seconds" and an empty program "0.00 seconds".
QString TresselDocument::InfoCaption(int32_t program) const {
    // Locale-free: the point is always the separator.
    return QString::number(static_cast<double>(Program(program).Length()) / kSamplesPerSecond, 'f', 2) +
           QStringLiteral(" seconds");
}

const QString& TresselDocument::ProgressCaption(int32_t program) const {
    return progress_.at(static_cast<size_t>(program));
}

void TresselDocument::AddBlock(int32_t value) {
    // Checked before the cast, which would silently turn 256 into 0.
    KVDebug::Assert(value >= 0 && value <= 255);
    programs_.at(static_cast<size_t>(currentProgram_)).Append(static_cast<uint8_t>(value));
}

// Takes off the last byte whatever its value, so it reverses AddBlock only when changes are undone
// newest first.
void TresselDocument::RemoveBlock() {
    programs_.at(static_cast<size_t>(currentProgram_)).RemoveAtEnd();
}

// 128 of 512 bytes is formatted from the fraction 0.25. Nothing done, no total or everything done
// gives an empty text, which also rules out a division by zero.
void TresselDocument::ShowProgress(int32_t done, int32_t total) {
    QString text;
    if (done != 0 && total != 0 && done != total)
        text = PercentText::Format(static_cast<double>(done) / total, 0);
    QString& shown = progress_.at(static_cast<size_t>(currentProgram_));
    // Chunks that round to the same percentage emit no signal and cost no repaint.
    if (text == shown)
        return;
    shown = text;
    emit ProgressChanged(currentProgram_);
}

void TresselDocument::OnMessage(const QString& message, const QVariant& value) {
    // The menu entry is recognised by its text, so it must be the very constant that was added to
    // the menu.
    if (message == QLatin1String("MenuItemSelected") && value.toString() == kConfigureItem)
        ConfigureController();
}

// --- the commands ----------------------------------------------------------

void TresselDocument::Download(int32_t program) {
    currentProgram_ = program;
    // Opened before connecting, so that every return below also ends the session.
    Session session(*this);
    if (!requester_.ConnectToController())
        return;
    DownloadProgram(program);
    requester_.DisconnectFromController();
}

bool TresselDocument::DownloadProgram(int32_t program) {
    History& history = ProgramHistory(program);
    // Assumed until TakeChunk meets the first byte that is not zero.
    downloadAllZero_ = true;
    // The save question may come (without the hourglass): the program stays
    // as it is when it is cancelled.
    if (history.SaveDirty())
        ui_.SetBusyCursor(false);
    if (!history.NewHistory())
        return false;
    ui_.SetBusyCursor(true);

    // Both stay 0 if the length request fails; the check at the end then finds less than 1 byte
    // and starts a new history.
    transferOffset_ = 0;
    transferLength_ = 0;
    // Only a download that timed out keeps what arrived before; one whose
    // replies were wrong keeps nothing, so a downloaded program always has
    // the length the controller announced.
    bool keep = true;
    if (!requester_.Request(kGetLength, Bytes({program}))) {
        requester_.ShowError(QStringLiteral("Download timed out while getting length."));
    } else {
        // A length of 300 is read at offsets 0, 128 and 256 with counts 128, 128 and 44.
        for (int32_t offset = 0; offset < transferLength_; offset += kLargestRead) {
            // Offset and count are set before the request, because TakeChunk compares the reply
            // with them while Request is still waiting.
            transferOffset_ = offset;
            const int32_t count = std::min(transferLength_ - offset, kLargestRead);
            transferCount_ = count;
            badChunkLength_.reset();
            if (!requester_.Request(kRead, Bytes({program, offset % 256, offset / 256, count}))) {
                // TimedOut is also true when the link stopped being ready, so the chunks received
                // before that are kept too.
                keep = requester_.TimedOut();
                // Set only when TakeChunk refused the chunk for its length; any other failure is
                // told as a timeout.
                if (badChunkLength_)
                    requester_.ShowError(
                        QStringLiteral("Download failed: the Tressel sent %1 bytes where %2 were asked for.")
                            .arg(*badChunkLength_)
                            .arg(count));
                else
                    requester_.ShowError(QStringLiteral("Download timed out."));
                break;
            }
            // Counts from where the finished chunk began: 300 bytes give 0, 128/300 and 256/300,
            // and the 0 shows no text.
            ShowProgress(offset, transferLength_);
        }
    }
    // An empty or all-zero program is nothing to keep either.
    if (transferLength_ < 1 || downloadAllZero_ || !keep)
        history.NewHistory();
    return true;
}

void TresselDocument::Upload(int32_t program) {
    currentProgram_ = program;
    // Taken by value, since an empty program gets a byte appended below that is no part of the
    // document.
    KVBuffer data = Program(program);
    // Only a document can hold more than the two length bytes describe;
    // nothing is sent for it.
    if (data.Length() > kLongestProgram) {
        requester_.ShowError(
            QStringLiteral("This program is %1 bytes long; the Tressel takes at most %2 bytes.")
                .arg(data.Length())
                .arg(kLongestProgram));
        return;
    }
    // An empty program goes out as a single zero byte, so one chunk is still written.
    // DownloadProgram drops all-zero programs, so it comes back as empty.
    if (data.Length() == 0)
        data.Append(0);
    Session session(*this);
    if (!requester_.ConnectToController())
        return;
    UploadProgram(program, data);
    requester_.DisconnectFromController();
}

// Sends start, chunks and finish in that order, each acknowledged before the next. The first
// failure shows its box and returns without a finish request; Upload disconnects in either case.
void TresselDocument::UploadProgram(int32_t program, const KVBuffer& data) {
    const int32_t n = data.Length();
    if (!requester_.Request(kStartWrite, Bytes({program, n % 256, n / 256}))) {
        requester_.ShowError(QStringLiteral("Upload timed out while starting."));
        return;
    }
    for (int32_t offset = 0; offset < n; offset += kLargestWrite) {
        KVBuffer chunk = Bytes({program, offset % 256, offset / 256});
        // Buffer positions count from 1 and the last one is included: 70 bytes go out as 1 to 32,
        // 33 to 64 and 65 to 70.
        chunk.AppendBuffer(data, offset + 1, std::min(n, offset + kLargestWrite));
        if (!requester_.Request(kWrite, chunk)) {
            requester_.ShowError(QStringLiteral("Upload timed out."));
            return;
        }
        ShowProgress(offset, n);
    }
    if (!requester_.Request(kFinishWrite, Bytes({program})))
        requester_.ShowError(QStringLiteral("Upload timed out during completion."));
}

void TresselDocument::LoadFromDisk(int32_t program) {
    OpenDocument(program, QString());
}

bool TresselDocument::OpenDocument(int32_t program, const QString& path) {
    // Set before the history is opened: its records append to whichever program is current, so a
    // stale index would fill the other one.
    currentProgram_ = program;
    if (!ProgramHistory(program).OpenHistory(path))
        return false;
    emit CaptionsChanged(program);
    return true;
}

void TresselDocument::SaveToDisk(int32_t program) {
    currentProgram_ = program;
    if (ProgramHistory(program).SaveHistoryAs())
        emit CaptionsChanged(program);
}

void TresselDocument::ConfigureController() {
    Session session(*this);
    if (!requester_.ConnectToController())
        return;
    // The signal ConfigurationRead is emitted inside this call, before the wait ends. A slot that
    // blocked would keep the link held.
    if (!requester_.Request(kReadSetting, KVBuffer()))
        requester_.ShowError(QStringLiteral("Couldn't read controller settings."));
    requester_.DisconnectFromController();
}

bool TresselDocument::WriteOptions(int32_t setting) {
    Session session(*this);
    if (!requester_.ConnectToController())
        return false;
    // Kept in a variable because the link must be let go before returning, whatever the outcome.
    const bool written = requester_.Request(kWriteSetting, Bytes({setting}));
    if (!written)
        requester_.ShowError(QStringLiteral("Couldn't write controller settings."));
    requester_.DisconnectFromController();
    return written;
}

// --- replies ---------------------------------------------------------------

void TresselDocument::ProcessPacket(const KVPacket& packet) {
    // Late or unasked replies stop here, so they cannot alter the length or offset of a running
    // transfer.
    if (!requester_.Expects(packet.Channel()))
        return;
    try {
        bool good = true;
        switch (packet.Channel()) {
        case kLengthReply:
            good = TakeLength(packet.buffer());
            break;
        case kReadReply:
            good = TakeChunk(packet.buffer());
            break;
        case kSettingReply:
            good = TakeSetting(packet.buffer());
            break;
        // The acknowledgements 0x34, 0x35, 0x36 and 0x38 land here: their arrival is the whole
        // answer and their content is not read.
        default:
            break;
        }
        if (!good) {
            requester_.ReplyRejected();
            return;
        }
    } catch (const AbandonError&) {
        // The box has been shown; the command ends as if no reply had come.
        requester_.ReplyRejected();
        return;
    }
    // Comes last, because it ends the wait in Request and the command then reads what the reply
    // left.
    requester_.ReplyArrived();
}

bool TresselDocument::TakeLength(const KVBuffer& reply) {
    // A reply too short for its fields is a failed exchange, not a fault of
    // this program: no assertion box.
    if (reply.Length() < 3)
        return false;
    KVDebug::Assert(reply.Data(1) == currentProgram_);
    // The bytes 44 and 1 give 44 + 256 * 1 = 300.
    transferLength_ = reply.Data(2) + 256 * reply.Data(3);
    return true;
}

bool TresselDocument::TakeChunk(const KVBuffer& reply) {
    // Every chunk has the length asked for, so the program gets the length
    // announced; one too short for its program and offset is no chunk either.
    if (reply.Length() < 3) {
        badChunkLength_ = 0;
        return false;
    }
    KVDebug::Assert(reply.Data(1) == currentProgram_,
                    QStringLiteral("51 DD1 %1 %2").arg(reply.Data(1)).arg(currentProgram_));
    const int32_t offset = reply.Data(2) + 256 * reply.Data(3);
    KVDebug::Assert(offset == transferOffset_,
                    QStringLiteral("51 DD2 %1 %2").arg(offset).arg(transferOffset_));
    // Three bytes of program and offset precede the data, so a request for 44 bytes needs a reply
    // of exactly 47. This is checked before anything is recorded, so a refused chunk adds no
    // bytes.
    if (reply.Length() - 3 != transferCount_) {
        badChunkLength_ = reply.Length() - 3;
        return false;
    }
    History& history = ProgramHistory(currentProgram_);
    // Data starts at position 4, counting from 1. Each byte becomes its own change record, in the
    // order received.
    for (int32_t i = 4; i <= reply.Length(); ++i) {
        auto change = std::make_shared<TresselUndoablePWMChange>();
        change->Initialize(*this, reply.Data(i));
        if (reply.Data(i) != 0)
            downloadAllZero_ = false;
        history.Record(change, true);
    }
    return true;
}

bool TresselDocument::TakeSetting(const KVBuffer& reply) {
    if (reply.Length() < 1)
        return false;
    emit ConfigurationRead(reply.Data(1));
    return true;
}

} // namespace app
