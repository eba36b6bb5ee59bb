#pragma once

#include <functional>
#include <utility>

namespace pv {

/// A move-only registration: a listener, a frame hook or a delayed call. Resetting or destroying the
/// handle cancels what it stands for, so a class that keeps its handles as members cleans up with it.
///
///     m_tick = rt.juggler().onFrame([this] { step(); });   // gone when `this` goes
class [[nodiscard]] Handle {
public:
    Handle() = default;
    explicit Handle(std::function<void()> release)
        : m_release(std::move(release)) {}
    Handle(Handle&& other) noexcept
        : m_release(std::exchange(other.m_release, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            m_release = std::exchange(other.m_release, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    void reset() {
        if (auto release = std::exchange(m_release, nullptr))
            release();
    }
    /// Leaves the registration in place for good: for listeners whose lifetime is the object's own.
    void release() { m_release = nullptr; }
    explicit operator bool() const { return static_cast<bool>(m_release); }

private:
    std::function<void()> m_release;
};

} // namespace pv
