/*
 * Tests KVBuffer, the growing byte buffer with one-based indexes, and how KVPacket hands such a
 * buffer to the link library. The buffer keeps a content length apart from the size of its array,
 * and several tests look at the gap between the two. Misuse that counts as an assertion shows a
 * message box and throws AbandonError, while an index outside the array throws std::out_of_range.
 * The packet test replaces the library with a fake that records what is sent and returns a chosen
 * result.
 */
#include "app/core/ILinkApi.h"
#include "app/core/KVBuffer.h"
#include "app/core/KVDebug.h"
#include "app/core/KVLib.h"
#include "app/core/KVPacket.h"
#include "testkit/ui/RecordingUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kvapp;

namespace {

class BufferTest : public ::testing::Test {
protected:
    // With the recording UI attached, assertion boxes are collected in ui.boxes. It is detached
    // again after each test because the attachment is global and ui is not.
    void SetUp() override { KVDebug::Attach(&ui, nullptr); }
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }

    // Byte i holds the value i, so expected strings show directly which positions were taken.
    static KVBuffer Make(int n) {
        KVBuffer b;
        for (int i = 1; i <= n; ++i)
            b.Append(static_cast<uint8_t>(i));
        return b;
    }

    kvtest::RecordingUi ui;
};

TEST_F(BufferTest, GrowsByDoublingTheArray) {
    KVBuffer b;
    EXPECT_EQ(b.Capacity(), 0);
    std::vector<int32_t> capacities;
    for (int i = 1; i <= 9; ++i) {
        b.Append(static_cast<uint8_t>(i));
        capacities.push_back(b.Capacity());
    }
    // A full array doubles: the fifth byte finds 4 elements in use and makes it 8, the ninth makes
    // it 16.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(b.ToString(), "1 2 3 4 5 6 7 8 9");
    // Clear gives up the array too, not just the length.
    b.Clear();
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Length(), 0);
}

TEST_F(BufferTest, SplitsIntoPiecesInOrder) {
    const KVBuffer b = Make(12);
    // 12 bytes in pieces of 5 give 5, 5 and a remainder of 2.
    const std::vector<KVBuffer> pieces = b.Split(5);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].ToString(), "1 2 3 4 5");
    EXPECT_EQ(pieces[1].ToString(), "6 7 8 9 10");
    EXPECT_EQ(pieces[2].ToString(), "11 12");
    // An exact fit gives one piece with no empty one after it, and a piece size beyond the content
    // gives the whole content.
    EXPECT_EQ(b.Split(12).size(), 1u);
    EXPECT_EQ(b.Split(100).front().Length(), 12);
}

TEST_F(BufferTest, LimitsAreAssertions) {
    KVBuffer empty;
    KVBuffer full = Make(3);
    EXPECT_THROW(empty.Split(4), AbandonError);
    EXPECT_THROW(full.Split(0), AbandonError);
    EXPECT_THROW(empty.RemoveAtEnd(), AbandonError);
    // Appending a buffer to itself is refused, which leaves its length at 3.
    EXPECT_THROW(full.AppendBuffer(full), AbandonError);
    // One box for each of the four refused calls.
    EXPECT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(full.Length(), 3);
}

TEST_F(BufferTest, SetLengthFillsAndCuts) {
    KVBuffer b;
    b.SetLength(3, 0);
    EXPECT_EQ(b.ToString(), "0 0 0");
    // When cutting, the fill value plays no part.
    b.SetLength(1, 9);
    EXPECT_EQ(b.ToString(), "0");
    // Regrown places get the new fill value 9; the zeros cut off before do not come back.
    b.SetLength(3, 9);
    EXPECT_EQ(b.ToString(), "0 9 9");
}

TEST_F(BufferTest, AppendsRangesOfArraysAndBuffers) {
    KVBuffer b;
    // Both bounds are one-based and inclusive, so 2 to 3 takes 20 and 30.
    b.AppendArray(ByteArray::FromBytes({10, 20, 30, 40}), 2, 3);
    // A start after the end is an empty range and adds nothing, so 50 is missing from the result.
    b.AppendArray(ByteArray::FromBytes({50}), 2, 1);
    const KVBuffer other = Make(4);
    // Without an end the range runs to the last byte: 3 and 4.
    b.AppendBuffer(other, 3);
    // A start of -1 means from the beginning, so this adds 1 and 2.
    b.AppendBuffer(other, -1, 2);
    EXPECT_EQ(b.ToString(), "20 30 3 4 1 2");
    KVBuffer copy = b.Clone();
    // Writing to the clone must not reach the original, so the two may not share an array.
    copy.SetData(1, 99);
    EXPECT_EQ(b.Data(1), 20);
}

