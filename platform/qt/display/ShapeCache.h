#pragma once

#include "platform/display/Shape.h"

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <list>
#include <vector>

namespace pv::qt {

/// Large vector art that many snapshots share, such as the card behind every offer row, drawn
/// once into an image and copied from it. A drawing is kept for one set of items at one scale and
/// one offset within a pixel, so the copy lays down exactly the pixels that drawing the art again
/// would lay down on a clear image.
class ShapeCache {
public:
    struct Key {
        std::vector<ShapeItem> items;
        double m11 = 0, m22 = 0; // the scale on the device
        double fracX = 0, fracY = 0; // where the origin falls within a pixel
        double opacity = 1;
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
        m_entries.push_front({std::move(key), std::move(image), origin});
        while (m_entries.size() > maxEntries)
            m_entries.pop_back();
        return m_entries.front();
    }
    std::size_t size() const { return m_entries.size(); }

private:
    static constexpr std::size_t maxEntries = 8;
    std::list<Entry> m_entries; // the most recently used first
};

} // namespace pv::qt
