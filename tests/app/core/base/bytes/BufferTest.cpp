/*
 * Exercises a growable byte buffer with one-based positions: growth, splitting, resizing,
 * appending ranges and copying out. The fixture attaches a recording UI to the static debug layer,
 * so failed assertions can be observed both as AbandonError and as recorded boxes. Misuse such as
 * splitting an empty buffer raises such an assertion, whereas an index outside the backing array
 * throws std::out_of_range.
 */
#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override { KVDebug::Attach(&ui, nullptr); }
    // Detaching keeps the static debug layer from holding a pointer to this fixture's UI after the
    // test.
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }

    // Each value equals its one-based position, so Make(3) holds 1 2 3 and expected ranges can be
    // read off directly.
    static KVBuffer Make(int n) {
        KVBuffer b;
        for (int i = 1; i <= n; ++i)
            b.Append(static_cast<uint8_t>(i));
        return b;
    }

    testkit::RecordingUi ui;
};

TEST_F(BufferTest, GrowsByDoublingTheArray) {
    KVBuffer b;
    EXPECT_EQ(b.Capacity(), 0);
    std::vector<int32_t> capacities;
    for (int i = 1; i <= 9; ++i) {
        b.Append(static_cast<uint8_t>(i));
        capacities.push_back(b.Capacity());
    }
    // The third append grows the array from 2 to 4 and the fourth fits; the fifth doubles it to 8
    // and the ninth to 16.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(b.ToString(), "1 2 3 4 5 6 7 8 9");
    b.Clear();
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Length(), 0);
}

TEST_F(BufferTest, SplitsIntoPiecesInOrder) {
    const KVBuffer b = Make(12);
    const std::vector<KVBuffer> pieces = b.Split(5);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].ToString(), "1 2 3 4 5");
    EXPECT_EQ(pieces[1].ToString(), "6 7 8 9 10");
    EXPECT_EQ(pieces[2].ToString(), "11 12");
    // A piece size equal to or above the length gives a single piece.
    EXPECT_EQ(b.Split(12).size(), 1u);
    EXPECT_EQ(b.Split(100).front().Length(), 12);
}

TEST_F(BufferTest, LimitsAreAssertions) {
    KVBuffer empty;
    KVBuffer full = Make(3);
    EXPECT_THROW(empty.Split(4), AbandonError);
    EXPECT_THROW(full.Split(0), AbandonError);
    EXPECT_THROW(empty.RemoveAtEnd(), AbandonError);
    EXPECT_THROW(full.AppendBuffer(full), AbandonError);
    // One box for each of the four refused calls; the length below shows that the refused
    // self-append changed nothing.
    EXPECT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(full.Length(), 3);
}

TEST_F(BufferTest, SetLengthFillsAndCuts) {
    KVBuffer b;
    b.SetLength(3, 0);
    EXPECT_EQ(b.ToString(), "0 0 0");
    // Cutting ignores the fill value; the later growth writes 9 only into the two new places and
    // keeps the 0.
    b.SetLength(1, 9);
    EXPECT_EQ(b.ToString(), "0");
    b.SetLength(3, 9);
    EXPECT_EQ(b.ToString(), "0 9 9");
}

TEST_F(BufferTest, AppendsRangesOfArraysAndBuffers) {
    KVBuffer b;
    // The numbers are first and last positions, so 2 to 3 takes 20 and 30. The next call's range,
    // 2 to 1, is empty and adds nothing.
    b.AppendArray(ByteArray::FromBytes({10, 20, 30, 40}), 2, 3);
    b.AppendArray(ByteArray::FromBytes({50}), 2, 1);
    const KVBuffer other = Make(4);
    // Without a last position the range runs to the end, giving 3 4; a first position of -1 starts
    // at the beginning, giving 1 2.
    b.AppendBuffer(other, 3);
    b.AppendBuffer(other, -1, 2);
    EXPECT_EQ(b.ToString(), "20 30 3 4 1 2");
    KVBuffer copy = b.Clone();
    copy.SetData(1, 99);
    EXPECT_EQ(b.Data(1), 20);
}

TEST_F(BufferTest, DataAndArraysUseOneBasedIndexes) {
    KVBuffer b = Make(3); // array upper bound 4
    EXPECT_EQ(b.Data(3), 3);
    b.SetData(4, 7); // spare element: no error, not content
    EXPECT_EQ(b.Data(4), 7);
    EXPECT_EQ(b.Length(), 3);
    // Position 4 is still inside the array, so 5 is the first one past it.
    EXPECT_THROW(b.Data(5), std::out_of_range);
    EXPECT_THROW(b.SetData(-1, 0), std::out_of_range);

    const ByteArray content = b.GetDataArray();
    EXPECT_EQ(content.LowerBound(), 1);
    // The copy stops at the length, leaving out the spare element written above.
    EXPECT_EQ(content.UpperBound(), 3);
    EXPECT_TRUE(KVLib::ByteArraysEqual(KVBuffer().GetDataArray(), ByteArray()));
    EXPECT_EQ(KVBuffer().ToString(), "");
}

} // namespace
