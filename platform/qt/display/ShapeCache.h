#pragma once

#include "platform/display/Shape.h"

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace pv::qt {

/// Vector art that many snapshots share, such as the card behind every offer row and the price
/// box on it, drawn once into an image and copied from it. A drawing is kept for one set of items
/// at one scale and one offset within a pixel, on one ground, so the copy lays down exactly the
/// pixels that drawing the art again would lay down on that ground.
class ShapeCache {
public:
    struct Key {
        std::vector<ShapeItem> items;
        double m11 = 0, m22 = 0; // the scale on the device
        double fracX = 0, fracY = 0; // where the origin falls within a pixel
        double opacity = 1;
        uint32_t ground = 0; // the one colour the art lies on, premultiplied ARGB; 0: clear
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QImage image;
        QPoint origin; // the image's top left, in pixels from the whole-pixel part of the origin
    };

    const Entry* find(const Key& key) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->key == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return &m_entries.front();
            }
        return nullptr;
    }
    const Entry& put(Key key, QImage image, QPoint origin) {
        m_bytes += static_cast<std::size_t>(image.sizeInBytes());
        m_entries.push_front({std::move(key), std::move(image), origin});
        while (m_entries.size() > 1 && (m_entries.size() > maxEntries || m_bytes > maxBytes)) {
            m_bytes -= static_cast<std::size_t>(m_entries.back().image.sizeInBytes());
            m_entries.pop_back();
        }
        return m_entries.front();
    }
    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

    /// A row's pieces (card, price box, badges, icons) in its four materials, and a screen's.
    static constexpr std::size_t maxEntries = 24;
    /// Four offer-row cards at a phone's scale, and room for the small pieces.
    static constexpr std::size_t maxBytes = 16u << 20;

private:
    std::list<Entry> m_entries; // the most recently used first
    std::size_t m_bytes = 0;
};

} // namespace pv::qt
