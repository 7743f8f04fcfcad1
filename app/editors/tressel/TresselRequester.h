#pragma once
// The Tressel editor's side of one exchange with the controller: connecting,
// sending a request and waiting up to 1000 ms for its reply on the link's
// blocking loop, and letting the link go. The editor hands the reply's
// content over and says whether it was good; only the reply channel that the
// outstanding request expects counts, so a late reply changes nothing.

#include <QString>

#include <cstdint>

namespace app {

class IUi;
class KVBuffer;
class KVCommLink;

class TresselRequester {
public:
    static constexpr int32_t kReplyTimeoutMs = 1000;

    TresselRequester(KVCommLink& link, IUi& ui) : link_(link), ui_(ui) {}

    // False after "No KVLink is connected." or "Unable to connect to the
    // Tressel."; the link is let go again after a failed connection.
    bool ConnectToController();
    void DisconnectFromController();
    // Sends the request and waits until its reply was taken, 1000 ms have
    // passed or the link is no longer ready; true only for a good reply.
    bool Request(int32_t channel, const KVBuffer& payload);
    // Whether a packet on this channel answers the outstanding request.
    bool Expects(int32_t replyChannel) const { return awaitingReply_ && replyChannel == expectedReply_; }
    void ReplyArrived() { awaitingReply_ = false; }
    // The reply failed its checks: the request ends as unanswered.
    void ReplyRejected();
    // Whether the last request failed for want of a reply (not a rejected one).
    bool TimedOut() const { return timedOut_; }
    // Hourglass off, then the error box.
    void ShowError(const QString& text);

private:
    KVCommLink& link_;
    IUi& ui_;
    uint32_t replyStart_ = 0;
    bool awaitingReply_ = false;
    bool rejected_ = false;
    bool timedOut_ = false;
    int32_t expectedReply_ = -1;
};

} // namespace app
