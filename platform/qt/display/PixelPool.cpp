/*
 * Recycles the pixel memory behind QImages. A request takes a waiting buffer or allocates one, and
 * Qt calls giveBack() when the last image sharing the buffer is gone. Each lease refers to the
 * pool weakly, so images may outlive it and then free their own memory. One mutex guards the
 * waiting buffers and their byte total, which change together.
 */
#include "platform/qt/display/PixelPool.h"

#include <cstdlib>
#include <limits>

namespace pv::qt {

struct PixelPool::Lease {
    std::weak_ptr<PixelPool> pool;
    Buffer buffer;
};

PixelPool::~PixelPool() {
    std::lock_guard<std::mutex> hold(m_lock);
    trimTo(0);
}

QImage PixelPool::image(QSize size) {
    // Dividing instead of multiplying keeps the test itself from overflowing.
    if (size.width() <= 0 || size.height() <= 0 ||
        size.width() > std::numeric_limits<int>::max() / 4 / size.height())
        return {};
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    Buffer buffer{nullptr, bytes};
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Only an exact byte count matches, whatever the shape: a 100 by 50 buffer also serves a
        // 50 by 100 image, both 20000 bytes.
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->bytes == bytes) {
                buffer = *it;
                m_keptBytes -= bytes;
                m_free.erase(it);
                break;
            }
    }
    if (!buffer.data)
        buffer.data = static_cast<unsigned char*>(std::malloc(bytes));
    if (!buffer.data)
        return {};
    auto* lease = new Lease{weak_from_this(), buffer};
    return QImage(buffer.data, size.width(), size.height(), qsizetype(size.width()) * 4,
                  QImage::Format_ARGB32_Premultiplied, &PixelPool::giveBack, lease);
}

void PixelPool::giveBack(void* info) {
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    if (auto pool = lease->pool.lock())
        pool->take(lease->buffer);
    else
        std::free(lease->buffer.data);
}

void PixelPool::take(Buffer buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Were it pushed, trimTo() would free every older buffer before reaching this one.
    if (buffer.bytes > m_keepBytes) {
        std::free(buffer.data);
        return;
    }
    m_free.push_back(buffer);
    m_keptBytes += buffer.bytes;
    trimTo(m_keepBytes);
}

std::size_t PixelPool::keptBytes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keptBytes;
}

void PixelPool::setKeepBytes(std::size_t bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_keepBytes = bytes;
    trimTo(bytes);
}

// The oldest go first. Called with the lock held.
void PixelPool::trimTo(std::size_t bytes) {
    while (m_keptBytes > bytes) {
        m_keptBytes -= m_free.front().bytes;
        std::free(m_free.front().data);
        m_free.erase(m_free.begin());
    }
}

} // namespace pv::qt
