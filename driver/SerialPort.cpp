/*
 * Builds a port in a fixed order and takes it down again. Initialisation resets the port, makes
 * its events and locks, then the queues and request blocks that depend on them, and creates the
 * two threads last. Both threads are held at a shared gate until goEvent opens it, and each
 * started event tells the initialiser that its thread got through. Teardown signals termination,
 * waits for the threads and returns the port to its default state.
 */
#include "driver/SerialPort.h"

#include "driver/TransferSteps.h"

#include <memory>

namespace driver {

using namespace driver::kfw;

uint64_t GetTickMs(const SerialPort& port) {
    return port.clock->NowMs();
}

namespace {

std::unique_ptr<Event> MakeEvent(Device& device, EventType type) {
    return std::make_unique<Event>(device.GetDispatcher(), type);
}

// A manual, power-managed queue for one request type (or the default queue)
// whose arrivals wake the port thread.
NTSTATUS CreateDispatchQueue(Device& device, SerialPort& port, bool isDefault, RequestType type,
                             Queue** queue) {
    QueueConfig config;
    config.isDefault = isDefault;
    config.powerManaged = true;
    // For the default queue the type argument is ignored, so the value passed with it has no
    // effect.
    if (!isDefault)
        config.boundType = type;
    // The notification captures the bare event pointer, so portWakeEvent must be made before any
    // of these queues.
    Event* wake = port.portWakeEvent.get();
    config.readyNotification = [wake] { wake->Set(); };
    return device.CreateQueue(std::move(config), queue);
}

NTSTATUS CreateRequestBlock(Device& device, RequestBlock& block) {
    block.request = std::make_shared<Request>(device.GetDispatcher(), RequestType::Internal);
    NTSTATUS status = device.CreateMemory(kTransferBufferSize, &block.memory512);
    if (NT_SUCCESS(status))
        status = device.CreateMemory(152, &block.memory152);
    if (!NT_SUCCESS(status))
        return status;
    // The block borrows these pointers; they are set only once both buffers exist.
    block.buffer512 = block.memory512->data();
    block.buffer152 = block.memory152->data();
    return STATUS_SUCCESS;
}

// Rebuilds the port in place because its atomics rule out assignment. The address stays the same,
// but every event and lock is destroyed, so no thread may still be using them.
void ZeroPort(SerialPort& port) {
    std::destroy_at(&port);
    std::construct_at(&port);
}

} // namespace

bool WaitForThreadStart(SerialPort& port, Event& startedEvent) {
    // Index 0 is terminateEvent: the thread then leaves without ever setting its started event.
    if (Event::WaitAny({port.terminateEvent.get(), port.goEvent.get()}, std::nullopt) == 0)
        return false;
    startedEvent.Set();
    return true;
}

NTSTATUS SerialPortInit(Device& device, SerialPort& port) {
    ZeroPort(port);
    port.device = &device;
    port.clock = &device.GetDispatcher().Clock();
    port.serviceStartedEvent = MakeEvent(device, EventType::Notification);
    port.pumpStartedEvent = MakeEvent(device, EventType::Notification);
    port.goEvent = MakeEvent(device, EventType::Notification);
    port.terminateEvent = MakeEvent(device, EventType::Notification);
    port.fileClosedEvent = MakeEvent(device, EventType::Notification);
    port.serviceEndedEvent = MakeEvent(device, EventType::Notification);
    // The two wake events reset when a wait consumes them, whereas a notification event stays set,
    // which lets one Set of goEvent release both threads.
    port.portWakeEvent = MakeEvent(device, EventType::Synchronization);
    port.pumpWakeEvent = MakeEvent(device, EventType::Synchronization);
    port.deviceRemovedEvent = MakeEvent(device, EventType::Notification);

    port.lock = std::make_unique<WaitLock>();
    port.pumpMailbox.lock = std::make_unique<WaitLock>();
    port.pumpMailbox.requestEvent = MakeEvent(device, EventType::Notification);
    port.pumpMailbox.doneEvent = MakeEvent(device, EventType::Notification);

    NTSTATUS status = CreateDispatchQueue(device, port, true, RequestType::DeviceControl, &port.controlQueue);
    if (NT_SUCCESS(status))
        status = CreateDispatchQueue(device, port, false, RequestType::Create, &port.openQueue);
    if (NT_SUCCESS(status))
        status = CreateDispatchQueue(device, port, false, RequestType::Read, &port.readQueue);
    if (NT_SUCCESS(status))
        status = CreateDispatchQueue(device, port, false, RequestType::Write, &port.writeQueue);
    if (NT_SUCCESS(status)) {
        QueueConfig wait;
        wait.powerManaged = false;
        status = device.CreateQueue(std::move(wait), &port.waitQueue);
    }
    if (NT_SUCCESS(status)) {
        QueueConfig lineControl;
        lineControl.powerManaged = false;
        // Arrivals here wake the pump, not the port thread, because the pump serves line control.
        Event* pumpWake = port.pumpWakeEvent.get();
        lineControl.readyNotification = [pumpWake] { pumpWake->Set(); };
        status = device.CreateQueue(std::move(lineControl), &port.lineControlQueue);
        // Stopped until the pump starts it.
        if (NT_SUCCESS(status))
            port.lineControlQueue->Drain();
    }
    for (RequestBlock* block : {&port.controlBlock, &port.bulkInBlock, &port.bulkOutBlock})
        if (NT_SUCCESS(status))
            status = CreateRequestBlock(device, *block);
    if (!NT_SUCCESS(status)) {
        // No thread exists yet, so teardown skips both waits and only resets the port.
        SerialPortTeardown(port);
        return status;
    }
    // Installed before the pump thread exists, since the routines must be in place before its
    // first send.
    SetTransferCompletion(port, *port.controlBlock.request, port.controlTransfer.completed);
    SetTransferCompletion(port, *port.bulkInBlock.request, port.bulkIn.completed);
    SetTransferCompletion(port, *port.bulkOutBlock.request, port.bulkOut.completed);

    port.portThread = std::make_unique<SystemThread>([&port] { PortThread(port); });
    port.pumpThread = std::make_unique<SystemThread>([&port] { UsbPumpThread(port); });
    port.goEvent->Set();
    port.serviceStartedEvent->Wait(std::nullopt);
    port.pumpStartedEvent->Wait(std::nullopt);
    return STATUS_SUCCESS;
}

void SerialPortTeardown(SerialPort& port) {
    // Only the pump's outer loop watches this event, not RunUsbPump, so a running pump must first
    // be stopped with PUMP_COMMAND_STOP or the wait below does not end.
    if (port.terminateEvent)
        port.terminateEvent->Set();
    if (port.pumpThread)
        port.pumpThread->WaitForEnd();
    if (port.portThread)
        port.portThread->WaitForEnd();
    port.pumpThread.reset();
    port.portThread.reset();
    ZeroPort(port);
}

} // namespace driver
