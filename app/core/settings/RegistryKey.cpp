/*
 * Maps typed values to the raw bytes of the settings store and back. CreateKey or OpenKey must
 * succeed first: it puts the full path into path_, and an empty path_ is what marks the object as
 * closed. Value access then goes through Handle(), which asserts that a key is open; the typed
 * reads share ReadValue and the typed writes share WriteValue, which also asserts that the key was
 * not opened read-only.
 */
#include "app/core/settings/RegistryKey.h"

#include "app/core/base/bytes/Arrays.h"
#include "app/core/base/debug/KVDebug.h"

namespace app {

namespace {

// The classes root is a subtree of the user's store, so ".abc" below it becomes
// "Software\Classes\.abc". Only the current user's root with an empty subKey gives an empty path,
// which CreateKey and OpenKey refuse.
std::string KeyPath(RegistryRoot root, const QString& subKey) {
    std::string sub = subKey.toStdString();
    if (root == RegistryRoot::CurrentUser)
        return sub;
    return sub.empty() ? std::string("Software\\Classes") : "Software\\Classes\\" + sub;
}

std::vector<uint8_t> Bytes(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

} // namespace

RegistryKey::RegistryKey(platform::IRegistry& registry) : registry_(registry) {}

RegistryKey::~RegistryKey() {
    CloseKey();
}

bool RegistryKey::CreateKey(RegistryRoot root, const QString& subKey, bool& created) {
    KVDebug::Assert(!Opened());
    std::string path = KeyPath(root, subKey);
    if (!path.empty() && registry_.CreateKey(path, created)) {
        path_ = std::move(path);
        readOnly_ = false;
        return true;
    }
    // When creation fails, a key that already exists can still be opened for writing; it then
    // counts as not created.
    created = false;
    return OpenKey(root, subKey, false);
}

bool RegistryKey::DeleteKey(RegistryRoot root, const QString& subKey) {
    return registry_.DeleteKey(KeyPath(root, subKey));
}

bool RegistryKey::DeleteValue(const QString& name) {
    return registry_.DeleteValue(Handle(), name.toStdString());
}

bool RegistryKey::OpenKey(RegistryRoot root, const QString& subKey, bool readOnly) {
    KVDebug::Assert(!Opened());
    std::string path = KeyPath(root, subKey);
    if (path.empty() || !registry_.KeyExists(path)) {
        readOnly_ = false;
        return false;
    }
    path_ = std::move(path);
    readOnly_ = readOnly;
    return true;
}

void RegistryKey::CloseKey() {
    path_.clear();
    readOnly_ = false;
}

const std::string& RegistryKey::Handle() const {
    KVDebug::Assert(Opened());
    return path_;
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadValue(const QString& name) const {
    // The stored type is not compared with the expected one: only the size decides.
    auto value = registry_.GetValue(Handle(), name.toStdString());
    // A value without data counts as missing, so Strings can subtract its terminator without going
    // below zero.
    if (!value || value->data.empty())
        return std::nullopt;
    return std::move(value->data);
}

bool RegistryKey::WriteValue(const QString& name, uint32_t type, std::vector<uint8_t> data) {
    const std::string& key = Handle();
    KVDebug::Assert(!readOnly_);
    return registry_.SetValue(key, name.toStdString(), platform::RegistryValue{type, std::move(data)});
}

int32_t RegistryKey::Integers(const QString& name) const {
    auto data = ReadValue(name);
    if (!data || data->size() != 4)
        return 0;
    const auto& b = *data;
    // Little-endian: FE FF FF FF gives -2. The top byte is widened to unsigned first, because
    // shifting it as an int could run into the sign bit.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

bool RegistryKey::SetIntegers(const QString& name, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    return WriteValue(name, platform::RegDword,
                      {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24)});
}

QString RegistryKey::Strings(const QString& name) const {
    auto data = ReadValue(name);
    if (!data)
        return {};
    // The last byte is dropped unchecked as the terminator that SetStrings appends: 61 62 00 reads
    // as "ab".
    return QString::fromUtf8(reinterpret_cast<const char*>(data->data()),
                             static_cast<qsizetype>(data->size() - 1));
}

bool RegistryKey::SetStrings(const QString& name, const QString& value) {
    std::vector<uint8_t> data = Bytes(value);
    data.push_back(0);
    return WriteValue(name, platform::RegString, std::move(data));
}

QStringList RegistryKey::StringArrays(const QString& name) const {
    auto data = ReadValue(name);
    if (!data || data->size() < 2)
        return Arrays::EmptyStringArray();
    // Drops the last text's terminator and the one that ends the list. "a" and "b" are stored as
    // 61 00 62 00 00; the remaining 61 00 62 splits at the zero into two texts.
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data->data()),
                                     static_cast<qsizetype>(data->size() - 2));
    if (text.isEmpty())
        return Arrays::EmptyStringArray();
    return text.split(QChar(0));
}

bool RegistryKey::SetStringArrays(const QString& name, const QStringList& values) {
    std::vector<uint8_t> data;
    for (const QString& value : values) {
        std::vector<uint8_t> bytes = Bytes(value);
        data.insert(data.end(), bytes.begin(), bytes.end());
        data.push_back(0);
    }
    // An empty list is stored as two zeros, so that it still has the two bytes StringArrays takes
    // off.
    if (data.empty())
        data.push_back(0);
    data.push_back(0);
    return WriteValue(name, platform::RegMultiString, std::move(data));
}

} // namespace app
