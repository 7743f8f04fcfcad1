#pragma once
// Builds an update server's tree for tests: the signed version record, the manifest, the change
// log and the patch files, each a single bzip2 stream, under one base path of a fixture server.
//
//   UpdateTreeBuilder tree("/KVUpdate/KVLnk3");
//   tree.SetManifest("<Patch ProgramCode=\"KVLink\">" + UpdateTreeBuilder::FileElement("a.txt", "A") +
//   "</Patch>"); tree.AddDownload("a.txt", "A"); tree.PublishTo(server, &TestSigningKey::Shared(512));

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace testkit {

class FixtureHttpServer;
class TestSigningKey;

class UpdateTreeBuilder {
public:
    explicit UpdateTreeBuilder(std::string basePath = "/KVUpdate/KVLnk3");

    // <File Name="name" Hash="sha512 of content" extra/>
    static std::string FileElement(std::string_view name, std::string_view content,
                                   std::string_view extra = "");

    void SetManifest(std::string xml) { manifest_ = std::move(xml); }
    void SetChangeLog(std::string text) { changeLog_ = std::move(text); }
    // Served at base + "/Download/" + remotePath + ".bz2" ("/"-separated, unescaped).
    void AddDownload(const std::string& remotePath, std::string_view content);
    void SetStartupArguments(std::string arguments) { startupArguments_ = std::move(arguments); }
    // A replacement base URL, written with the Patch child that makes the patcher take it.
    void SetRecordUrl(std::string url) { recordUrl_ = std::move(url); }
    // Overrides the Hash written into the version record (default: the manifest's SHA-512).
    void SetRecordHash(std::string hash) { recordHash_ = std::move(hash); }

    std::string ManifestHash() const;
    std::string VersionRecordXml() const;
    // Decoded server path -> bzip2 body. Without a key the record carries no signature.
    std::map<std::string, std::string> ServerFiles(const TestSigningKey* key) const;
    void PublishTo(FixtureHttpServer& server, const TestSigningKey* key) const;
    // The base URL the patcher is given for this tree on that server.
    std::string BaseUrl(const FixtureHttpServer& server) const;

private:
    std::string basePath_;
    std::string manifest_;
    std::string changeLog_;
    std::string startupArguments_;
    std::string recordUrl_;
    std::optional<std::string> recordHash_;
    std::map<std::string, std::string> downloads_; // remote path -> bzip2 body
};

} // namespace testkit
