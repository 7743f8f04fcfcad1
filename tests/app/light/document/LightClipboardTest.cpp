// The light document's clipboard: what it holds and where it may be pasted.

#include "app/light/document/LightClipboard.h"
#include "app/light/LightSegment.h"
#include "app/light/document/SegmentColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(LightClipboardTest, FunctionCodesKeepTheClipboardOffBinaryTracks) {
    // Gathers segments into the column form that Copy takes. The list holds pointers, so the
    // segments themselves are not copied into it.
    const auto columns = [](std::initializer_list<const app::LightSegment*> segments) {
        app::SegmentColumns c;
        for (const app::LightSegment* s : segments)
            c.Append(*s);
        return c;
    };
    app::LightClipboard clipboard;
    // An empty clipboard cannot be pasted even on a track that is not binary, which is what false
    // stands for here.
    EXPECT_FALSE(clipboard.CanPasteOn(false));
    app::LightSegment plain;
    plain.SetBrightness(30);
    plain.SetTime(0.5);
    app::LightSegment proportional;
    proportional.SetFunctionCode(QStringLiteral("P"));
    proportional.SetBrightness2(70);

    clipboard.Copy(columns({&plain}));
    EXPECT_FALSE(clipboard.IsDataAdvanced());
    EXPECT_TRUE(clipboard.CanPasteOn(true));

    // One function code makes the whole clipboard advanced, the plain segment included. The 0 and
    // 0.01 expected below are the defaults of the values left unset.
    clipboard.Copy(columns({&plain, &proportional}));
    EXPECT_TRUE(clipboard.IsDataAdvanced());
    EXPECT_FALSE(clipboard.CanPasteOn(true));
    EXPECT_TRUE(clipboard.CanPasteOn(false));
    EXPECT_EQ(clipboard.Brightness(), (std::vector<int32_t>{30, 0}));
    EXPECT_EQ(clipboard.Brightness2(), (std::vector<int32_t>{0, 70}));
    EXPECT_EQ(clipboard.Time(), (std::vector<double>{0.5, 0.01}));

    // Copying nothing keeps what is there.
    EXPECT_FALSE(clipboard.Copy({}));
    EXPECT_EQ(clipboard.Count(), 2);
}

} // namespace
