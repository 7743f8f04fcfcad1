// The image exports of libKVLib.so: bitmap exchange, image text and the cache.
#include "kvlib/include/KVLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A caller-owned bitmap with a padded stride, surrounded by guard bytes that
// the library must never touch.
class TestBitmap {
public:
    static constexpr uint8_t kGuard = 0xA5;
    // A 3x2 bitmap gets rows of 3 * 4 + 8 = 20 bytes, so 40 bytes lie between the two margins. All
    // storage starts as guard bytes; the loop then zeroes only the pixel bytes, leaving the 8
    // padding bytes of each row guarded.
    TestBitmap(int32_t width, int32_t height, int32_t padding = 8)
        : storage_(static_cast<size_t>(kMargin * 2 + (width * 4 + padding) * height), kGuard) {
        bitmap_ = {width, height, width * 4 + padding, storage_.data() + kMargin};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * 4; ++x)
                bitmap_.bits[y * bitmap_.stride + x] = 0;
    }
    KVBitmap* Get() { return &bitmap_; }
    uint8_t* Pixel(int32_t x, int32_t y) { return bitmap_.bits + y * bitmap_.stride + x * 4; }
    void SetRgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = Pixel(x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        // A fourth byte other than 0xFF shows that GetImage writes its own value there instead of
        // handing back what SetImage was given.
        p[3] = 0x11;
    }
    std::vector<uint8_t> Bgrx(int32_t x, int32_t y) { return {Pixel(x, y), Pixel(x, y) + 4}; }
    // True when every byte outside the pixel rows still holds the guard value.
    bool GuardsIntact() const {
        for (size_t i = 0; i < storage_.size(); ++i) {
            // Signed, so the leading margin gives negative offsets. In a 3x2 bitmap, offsets 12 to
            // 19 are padding and 20 starts row 1.
            auto offset = static_cast<int64_t>(i) - kMargin;
            bool inRow = offset >= 0 && offset < int64_t{bitmap_.stride} * bitmap_.height &&
                         offset % bitmap_.stride < bitmap_.width * 4;
            if (!inRow && storage_[i] != kGuard)
                return false;
        }
        return true;
    }

private:
    static constexpr int32_t kMargin = 64;
    std::vector<uint8_t> storage_;
    KVBitmap bitmap_{};
};

std::pair<int32_t, int32_t> Sizes() {
    // Start values no image can have, so a size the export did not write shows up.
    int32_t w = -1, h = -1;
    GetImageSizes(&w, &h);
    return {w, h};
}

std::u16string SaveText() {
    OleStr s = nullptr;
    SaveImage(&s);
    std::u16string text(s ? s : u"", OleStrLen(s));
    OleStrFree(s);
    return text;
}

// Lends the name to an export for one call. The string is freed right after, so a later lookup
// cannot depend on this allocation.
void WithName(const std::u16string& name, void (*action)(OleStr*)) {
    OleStr s = OleStrAlloc(name.data(), static_cast<uint32_t>(name.size()));
    action(&s);
    OleStrFree(s);
}

} // namespace

