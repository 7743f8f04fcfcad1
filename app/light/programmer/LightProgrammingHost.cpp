/*
 * Runs a programming session synchronously: the member pointer is both the target for incoming
 * packets and the condition that keeps the loop going. A terminal signal from the programmer
 * clears it through EndRun, and the loop then stops.
 */
#include "app/light/programmer/LightProgrammingHost.h"

#include "app/core/base/uiseam/IUi.h"
#include "app/core/link/KVCommLink.h"

namespace app {

LightProgrammingHost::LightProgrammingHost(KVCommLink& link, IUi& ui,
                                           KVLightProgrammer::WindowOpener openWindow, QObject* parent)
    : QObject(parent), link_(link), ui_(ui), openWindow_(std::move(openWindow)) {}

LightProgrammingHost::~LightProgrammingHost() = default;

// Reached from a terminal signal and again when ProgramController finishes, so it must tolerate
// being repeated.
void LightProgrammingHost::EndRun() {
    ui_.SetBusyCursor(false);
    KVProgrammer.reset();
}

void LightProgrammingHost::ProgramController(QObject* hostForm, const LightProgram& program) {
    // The window must go on showing the program being sent.
    TransferHold::Scope hold(link_.Transfers());
    ui_.SetBusyCursor(true);
    // This local reference keeps the programmer alive when EndRun clears the member from inside
    // one of the programmer's own signals.
    const auto programmer = std::make_shared<KVLightProgrammer>(link_, ui_, openWindow_);
    KVProgrammer = programmer;
    for (const auto terminal :
         {&KVLightProgrammer::ConnectionFailed, &KVLightProgrammer::ProgrammingComplete,
          &KVLightProgrammer::ProgrammingCanceled, &KVLightProgrammer::ProgrammingFailed}) {
        connect(programmer.get(), terminal, this, &LightProgrammingHost::EndRun);
    }
    // Connected apart from the others because this signal carries arguments, which the slot
    // ignores.
    connect(programmer.get(), &KVLightProgrammer::ProgrammingFailedDueToCodeSpace, this,
            &LightProgrammingHost::EndRun);
    try {
        // The signals are connected first, so a run that ends in here is noticed and the loop is
        // never entered.
        programmer->BeginProgramming(hostForm, program);
        KVCommLink::BlockingLoop loop(link_);
        while (KVProgrammer) {
            loop.Pass();
            // Checked again because the pass may have ended the run.
            if (const std::shared_ptr<KVLightProgrammer> running = KVProgrammer) {
                running->Update();
            }
        }
    } catch (...) {
        // The programmer ends itself on its own errors; this covers the link's.
        try {
            programmer->Abandon();
        } catch (...) {
            // The first error is the one to report.
        }
        EndRun();
        throw;
    }
    EndRun();
}

void LightProgrammingHost::ProcessPacket(const KVPacket& packet) {
    if (const std::shared_ptr<KVLightProgrammer> running = KVProgrammer) {
        running->ProcessPacket(packet);
    }
}

} // namespace app
