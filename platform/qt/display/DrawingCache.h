#pragma once

#include "display/DisplayObject.h"

#include <QImage>

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace pv::qt {

/// The kept drawings of objects marked `cacheAsBitmap`: each is valid while the object's content
/// revision and its scale on the device stay the same.
class DrawingCache {
public:
    struct Entry {
        std::weak_ptr<const bool> life;
        uint64_t revision = 0;
        double scaleX = 0, scaleY = 0;
        QImage image;
    };

    /// The entry for `obj` if it still shows what `obj` draws at that scale, else null.
    const Entry* valid(const DisplayObject& obj, double scaleX, double scaleY) const {
        auto it = m_entries.find(&obj);
        if (it == m_entries.end() || it->second.life.expired() ||
            it->second.revision != obj.contentRevision() || it->second.scaleX != scaleX ||
            it->second.scaleY != scaleY)
            return nullptr;
        return &it->second;
    }

    const Entry& put(const DisplayObject& obj, double scaleX, double scaleY, QImage image) {
        Entry& e = m_entries[&obj];
        e = {obj.lifeToken(), obj.contentRevision(), scaleX, scaleY, std::move(image)};
        return e;
    }

    /// Drops the drawings of objects that have gone.
    void prune() {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->second.life.expired() ? m_entries.erase(it) : std::next(it);
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const {
        std::size_t total = 0;
        for (auto& [_, e] : m_entries)
            total += static_cast<std::size_t>(e.image.sizeInBytes());
        return total;
    }

private:
    std::unordered_map<const DisplayObject*, Entry> m_entries;
};

} // namespace pv::qt