TEST_F(BufferTest, DataAndArraysUseOneBasedIndexes) {
    // Three appends grow the array 1, 2, 4, which leaves one spare element after the content.
    KVBuffer b = Make(3); // array upper bound 4
    EXPECT_EQ(b.Data(3), 3);
    b.SetData(4, 7); // spare element: no error, not content
    EXPECT_EQ(b.Data(4), 7);
    EXPECT_EQ(b.Length(), 3);
    // Access is checked against the array bound of 4, not the length of 3, so 5 is the first index
    // above that fails.
    EXPECT_THROW(b.Data(5), std::out_of_range);
    EXPECT_THROW(b.SetData(-1, 0), std::out_of_range);

    // The returned array is cut to the content: it ends at 3 and leaves out the 7 in the spare
    // element.
    const ByteArray content = b.GetDataArray();
    EXPECT_EQ(content.LowerBound(), 1);
    EXPECT_EQ(content.UpperBound(), 3);
    EXPECT_TRUE(KVLib::ByteArraysEqual(KVBuffer().GetDataArray(), ByteArray()));
    EXPECT_EQ(KVBuffer().ToString(), "");
}

// Records each packet and answers with result, so a test can see the exact call and choose whether
// it succeeds.
struct FakeSend : ILinkApi {
    // Only SendPacket matters here; the rest is never called.
    int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length) override {
        // The bytes are copied, so the record does not depend on the sender's buffer living on. A
        // null pointer is noted separately, because an empty vector alone would not tell it from a
        // zero length.
        sent.push_back({channel, data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>{},
                        data == nullptr});
        return result;
    }
    struct Sent {
        int32_t channel;
        std::vector<uint8_t> bytes;
        bool nullData;
    };
    std::vector<Sent> sent;
    // -1 is the library's yes; a test sets 0 to make sending fail.
    int32_t result = -1;

    // From here on the overrides do nothing or return 0 and leave output arguments untouched;
    // TimeDiff alone computes something.
    void EnumerateDevices() override {}
    int32_t GetDeviceCount() override { return 0; }
    void GetDeviceInfo(int32_t, std::u16string&, std::u16string&, std::u16string&, std::u16string&) override {
    }
    int32_t OpenDevice(int32_t) override { return 0; }
    void CloseDevice() override {}
    int32_t GetDeviceState2() override { return 0; }
    int32_t CheckForDriver() override { return 0; }
    int32_t ProgramDevice(const std::string&, const std::string&, const std::string&,
                          const std::string&) override {
        return 0;
    }
    int32_t SendQueue(int32_t&) override { return 0; }
    int32_t ReceivePacket(int32_t&, int32_t&) override { return 0; }
    int32_t ReceivePacketData(uint8_t*) override { return 0; }
    int32_t SendHello(int32_t) override { return 0; }
    int32_t ReceivedHello() override { return 0; }
    void ResetDevice() override {}
    int32_t TimeDiff(int32_t a, int32_t b) override { return a - b; }
    void SetDebugCallbacks(TraceProc, TraceProc, TraceProc, TraceProc) override {}
    int32_t SerReadLoad(const std::string&) override { return 0; }
    int32_t SerReadLineCount() override { return 0; }
    void SerReadLineGet(int32_t) override {}
    void SerReadClear() override {}
    int32_t SerLineArgCount() override { return 0; }
    void SerLineArgGet(int32_t, std::u16string&) override {}
    void SerLineArgSet(int32_t, const std::u16string&) override {}
    void SerLineClear() override {}
    void SerWriteAddLine() override {}
    int32_t SerWriteSave(const std::string&) override { return 0; }
    void SerWriteClear() override {}
    void SetImage(KVBitmap*) override {}
    void GetImage(KVBitmap*) override {}
    void GetImageSizes(int32_t&, int32_t&) override {}
    void ResetImage() override {}
    void SaveImage(std::u16string&) override {}
    void LoadImage(const std::u16string&) override {}
    void CacheImage(const std::u16string&) override {}
    void UncacheImage(const std::u16string&) override {}
    void ColorizeImage(int32_t, int32_t, int32_t) override {}
    void MakeTransparentImage(const std::u16string&, const std::u16string&, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void UC_Begin() override {}
    int32_t UC_GetState() override { return 0; }
    void UC_GetChangeLog(std::u16string&) override {}
    void UC_DownloadUpdate() override {}
    void UC_Reset() override {}
};

TEST_F(BufferTest, PacketsAreQueuedThroughTheLibrary) {
    FakeSend link;
    KVPacket empty;
    empty.SetChannel(127);
    // An empty packet is still sent, with a null pointer in place of data.
    EXPECT_TRUE(empty.Send(link));
    KVPacket packet;
    packet.SetChannel(0xD0);
    packet.buffer().Append(5);
    packet.buffer().Append(6);
    // The second send reports failure, yet it was passed on: two records follow.
    link.result = 0;
    EXPECT_FALSE(packet.Send(link));
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[0].channel, 127);
    EXPECT_TRUE(link.sent[0].nullData);
    EXPECT_EQ(link.sent[1].channel, 0xD0);
    EXPECT_EQ(link.sent[1].bytes, (std::vector<uint8_t>{5, 6}));
}

} // namespace
