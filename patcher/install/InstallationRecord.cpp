/*
 * Reads a version record from XML that may have other bytes after it, and writes the
 * installation's own record. Reading collects the stream in memory, finds where the root element
 * ends, gives tinyxml2 just that part and copies attributes of Version into the record. The local
 * reader uses the same path but drops the result, so a failure there looks like a record with
 * empty fields. Writing builds a small document in memory and has SafeFileWriter put it in place
 * of the old file.
 */
#include "patcher/install/InstallationRecord.h"

#include "patcher/install/FileEntry.h"
#include "platform/SafeFileWriter.h"

#include <fstream>
#include <istream>
#include <iterator>
#include <tinyxml2.h>

namespace Mirava::Patcher {

namespace {

constexpr size_t kMaxRecordBytes = 0x4000000; // the largest signed record accepted

// A prefix longer than the rest of the text compares unequal, because compare cuts the range at
// the end. `at` must not be larger than the text's size, or compare throws.
bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Where the root element ends, so a signature after it is never handed to the XML parser.
// Skips the declaration, comments, processing instructions, CDATA and quoted attribute values.
// npos when the text holds no complete root element.
size_t EndOfRootElement(std::string_view text) {
    // Counts the open elements: an opening tag adds one, a self-closed one changes nothing, a
    // closing one takes one off. A root with one self-closed child goes 1, 1, 0 and the scan ends
    // there; a self-closed root ends it at once.
    int depth = 0;
    bool sawRoot = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string_view::npos)
            return std::string_view::npos;
        auto skipPast = [&](std::string_view terminator) {
            size_t end = text.find(terminator, open);
            return end == std::string_view::npos ? end : end + terminator.size();
        };
        size_t next;
        // The longer openings must be tested before the general one for an exclamation mark, which
        // would match them too and end a comment or CDATA section at the first '>' inside it.
        if (StartsWith(text, open, "<!--")) {
            next = skipPast("-->");
        } else if (StartsWith(text, open, "<![CDATA[")) {
            next = skipPast("]]>");
        } else if (StartsWith(text, open, "<?")) {
            next = skipPast("?>");
        } else if (StartsWith(text, open, "<!")) {
            next = skipPast(">");
        } else {
            // An element tag: find its '>' outside quotes.
            char quote = 0;
            size_t k = open + 1;
            for (; k < text.size(); ++k) {
                char c = text[k];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (k >= text.size())
                return std::string_view::npos;
            // k is at least open + 1 and still inside the text here, so both neighbouring
            // characters can be read.
            bool closing = text[open + 1] == '/';
            bool selfClosing = !closing && text[k - 1] == '/';
            if (closing)
                --depth;
            else if (!selfClosing)
                ++depth;
            sawRoot = true;
            next = k + 1;
            if (depth <= 0)
                return next;
        }
        if (next == std::string_view::npos)
            return next;
        i = next;
    }
    return sawRoot ? i : std::string_view::npos;
}

const char* AttributeOrEmpty(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? value : "";
}

// tinyxml2 indents by four spaces; the record is written with two.
class TwoSpacePrinter : public tinyxml2::XMLPrinter {
protected:
    void PrintSpace(int depth) override {
        for (int i = 0; i < depth; ++i)
            Write("  ");
    }
};

} // namespace

bool ReadInstallationRecord(std::istream& stream, InstallationRecord& record) {
    record = InstallationRecord{};
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (!stream.good())
        return false;
    std::string text;
    char piece[4096];
    // Reading stops at the bound, and what was collected is still scanned: a longer stream is
    // accepted when its root element ends within the first 64 MiB.
    while (text.size() < kMaxRecordBytes) {
        stream.read(piece, sizeof piece);
        text.append(piece, static_cast<size_t>(stream.gcount()));
        if (!stream.good())
            break;
    }
    // Reaching the end sets eof and fail together, so only bad tells a real read error from a
    // normal end.
    if (stream.bad())
        return false;
    size_t end = EndOfRootElement(text);
    if (end == std::string::npos)
        return false;

    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), end) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* installation = document.RootElement();
    if (installation == nullptr || std::string_view(installation->Name()) != "Installation")
        return false;
    const tinyxml2::XMLElement* version = installation->FirstChildElement("Version");
    // Version may be absent: the helper accepts null, the fields become empty and the result is
    // still true.
    record.hash = AttributeOrEmpty(version, "Hash");
    record.startupArguments = AttributeOrEmpty(version, "StartupArguments");
    if (installation->FirstChildElement("Patch") != nullptr)
        record.url = AttributeOrEmpty(version, "Url");
    return true;
}

std::filesystem::path LocalRecordPath(const std::filesystem::path& root) {
    return root / kSoftwareUpdatesFolder / "Installation.xml";
}

InstallationRecord ReadLocalInstallation(const std::filesystem::path& root) {
    InstallationRecord record;
    std::ifstream file(LocalRecordPath(root), std::ios::in | std::ios::binary);
    if (file.is_open())
        ReadInstallationRecord(file, record);
    return record;
}

bool WriteLocalInstallation(const std::filesystem::path& root, const InstallationRecord& record) {
    std::error_code error;
    // The return value is also false when the folder already exists, so the error code decides.
    std::filesystem::create_directories(root / kSoftwareUpdatesFolder, error);
    if (error)
        return false;

    tinyxml2::XMLDocument document;
    document.InsertEndChild(
        document.NewDeclaration(R"(xml version="1.0" encoding="utf-8" standalone="yes")"));
    auto* installation = document.NewElement("Installation");
    document.InsertEndChild(installation);
    auto* version = document.NewElement("Version");
    version->SetAttribute("Hash", record.hash.c_str());
    installation->InsertEndChild(version);
    TwoSpacePrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating zero, which must not get into the file.
    std::string_view text(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));

    // Written under the install lock, so a fixed temporary name is this patcher's
    // own and a record left half-written by one that died is cleared away.
    platform::SafeFileOptions options;
    options.temporaryName = "Installation.xml.tmp";
    return !platform::SafeFileWriter::Replace(LocalRecordPath(root), text, options);
}

} // namespace Mirava::Patcher
