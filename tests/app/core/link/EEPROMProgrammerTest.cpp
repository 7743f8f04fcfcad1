/*
 * Runs the EEPROM programmer against a fake link whose far end is a simulated memory. A request
 * goes from the programmer through the link to the fake API, whose handler records it and answers
 * on channel 0x50 for reads or 0x51 for writes; the link then emits the reply, and a signal
 * connection passes it back to the programmer. The tests compare the recorded requests, the
 * memory, the progress signals, the error boxes and the elapsed clock time. Faults are set on the
 * simulated product before the call under test, since the reply is produced while that call waits.
 */
#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "testkit/link/LinkHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace app;
using namespace testkit;

namespace {

const QString kWriteTimedOut =
    "Write timed out.\n\nIf this problem occurs often, try connecting through a powered USB hub.";

// A product's EEPROM behind the fake link: answers 0xD0 reads and 0xD1
// writes, with switches for the faults the engine must survive.
struct EEPROMProduct {
    // Covers all 16-bit addresses, so 0xFFFF is still a valid index. Bytes that no test has
    // written read as 0xFF.
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0xFF);
    std::function<bool(int address, int length)> acceptWrite = [](int, int) { return true; };
    bool answerReads = true;
    int readReplyExtra = 0;                    // bytes added to (or removed from) every read reply
    int corruptAddress = -1;                   // stores the inverted byte there
    std::vector<std::pair<int, Bytes>> writes; // every write request: address, data
    std::vector<Bytes> reads;                  // every read request's payload

    // The handler keeps a pointer to this object, so the product must stay where it is while
    // attached. Assigning a fresh EEPROMProduct to the fixture's member resets its state without
    // moving it.
    void Attach(FakeLinkApi& api) {
        api.OnSent = [this, &api](const WirePacket& p) {
            if (p.channel == 0xD0 && p.payload.size() == 3) {
                // Recorded before the answerReads switch, so a request left unanswered still shows
                // up in the list.
                reads.push_back(p.payload);
                if (!answerReads) {
                    return;
                }
                // The address travels low byte first: 0x34, 0x12 gives 52 + 256 * 18 = 0x1234.
                const int address = p.payload[0] + 256 * p.payload[1];
                const int length = p.payload[2] + readReplyExtra;
                api.Receive(0x50, Bytes(memory.begin() + address, memory.begin() + address + length));
            } else if (p.channel == 0xD1 && p.payload.size() >= 2) {
                const int address = p.payload[0] + 256 * p.payload[1];
                Bytes data(p.payload.begin() + 2, p.payload.end());
                // Recorded before acceptWrite decides, which lets the tests count refused tries as
                // well.
                writes.emplace_back(address, data);
                // A refused write changes no memory and gets no acknowledgement, so the programmer
                // has to wait out its time limit.
                if (!acceptWrite(address, static_cast<int>(data.size()))) {
                    return;
                }
                for (size_t i = 0; i < data.size(); ++i) {
                    const int at = address + static_cast<int>(i);
                    // The corrupted byte is still acknowledged below, so only the read-back can
                    // reveal it.
                    memory[static_cast<size_t>(at)] =
                        at == corruptAddress ? static_cast<uint8_t>(~data[i]) : data[i];
                }
                api.Receive(0x51);
            }
        };
    }
};

// Values wrap after 255: Counting(255, 7) holds 7 to 255 and then 0 to 5.
KVBuffer Counting(int length, uint8_t first = 1) {
    KVBuffer b;
    for (int i = 0; i < length; ++i) {
        b.Append(static_cast<uint8_t>(first + i));
    }
    return b;
}

// Starts each test with a link that is already connected and identified, so packets and boxes come
// from the call under test. Both progress signals are collected as pairs of bytes done and total.
class EEPROMTest : public testing::Test {
protected:
    EEPROMTest() : programmer(*h.link, h.ui) {
        h.ConnectIdentified(Identification(255, 1));
        product.Attach(h.api);
        // The owning editor forwards every packet, as the editors do.
        QObject::connect(h.link.get(), &KVCommLink::PacketReceived, &programmer,
                         &GenericEEPROMProgrammer::ProcessPacket);
        QObject::connect(&programmer, &GenericEEPROMProgrammer::Reading,
                         [this](int32_t d, int32_t t) { reading.emplace_back(d, t); });
        QObject::connect(&programmer, &GenericEEPROMProgrammer::Writing,
                         [this](int32_t d, int32_t t) { writing.emplace_back(d, t); });
        h.ui.SetBusyCursor(true); // editors show the hourglass during device work
    }

