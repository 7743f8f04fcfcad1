// QImages handed to the real libKVLib.so through their KVBitmap view.
#include "app/ui/ImageBitmap.h"
#include "app/core/binding/KVLibBinding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace app;

namespace {

class ImageBitmapTest : public ::testing::Test {
protected:
    // Puts a 3x2 picture into the library from an image that is not RGB32.
    void SetUp() override {
        QImage picture(3, 2, QImage::Format_RGB888);
        picture.fill(QColor(10, 20, 30));
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(2, 1, qRgb(1, 2, 3));
        // The view converts the caller's own image to RGB32, not a private copy, as the format
        // check below shows.
        ImageBitmap view(picture);
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        library.SetImage(view.get());
        // Zeros make the size checks fail if the library sets nothing.
        int32_t width = 0, height = 0;
        library.GetImageSizes(width, height);
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
    }

    KVLibBinding library{nullptr, std::getenv("KVLINK_OUT_DIR")};
};

TEST_F(ImageBitmapTest, TheLibraryDrawsIntoRowsWithTheImagesOwnStride) {
    // Three pixels of 4 bytes plus 8 bytes of padding give 20 per row. A library that assumed 12
    // would start the second row inside the first row's padding.
    constexpr int kStride = 3 * 4 + 8;
    // The QImage below borrows this buffer without owning it, so the buffer must outlive it. The
    // fill value shows up any write to the padding, bytes 12 to 19 and 32 to 39.
    std::vector<uchar> rows(kStride * 2, 0xA5);
    QImage drawn(rows.data(), 3, 2, kStride, QImage::Format_RGB32);
    ImageBitmap view(drawn);
    library.GetImage(view.get());

    EXPECT_EQ(drawn.bits(), rows.data()); // drawn in place, not into a copy
    // Two opposite corners and a filled pixel would expose swapped colour channels or flipped
    // rows.
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(drawn.pixel(2, 1), qRgb(1, 2, 3));
    for (int y = 0; y < 2; ++y)
        for (int x = 3 * 4; x < kStride; ++x)
            EXPECT_EQ(rows[y * kStride + x], 0xA5) << "padding of row " << y;
}

TEST_F(ImageBitmapTest, DrawingChangesTheViewedImageButNotItsCopies) {
    QImage drawn(3, 2, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    // The copy shares its pixels with drawn until one of them detaches. The view must detach drawn
    // before the library writes through it, or the copy would turn red as well.
    const QImage copy = drawn;
    ImageBitmap view(drawn);
    library.GetImage(view.get());
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 0, 0));
}

} // namespace
