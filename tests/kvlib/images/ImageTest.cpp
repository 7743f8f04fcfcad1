/*
 * Checks the picture code directly, below the exported functions: the serialised bytes and their
 * text, channel scaling, and composition from cached images. An image travels through Serialize
 * and EncodeImageText, and returns through DecodeImageText and Image::Deserialize, which ignores
 * the surplus bytes that decoding can add. The store works on one current image: Cache files it
 * under a name, and MakeTransparent changes it in place using two cached images. The store test
 * therefore fills Current() before each Cache and before each composition whose pixels it compares
 * with fixed colours.
 */
#include "kvlib/images/Image.h"
#include "kvlib/images/ImageStore.h"
#include "kvlib/images/ImageText.h"

#include "testkit/bytes/TestBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvlib;
using testkit::bytes::Bytes;
using testkit::bytes::Vec;

namespace {

// Channels are stored red first, unlike the blue-first pixels of KVBitmap.
Image Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    Image image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return image;
}

std::vector<uint8_t> Rgb(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Version 1, then width 1 and height 1 as 16-bit values with the high byte first, then one red,
// green, blue pixel.
const std::vector<uint8_t> kRedBytes = {0x01, 0x00, 0x01, 0x00, 0x01, 0xFF, 0x00, 0x00};

} // namespace

TEST(ImageText, RedPixelSerialisesToTheDocumentedText) {
    Image red = Solid(1, 1, 255, 0, 0);
    EXPECT_EQ(Vec(red.Serialize()), kRedBytes);
    EXPECT_EQ(EncodeImageText(red.Serialize()), u"AQABAAH/AAA");
    ByteBuffer decoded = DecodeImageText(u"AQABAAH/AAA");
    // Eleven characters carry 66 bits. The image fills 64 of them, and the decoder rounds the last
    // 2 up to a ninth byte, which is zero.
    std::vector<uint8_t> withTrailingZero = kRedBytes;
    withTrailingZero.push_back(0);
    EXPECT_EQ(Vec(decoded), withTrailingZero);
    for (std::u16string text : {u"AQABAAH/AAA", u"AQABAAH/AAA="}) {
        Image back = Image::Deserialize(DecodeImageText(text));
        EXPECT_EQ(back.Width(), 1u);
        EXPECT_EQ(back.Height(), 1u);
        EXPECT_EQ(back.Pixels(), red.Pixels());
    }
}

