#pragma once
// The light controller's memory dump for debugging ("Dump EEROM" and
// "Disconnect" in debug mode), and the printing of the dump's packets.
//
// Type 1.1 answers a request on channel 149 with its tables on channels 25
// to 31, which arrive later through the link's packets; type 1.2 is read as
// one 255-byte EEPROM image inside Dump.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace app {

class GenericEEPROMProgrammer;
class IUi;
class KVCommLink;
class KVDebugger;
class KVPacket;

class LightDebugDump : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kRequestChannel = 149;
    static constexpr int32_t kFirstDumpChannel = 25;
    static constexpr int32_t kLastDumpChannel = 31;
    static constexpr int32_t kImageLength = 255;

    LightDebugDump(KVCommLink& link, IUi& ui, QObject* parent = nullptr);
    ~LightDebugDump() override;

    // Where the dump's lines go; nullptr prints nothing.
    void SetDebugger(KVDebugger* debugger) { debugger_ = debugger; }
    // Connects and asks the controller for its memory (busy cursor meanwhile).
    void Dump();
    // Lets the link go (a type 1.1 dump that never finished).
    void Disconnect();
    // Hands the packet to a running type 1.2 read, then prints a dump packet
    // (channels 25..31) with its prefix; after channel 31 the link is let go.
    void ProcessPacket(const KVPacket& packet);
    // The line prefix of a dump channel; empty for any other channel.
    static QString Prefix(int32_t channel);

private:
    void WriteLine(const QString& line);

    KVCommLink& link_;
    IUi& ui_;
    KVDebugger* debugger_ = nullptr;
    std::unique_ptr<GenericEEPROMProgrammer> KVEEPROM;
};

} // namespace app
