/*
 * Collects the contents of an update tree and turns them into a map from server path to compressed
 * body, which can then be served by a fixture server. Downloads are compressed when they are
 * added; the record, manifest and change log are compressed when the map is built. The record's
 * hash is taken from the manifest at that moment unless an override is set, so the setters must
 * run before publishing.
 */
#include "testkit/updatetree/UpdateTreeBuilder.h"

#include "testkit/http/FixtureHttpServer.h"
#include "testkit/updatetree/Bzip2.h"
#include "testkit/updatetree/TestSigningKey.h"

namespace testkit {

namespace {
// Escapes text for a double-quoted attribute. Each input character is handled once, so the
// ampersand of an inserted entity is not escaped again: a"b becomes a&quot;b.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

UpdateTreeBuilder::UpdateTreeBuilder(std::string basePath) : basePath_(std::move(basePath)) {}

std::string UpdateTreeBuilder::FileElement(std::string_view name, std::string_view content,
                                           std::string_view extra) {
    std::string element = "<File Name=\"" + XmlEscaped(name) + "\" Hash=\"" + Sha512HexOf(content) + "\"";
    // The extra text goes in unescaped, so the caller must pass well-formed attributes.
    if (!extra.empty())
        element += " " + std::string(extra);
    return element + "/>";
}

void UpdateTreeBuilder::AddDownload(const std::string& remotePath, std::string_view content) {
    // Adding the same remote path again replaces the earlier body.
    downloads_[remotePath] = Bzip2Compress(content);
}

std::string UpdateTreeBuilder::ManifestHash() const {
    return Sha512HexOf(manifest_);
}

std::string UpdateTreeBuilder::VersionRecordXml() const {
    // An override set to an empty string still counts as set and is written as an empty Hash.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Installation>\n  <Version Hash=\"" +
                      XmlEscaped(recordHash_.value_or(ManifestHash())) + "\"";
    if (!startupArguments_.empty())
        xml += " StartupArguments=\"" + XmlEscaped(startupArguments_) + "\"";
    if (!recordUrl_.empty())
        xml += " Url=\"" + XmlEscaped(recordUrl_) + "\"";
    xml += "/>\n";
    if (!recordUrl_.empty())
        xml += "  <Patch/>\n";
    return xml + "</Installation>\n";
}

std::map<std::string, std::string> UpdateTreeBuilder::ServerFiles(const TestSigningKey* key) const {
    std::string record = VersionRecordXml();
    // Signing comes before compression, so unpacking the file yields the XML followed directly by
    // the signature bytes.
    if (key != nullptr)
        record = key->SignRecord(record);
    std::map<std::string, std::string> files;
    files[basePath_ + "/Installation.xml.bz2"] = Bzip2Compress(record);
    files[basePath_ + "/Installation Manifest.xml.bz2"] = Bzip2Compress(manifest_);
    files[basePath_ + "/Change Log.txt.bz2"] = Bzip2Compress(changeLog_);
    // These bodies are already bzip2 streams and must not be compressed a second time.
    for (const auto& [remotePath, body] : downloads_)
        files[basePath_ + "/Download/" + remotePath + ".bz2"] = body;
    return files;
}

void UpdateTreeBuilder::PublishTo(FixtureHttpServer& server, const TestSigningKey* key) const {
    for (auto& [path, body] : ServerFiles(key))
        server.Serve(path, body);
}

std::string UpdateTreeBuilder::BaseUrl(const FixtureHttpServer& server) const {
    return server.BaseUrl() + basePath_;
}

} // namespace testkit
