/*
 * Encodes small pixel arrays and the service's banners as PNG, then takes the bytes apart again
 * with zlib to compare sizes, header fields and pixels. The reader walks the chunks in file order,
 * gathers the compressed data and inflates it once at the end. Its own checks fail the calling
 * test, so a test that decodes an image also tests its structure.
 */
#include "service/PngImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace pv::service {
namespace {

// Reads four bytes, highest first: 00 00 01 02 gives 258. The step through unsigned char matters
// where char is signed, as a byte such as 0x89 would otherwise spread ones into the higher bits.
std::uint32_t u32(const std::string& s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

struct Decoded {
    int width = 0;
    int height = 0;
    int depth = 0;
    int colour = 0;
    std::string raw; // inflated scanlines
    std::vector<std::string> chunks;
};

// A strict reader: checks the signature and every chunk's CRC, joins and inflates the data.
Decoded decode(const std::string& png) {
    Decoded d;
    // The checks in here are EXPECT, as gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::size_t at = 8;
    std::string idat;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = u32(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        // The CRC covers the four type bytes and the data but not the length field, hence the
        // start at 4 and the 4 added.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        EXPECT_EQ(u32(png, at + 8 + length), static_cast<std::uint32_t>(crc)) << type;
        d.chunks.push_back(type);
        if (type == "IHDR") {
            d.width = static_cast<int>(u32(data, 0));
            d.height = static_cast<int>(u32(data, 4));
            d.depth = data[8];
            d.colour = data[9];
        } else if (type == "IDAT") {
            idat += data;
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    // Room for the filter byte and RGB bytes of each row plus 16 spare: 3 by 2 gives 18 + 2 + 16 =
    // 36, though 20 are used. The spare room lets slightly too much data show up as a wrong size;
    // uncompress then sets size to the true count.
    uLongf size = static_cast<uLongf>(d.width) * d.height * 3 + d.height + 16;
    d.raw.resize(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(d.raw.data()), &size,
                         reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())),
              Z_OK);
    d.raw.resize(size);
    return d;
}

TEST(ServicePng, EncodesPixelsExactly) {
    const std::vector<std::uint8_t> px = {255, 0,  0,  0,  255, 0,  0,  0,  255,
                                          10,  20, 30, 40, 50,  60, 70, 80, 90};
    const Decoded d = decode(encodePng(3, 2, px));
    EXPECT_EQ(d.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.colour, 2);
    // A row is one filter byte and 3 * 3 colour bytes, so row 1 starts at raw[10] and its first
    // colour byte, raw[11], must equal px[9].
    ASSERT_EQ(d.raw.size(), 2u * (3 * 3 + 1));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(d.raw[static_cast<std::size_t>(y) * 10], '\0'); // no filter
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(static_cast<std::uint8_t>(d.raw[static_cast<std::size_t>(y) * 10 + 1 + i]),
                      px[y * 9 + i]);
        }
    }
}

TEST(ServicePng, RejectsPixelCountsThatDoNotFit) {
    // 2 by 2 pixels need 12 bytes, so 11 is one short. In the next case the empty array does match
    // a zero width, and the size itself is refused.
    EXPECT_TRUE(encodePng(2, 2, std::vector<std::uint8_t>(11)).empty());
    EXPECT_TRUE(encodePng(0, 2, {}).empty());
}

TEST(ServicePng, BannersAreFullSizeAndDiffer) {
    std::vector<std::string> raws;
    for (int slot = 1; slot <= 4; ++slot) {
        const Decoded d = decode(bannerPng(slot));
        EXPECT_EQ(d.width, 640);
        EXPECT_EQ(d.height, 100);
        EXPECT_EQ(d.raw.size(), 100u * (640 * 3 + 1));
        raws.push_back(d.raw);
    }
    for (std::size_t i = 0; i < raws.size(); ++i) {
        for (std::size_t j = i + 1; j < raws.size(); ++j) {
            EXPECT_NE(raws[i], raws[j]) << i << " " << j;
        }
    }
}

} // namespace
} // namespace pv::service
