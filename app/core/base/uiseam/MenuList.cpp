/*
 * Keeps the captions in order and emits Changed after each addition or reset; a selection leaves
 * through the messenger, so Initialize must come before SelectItem.
 */
#include "app/core/base/uiseam/MenuList.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/Messenger.h"

namespace app {

MenuList::MenuList(QObject* parent) : QObject(parent) {
    Reset();
}

QString MenuList::Item(int32_t index) const {
    // The caller's index starts at 1, the list's at 0: Item(1) is items_[0].
    KVDebug::Assert(index >= 1 && index <= count());
    return items_[index - 1];
}

void MenuList::Add(const QString& caption) {
    items_.append(caption);
    emit Changed();
}

void MenuList::Reset() {
    items_.clear();
    emit Changed();
}

void MenuList::SelectItem(const QString& caption) {
    KVDebug::Assert(messenger_ != nullptr);
    // The temporary QVariant picks the overload that works on a copy; what listeners leave in it
    // is dropped here.
    messenger_->Notify(QStringLiteral("MenuItemSelected"), this, QVariant(caption));
}

} // namespace app
