#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pv::service {

// An 8-bit RGB image encoded as PNG (zlib-compressed, no filtering).
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

constexpr int kBannerWidth = 640;
constexpr int kBannerHeight = 100;

// The banner image of one slot (1 to 4), drawn in code: each slot has its own colours and marks.
std::string bannerPng(int slot);

} // namespace pv::service
