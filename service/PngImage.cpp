/*
 * Builds PNG files in memory and draws the slot banners from arithmetic alone. bannerPng fills a
 * packed RGB buffer pixel by pixel and hands it to encodePng, which puts a filter byte before each
 * row, compresses the rows as one zlib stream and wraps the result in chunks. No state outlives a
 * call, so request threads can draw at the same time. A failed encoding comes back as an empty
 * string.
 */
#include "service/PngImage.h"

#include <algorithm>
#include <zlib.h>

namespace pv::service {

namespace {

// PNG stores integers with the most significant byte first, whatever the host's order: 640 (0x280)
// is written as 00 00 02 80.
void putU32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    // The checksum covers the four type letters and the data but not the length, which is why
    // those two are joined in body first.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    putU32(out, static_cast<std::uint32_t>(crc));
}

struct Rgb {
    std::uint8_t r, g, b;
};

} // namespace

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // The row loop reads width * 3 bytes per row straight from the buffer, so the size must fit
    // exactly: 640 by 100 needs 192000 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
        return {};
    }
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // filter type None
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * width * 3,
                   static_cast<std::size_t>(width) * 3);
    }
    // compressBound gives the worst case, so the buffer is large enough. compress2 then replaces
    // packedSize with the real length, to which the string is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.push_back(8); // bit depth
    header.push_back(2); // colour type RGB
    header.push_back(0); // compression
    header.push_back(0); // filter
    header.push_back(0); // no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", std::string());
    return out;
}

std::string bannerPng(int slot) {
    static const Rgb grounds[] = {{28, 64, 96}, {96, 44, 30}, {36, 84, 52}, {70, 52, 104}};
    static const Rgb accents[] = {{242, 178, 52}, {250, 226, 170}, {220, 240, 120}, {120, 210, 240}};
    // Keeps the index inside both tables: slot 3 gives 2, while slot 0 or 9 falls back to the
    // first slot's look.
    const int index = (slot >= 1 && slot <= 4 ? slot : 1) - 1;
    const Rgb ground = grounds[index];
    const Rgb accent = accents[index];
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kBannerWidth) * kBannerHeight * 3);
    for (int y = 0; y < kBannerHeight; ++y) {
        for (int x = 0; x < kBannerWidth; ++x) {
            Rgb c = ground;
            // A soft vertical shade, a diagonal accent band and one dot per slot number.
            const int shade = y / 4;
            c.r = static_cast<std::uint8_t>(std::min(255, c.r + shade));
            c.g = static_cast<std::uint8_t>(std::min(255, c.g + shade));
            c.b = static_cast<std::uint8_t>(std::min(255, c.b + shade));
            // The band moves two pixels left per row and repeats every 160: on row 10 it covers x
            // 460 to 469 and 620 to 629.
            const int band = (x + y * 2) % 160;
            if (band < 10 && x > 420) {
                c = accent;
            }
            for (int d = 0; d <= index; ++d) {
                const int cx = 40 + d * 36;
                const int dx = x - cx;
                const int dy = y - 50;
                // 144 is a radius of 12 squared. Slot 3 gets dots centred at x 40, 76 and 112.
                if (dx * dx + dy * dy <= 144) {
                    c = accent;
                }
            }
            if (y < 4 || y >= kBannerHeight - 4) {
                c = accent;
            }
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kBannerWidth + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return encodePng(kBannerWidth, kBannerHeight, px);
}

} // namespace pv::service
