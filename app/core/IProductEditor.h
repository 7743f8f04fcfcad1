#pragma once
// What the editor host asks of every product editor. The host also looks for
// optional abilities (unloading, history, clipboard, options) that the editor
// host adds beside these two.

namespace kvapp {

class KVPacket;

class IProductEditor {
public:
    virtual ~IProductEditor() = default;
    // Every packet the link hands on (channels other than 0, 1 and 127).
    virtual void ProcessPacket(const KVPacket& packet) = 0;
    // Told only when the host's ready state changes.
    virtual void UpdateReadyState(bool ready) = 0;
};

} // namespace kvapp
