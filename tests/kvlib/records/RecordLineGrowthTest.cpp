// Lines of very many arguments: reading and building them must cost memory
// traffic in proportion to the line, not to its square. A file of a few
// hundred bytes can hold a line of millions of empty arguments.
#include "kvlib/records/RecordFile.h"
#include "kvlib/records/RecordFileCodec.h"

#include "testkit/files/TempFolder.h"

#include "AllocationBudget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kvlib;
using recordtest::AllocationBudget;
using testkit::TempFolder;

namespace {

constexpr uint32_t kArgs = 1000000;
// Generous: the encoded line takes 2 bytes per empty argument and the line
// 4 bytes of offsets; a few copies of each stay far below this.
constexpr size_t kBudget = size_t{64} * kArgs;

} // namespace

TEST(RecordLineGrowth, AMillionEmptyArgumentsAreBuiltSavedAndReadInLinearWork) {
    TempFolder dir;
    std::string path = dir.File("wide.kvl");
    RecordFile records;
    {
        AllocationBudget budget(kBudget);
        for (uint32_t i = 0; i < kArgs; ++i)
            ASSERT_TRUE(records.LineArgSet(static_cast<int32_t>(i), u""));
        records.WriteAddLine();
    }
    ASSERT_EQ(records.WriteSave(path), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_LT(st.st_size, 1000); // the hostile file is tiny

    RecordFile reader;
    AllocationBudget budget(kBudget);
    ASSERT_EQ(reader.ReadLoad(path), 0);
    ASSERT_EQ(reader.ReadLineCount(), 1u);
    reader.ReadLineGet(0);
    EXPECT_EQ(reader.LineArgCount(), kArgs);
    EXPECT_TRUE(reader.Line().Arg(kArgs - 1).empty());
}

TEST(RecordLineGrowth, AppendingAndDecodingStayLinear) {
    RecordLine line;
    {
        AllocationBudget budget(kBudget);
        for (uint32_t i = 0; i < kArgs; ++i)
            ASSERT_TRUE(line.Append(i % 2 ? u"a" : u""));
    }
    ByteBuffer bytes = EncodeLine(line);
    RecordLine decoded;
    AllocationBudget budget(kBudget);
    DecodeLine(bytes, decoded);
    ASSERT_EQ(decoded.ArgCount(), kArgs);
    EXPECT_EQ(decoded.Arg(kArgs - 1), u"a");
}
