// The state report file as outside tests read it: the EEPROM written through
// the real libKVLib.so over the pseudo-terminal shows up in the report before
// the product acknowledges the write, and a reader never sees a report in part.

#include "kvlib/include/KVLib.h"
#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using testkit::TempFolder;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The EEPROM bytes of a report; false when the report is not whole (no
// closing line, or its eeprom lines leave a gap).
bool EepromOf(const std::string& report, Bytes& eeprom) {
    // On a false return this may hold the bytes read up to the bad line.
    eeprom.clear();
    std::istringstream lines(report);
    std::string line;
    bool ended = false;
    while (std::getline(lines, line)) {
        // The closing line must be the last, so anything after it makes the report not whole.
        if (ended)
            return false;
        if (line == "end") {
            ended = true;
        } else if (line.rfind("eeprom ", 0) == 0) {
            // The four hex digits after "eeprom " must equal the number of bytes read so far:
            // after one line of 32 bytes only 0020 will do. The length check comes first because
            // stoul throws on an empty field.
            if (line.size() < 12 || std::stoul(line.substr(7, 4), nullptr, 16) != eeprom.size())
                return false;
            for (size_t i = 12; i + 1 < line.size(); i += 2)
                eeprom.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        }
    }
    return ended && report.rfind("kvsim state 1\n", 0) == 0;
}

// Asks the library again and again until it returns -1, here the sign that a packet came, or until
// two seconds are up. Only the channel is passed on.
bool Receive(int32_t& channel) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int32_t length = 0;
    while (std::chrono::steady_clock::now() < deadline)
        if (ReceivePacket(&channel, &length) == -1)
            return true;
    return false;
}

TEST(StateReport, FollowsEveryEepromWriteThroughTheLibraryAndIsAlwaysWhole) {
    TempFolder folder("kvsim-report");
    const std::string reportPath = folder.File("state");
    testkit::SimOptions options;
    options.eeprom = Bytes(300, 0xFF);
    options.stateReport = reportPath;
    testkit::SimulatedAdapter adapter(options);
    // The export comes first, so that the enumeration finds this one device.
    adapter.Export();
    EnumerateDevices();
    ASSERT_EQ(GetDeviceCount(), 1);
    ASSERT_EQ(OpenDevice(0), -1);

    Bytes seen;
    ASSERT_TRUE(EepromOf(testkit::ReadText(reportPath), seen));
    // The report already stands, with the starting contents, before anything is written.
    EXPECT_EQ(seen, options.eeprom);

    // A reader polls the file all along and counts reports that are not whole.
    std::atomic<bool> done{false};
    // Shared with the reader thread, hence atomic.
    std::atomic<int> reads{0}, broken{0};
    std::thread reader([&] {
        Bytes bytes;
        while (!done) {
            // The size is checked too: a report cut down to fewer lines could still close
            // properly.
            if (!EepromOf(testkit::ReadText(reportPath), bytes) || bytes.size() != 300)
                ++broken;
            ++reads;
        }
    });

    Bytes expected = options.eeprom;
    // Blocks of 20 bytes start 37 apart, so they never overlap. The last starts at 7 * 37 = 259
    // and ends at 278, inside the 300 bytes.
    for (uint32_t round = 0; round < 8; ++round) {
        uint32_t address = round * 37;
        // Low byte first: round 7 writes to 259, which is 0x0103, and so sends 0x03, 0x01. That
        // round is the one that needs the high byte.
        Bytes write{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
        for (uint32_t i = 0; i < 20; ++i) {
            write.push_back(static_cast<uint8_t>(round * 16 + i));
            expected[address + i] = static_cast<uint8_t>(round * 16 + i);
        }
        ASSERT_EQ(SendPacket(0xD1, write.data(), static_cast<int32_t>(write.size())), -1);
        int32_t channel = -1;
        ASSERT_TRUE(Receive(channel));
        // The acknowledgement has arrived, so the report read next must already hold this round's
        // bytes, with no waiting or second try.
        ASSERT_EQ(channel, 0x51);
        ASSERT_TRUE(EepromOf(testkit::ReadText(reportPath), seen)) << "round " << round;
        EXPECT_EQ(seen, expected) << "round " << round;
    }
    // The reader loops until it sees this, so it has to be set before the join.
    done = true;
    reader.join();
    CloseDevice();
    // The product's own memory agrees with what the file said.
    EXPECT_EQ(adapter.Product().Eeprom(), expected);
    // Without at least one read, the zero in broken would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_FALSE(fs::exists(reportPath + ".tmp"));
}

// A line in memory that notes, with every write of the product, what the
// report file held at that moment.
class NotingLine : public testkit::SimTransport {
public:
    explicit NotingLine(std::string reportPath) : reportPath_(std::move(reportPath)) {}
    bool Open() override { return true; }
    void Close() override {}
    const std::string& Path() const override { return reportPath_; }
    bool LineUp() const override { return true; }
    void HangUp() override {}
    // Returns at once if bytes or a wake came before the call, since the condition looks at the
    // stored state; after the timeout it returns empty input. Clearing woken_ makes one Wake end
    // one wait.
    Input Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return !pending_.empty() || woken_; });
        woken_ = false;
        Input in;
        in.line.swap(pending_);
        return in;
    }
    // The file is read before this call returns, so the note holds the report as it stood when the
    // product handed over the bytes.
    void Write(const Bytes& bytes, const std::function<bool()>&) override {
        std::lock_guard lock(mutex_);
        writes_.push_back({bytes, testkit::ReadText(reportPath_)});
        // Wait and WaitForWrite sleep on the same condition variable, so all are woken; waking
        // just one could pick the wrong waiter.
        changed_.notify_all();
    }
    void Wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

    void Send(const Bytes& bytes) {
        std::lock_guard lock(mutex_);
        // Appended, so two sends before the next Wait arrive as one input.
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        changed_.notify_all();
    }
    // The report as it was when the product wrote these bytes.
    struct Noted {
        Bytes bytes;
        std::string report;
    };
    // Hands out the oldest write and removes it, so repeated calls go through the writes in order.
    // False means none came within five seconds.
    bool WaitForWrite(Noted& noted) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !writes_.empty(); }))
            return false;
        noted = writes_.front();
        writes_.erase(writes_.begin());
        return true;
    }

