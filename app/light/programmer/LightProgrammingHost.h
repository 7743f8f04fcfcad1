#pragma once
// The light editor's Program command: creates a programmer, runs it to one of
// its terminal events in a blocking loop on the user-interface thread (the
// link stepped, windows painted, no user input, about 1 ms of sleep a pass),
// and forwards the packets the editor receives meanwhile.
//
// However the run ends, an error or an assertion included, the link is
// released, the busy cursor is off and no programmer is left set.

#include "app/light/programmer/KVLightProgrammer.h"

#include <QObject>

#include <memory>

namespace app {

class IUi;
class KVCommLink;
class KVPacket;
class LightProgram;

class LightProgrammingHost : public QObject {
    Q_OBJECT
public:
    LightProgrammingHost(KVCommLink& link, IUi& ui, KVLightProgrammer::WindowOpener openWindow,
                         QObject* parent = nullptr);
    ~LightProgrammingHost() override;

    // Blocks until the run has ended.
    void ProgramController(QObject* hostForm, const LightProgram& program);
    // Hands a received packet to the running programmer, if any.
    void ProcessPacket(const KVPacket& packet);
    bool Programming() const { return KVProgrammer != nullptr; }

private:
    void EndRun();

    KVCommLink& link_;
    IUi& ui_;
    KVLightProgrammer::WindowOpener openWindow_;
    std::shared_ptr<KVLightProgrammer> KVProgrammer;
};

} // namespace app
