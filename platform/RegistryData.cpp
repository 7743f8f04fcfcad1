/*
 * Keeps registry keys and values in memory and converts them to and from a line-based text. Keys,
 * and the values of each key, sit in vectors in the order they were added; beside each vector an
 * index maps the case-folded name to its position. Adding or erasing has to change vector and
 * index together. Parse fills the store through the same Find, Insert and Assign that the editing
 * methods use, and Format writes it in the form Parse reads.
 */
#include "platform/RegistryData.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

constexpr std::string_view kFirstLine = "KVLink settings 1";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names ignore the case of ASCII letters, as the registry's do.
std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = Lower(c);
    return out;
}

// Corrects the index after an erase at `from`. Earlier entries have not moved and later ones went
// down by one: erasing position 1 of 4 rewrites the entries for the new positions 1 and 2. The
// erased name must already be out of the index.
template <typename Index> void Reindex(Index& index, size_t from, size_t size, const auto& nameAt) {
    for (size_t i = from; i < size; ++i)
        index[Folded(nameAt(i))] = i;
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Valid UTF-8 without control characters or NUL: such text is written in quotes.
bool PrintableUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (IsControl(c))
                return false;
            ++i;
            continue;
        }
        // n is the number of continuation bytes the lead byte asks for. Bytes that cannot lead a
        // valid sequence, such as C0, C1, F5 and above, give 0 and fail.
        size_t n = (c >= 0xC2 && c <= 0xDF)   ? 1
                   : (c >= 0xE0 && c <= 0xEF) ? 2
                   : (c >= 0xF0 && c <= 0xF4) ? 3
                                              : 0;
        if (n == 0 || i + n >= s.size())
            return false;
        // Keeps the lead byte's payload: 5, 4 or 3 bits for n of 1, 2 or 3. For C3 A9 that is 3,
        // and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            unsigned char t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Two-byte forms need no length test, because starting at C2 already rules out values
        // below 0x80. Surrogates and the control characters 0x80 to 0x9F are refused too.
        bool overlong = (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF));
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
            return false;
        i += n + 1;
    }
    return true;
}

// Escapes just the two characters Unquote accepts after a backslash. Line breaks must be kept out
// by the checks made before, since one would split the line.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Reads a quoted text at the start of s; s then starts after the closing quote.
std::optional<std::string> Unquote(std::string_view& s) {
    if (s.empty() || s[0] != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (++i == s.size() || (s[i] != '\\' && s[i] != '"'))
                return std::nullopt;
            c = s[i];
        }
        out += c;
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<RegistryValue> ParseData(std::string_view s) {
    RegistryValue v;
    if (!s.empty() && s[0] == '"') {
        auto text = Unquote(s);
        if (!text || !s.empty())
            return std::nullopt;
        v.type = RegString;
        v.data.assign(text->begin(), text->end());
        // The quoted form leaves out the closing NUL of the data, so it is put back: "ab" becomes
        // 61 62 00.
        v.data.push_back(0);
        return v;
    }
    if (s.starts_with("dword:")) {
        s.remove_prefix(6);
        uint32_t n = 0;
        if (s.size() != 8)
            return std::nullopt;
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            n = (n << 4) | static_cast<uint32_t>(d);
        }
        v.type = RegDword;
        // Least significant byte first, whatever the machine: dword:00000102 gives 02 01 00 00.
        v.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 24)};
        return v;
    }
    if (s.starts_with("hex:")) {
        v.type = RegBinary;
        s.remove_prefix(4);
    } else if (s.starts_with("hex(")) {
        s.remove_prefix(4);
        size_t close = s.find("):");
        // One to eight hex digits fit 32 bits. from_chars must then use up all of them, so
        // "hex(7z):" fails.
        if (close == std::string_view::npos || close == 0 || close > 8)
            return std::nullopt;
        auto [end, ec] = std::from_chars(s.data(), s.data() + close, v.type, 16);
        if (ec != std::errc() || end != s.data() + close)
            return std::nullopt;
        s.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    // Comma-separated two-digit bytes; blanks around them are tolerated for hand edits.
    auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
            t.remove_suffix(1);
        return t;
    };
    s = trim(s);
    while (!s.empty()) {
        size_t comma = s.find(',');
        std::string_view item = trim(s.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return std::nullopt;
        v.data.push_back(static_cast<uint8_t>(HexDigit(item[0]) * 16 + HexDigit(item[1])));
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
        // A comma promises another byte, so "hex:01," fails, while "hex:" alone is a value with no
        // bytes.
        if (trim(s).empty())
            return std::nullopt;
    }
    return v;
}

std::string FormatData(const RegistryValue& v) {
    static const char* digits = "0123456789abcdef";
    // The quoted form is used only when reading it back gives the same bytes. A string without its
    // closing NUL, or with control characters or invalid UTF-8 in it, goes on to the hex(1): form.
    if (v.type == RegString && !v.data.empty() && v.data.back() == 0) {
        std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
        if (PrintableUtf8(text))
            return Quote(text);
    }
    std::string out;
    if (v.type == RegDword && v.data.size() == 4) {
        // The top byte is widened first because it would otherwise be shifted into the sign bit of
        // an int.
        uint32_t n =
            v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        out = "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += digits[(n >> shift) & 0xF];
        return out;
    }
    if (v.type == RegBinary) {
        out = "hex:";
    } else {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.type, 16);
        out = "hex(" + std::string(buf, end) + "):";
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        if (i)
            out += ',';
        out += digits[v.data[i] >> 4];
        out += digits[v.data[i] & 0xF];
    }
    return out;
}

} // namespace

