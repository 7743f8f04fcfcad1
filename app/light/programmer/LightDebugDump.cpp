/*
 * Prints a controller's memory as debugger lines. Dump connects and branches on the version: 1.2
 * is read and disconnected within the call, while 1.1 is only sent a request, and its tables are
 * printed as ProcessPacket receives them. KVEEPROM is set only during a 1.2 read, which tells
 * ProcessPacket whether to feed it.
 */
#include "app/light/programmer/LightDebugDump.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/uiseam/BusyCursor.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"

#include <array>

namespace app {

LightDebugDump::LightDebugDump(KVCommLink& link, IUi& ui, QObject* parent)
    : QObject(parent), link_(link), ui_(ui) {}

LightDebugDump::~LightDebugDump() = default;

QString LightDebugDump::Prefix(int32_t channel) {
    static const std::array<const char*, 7> prefixes = {
        "programT: ",   "programH: ", "programL: ",     "program: ",
        "hysteresis: ", "defaults: ", "turnoffpoints: "};
    // Guards the index below: channel 25 gives entry 0 and 31 gives entry 6. ProcessPacket takes
    // the empty result as "not a dump packet".
    if (channel < kFirstDumpChannel || channel > kLastDumpChannel)
        return QString();
    return QString::fromLatin1(prefixes[static_cast<size_t>(channel - kFirstDumpChannel)]);
}

void LightDebugDump::WriteLine(const QString& line) {
    if (debugger_ != nullptr)
        debugger_->WriteLine(line);
}

void LightDebugDump::Dump() {
    TransferHold::Scope hold(link_.Transfers());
    BusyCursor busy(ui_);
    if (!link_.Connect(EditorClasses::kKVLightControl, false)) {
        WriteLine(QStringLiteral("Couldn't connect."));
        return;
    }
    WriteLine(QStringLiteral("Connected. Requesting EEPROM."));
    const Version& type = link_.deviceType();
    if (type.Major() == 1 && type.Minor() == 1) {
        KVPacket request;
        request.SetChannel(kRequestChannel);
        request.Send(link_.Api());
    } else if (type.Major() == 1 && type.Minor() == 2) {
        KVEEPROM = std::make_unique<GenericEEPROMProgrammer>(link_, ui_);
        KVBuffer buffer;
        bool read = false;
        try {
            read = KVEEPROM->ReadEEPROM(0, kImageLength, buffer);
        } catch (...) {
            // Caught only to drop the reader and release the link, in the same order as after a
            // normal read.
            KVEEPROM.reset();
            link_.Disconnect(false);
            throw;
        }
        WriteLine(read ? QStringLiteral("EEPROM: ") + buffer.ToString()
                       : QStringLiteral("Couldn't read EEPROM."));
        KVEEPROM.reset();
        link_.Disconnect(false);
    }
}

void LightDebugDump::Disconnect() {
    link_.SetMaintainConnection(false);
}

void LightDebugDump::ProcessPacket(const KVPacket& packet) {
    if (KVEEPROM)
        KVEEPROM->ProcessPacket(packet);
    const QString prefix = Prefix(packet.Channel());
    if (prefix.isEmpty())
        return;
    WriteLine(prefix + packet.buffer().ToString());
    // The last channel is taken as the end of the dump. If its packet never comes, the connection
    // is kept until Disconnect is called.
    if (packet.Channel() == kLastDumpChannel)
        link_.SetMaintainConnection(false);
}

} // namespace app
