#pragma once
// What the editor host and the main window ask of a product editor. Editors
// differ in what they offer: ProcessPacket and UpdateReadyState are required;
// every other member is optional, and its default answers "not offered", which
// the callers handle as the editor not having it (the host then skips a step,
// keeps the editor or hides a menu).

#include <QString>

#include <cstdint>
#include <optional>

namespace app {

class History;
class KVDebugger;
class KVInterfaceChanger;
class KVPacket;
class MenuList;
class Messenger;

class IProductEditor {
public:
    virtual ~IProductEditor() = default;

    // --- required ------------------------------------------------------------
    // Every packet the link hands on (channels other than 0, 1 and 127).
    virtual void ProcessPacket(const KVPacket& packet) = 0;
    // Told only when the host's ready state changes.
    virtual void UpdateReadyState(bool ready) = 0;

    // --- optional ------------------------------------------------------------
    // Agrees to be replaced; false (the default) keeps the editor for good.
    virtual bool UnloadUI() { return false; }
    // Takes the changer through which it may ask for another editor; false
    // when the editor does not want one.
    virtual bool SetInterfaceChanger(KVInterfaceChanger* /*changer*/) { return false; }
    // The document; null when the editor has none.
    virtual History* HistoryObject() { return nullptr; }
    // Opens a document given from outside (command line, file manager, a
    // second start) in an editor that keeps its documents itself, without a
    // history for the main window; false (the default) when it takes none.
    virtual bool OpenDocument(const QString& /*path*/) { return false; }
    virtual std::optional<QString> ProductName() const { return std::nullopt; }
    // The client size it would like, in twips; false when it has no wish.
    virtual bool GetSuggestedClientSize(int32_t& /*width*/, int32_t& /*height*/) { return false; }
    // Its Options menu; null when it has none.
    virtual MenuList* OptionsMenu() { return nullptr; }
    virtual bool SetDebugger(KVDebugger* /*debugger*/) { return false; }
    // Commits the entry that holds the keyboard focus exactly as leaving it
    // would (same reading, limits and record); nothing when no entry of the
    // editor has the focus. The main window calls it before every command.
    virtual void CommitPendingEntry() {}

    // Clipboard: the messenger whose "Update" refreshes the Edit menu, and the
    // four abilities (empty when not offered). A command is called only while
    // its ability says so.
    virtual Messenger* Clipboard_Messenger() { return nullptr; }
    virtual std::optional<bool> Clipboard_CanCut() const { return std::nullopt; }
    virtual std::optional<bool> Clipboard_CanCopy() const { return std::nullopt; }
    virtual std::optional<bool> Clipboard_CanPaste() const { return std::nullopt; }
    virtual std::optional<bool> Clipboard_CanDelete() const { return std::nullopt; }
    virtual void Clipboard_Cut() {}
    virtual void Clipboard_Copy() {}
    virtual void Clipboard_Paste() {}
    virtual void Clipboard_Delete() {}
};

} // namespace app
