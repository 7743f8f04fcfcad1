/*
 * Works out where a change to be undone or redone takes place and compares that with the view on
 * screen. The property's prefix singles out the simulator and the transmitter first; otherwise the
 * channel number decides. If the user is elsewhere, the text becomes a question; if not, it stays
 * empty. The view of all channels counts as the right place for a channel change.
 */
#include "app/light/editor/LightSwitchQuestion.h"

#include "app/light/LightProgram.h"

namespace app {

LightSwitchQuestion LightSwitchQuestion::For(LightView view, int32_t activeChannel, int32_t channel,
                                             const QString& propertyName, bool undoing) {
    // The trailing space is part of the prefix, and upper and lower case matter. A "Sim " property
    // is a simulator change even when the record names a channel.
    const bool isSim = propertyName.left(4) == QLatin1String("Sim ");
    const bool isXMit = propertyName.left(5) == QLatin1String("XMit ");
    // A record on no channel (the document-wide "Marker") has no tab to switch
    // to: it is applied where the user is.
    if (!isSim && !isXMit && !LightProgram::IsChannel(channel))
        return {};

    const QString prefix = QStringLiteral("The change you are about to ") +
                           (undoing ? QStringLiteral("undo") : QStringLiteral("redo"));
    const QString n = QString::number(channel);
    const QString a = QString::number(activeChannel);
    const QString breaks = QStringLiteral("\r\n\r\n");
    const QString toSimulator = QStringLiteral("Would you like to go to the simulator and make the change?");
    const QString toTransmitter =
        QStringLiteral("Would you like to go to the transmitter and make the change?");
    const QString toChannel =
        QStringLiteral("Would you like to go to channel ") + n + QStringLiteral(" and make the change?");
    const QString inSimulator = QStringLiteral(" occurs in the simulator. ");
    const QString inTransmitter = QStringLiteral(" occurs in the transmitter. ");
    const QString onChannel = QStringLiteral(" occurs on channel ") + n + QStringLiteral(". ");
    const QString editing = QStringLiteral("You are presently editing channel ") + a + QStringLiteral(".");

    LightSwitchQuestion question;
    switch (view) {
    case LightView::Channel:
        // With channel 2 on screen, a change on channel 5 asks and gives tab 5, while one on
        // channel 2 leaves the text empty and gives tab 2.
        if (isSim)
            question.text = prefix + inSimulator + editing + breaks + toSimulator;
        else if (isXMit)
            question.text = prefix + inTransmitter + editing + breaks + toTransmitter;
        else if (channel != activeChannel)
            question.text = prefix + onChannel + editing + breaks +
                            QStringLiteral("Would you like to switch channels and make the change?");
        break;
    case LightView::AllChannels:
        // A channel change leaves through the early return with tab 0, which keeps this view; the
        // assignment after the switch would move the user to the channel's own tab.
        if (isSim)
            question.text = prefix + inSimulator + breaks + toSimulator;
        else if (isXMit)
            question.text = prefix + inTransmitter + breaks + toTransmitter;
        else
            return question; // applied where it is
        break;
    case LightView::Simulator:
        if (isXMit)
            question.text = prefix + QStringLiteral(" occurs in the transmiter. ") +
                            QStringLiteral("You are presently in the simulator.") + breaks + toTransmitter;
        else if (!isSim)
            question.text = prefix + onChannel + QStringLiteral("You are presently in the simulator.") +
                            breaks + toChannel;
        break;
    case LightView::Transmitter:
        if (isSim)
            question.text = prefix + inSimulator + QStringLiteral("You are presently in the transmitter.") +
                            breaks + toSimulator;
        else if (!isXMit)
            question.text = prefix + onChannel + QStringLiteral("You are presently in the transmitter.") +
                            breaks + toChannel;
        break;
    }
    // Reached with or without a question. A channel's tab has the channel's own number, so channel
    // 3 gives tab 3.
    question.tab = isSim ? kSimulatorTab : isXMit ? kTransmitterTab : channel;
    return question;
}

} // namespace app