private:
    std::string reportPath_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Bytes pending_;
    bool woken_ = false;
    std::vector<Noted> writes_;
};

TEST(StateReport, IsWrittenBeforeTheProductAnswersTheChange) {
    TempFolder folder("kvsim-report");
    testkit::SimOptions options;
    options.eeprom = Bytes(4, 0xFF);
    options.stateReport = folder.File("state");
    auto owned = std::make_unique<NotingLine>(options.stateReport);
    // Taken before ownership moves to the product; it stays usable only as long as the product
    // keeps the line alive.
    NotingLine& line = *owned;
    testkit::SimulatedProduct product(options, std::move(owned));
    ASSERT_TRUE(product.Start());

    // Address 0x0002, low byte first, then the value 0x5A: the third of the four bytes changes.
    line.Send(testkit::SimulatedProduct::EncodeFrame({0xD1, {0x02, 0x00, 0x5A}}));
    NotingLine::Noted noted;
    ASSERT_TRUE(line.WaitForWrite(noted));
    // The first write is the acknowledgement itself, so the noted report shows what was on disk
    // when the answer left.
    EXPECT_EQ(noted.bytes, testkit::SimulatedProduct::EncodeFrame({0x51, {}}));
    Bytes eeprom;
    ASSERT_TRUE(EepromOf(noted.report, eeprom));
    EXPECT_EQ(eeprom, (Bytes{0xFF, 0xFF, 0x5A, 0xFF}));
}

TEST(StateReport, AProductThatCannotWriteItsReportDoesNotStart) {
    testkit::SimOptions options;
    // The folder does not exist, so the first report cannot be written and Start has to return
    // false.
    options.stateReport = "/nonexistent-folder/state";
    testkit::SimulatedProduct product(options);
    EXPECT_FALSE(product.Start());
}

} // namespace