TEST(ImageExports, BitmapsRoundTripAndAreClippedToTheCallersSize) {
    TestBitmap in(3, 2);
    in.SetRgb(0, 0, 255, 0, 0);
    in.SetRgb(2, 1, 1, 2, 3);
    SetImage(in.Get());
    EXPECT_EQ(Sizes(), std::make_pair(3, 2));
    // A 5-byte header and 3 bytes for each of 6 pixels make 23 bytes, or 184 bits; at 6 bits a
    // character, rounded up, that is 31 characters.
    EXPECT_EQ(SaveText().size(), (8u * (5 + 3 * 2 * 3) + 5) / 6);

    struct Case {
        int32_t width, height;
    };
    for (Case c : {Case{3, 2}, Case{2, 1}, Case{5, 4}, Case{1, 3}}) {
        TestBitmap out(c.width, c.height);
        GetImage(out.Get());
        EXPECT_TRUE(out.GuardsIntact()) << c.width << "x" << c.height;
        EXPECT_EQ(out.Bgrx(0, 0), (std::vector<uint8_t>{0, 0, 255, 0xFF}));
        if (c.width >= 3 && c.height >= 2) {
            EXPECT_EQ(out.Bgrx(2, 1), (std::vector<uint8_t>{3, 2, 1, 0xFF}));
        }
        if (c.width > 3) { // beyond the image: untouched
            EXPECT_EQ(out.Bgrx(3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
        }
    }

    // Bitmaps that do not describe their rows are refused.
    TestBitmap bad(2, 2);
    // Copies only the descriptor, so the checks on bad reveal a write made through it. Two pixels
    // need 8 bytes a row.
    KVBitmap overlapping = *bad.Get();
    overlapping.stride = 4; // rows would overlap
    GetImage(&overlapping);
    EXPECT_TRUE(bad.GuardsIntact());
    EXPECT_EQ(bad.Bgrx(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    GetImage(nullptr);
    // In turn: a stride under the 8 bytes a row needs, a negative height, a zero width and null
    // bits. The good image is set again before each one, so the zero sizes prove that a refused
    // bitmap empties the current image.
    for (KVBitmap b : {KVBitmap{2, 2, 4, bad.Pixel(0, 0)}, KVBitmap{2, -2, 16, bad.Pixel(0, 0)},
                       KVBitmap{0, 2, 16, bad.Pixel(0, 0)}, KVBitmap{2, 2, 16, nullptr}}) {
        SetImage(in.Get());
        SetImage(&b);
        EXPECT_EQ(Sizes(), std::make_pair(0, 0));
    }
    SetImage(in.Get());
    SetImage(nullptr);
    EXPECT_EQ(Sizes(), std::make_pair(0, 0));
    GetImageSizes(nullptr, nullptr);
}

TEST(ImageExports, TextCacheAndColour) {
    OleStr text = OleStrAlloc(u"AQABAAH/AAA=", 12);
    LoadImage(&text);
    EXPECT_EQ(Sizes(), std::make_pair(1, 1));
    EXPECT_EQ(SaveText(), u"AQABAAH/AAA");
    // Cached before the tint, so that uncaching below can bring the pure red back.
    WithName(u"red", CacheImage);

    ColorizeImage(128 + 256, -1, 0); // low 8 bits: (128, 255, 0)
    TestBitmap out(1, 1);
    GetImage(out.Get());
    EXPECT_EQ(out.Bgrx(0, 0), (std::vector<uint8_t>{0, 0, 127, 0xFF})); // 255 * 128 >> 8

    WithName(u"red", UncacheImage);
    GetImage(out.Get());
    EXPECT_EQ(out.Bgrx(0, 0), (std::vector<uint8_t>{0, 0, 255, 0xFF}));

    // Unreadable text and unknown names give an empty image.
    OleStrReAlloc(&text, u"not an image", 12);
    // The first two characters decode to 0x9E, which is not the version byte 1 that an image
    // starts with.
    LoadImage(&text);
    EXPECT_EQ(Sizes(), std::make_pair(0, 0));
    EXPECT_EQ(SaveText(), u"");
    WithName(u"red", UncacheImage);
    WithName(u"never cached", UncacheImage);
    EXPECT_EQ(Sizes(), std::make_pair(0, 0));
    LoadImage(nullptr);
    ResetImage();
    EXPECT_EQ(Sizes(), std::make_pair(0, 0));
    OleStrFree(text);
}

TEST(ImageExports, MakeTransparentComposesFromTheCache) {
    // Mask 2x1, key black in both pixels; source 1x1 green.
    TestBitmap mask(2, 1);
    // The constructor left both pixels zero, which matches the black key passed below.
    SetImage(mask.Get());
    WithName(u"mask", CacheImage);
    TestBitmap source(1, 1);
    source.SetRgb(0, 0, 0, 200, 0);
    SetImage(source.Get());
    WithName(u"source", CacheImage);

    TestBitmap current(2, 1);
    current.SetRgb(0, 0, 9, 9, 9);
    current.SetRgb(1, 0, 9, 9, 9);
    SetImage(current.Get());
    OleStr maskName = OleStrAlloc(u"mask", 4);
    OleStr sourceName = OleStrAlloc(u"source", 6);
    // After the names come the source offset, the key colour and the fill colour, both colours as
    // red, green, blue. Only the low 8 bits count, so 3 + 256 fills with 3.
    MakeTransparentImage(&maskName, &sourceName, 0, 0, 0, 0, 0, 1, 2, 3 + 256);
    TestBitmap out(2, 1);
    GetImage(out.Get());
    EXPECT_EQ(out.Bgrx(0, 0), (std::vector<uint8_t>{0, 200, 0, 0xFF})); // source (0, 0)
    EXPECT_EQ(out.Bgrx(1, 0), (std::vector<uint8_t>{3, 2, 1, 0xFF}));   // outside the source: fill
    OleStrFree(maskName);
    OleStrFree(sourceName);
}