TEST(ImageText, LengthsAndTolerantReading) {
    // n bytes give ceil(8n / 6) characters, and reading them back gives the bytes.
    std::vector<uint8_t> data = {0xFB, 0xFF, 0xBF, 0x00, 0x10, 0x83};
    for (size_t n = 0; n <= data.size(); ++n) {
        ByteBuffer bytes = Bytes({data.begin(), data.begin() + static_cast<long>(n)});
        std::u16string text = EncodeImageText(bytes);
        EXPECT_EQ(text.size(), (8 * n + 5) / 6) << n;
        ByteBuffer back = DecodeImageText(text);
        // Only the first n bytes are compared because decoding may add one: a single byte becomes
        // 2 characters, whose 12 bits read back as 2 bytes.
        EXPECT_EQ(std::vector<uint8_t>(back.Data(), back.Data() + n), Vec(bytes)) << n;
    }
    EXPECT_EQ(EncodeImageText(Bytes({0xFB, 0xFF, 0xBF})), u"+/+/");
    struct Case {
        std::u16string text;
        std::vector<uint8_t> bytes;
    };
    // Leftover bits fill the high end of a last byte: one slash is six set bits, giving 0xFC, and
    // two give 0xFF, 0xF0. The padding sign also counts as 0, so four of them are three zero
    // bytes.
    const Case cases[] = {
        {u"", {}},
        {u"/", {0xFC}},
        {u"//", {0xFF, 0xF0}},
        {u"====", {0, 0, 0}},
        // Characters outside the alphabet, wide ones included, count as 0.
        {u"\u0141/*/", {0x03, 0xF0, 0x3F}},
        {u"+/+/A", {0xFB, 0xFF, 0xBF, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vec(DecodeImageText(c.text)), c.bytes);
}

TEST(Image, ReadingSerialisedBytesRejectsWhatIsNotAnImage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t width, height;
    };
    // In the size cases 0x10, 0x00 is 4096, one above the largest side. The last case is within
    // that limit at 4095x4095, but would need 50307075 pixel bytes and has none.
    const Case cases[] = {
        {"red pixel", kRedBytes, 1, 1},
        {"trailing bytes ignored", {0x01, 0x00, 0x01, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x42, 0x43}, 1, 1},
        {"zero width keeps its height", {0x01, 0x00, 0x00, 0x00, 0x05}, 0, 5},
        {"short header", {0x01, 0x00, 0x01, 0x00}, 0, 0},
        {"other version", {0x02, 0x00, 0x01, 0x00, 0x01, 0xFF, 0x00, 0x00}, 0, 0},
        {"pixels cut", {0x01, 0x00, 0x01, 0x00, 0x01, 0xFF, 0x00}, 0, 0},
        {"width 4096", {0x01, 0x10, 0x00, 0x00, 0x01}, 0, 0},
        {"height 4096", {0x01, 0x00, 0x01, 0x10, 0x00}, 0, 0},
        {"huge sides, no pixels", {0x01, 0x0F, 0xFF, 0x0F, 0xFF}, 0, 0},
    };
    for (const auto& c : cases) {
        Image image = Image::Deserialize(Bytes(c.bytes));
        EXPECT_EQ(image.Width(), c.width) << c.what;
        EXPECT_EQ(image.Height(), c.height) << c.what;
    }
    // Sides of 4096 or more, or an empty image, have no serialised form.
    EXPECT_EQ(Image(4096, 1).Serialize().Size(), 0u);
    EXPECT_EQ(Image(1, 4096).Serialize().Size(), 0u);
    EXPECT_EQ(Image().Serialize().Size(), 0u);
    // 4095 is the largest side that serialises: 5 + 24570 = 24575 bytes.
    EXPECT_EQ(Image(4095, 2).Serialize().Size(), 5u + 4095 * 2 * 3);
}

TEST(Image, ColorizeScalesEachChannel) {
    struct Case {
        uint8_t r, g, b;
        std::vector<uint8_t> expected;
    };
    // A channel becomes value * k >> 8, so k = 128 turns 200 into 100. A k of 255 must leave the
    // channel unchanged, where the plain formula would turn 200 into 199.
    const Case cases[] = {
        {128, 255, 0, {100, 100, 0}},
        {255, 255, 255, {200, 100, 50}},
        {0, 0, 0, {0, 0, 0}},
        {1, 254, 64, {0, 99, 12}}, // k = 1, 254, 64
    };
    for (const auto& c : cases) {
        Image image = Solid(2, 1, 200, 100, 50);
        image.Colorize(c.r, c.g, c.b);
        EXPECT_EQ(Rgb(image, 0, 0), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(Rgb(image, 1, 0), c.expected);
    }
}

TEST(ImageStore, MakeTransparentReadsOnlyInsideMaskAndSource) {
    ImageStore store;
    // Mask 3x2: key colour (1,2,3) everywhere except pixel (1,0).
    store.Current() = Solid(3, 2, 1, 2, 3);
    // Differs from the key in red alone, which is enough for the pixel not to match.
    store.Current().Pixel(1, 0)[0] = 9;
    store.Cache(u"mask");
    Image source = Solid(2, 2, 0, 0, 0);
    // Red becomes 10 * x + y, so a copied pixel tells which source position it came from.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            source.Pixel(x, y)[0] = static_cast<uint8_t>(10 * x + y);
    store.Current() = source;
    store.Cache(u"source");

    const ImageStore::Rgb key{1, 2, 3};
    const ImageStore::Rgb fill{7, 7, 7};
    // x = -1: column 0 of every masked row is outside the source.
    store.Current() = Solid(3, 2, 50, 50, 50);
    // The offset is added to the mask position: (1, 1) reads source (0, 1), which holds 1, and (2,
    // 0) reads source (1, 0), which holds 10.
    store.MakeTransparent(u"mask", u"source", -1, 0, key, fill);
    EXPECT_EQ(Rgb(store.Current(), 0, 0), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(Rgb(store.Current(), 0, 1), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(Rgb(store.Current(), 1, 0), (std::vector<uint8_t>{50, 50, 50})); // not masked
    EXPECT_EQ(Rgb(store.Current(), 1, 1), (std::vector<uint8_t>{1, 0, 0}));    // source (0, 1)
    EXPECT_EQ(Rgb(store.Current(), 2, 0), (std::vector<uint8_t>{10, 0, 0}));   // source (1, 0)

    // A current image larger than the mask: pixels beyond the mask stay.
    store.Current() = Solid(5, 4, 50, 50, 50);
    // These offsets put every masked pixel outside the source. Column 1 + 0x7FFFFFFF is 2^31, one
    // more than int32_t can hold.
    store.MakeTransparent(u"mask", u"source", 0x7FFFFFFF, -0x7FFFFFFF - 1, key, fill);
    EXPECT_EQ(Rgb(store.Current(), 0, 0), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(Rgb(store.Current(), 3, 0), (std::vector<uint8_t>{50, 50, 50}));
    EXPECT_EQ(Rgb(store.Current(), 0, 2), (std::vector<uint8_t>{50, 50, 50}));

    // Unknown names are empty images: nothing matches, nothing changes.
    Image before = store.Current();
    store.MakeTransparent(u"no mask", u"no source", 0, 0, key, fill);
    EXPECT_EQ(store.Current().Pixels(), before.Pixels());
    // Unlike composing with unknown names, uncaching one replaces the current image with an empty
    // one.
    store.Uncache(u"no mask");
    EXPECT_TRUE(store.Current().IsEmpty());
}
