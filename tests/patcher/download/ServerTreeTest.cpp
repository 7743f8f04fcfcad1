// The pieces together against a published update tree: the URLs the patcher builds find the files
// the tree lays out, the decompressed record verifies, and the manifest leads to the patch files.
#include "patcher/download/DownloadManager.h"
#include "patcher/download/UpdateUrl.h"
#include "patcher/install/InstallationRecord.h"
#include "patcher/install/Manifest.h"
#include "patcher/security/Sha512.h"
#include "patcher/security/Signature.h"
#include "patcher/system/Properties.h"
#include "testkit/http/FixtureHttpServer.h"
#include "testkit/updatetree/TestSigningKey.h"
#include "testkit/updatetree/UpdateTreeBuilder.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace Mirava::Patcher;
using namespace std::chrono_literals;
using testkit::UpdateTreeBuilder;

namespace {

// The initial status also serves as "nothing reported yet", which the callback in Fetch relies on.
struct Fetched {
    DownloadStatus status = DownloadStatus::TransferFailed;
    std::string body;
};

// Runs one transfer for at most 500 polls and returns its status and decompressed text. The
// request is still held here when the manager drops it, so its stream can be read afterwards. A
// transfer that does not end keeps the initial TransferFailed.
Fetched Fetch(DownloadManager& manager, const std::string& url) {
    Fetched fetched;
    auto request = std::make_shared<DownloadRequest>();
    request->url = url;
    request->stream = std::make_unique<std::stringstream>();
    request->completionContext = &fetched;
    // A decoding failure followed by the write error thus stays CorruptData.
    request->completion = [](DownloadRequest&, void* context, DownloadStatus status, int32_t) {
        auto& f = *static_cast<Fetched*>(context);
        if (f.status == DownloadStatus::TransferFailed) // keep the first report
            f.status = status;
    };
    manager.Add(request);
    for (int round = 0; round < 500 && manager.Count() > 0; ++round)
        manager.Poll(200ms);
    fetched.body = static_cast<std::stringstream&>(*request->stream).str();
    return fetched;
}

TEST(ServerTree, RecordManifestAndFilesFitTogether) {
    testkit::FixtureHttpServer server;
    const auto& key = testkit::TestSigningKey::Shared(1024);
    UpdateTreeBuilder tree("/KVUpdate/KVLnk3");
    // The directory is called Data when installed but "data dir" on the server. The download below
    // is laid out under the remote name, so the parsed URL must use that one.
    tree.SetManifest("<Patch ProgramCode=\"KVLink\"><Directory Name=\"Data\" RemoteName=\"data dir\">" +
                     UpdateTreeBuilder::FileElement("x.dat", "x content") + "</Directory>" +
                     UpdateTreeBuilder::FileElement("Read Me.txt", "read me") + "</Patch>");
    // The contents repeat those given to FileElement, because the hashes from the manifest are
    // compared with the fetched bytes at the end.
    tree.AddDownload("data dir/x.dat", "x content");
    tree.AddDownload("Read Me.txt", "read me");
    tree.SetChangeLog("changes\n");
    tree.SetStartupArguments("-fresh");
    tree.PublishTo(server, &key);
    const std::string base = tree.BaseUrl(server);

    DownloadManager manager;
    Fetched record = Fetch(manager, JoinUrl(base, "Installation.xml.bz2"));
    ASSERT_EQ(record.status, DownloadStatus::Complete);
    std::istringstream recordStream(record.body);
    // The signature is checked before the record is read from the same stream, so nothing is
    // parsed that has not been verified. The reader must still find the record after the verifier
    // has been through the stream.
    ASSERT_TRUE(VerifySignedStream(recordStream, key.PublicKeyHex()));
    InstallationRecord serverRecord;
    ASSERT_TRUE(ReadInstallationRecord(recordStream, serverRecord));
    EXPECT_EQ(serverRecord.hash, tree.ManifestHash());
    EXPECT_EQ(serverRecord.startupArguments, "-fresh");
    // Signed by another key, the same record is refused.
    std::istringstream again(record.body);
    // The bytes are the same as before and in a fresh stream, so the key is the one difference
    // that can cause the refusal.
    testkit::TestSigningKey otherKey(1024);
    EXPECT_FALSE(VerifySignedStream(again, otherKey.PublicKeyHex()));

    Fetched manifest = Fetch(manager, JoinUrl(base, "Installation Manifest.xml.bz2"));
    ASSERT_EQ(manifest.status, DownloadStatus::Complete);
    Properties properties;
    AddSystemProperties(properties, CurrentSystemFacts());
    std::istringstream manifestStream(manifest.body);
    // The manifest is checked against the hash in the signed record, which extends the record's
    // signature to it. The base address is needed to form the URLs of the files.
    ManifestResult parsed = ParseManifest(manifestStream, "KVLink", serverRecord.hash, base, properties);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.files.size(), 2u);
    for (const auto& entry : parsed.files) {
        Fetched file = Fetch(manager, entry.url);
        ASSERT_EQ(file.status, DownloadStatus::Complete) << entry.url;
        // The hash is taken over the decompressed bytes, since the manager unpacks while it
        // downloads.
        EXPECT_EQ(Sha512Hex(Sha512OfBuffer(file.body.data(), file.body.size())), entry.hash) << entry.url;
    }

    Fetched changeLog = Fetch(manager, JoinUrl(base, "Change Log.txt.bz2"));
    EXPECT_EQ(changeLog.body, "changes\n");
}

} // namespace
