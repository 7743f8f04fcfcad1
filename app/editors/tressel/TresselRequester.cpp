/*
 * Runs one blocking exchange at a time: Request sends a packet and passes the link's loop until
 * awaitingReply_ drops, the time is up or the link is not ready. The flag drops when the document,
 * given a packet meanwhile, calls ReplyArrived or ReplyRejected. Requests belong between a
 * successful ConnectToController and DisconnectFromController.
 */
#include "app/editors/tressel/TresselRequester.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "app/editors/tressel/TresselChannels.h"
#include "app/editors/tressel/TresselDocument.h"

namespace app {

void TresselRequester::ShowError(const QString& text) {
    ui_.SetBusyCursor(false);
    ui_.MessageBox(text, QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
}

bool TresselRequester::ConnectToController() {
    if (!link_.IsConnected()) {
        ShowError(QStringLiteral("No ") + QStringLiteral("KVLink") + QStringLiteral(" is connected."));
        return false;
    }
    if (link_.Connect(EditorClasses::kTresselControl, false))
        return true;
    // Another product answered: it would otherwise stay held with hellos.
    link_.DisconnectAndBlock(false);
    ShowError(QStringLiteral("Unable to connect to the Tressel."));
    return false;
}

void TresselRequester::DisconnectFromController() {
    link_.DisconnectAndBlock(false);
}

void TresselRequester::ReplyRejected() {
    rejected_ = true;
    awaitingReply_ = false;
}

bool TresselRequester::Request(int32_t channel, const KVBuffer& payload) {
    KVPacket request;
    request.SetChannel(channel);
    request.buffer() = payload;
    replyStart_ = link_.Now();
    // Set before sending, so that Expects can already match the answer: a request on 0xB3 waits
    // for 0x33.
    expectedReply_ = channel - TresselChannels::kReplyOffset;
    awaitingReply_ = true;
    rejected_ = false;
    request.Send(link_.Api());
    {
        KVCommLink::BlockingLoop loop(link_);
        while (link_.MillisecondsSince(replyStart_) < kReplyTimeoutMs && awaitingReply_ && link_.ready())
            loop.Pass();
    }
    const bool replied = !awaitingReply_ && !rejected_;
    // Still waiting means that no reply was taken; a rejected one has already cleared the flag.
    timedOut_ = awaitingReply_;
    awaitingReply_ = false;
    expectedReply_ = -1;
    return replied;
}

} // namespace app