    // The one box shown, checked for the error form.
    void ExpectErrorBoxes(const QStringList& texts) {
        // Must be an assertion that stops here, because the loop indexes texts by the position of
        // each box.
        ASSERT_EQ(h.ui.boxes.size(), static_cast<size_t>(texts.size()));
        for (size_t i = 0; i < h.ui.boxes.size(); ++i) {
            EXPECT_EQ(h.ui.boxes[i].text, texts[static_cast<qsizetype>(i)]);
            EXPECT_EQ(h.ui.boxes[i].title, "Error");
            EXPECT_EQ(h.ui.boxes[i].icon, MessageIcon::Critical);
            // The cursor was set busy beforehand, so this shows that the programmer takes the
            // hourglass away before it opens the box.
            EXPECT_FALSE(h.ui.boxes[i].busyWhenShown);
        }
    }

    // Declared ahead of programmer, whose constructor takes the link and the UI from it; members
    // are built in declaration order.
    LinkHarness h;
    EEPROMProduct product;
    GenericEEPROMProgrammer programmer;
    std::vector<std::pair<int32_t, int32_t>> reading;
    std::vector<std::pair<int32_t, int32_t>> writing;
};

TEST_F(EEPROMTest, ReadsARange) {
    for (int i = 0; i < 5; ++i) {
        product.memory[0x1234 + i] = static_cast<uint8_t>(10 * i);
    }
    KVBuffer buffer;
    ASSERT_TRUE(programmer.ReadEEPROM(0x1234, 5, buffer));
    EXPECT_EQ(buffer.ToString(), "0 10 20 30 40");
    EXPECT_EQ(product.reads, std::vector<Bytes>{Bytes({0x34, 0x12, 5})});
    // Progress is reported once before the request and once when the reply is in.
    EXPECT_EQ(reading, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, 5}}));
    EXPECT_TRUE(h.ui.boxes.empty());
}

TEST_F(EEPROMTest, ReadOfNothingSendsNothing) {
    // Filled beforehand to show that a read of zero bytes empties the caller's buffer instead of
    // leaving old data in it.
    KVBuffer buffer = Counting(3);
    EXPECT_TRUE(programmer.ReadEEPROM(100, 0, buffer));
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_TRUE(h.api.sent.empty());
    EXPECT_THROW(programmer.ReadEEPROM(0, 256, buffer), AbandonError); // a caller's limit
}

