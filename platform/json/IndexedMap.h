#pragma once

// The object type of pv::json::Value: members in insertion order, as JavaScript
// keeps them, found through a hash index so that building or reading an object
// of n members costs n steps, not n². Small objects, the usual case, are
// searched in place and carry no index.
//
//   pv::json::IndexedMap<std::string, int> m;
//   m["b"] = 1;
//   m["a"] = 2;        // iterates b, a
//   m.find("a");       // constant time once the object is large
//
// Erasing is linear: it rebuilds the index.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace pv::json {

template <class K>
concept MapKeyLike = std::convertible_to<const K&, std::string_view>;

// The allocator nlohmann passes is ignored: members are held by the vector's
// own.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class IgnoredAllocator = std::allocator<std::pair<const Key, T>>>
class IndexedMap {
public:
    using key_type = Key;
    using mapped_type = T;
    // Keys are not const so that the storage can grow by moving; nothing hands
    // them out mutable.
    using value_type = std::pair<Key, T>;
    using Container = std::vector<value_type>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using key_compare = std::equal_to<>; // transparent: members are found by string_view too

    IndexedMap() = default;
    explicit IndexedMap(const IgnoredAllocator&) {}
    template <class It> IndexedMap(It first, It last, const IgnoredAllocator& = IgnoredAllocator()) {
        insert(first, last);
    }
    IndexedMap(std::initializer_list<value_type> init, const IgnoredAllocator& = IgnoredAllocator()) {
        insert(init.begin(), init.end());
    }

    iterator begin() noexcept { return m_items.begin(); }
    iterator end() noexcept { return m_items.end(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }
    const_iterator cbegin() const noexcept { return m_items.cbegin(); }
    const_iterator cend() const noexcept { return m_items.cend(); }

    size_type size() const noexcept { return m_items.size(); }
    bool empty() const noexcept { return m_items.empty(); }
    size_type max_size() const noexcept { return std::min<size_type>(m_items.max_size(), UINT32_MAX - 1); }
    void clear() noexcept {
        m_items.clear();
        m_slots.clear();
    }

    template <MapKeyLike K> iterator find(const K& key) {
        return m_items.begin() + static_cast<difference_type>(position(key));
    }
    template <MapKeyLike K> const_iterator find(const K& key) const {
        return m_items.begin() + static_cast<difference_type>(position(key));
    }
    template <MapKeyLike K> size_type count(const K& key) const {
        return position(key) == m_items.size() ? 0 : 1;
    }
    template <MapKeyLike K> bool contains(const K& key) const { return count(key) == 1; }

    // A key that is already there keeps its place and its value.
    template <MapKeyLike K> std::pair<iterator, bool> emplace(K&& key, T&& value) {
        if (auto at = position(key); at != m_items.size())
            return {m_items.begin() + static_cast<difference_type>(at), false};
        m_items.emplace_back(Key(std::forward<K>(key)), std::move(value));
        indexLast();
        return {std::prev(m_items.end()), true};
    }
    std::pair<iterator, bool> insert(value_type&& item) {
        return emplace(std::move(item.first), std::move(item.second));
    }
    std::pair<iterator, bool> insert(const value_type& item) {
        if (auto at = position(item.first); at != m_items.size())
            return {m_items.begin() + static_cast<difference_type>(at), false};
        m_items.push_back(item);
        indexLast();
        return {std::prev(m_items.end()), true};
    }
    template <class It>
    requires std::input_iterator<It>
    void insert(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }

    template <MapKeyLike K> T& operator[](K&& key) {
        return emplace(std::forward<K>(key), T()).first->second;
    }
    template <MapKeyLike K> const T& operator[](const K& key) const { return at(key); }
    template <MapKeyLike K> T& at(const K& key) {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("key not found");
        return it->second;
    }
    template <MapKeyLike K> const T& at(const K& key) const {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("key not found");
        return it->second;
    }

    template <MapKeyLike K> size_type erase(const K& key) {
        const size_type at = position(key);
        if (at == m_items.size())
            return 0;
        erase(m_items.begin() + static_cast<difference_type>(at));
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto offset = first - m_items.cbegin();
        m_items.erase(first, last);
        rebuildIndex();
        return m_items.begin() + offset;
    }

    friend bool operator==(const IndexedMap& a, const IndexedMap& b) { return a.m_items == b.m_items; }
    friend bool operator<(const IndexedMap& a, const IndexedMap& b) { return a.m_items < b.m_items; }

private:
    // Up to this many members a search in place is as quick as hashing.
    static constexpr size_type kUnindexed = 8;
    static constexpr std::uint32_t kEmpty = 0; // slots hold a member's position + 1

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    template <MapKeyLike K> size_type position(const K& key) const {
        const std::string_view wanted(key);
        if (m_slots.empty()) {
            for (size_type i = 0; i < m_items.size(); ++i)
                if (std::string_view(m_items[i].first) == wanted)
                    return i;
            return m_items.size();
        }
        const size_type mask = m_slots.size() - 1;
        for (size_type s = hashOf(wanted) & mask;; s = (s + 1) & mask) {
            const std::uint32_t slot = m_slots[s];
            if (slot == kEmpty)
                return m_items.size();
            if (std::string_view(m_items[slot - 1].first) == wanted)
                return slot - 1;
        }
    }

    void place(size_type item) {
        const size_type mask = m_slots.size() - 1;
        size_type s = hashOf(std::string_view(m_items[item].first)) & mask;
        while (m_slots[s] != kEmpty)
            s = (s + 1) & mask;
        m_slots[s] = static_cast<std::uint32_t>(item + 1);
    }

    // Keeps the table at most half full.
    void indexLast() {
        if (m_items.size() <= kUnindexed)
            return;
        if (m_slots.size() < 2 * m_items.size()) {
            rebuildIndex();
            return;
        }
        place(m_items.size() - 1);
    }

    void rebuildIndex() {
        m_slots.clear();
        if (m_items.size() <= kUnindexed)
            return;
        size_type capacity = 32;
        while (capacity < 4 * m_items.size())
            capacity *= 2;
        m_slots.assign(capacity, kEmpty);
        for (size_type i = 0; i < m_items.size(); ++i)
            place(i);
    }

    Container m_items;
    std::vector<std::uint32_t> m_slots;
};

} // namespace pv::json
