#pragma once
// One open key of the settings store with typed value access: 32-bit numbers,
// texts and text lists. Texts are stored as their UTF-8 bytes, as the file
// system spells paths. A new object holds no key; destroying it closes its key.
//
// Unlike the reads, which fall back to 0, empty text or the empty list, every
// write reports whether it reached the store, so callers that must know (the
// update band) can tell the user.

#include "platform/Registry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// HKEY_CURRENT_USER, or the classes root, which lives below it in "Software\Classes".
enum class RegistryRoot { CurrentUser, ClassesRoot };

class RegistryKey {
public:
    explicit RegistryKey(platform::IRegistry& registry);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Creates or opens the key for reading and writing; created tells whether it was new.
    bool CreateKey(RegistryRoot root, const QString& subKey, bool& created);
    // Independent of this object's own key.
    bool DeleteKey(RegistryRoot root, const QString& subKey);
    bool DeleteValue(const QString& name);
    bool OpenKey(RegistryRoot root, const QString& subKey, bool readOnly);
    void CloseKey();
    // The open key's path in the store; asserts that a key is open.
    const std::string& Handle() const;
    bool Opened() const { return !path_.empty(); }
    bool ReadOnly() const { return readOnly_; }

    // An empty name addresses the key's default value.
    int32_t Integers(const QString& name) const;
    bool SetIntegers(const QString& name, int32_t value);
    QString Strings(const QString& name) const;
    bool SetStrings(const QString& name, const QString& value);
    QStringList StringArrays(const QString& name) const;
    bool SetStringArrays(const QString& name, const QStringList& values);

private:
    std::optional<std::vector<uint8_t>> ReadValue(const QString& name) const;
    bool WriteValue(const QString& name, uint32_t type, std::vector<uint8_t> data);

    platform::IRegistry& registry_;
    std::string path_; // empty while no key is open
    bool readOnly_ = false;
};

} // namespace app
