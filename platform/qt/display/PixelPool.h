#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace pv::qt {

/// Pixel buffers handed out as images and taken back when the last copy of an image lets go, so
/// that a row image made again, or the rows of the next results screen, reuse memory the process
/// already holds instead of faulting in fresh pages. At most `keepBytes` wait for reuse.
///
///     auto pool = std::make_shared<PixelPool>(16 << 20);
///     QImage image = pool->image(QSize(1064, 658)); // its pixels are left as they were: clear them
class PixelPool : public std::enable_shared_from_this<PixelPool> {
public:
    explicit PixelPool(std::size_t keepBytes)
        : m_keepBytes(keepBytes) {}
    ~PixelPool();
    PixelPool(const PixelPool&) = delete;
    PixelPool& operator=(const PixelPool&) = delete;

    /// A premultiplied ARGB image of `size` whose pixels are undefined; null when it cannot be had.
    QImage image(QSize size);
    /// Bytes waiting for reuse.
    std::size_t keptBytes() const;
    void setKeepBytes(std::size_t bytes);

private:
    struct Buffer {
        unsigned char* data;
        std::size_t bytes;
    };
    struct Lease;
    static void giveBack(void* lease);
    void take(Buffer buffer);
    void trimTo(std::size_t bytes); // with the lock held

    mutable std::mutex m_lock; // images may be let go on another thread
    std::vector<Buffer> m_free;
    std::size_t m_keptBytes = 0;
    std::size_t m_keepBytes;
};

} // namespace pv::qt
