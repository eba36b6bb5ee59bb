#pragma once

// Drops late outcomes for an owner that is gone. A request is never cancelled, so a reply can
// come back after the screen that sent it was closed; wrapping the callback makes it a no-op then.
//
//   class someForm {
//       pv::net::Lifetime m_life;   // last member: ends before the others are destroyed
//       void search() { m_client->get(url, headers, m_life.guard([this](HttpReply r) { show(r); })); }
//   };

#include <memory>
#include <utility>

namespace pv::net {

/// Wraps `fn` so that it runs only while `token` is alive. Works for any callback signature.
template <typename Fn> auto guarded(std::weak_ptr<void> token, Fn fn) {
    return [token = std::move(token), fn = std::move(fn)](auto&&... args) mutable {
        if (auto alive = token.lock()) {
            fn(std::forward<decltype(args)>(args)...);
        }
    };
}

/// A token owned by one object; callbacks guarded by it are skipped once it ends (when its owner
/// is destroyed, or earlier by end()).
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<void> token() const { return m_token; }

    template <typename Fn> auto guard(Fn fn) const { return guarded(m_token, std::move(fn)); }

    /// Drops every callback guarded so far; later guards work again.
    void end() { m_token = std::make_shared<char>(); }

private:
    std::shared_ptr<void> m_token = std::make_shared<char>();
};

} // namespace pv::net
