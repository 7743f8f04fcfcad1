/*
 * Runs the download manager against a local HTTP server and checks what each transfer reports and
 * which bytes reach its destination. A request carries a URL, a destination stream and two
 * callbacks with raw context pointers, usually to an Outcome that collects the reports in order.
 * The tests add requests, poll until the manager's count falls to zero and then examine the
 * Outcome and the stream. An Outcome must therefore live as long as the manager may still report
 * to it.
 */
#include "patcher/download/DownloadManager.h"
#include "patcher/download/CurlLibrary.h"
#include "patcher/security/Sha512.h"
#include "testkit/http/FixtureHttpServer.h"
#include "testkit/updatetree/Bzip2.h"

#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace Mirava::Patcher;
using testkit::FixtureHttpServer;
using Fault = FixtureHttpServer::Fault;
using namespace std::chrono_literals;

namespace {

// Libcurl's global set-up has to come before its other calls. An environment's SetUp runs before
// the first test and its TearDown after the last one.
class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};
// The constant exists for its initializer, which registers the environment before main runs.
// GoogleTest owns the object from then on and deletes it.
const auto* const kCurl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

// The transfer code sets libcurl's options through typed calls: a value of
// the option's own type reaches libcurl, any other is refused before libcurl
// reads it in the wrong type.
TEST(CurlOptions, AValueReachesOnlyAnOptionOfItsType) {
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    // The declared type turns the lambda into a plain function pointer. Passed directly, it would
    // have a class type of its own that matches no option.
    curl_write_callback write = [](char*, size_t, size_t, void*) -> size_t { return 0; };
    struct Row {
        const char* name;
        CURLcode result;
        CURLcode expected;
    };
    // The calls are made while the table is being filled, from top to bottom on one handle. The
    // loop below just compares the stored results.
    const Row rows[] = {
        {"a number for a number", SetCurlOption(easy, CURLOPT_TIMEOUT, 5L), CURLE_OK},
        {"text for text", SetCurlOption(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK},
        {"a function for a function", SetCurlOption(easy, CURLOPT_WRITEFUNCTION, write), CURLE_OK},
        {"a number for text", SetCurlOption(easy, CURLOPT_URL, 5L), CURLE_BAD_FUNCTION_ARGUMENT},
        {"text for a number", SetCurlOption(easy, CURLOPT_TIMEOUT, "5"), CURLE_BAD_FUNCTION_ARGUMENT},
        {"a function for text", SetCurlOption(easy, CURLOPT_URL, write), CURLE_BAD_FUNCTION_ARGUMENT},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.result, row.expected) << row.name;
    // No transfer has run on this handle, so libcurl reports 0 as the response code. Starting from
    // -1 shows that the call really wrote the value.
    long code = -1;
    EXPECT_EQ(GetCurlInfo(easy, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
    EXPECT_EQ(code, 0);
    curl_easy_cleanup(easy);
}

using Completion = std::pair<DownloadStatus, int32_t>;

// Completions are a list because one transfer can report more than once: a body that fails to
// decode gives CorruptData and then the write error with which libcurl stops.
struct Outcome {
    std::vector<Completion> completions;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
};

// The cast is unchecked, so a request using this callback must have an Outcome as its completion
// context.
void RecordCompletion(DownloadRequest&, void* context, DownloadStatus status, int32_t detail) {
    static_cast<Outcome*>(context)->completions.emplace_back(status, detail);
}

void RecordProgress(DownloadRequest&, void* context, uint64_t done, uint64_t total) {
    static_cast<Outcome*>(context)->progress.emplace_back(done, total);
}

// Builds a request that reports to the given Outcome, whose address it keeps. Without a stream of
// the caller's it writes to a stringstream, which Contents relies on.
std::shared_ptr<DownloadRequest> MakeRequest(const std::string& url, Outcome& outcome,
                                             std::unique_ptr<std::iostream> stream = nullptr) {
    auto request = std::make_shared<DownloadRequest>();
    request->url = url;
    request->completion = &RecordCompletion;
    request->completionContext = &outcome;
    request->progress = &RecordProgress;
    request->progressContext = &outcome;
    request->stream = stream ? std::move(stream) : std::make_unique<std::stringstream>();
    return request;
}

// Polls until every transfer has finished (a bounded number of rounds, never a fixed sleep).
void RunToEnd(DownloadManager& manager) {
    // The limit is 2000 rounds of at most 200 ms of waiting, about 400 seconds. A failed assertion
    // leaves this helper but not the test that called it.
    for (int round = 0; round < 2000 && manager.Count() > 0; ++round)
        manager.Poll(200ms);
    ASSERT_EQ(manager.Count(), 0u) << "transfer did not finish";
}

// Valid only for a request whose stream is a stringstream, as the cast is not checked. A request
// that writes to a file must not be passed here.
std::string Contents(const DownloadRequest& request) {
    return static_cast<std::stringstream&>(*request.stream).str();
}

// The order of the members matters: packed is made from plain, and the manager is destroyed before
// the server it may still be talking to. The plain text is 11 + 100000 = 100011 bytes long.
class Downloads : public ::testing::Test {
protected:
    FixtureHttpServer server;
    DownloadManager manager;
    const std::string plain = std::string("plain file\n") + std::string(100000, 'p');
    const std::string packed = testkit::Bzip2Compress(plain);
};

TEST_F(Downloads, CompleteTransferDeliversThePlainBytesWithProgress) {
    server.Serve("/dir/Some File.bz2", packed);
    Outcome outcome;
    // The escapes %20 and %2E stand for a space and a dot, so the server must see the path it was
    // given above.
    auto request = MakeRequest(server.BaseUrl() + "/dir/Some%20File%2Ebz2", outcome);
    request->credentials = "user:secret";
    manager.Add(request);
    ASSERT_EQ(outcome.progress.size(), 1u); // (0, 0) announced at the start
    RunToEnd(manager);

    EXPECT_EQ(outcome.completions, (std::vector<Completion>{{DownloadStatus::Complete, 0}}));
    EXPECT_EQ(Contents(*request), plain);
    EXPECT_EQ(outcome.progress.front(), (std::pair<uint64_t, uint64_t>{0, 0}));
    // Progress counts the compressed bytes that arrive, not the larger number written to the
    // stream.
    EXPECT_EQ(outcome.progress.back(), (std::pair<uint64_t, uint64_t>{packed.size(), packed.size()}));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/dir/Some File.bz2");
    EXPECT_EQ(requests[0].userAgent, DownloadManager::UserAgent());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // With 8-byte pointers the expected text reads "Linux 64-bit v".
    EXPECT_EQ(requests[0].userAgent.rfind(
                  "Mirava Patcher 1.1 (Linux " + std::to_string(sizeof(void*) * 8) + "-bit v", 0),
              0u);
    // Basic authentication sends the user:password text in base64.
    EXPECT_EQ(requests[0].authorization, "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(Downloads, EveryFaultGivesItsStatus) {
    // A bad body found while bytes are still arriving gives two reports: the decoder's, then
    // libcurl's write error because the bytes were refused. Damage that shows only at the end of
    // the body, or an empty body, gives the first report alone.
    const Completion decodeFailure{DownloadStatus::CorruptData, 0};
    const Completion writeAborted{DownloadStatus::TransferFailed, CURLE_WRITE_ERROR};
    struct Case {
        const char* what;
        std::string body;
        int status;
        Fault fault;
        std::vector<Completion> expected;
    };
    // The body is judged before the status: an HTML page with 404 fails to decode, whereas an
    // empty 404 gives NotFound and a valid bzip2 body with 503 gives the status. A closed
    // connection leaves the HTTP body short, which libcurl notices. Half a stream sent as a whole
    // body is complete for HTTP, so the decoder has to notice.
    const Case cases[] = {
        {"404 with an empty body", packed, 200, Fault::NotFound, {{DownloadStatus::NotFound, 0}}},
        {"500 with an empty body",
         packed,
         200,
         Fault::ServerError,
         {{DownloadStatus::UnexpectedStatus, 500}}},
        {"error page with 404", "<html>not found</html>", 404, Fault::None, {decodeFailure, writeAborted}},
        {"bzip2 body with 503", packed, 503, Fault::None, {{DownloadStatus::UnexpectedStatus, 503}}},
        {"garbage after the stream", packed, 200, Fault::GarbageAfter, {decodeFailure, writeAborted}},
        {"connection closed mid-body",
         packed,
         200,
         Fault::Truncate,
         {{DownloadStatus::TransferFailed, CURLE_PARTIAL_FILE}}},
        {"whole body that ends inside the stream",
         packed.substr(0, packed.size() / 2),
         200,
         Fault::None,
         {decodeFailure}},
        {"empty body with 200", "", 200, Fault::None, {decodeFailure}},
        {"not bzip2 with 200", "plain text", 200, Fault::None, {decodeFailure, writeAborted}},
    };
    int index = 0;
    // One manager serves all the cases, so a failed transfer must leave it fit for the next. A
    // path of its own keeps each case's fault from touching another.
    for (const auto& c : cases) {
        std::string path = "/case" + std::to_string(index++);
        server.Serve(path, c.body, c.status);
        server.SetFault(path, c.fault);
        Outcome outcome;
        manager.Add(MakeRequest(server.BaseUrl() + path, outcome));
        RunToEnd(manager);
        EXPECT_EQ(outcome.completions, c.expected) << c.what;
    }
}

TEST_F(Downloads, ConnectionFailures) {
    // The temporary server finds a port and is then destroyed, which leaves a port number where
    // nothing of this test listens.
    uint16_t closedPort;
    {
        FixtureHttpServer gone;
        closedPort = gone.Port();
    }
    struct Case {
        std::string url;
        Completion expected;
    };
    // The top-level name .invalid is reserved and never resolves. The ftp address uses the port of
    // the running server, so its failure comes from the scheme and not from a refused connection.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", {DownloadStatus::CannotConnect, 0}},
        {"http://kvlink-test.invalid/x", {DownloadStatus::CannotResolve, 0}},
        // Only http and https are fetched.
        {"file:///etc/hostname", {DownloadStatus::TransferFailed, CURLE_UNSUPPORTED_PROTOCOL}},
        {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x",
         {DownloadStatus::TransferFailed, CURLE_UNSUPPORTED_PROTOCOL}},
    };
    for (const auto& c : cases) {
        Outcome outcome;
        manager.Add(MakeRequest(c.url, outcome));
        RunToEnd(manager);
        EXPECT_EQ(outcome.completions, std::vector<Completion>{c.expected}) << c.url;
    }
}

TEST_F(Downloads, DestinationFailuresAndSizeCap) {
    server.Serve("/f.bz2", packed);
    {
        Outcome outcome;
        // Opening a file in a missing folder does not throw; it leaves the stream in a failed
        // state, which the transfer has to discover.
        auto unwritable =
            std::make_unique<std::fstream>("/nonexistent-folder/f", std::ios::out | std::ios::binary);
        manager.Add(MakeRequest(server.BaseUrl() + "/f.bz2", outcome, std::move(unwritable)));
        RunToEnd(manager);
        // Just the first report is checked here and below, since the abort may add a second one.
        ASSERT_FALSE(outcome.completions.empty());
        EXPECT_EQ(outcome.completions.front(), (Completion{DownloadStatus::StreamRefused, 0}));
    }
    {
        // A stream that decodes to more than the request allows is refused, however small it arrives.
        Outcome outcome;
        auto request = MakeRequest(server.BaseUrl() + "/f.bz2", outcome);
        // The limit is 100010 bytes for a text of 100011, so the last byte alone makes the
        // transfer fail. The stream may hold what was decoded before that, but nothing beyond the
        // limit.
        request->maxBytes = plain.size() - 1;
        manager.Add(request);
        RunToEnd(manager);
        ASSERT_FALSE(outcome.completions.empty());
        EXPECT_EQ(outcome.completions.front(), (Completion{DownloadStatus::CorruptData, 0}));
        EXPECT_LE(Contents(*request).size(), plain.size() - 1);
    }
    {
        // Server files land in memory: capped there however large the request allows.
        std::string zeros(DownloadRequest::kMaxMemoryBytes + 1, '\0');
        server.Serve("/bomb.bz2", testkit::Bzip2Compress(zeros, 1));
        zeros = std::string();
        Outcome outcome;
        // This request keeps its default maxBytes; the body is one byte longer than the memory
        // limit.
        auto request = MakeRequest(server.BaseUrl() + "/bomb.bz2", outcome);
        manager.Add(request);
        RunToEnd(manager);
        ASSERT_FALSE(outcome.completions.empty());
        EXPECT_EQ(outcome.completions.front(), (Completion{DownloadStatus::CorruptData, 0}));
        EXPECT_LE(Contents(*request).size(), DownloadRequest::kMaxMemoryBytes);
    }
}

// The patcher begins its next transfer from inside a completion.
TEST_F(Downloads, CompletionMayStartTheNextTransfer) {
    server.Serve("/one", testkit::Bzip2Compress("one"));
    server.Serve("/two", testkit::Bzip2Compress("two"));
    // The callback is a plain function pointer and cannot capture, so all it needs travels in this
    // struct. Holding next here keeps the second request alive for Contents after the manager has
    // let it go.
    struct Chain {
        DownloadManager* manager;
        std::string secondUrl;
        Outcome first, second;
        std::shared_ptr<DownloadRequest> next;
    } chain{&manager, server.BaseUrl() + "/two", {}, {}, nullptr};
    auto first = MakeRequest(server.BaseUrl() + "/one", chain.first);
    // Replaces the context MakeRequest set, so the callback has to pass the first Outcome to
    // RecordCompletion itself. Progress still goes straight to that Outcome.
    first->completionContext = &chain;
    first->completion = [](DownloadRequest& request, void* context, DownloadStatus status, int32_t detail) {
        auto& c = *static_cast<Chain*>(context);
        RecordCompletion(request, &c.first, status, detail);
        c.next = MakeRequest(c.secondUrl, c.second);
        // The new transfer is counted before RunToEnd looks at the count again, so the same loop
        // carries both to their end.
        c.manager->Add(c.next);
    };
    manager.Add(first);
    RunToEnd(manager);
    EXPECT_EQ(chain.first.completions, (std::vector<Completion>{{DownloadStatus::Complete, 0}}));
    EXPECT_EQ(chain.second.completions, (std::vector<Completion>{{DownloadStatus::Complete, 0}}));
    EXPECT_EQ(Contents(*chain.next), "two");
}

// A stalled server must neither block a poll beyond its time-out nor the manager's destruction.
TEST(DownloadStall, PollReturnsAndTheTransferCanBeDropped) {
    FixtureHttpServer server;
    server.Serve("/slow", testkit::Bzip2Compress(std::string(200000, 's')));
    server.SetFault("/slow", Fault::Stall);
    Outcome outcome;
    {
        // The inner block destroys the manager while the transfer is unfinished, with the server
        // and the Outcome still alive.
        DownloadManager manager;
        manager.Add(MakeRequest(server.BaseUrl() + "/slow", outcome));
        // Twenty polls of 10 ms wait about 200 ms in all, and the transfer must still be pending
        // afterwards.
        for (int round = 0; round < 20; ++round)
            manager.Poll(10ms);
        EXPECT_EQ(manager.Count(), 1u);
    }
    // Dropping a transfer with its manager reports no completion.
    EXPECT_TRUE(outcome.completions.empty());
    EXPECT_GT(outcome.progress.size(), 1u); // the first half arrived
}

// On Linux ru_maxrss is given in KiB. It is a high-water mark that never falls, so a difference
// between two calls shows growth of the peak and not current use.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 50 MB decompressed straight into a file: the process never holds the file.
TEST(DownloadLarge, FiftyMegabytesWithFlatMemory) {
    // Runs of random bytes: quick to compress, and each compressed piece expands far beyond the
    // decoder's output window.
    std::string block;
    // A fixed seed gives the same data on each run, and the unsigned arithmetic wraps by
    // definition. The upper bits choose a run of 1 to 400 equal bytes and the top eight bits
    // choose the byte.
    uint32_t x = 12345;
    while (block.size() < (1u << 20)) {
        x = x * 1103515245 + 12345;
        block.append(1 + (x >> 8) % 400, static_cast<char>(x >> 24));
    }
    // The last run can overshoot by up to 399 bytes; cutting it makes the block exactly 1 MiB.
    block.resize(1u << 20);
    constexpr int kBlocks = 50;
    int given = 0;
    // The same block is handed out 50 times and an empty piece then ends the input, so the 50 MiB
    // never exist uncompressed in memory.
    std::string body = testkit::Bzip2CompressPieces(
        [&]() -> std::string_view {
            return given++ < kBlocks ? std::string_view(block) : std::string_view();
        },
        1);
    Sha512Context context;
    Sha512Init(context);
    for (int i = 0; i < kBlocks; ++i)
        Sha512Update(context, block.data(), block.size());
    const Sha512Digest expected = Sha512Final(context);

    FixtureHttpServer server;
    server.Serve("/big.bz2", std::move(body));
    auto path = std::filesystem::temp_directory_path() / ("kvpatcher-big-" + std::to_string(::getpid()));
    // Taken after the compressed body has been built and handed over, so that work is already part
    // of the peak and the growth comes from the transfer.
    long before = PeakResidentKiB();
    Outcome outcome;
    {
        // The manager's end releases the request and closes its file, so buffered bytes are on
        // disk before the size and hash are read.
        DownloadManager manager;
        auto file = std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::trunc |
                                                             std::ios::binary);
        manager.Add(MakeRequest(server.BaseUrl() + "/big.bz2", outcome, std::move(file)));
        RunToEnd(manager);
    }
    long grown = PeakResidentKiB() - before;
    EXPECT_EQ(outcome.completions, (std::vector<Completion>{{DownloadStatus::Complete, 0}}));
    EXPECT_EQ(std::filesystem::file_size(path), uint64_t{kBlocks} << 20);
    Sha512Digest written;
    bool exists = false;
    ASSERT_TRUE(Sha512OfFile(path, written, exists));
    EXPECT_EQ(written, expected);
    // Holding the whole file would add about 50 MiB, well over the 16 MiB allowed here.
    EXPECT_LT(grown, 16 * 1024) << "peak memory grew by " << grown << " KiB";
    std::filesystem::remove(path);
}

} // namespace

// A server that sends two bytes every half second stays above any low-speed
// limit; the overall bounds end the transfer anyway, as a failure.
TEST(DownloadDeadline, ATricklingServerFailsBothKindsOfTransfer) {
    FixtureHttpServer server;
    server.Serve("/trickle", testkit::Bzip2Compress(std::string(200000, 't')));
    server.SetFault("/trickle", Fault::Trickle);
    DownloadManager::Limits limits;
    // The transfer to memory may last 2 seconds in all. The one to a file has 1 second of grace
    // and then needs 100 bytes per second, while two bytes every half second make just 4.
    limits.memoryTransferSeconds = 2;
    limits.rateGraceSeconds = 1;
    limits.rateFloorBytesPerSecond = 100;
    DownloadManager manager(limits);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kvtrickle." + std::to_string(::getpid()));
    Outcome toMemory;
    Outcome toFile;
    manager.Add(MakeRequest(server.BaseUrl() + "/trickle", toMemory));
    manager.Add(MakeRequest(server.BaseUrl() + "/trickle", toFile,
                            std::make_unique<std::fstream>(file, std::ios::in | std::ios::out |
                                                                     std::ios::trunc | std::ios::binary)));
    // Bounded far above the limits above, so only a transfer without an end fails here.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (manager.Count() > 0 && std::chrono::steady_clock::now() < end)
        manager.Poll(200ms);
    // Cleaning up comes before the assertion, because a failed ASSERT returns at once and would
    // leave the file behind.
    server.Stop();
    std::filesystem::remove(file);
    ASSERT_EQ(manager.Count(), 0u) << "a trickling transfer was never ended";
    const std::vector<Completion> timedOut{{DownloadStatus::TransferFailed, CURLE_OPERATION_TIMEDOUT}};
    EXPECT_EQ(toMemory.completions, timedOut);
    EXPECT_EQ(toFile.completions, timedOut);
}