TEST_F(EEPROMTest, ReadWithoutTheRightReplyTimesOut) {
    const struct {
        const char* name;
        std::function<void(EEPROMProduct&, FakeLinkApi&)> fault;
    } cases[] = {
        {"silent product", [](EEPROMProduct& p, FakeLinkApi&) { p.answerReads = false; }},
        {"a stray acknowledgement instead",
         [](EEPROMProduct& p, FakeLinkApi& api) {
             p.answerReads = false;
             // Arrives before the read starts and must not end its wait: only a reply on 0x50
             // does.
             api.Receive(0x51);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        product = EEPROMProduct();
        product.Attach(h.api);
        c.fault(product, h.api);
        h.ui.boxes.clear();
        // Set again for each case; otherwise the check that the box appears without the hourglass
        // would prove nothing after the first one.
        h.ui.SetBusyCursor(true);
        const uint32_t start = h.clock.Milliseconds();
        KVBuffer buffer;
        EXPECT_FALSE(programmer.ReadEEPROM(16, 4, buffer));
        EXPECT_EQ(buffer.Length(), 0);
        ExpectErrorBoxes({"Read timed out."});
        EXPECT_GE(h.clock.Milliseconds() - start, 500u);
        // The upper bound rules out a second try: a read is sent once, and repeating it would take
        // about 1000 ms.
        EXPECT_LE(h.clock.Milliseconds() - start, 502u);
    }
}

TEST_F(EEPROMTest, AReadReplyOfAnyLengthEndsTheWaitAndIsHandedOverAsItCame) {
    // Replies of 3, 5 and 0 bytes to a request for 4. The empty one matters most: an empty buffer
    // cannot be taken as a sign that no reply came.
    for (int extra : {-1, 1, -4}) {
        SCOPED_TRACE(extra);
        product.readReplyExtra = extra;
        const uint32_t start = h.clock.Milliseconds();
        KVBuffer buffer;
        EXPECT_TRUE(programmer.ReadEEPROM(16, 4, buffer));
        EXPECT_EQ(buffer.Length(), 4 + extra);
        EXPECT_LT(h.clock.Milliseconds() - start, 10u); // the reply ended the wait
    }
    EXPECT_TRUE(h.ui.boxes.empty());
}

TEST_F(EEPROMTest, AReadReplyDoesNotPassForAWriteAcknowledgement) {
    // A read reply that comes late (or is repeated) would otherwise count as
    // the acknowledgement of a write the product never took.
    product.acceptWrite = [this](int, int) {
        // Sends data on the read channel, then refuses, so no 0x51 follows.
        h.api.Receive(0x50, {0xFF});
        return false;
    };
    EXPECT_FALSE(programmer.WriteEEPROM(40, Counting(1)));
    // Eight tries of the whole chunk and four of its first byte; for a one-byte chunk both kinds
    // of request look the same.
    EXPECT_EQ(product.writes.size(), 12u);
    ExpectErrorBoxes({kWriteTimedOut});
}

TEST_F(EEPROMTest, WritesInChunksOfTheBufferSizeThenVerifies) {
    const struct {
        int32_t ucBufferSize;
        int32_t address;
        int length;
        // Each request carries four bytes fewer than the buffer size, up to the cap: 5 gives 1, 64
        // gives 60, and 400 would give 396 but is held to 250. The last chunk takes the rest, so
        // 100 bytes split into 60 and 40.
        std::vector<int> chunks;
    } cases[] = {
        {5, 0x0100, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {64, 0x2000, 100, {60, 40}},
        {400, 0xFF00, 255, {250, 5}}, // never more than 250 bytes per request
        {5, 0xFFFF, 1, {1}},          // the last address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ucBufferSize);
        product = EEPROMProduct();
        product.Attach(h.api);
        writing.clear();
        programmer.SetUCBufferSize(c.ucBufferSize);
        const KVBuffer data = Counting(c.length, 7);
        ASSERT_TRUE(programmer.WriteEEPROM(c.address, data));
        ASSERT_EQ(product.writes.size(), c.chunks.size());
        int at = c.address;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(product.writes[i].first, at);
            EXPECT_EQ(product.writes[i].second.size(), static_cast<size_t>(c.chunks[i]));
            at += c.chunks[i];
        }
        for (int i = 0; i < c.length; ++i) {
            // KVBuffer counts its bytes from 1, the memory from 0.
            ASSERT_EQ(product.memory[static_cast<size_t>(c.address + i)], data.Data(i + 1));
        }
        EXPECT_EQ(product.reads.size(), 1u); // the verifying read-back
        // One progress report covers the whole write, however many chunks it took.
        EXPECT_EQ(writing, (std::vector<std::pair<int32_t, int32_t>>{{c.length, c.length}}));
        EXPECT_TRUE(h.ui.boxes.empty());
    }
}

TEST_F(EEPROMTest, UnacknowledgedChunkIsTriedEightTimesWholeThenFourTimesPerByte) {
    programmer.SetUCBufferSize(7); // 3 data bytes per request
    product.acceptWrite = [](int, int) { return false; };
    const uint32_t start = h.clock.Milliseconds();
    EXPECT_FALSE(programmer.WriteEEPROM(40, Counting(3)));
    ASSERT_EQ(product.writes.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(product.writes[i].first, 40);
        // The single-byte tries all go to address 40: once the first byte fails four times the
        // write is given up, and 41 and 42 are never tried alone.
        EXPECT_EQ(product.writes[i].second.size(), i < 8 ? 3u : 1u);
    }
    EXPECT_GE(h.clock.Milliseconds() - start, 12u * 550u); // each: 500 ms wait, 50 ms pause
    ExpectErrorBoxes({kWriteTimedOut});
    EXPECT_TRUE(writing.empty());
    // A failed write is not verified.
    EXPECT_TRUE(product.reads.empty());
}

TEST_F(EEPROMTest, ByteByByteRetryFinishesAChunkTheProductTakesOnlyInSingleBytes) {
    programmer.SetUCBufferSize(7);
    int refusedSecondByte = 0;
    // Whole chunks return early, and the address test short-circuits, so the counter moves only
    // for single writes to 41. It refuses at 1, 2 and 3 and accepts at 4.
    product.acceptWrite = [&](int address, int length) {
        if (length > 1) {
            return false;
        }
        // The second byte needs all four tries.
        return address != 41 || ++refusedSecondByte > 3;
    };
    EXPECT_TRUE(programmer.WriteEEPROM(40, Counting(3, 200)));
    // Requests 0 to 7 carry the whole chunk, 8 is byte 40, 9 to 12 are the four tries of byte 41,
    // and 13 is byte 42.
    ASSERT_EQ(product.writes.size(), 8u + 1 + 4 + 1);
    EXPECT_EQ(product.writes[8].first, 40);
    EXPECT_EQ(product.writes[9].first, 41);
    EXPECT_EQ(product.writes[13].first, 42);
    EXPECT_EQ(product.memory[40], 200);
    EXPECT_EQ(product.memory[42], 202);
    EXPECT_TRUE(h.ui.boxes.empty());
}

TEST_F(EEPROMTest, VerifyFailuresAreReported) {
    const struct {
        const char* name;
        std::function<void(EEPROMProduct&)> fault;
        // Listed in the order shown. An unanswered read-back gives two boxes, the read's own and
        // then the one from the verification.
        QStringList boxes;
    } cases[] = {
        {"one byte differs",
         [](EEPROMProduct& p) { p.corruptAddress = 13; },
         {"The EEPROM written does not match the EEPROM read.\n\nYou may want to try programming again."}},
        {"read-back one byte short",
         [](EEPROMProduct& p) { p.readReplyExtra = -1; },
         {"The EEPROM written does not match the EEPROM read.\n\nYou may want to try programming again."}},
        {"read-back unanswered",
         [](EEPROMProduct& p) { p.answerReads = false; },
         {"Read timed out.", "Couldn't read back the EEPROM to verify it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        product = EEPROMProduct();
        product.Attach(h.api);
        c.fault(product);
        h.ui.boxes.clear();
        h.ui.SetBusyCursor(true);
        // Fills addresses 10 to 17, so the corrupted address 13 holds the fourth byte: 4 is stored
        // as 0xFB.
        EXPECT_FALSE(programmer.WriteEEPROM(10, Counting(8)));
        ExpectErrorBoxes(c.boxes);
    }
}

TEST_F(EEPROMTest, RangesTheRequestsCannotCarryAreRefusedBeforeSending) {
    KVBuffer buffer;
    EXPECT_FALSE(programmer.ReadEEPROM(65535, 2, buffer));
    EXPECT_FALSE(programmer.ReadEEPROM(-1, 1, buffer));
    // The last address is 65530 + 7 - 1 = 65536, one past the end.
    EXPECT_FALSE(programmer.WriteEEPROM(65530, Counting(7)));
    EXPECT_FALSE(programmer.WriteEEPROM(0, Counting(256))); // its verify could not read it back
    EXPECT_TRUE(h.api.sent.empty());
    ExpectErrorBoxes({"The EEPROM range 65535 to 65536 lies outside the addresses 0 to 65535.",
                      "The EEPROM range -1 to -1 lies outside the addresses 0 to 65535.",
                      "The EEPROM range 65530 to 65536 lies outside the addresses 0 to 65535.",
                      "Can't write 256 bytes at once: at most 255 bytes can be read back to verify them."});
    EXPECT_TRUE(programmer.WriteEEPROM(0, KVBuffer())); // nothing to write
}

TEST_F(EEPROMTest, ALostLinkEndsEveryWaitAtOnce) {
    h.api.Unplug();
    // Lets the link notice the unplugging, so that it is no longer ready when the write begins.
    h.Tick();
    ASSERT_FALSE(h.link->ready());
    const uint32_t start = h.clock.Milliseconds();
    EXPECT_FALSE(programmer.WriteEEPROM(0, Counting(2)));
    // Only the 50 ms pauses between the 8 + 4 tries pass.
    EXPECT_EQ(h.clock.Milliseconds() - start, 12u * 50u);
    ExpectErrorBoxes({kWriteTimedOut});
}

// Uses its own harness instead of the fixture, which would already be connected.
TEST(EEPROMConnect, ReportsWhyItCouldNotConnect) {
    LinkHarness h;
    GenericEEPROMProgrammer programmer(*h.link, h.ui);
    EXPECT_FALSE(programmer.Connect("KVLink.EEPROMEditorControl", "microcontroller", true));
    h.api.attached = {NativeAdapter()};
    h.Tick();
    EXPECT_FALSE(programmer.Connect("KVLink.EEPROMEditorControl", "microcontroller", true)); // silent product
    ASSERT_EQ(h.ui.boxes.size(), 2u);
    EXPECT_EQ(h.ui.boxes[0].text, "No KVLink is connected.");
    EXPECT_EQ(h.ui.boxes[1].text, "Unable to connect to the microcontroller.");
    h.IdentifyOnHello(Identification(3, 1));
    // Device type 3.1 belongs to the relay class, so asking for exactly that class succeeds.
    EXPECT_TRUE(programmer.Connect("KVLink.KVRelayControl", "relay switch", false));
    // Has to be arranged before Disconnect, which performs the exit exchange with the product.
    h.AcknowledgeExit();
    programmer.Disconnect(false);
    EXPECT_FALSE(h.link->ready());
    EXPECT_EQ(h.api.SentOn(127).size(), 1u);
}

} // namespace
