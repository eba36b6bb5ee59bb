#pragma once

#include <functional>
#include <memory>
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
    /// `home` is told where the handle lives and follows it through its moves, so a test can ask
    /// which object holds a registration (the juggler's and the dispatchers' live lists).
    Handle(std::function<void()> release, std::weak_ptr<const void*> home)
        : m_release(std::move(release))
        , m_home(std::move(home)) {
        settle();
    }
    Handle(Handle&& other) noexcept
        : m_release(std::exchange(other.m_release, nullptr))
        , m_home(std::exchange(other.m_home, {})) {
        settle();
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            m_release = std::exchange(other.m_release, nullptr);
            m_home = std::exchange(other.m_home, {});
            settle();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    void reset() {
        m_home.reset();
        if (auto release = std::exchange(m_release, nullptr))
            release();
    }
    /// Leaves the registration in place for good: for listeners whose lifetime is the object's own.
    void release() {
        if (auto home = std::exchange(m_home, {}).lock())
            *home = nullptr;
        m_release = nullptr;
    }
    explicit operator bool() const { return static_cast<bool>(m_release); }

private:
    void settle() {
        if (auto home = m_home.lock())
            *home = this;
    }

    std::function<void()> m_release;
    std::weak_ptr<const void*> m_home;
};

} // namespace pv
