#pragma once

#include "platform/display/DisplayObject.h"

#include <QImage>
#include <QTransform>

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
        QTransform placed; // for a layer kept as the part of it on the screen: where it stood
        mutable uint64_t lastPaint = 0;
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

    const Entry& put(const DisplayObject& obj, double scaleX, double scaleY, QImage image,
                     QTransform placed = QTransform()) {
        Entry& e = m_entries[&obj];
        e = {obj.lifeToken(), obj.contentRevision(), scaleX, scaleY, std::move(image), placed};
        return e;
    }

    /// Whether `obj` has drawn the same for the last few paints: a layer that stands still is
    /// worth keeping as an image even when nobody asked, and one that changes every frame is not.
    bool settled(const DisplayObject& obj) {
        Watch& w = m_watched[&obj];
        if (w.life.expired() || w.revision != obj.contentRevision()) {
            w = {obj.lifeToken(), obj.contentRevision(), 0};
            return false;
        }
        return ++w.stillPaints >= settleAfterPaints;
    }

    /// Drops the drawings of objects that have gone, and those that no longer show what their
    /// object draws: a content revision only grows, so they cannot be of use again.
    void prune() {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->second.life.expired() || it->first->contentRevision() != it->second.revision
                     ? m_entries.erase(it)
                     : std::next(it);
        for (auto it = m_watched.begin(); it != m_watched.end();)
            it = it->second.life.expired() ? m_watched.erase(it) : std::next(it);
    }

    /// Lets go of the drawings least recently used, none used in paint `now`, while the kept
    /// drawings hold more than `budget` bytes.
    void trim(std::size_t budget, uint64_t now) {
        std::size_t total = bytes();
        while (total > budget) {
            auto oldest = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->second.lastPaint < now &&
                    (oldest == m_entries.end() || it->second.lastPaint < oldest->second.lastPaint))
                    oldest = it;
            if (oldest == m_entries.end())
                return;
            total -= static_cast<std::size_t>(oldest->second.image.sizeInBytes());
            m_entries.erase(oldest);
        }
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const {
        std::size_t total = 0;
        for (auto& [_, e] : m_entries)
            total += static_cast<std::size_t>(e.image.sizeInBytes());
        return total;
    }

private:
    static constexpr int settleAfterPaints = 3;
    struct Watch {
        std::weak_ptr<const bool> life;
        uint64_t revision = 0;
        int stillPaints = 0;
    };
    std::unordered_map<const DisplayObject*, Entry> m_entries;
    std::unordered_map<const DisplayObject*, Watch> m_watched;
};

} // namespace pv::qt