bool RegistryData::ValidKeyPath(std::string_view key) {
    if (key.empty() || key.front() == '\\' || key.back() == '\\' ||
        key.find("\\\\") != std::string_view::npos)
        return false;
    // A line break would split the key's line in the text, and ']' marks that line's end.
    return std::none_of(key.begin(), key.end(), [](char c) { return IsControl(c) || c == ']'; });
}

bool RegistryData::ValidValueName(std::string_view name) {
    return std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c); });
}

RegistryData::Key* RegistryData::Find(std::string_view key) {
    auto it = keyIndex_.find(Folded(key));
    return it == keyIndex_.end() ? nullptr : &keys_[it->second];
}

const RegistryData::Key* RegistryData::Find(std::string_view key) const {
    return const_cast<RegistryData*>(this)->Find(key);
}

// The caller must know that the key has no entry yet: for a known name emplace would keep the old
// position while the vector still grew. Growing may move the keys, so earlier Key pointers end
// here.
RegistryData::Key& RegistryData::Insert(std::string_view key) {
    keyIndex_.emplace(Folded(key), keys_.size());
    keys_.push_back(Key{std::string(key), {}, {}});
    return keys_.back();
}

void RegistryData::Assign(Key& k, std::string_view name, const RegistryValue& value) {
    // emplace changes nothing when the folded name is known, so a second write replaces type and
    // data but keeps the position and the spelling first used.
    auto [it, added] = k.valueIndex.emplace(Folded(name), k.values.size());
    if (added)
        k.values.emplace_back(std::string(name), value);
    else
        k.values[it->second].second = value;
}

bool RegistryData::KeyExists(std::string_view key) const {
    return ValidKeyPath(key) && (Find(key) || HasSubKeys(key));
}

bool RegistryData::HasSubKeys(std::string_view key) const {
    // Keys below come right after "key\\" in the folded order.
    std::string prefix = Folded(key) + '\\';
    // Looking at the first entry not before the prefix is enough. The closing backslash keeps
    // Software2 from counting as a key below Software.
    auto it = keyIndex_.lower_bound(prefix);
    return it != keyIndex_.end() && it->first.starts_with(prefix);
}

bool RegistryData::AddKey(std::string_view key) {
    if (!ValidKeyPath(key) || Find(key))
        return false;
    Insert(key);
    return true;
}

// Removes this key's own entry and values only. Keys below it stay, and while there are any,
// KeyExists still answers true for it.
bool RegistryData::RemoveKey(std::string_view key) {
    auto it = keyIndex_.find(Folded(key));
    if (it == keyIndex_.end())
        return false;
    size_t at = it->second;
    keyIndex_.erase(it);
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(at));
    Reindex(keyIndex_, at, keys_.size(), [&](size_t i) -> const std::string& { return keys_[i].path; });
    return true;
}

const RegistryValue* RegistryData::GetValue(std::string_view key, std::string_view name) const {
    const Key* k = Find(key);
    if (!k)
        return nullptr;
    auto it = k->valueIndex.find(Folded(name));
    return it == k->valueIndex.end() ? nullptr : &k->values[it->second].second;
}

bool RegistryData::SetValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    if (!ValidValueName(name) || !KeyExists(key))
        return false;
    Key* k = Find(key);
    // A key can exist merely through keys below it, with no entry of its own; its first value
    // gives it one.
    Assign(k ? *k : Insert(key), name, value);
    return true;
}

bool RegistryData::DeleteValue(std::string_view key, std::string_view name) {
    Key* k = Find(key);
    if (!k)
        return false;
    auto it = k->valueIndex.find(Folded(name));
    if (it == k->valueIndex.end())
        return false;
    size_t at = it->second;
    k->valueIndex.erase(it);
    k->values.erase(k->values.begin() + static_cast<std::ptrdiff_t>(at));
    Reindex(k->valueIndex, at, k->values.size(),
            [&](size_t i) -> const std::string& { return k->values[i].first; });
    return true;
}

// One bad line gives up the whole text. A key that appears twice goes on collecting values in its
// first entry, and for a value given twice the last data wins.
std::optional<RegistryData> RegistryData::Parse(std::string_view text) {
    RegistryData data;
    Key* current = nullptr; // stays valid until the next key is inserted
    bool first = true;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            if (line != kFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || !line.substr(1).starts_with(kRoot))
                return std::nullopt;
            std::string_view path = line.substr(1 + kRoot.size(), line.size() - 2 - kRoot.size());
            if (!ValidKeyPath(path))
                return std::nullopt;
            current = data.Find(path);
            if (!current)
                current = &data.Insert(path);
            continue;
        }
        if (!current)
            return std::nullopt;
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            auto quoted = Unquote(line);
            if (!quoted)
                return std::nullopt;
            name = std::move(*quoted);
        }
        if (line.empty() || line.front() != '=')
            return std::nullopt;
        auto value = ParseData(line.substr(1));
        if (!value || !ValidValueName(name))
            return std::nullopt;
        Assign(*current, name, *value);
    }
    // An empty text never reaches the first-line check in the loop, so it is refused here.
    if (first)
        return std::nullopt;
    return data;
}

// Keys that exist only through keys below them get no line; after Parse, KeyExists finds them the
// same way again.
std::string RegistryData::Format() const {
    std::string out(kFirstLine);
    out += '\n';
    for (const Key& k : keys_) {
        out += "\n[";
        out += kRoot;
        out += k.path;
        out += "]\n";
        for (const auto& [name, value] : k.values) {
            out += name.empty() ? std::string("@") : Quote(name);
            out += '=';
            out += FormatData(value);
            out += '\n';
        }
    }
    return out;
}

} // namespace platform
