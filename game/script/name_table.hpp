#pragma once
// A table keyed by folded names, searched with any key NameHash and NameEqual accept.
//
// The router looks a recipient up for every message a script sends. A standard unordered
// map finds its bucket, and checks each node of the chain against it, by a remainder after
// division: a division per step, which cost more than the rest of the search. Here the slots
// are a power of two, found by a mask and probed one after another. Entries are stored apart
// from the slots, so a reference to an entry stays good while others come and go, as with
// the standard map; iterators, as with it, do not survive an insertion.
//
// Opening a cast files every figure in a table at once, so entries are not allocated one by
// one: they are made in rooms taken from a few blocks the table keeps, and the room of an
// erased entry is used again.

#include "game/script/script_names.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

template <typename Value> class NameTable {
public:
    using value_type = std::pair<const std::string, Value>;

private:
    struct Slot {
        std::size_t hash = 0;
        value_type* entry = nullptr; // null: free, or erased when `erased`
        bool erased = false;         // a free slot the probe must pass over
    };
    // Room for one entry in a block of the table's.
    struct Room {
        alignas(value_type) std::byte bytes[sizeof(value_type)];
    };

    template <typename Entry> class Cursor {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Cursor() = default;
        Cursor(const Slot* at, const Slot* end) : at_(at), end_(end) { skipFree(); }
        // An iterator converts to a const_iterator, as the standard maps allow; not back.
        template <typename Other>
            requires std::is_same_v<const Other, Entry> && (!std::is_same_v<Other, Entry>)
        Cursor(const Cursor<Other>& other) : at_(other.at_), end_(other.end_) {}

        reference operator*() const { return *at_->entry; }
        pointer operator->() const { return at_->entry; }
        Cursor& operator++() {
            ++at_;
            skipFree();
            return *this;
        }
        Cursor operator++(int) {
            Cursor before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Cursor& a, const Cursor& b) { return a.at_ == b.at_; }
        friend bool operator!=(const Cursor& a, const Cursor& b) { return a.at_ != b.at_; }

    private:
        friend class NameTable;
        template <typename> friend class Cursor;
        void skipFree() {
            while (at_ != end_ && !at_->entry) ++at_;
        }
        const Slot* at_ = nullptr;
        const Slot* end_ = nullptr;
    };

public:
    using iterator = Cursor<value_type>;
    using const_iterator = Cursor<const value_type>;

    NameTable() = default;
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    NameTable(NameTable&& other) noexcept { swap(other); }
    NameTable& operator=(NameTable&& other) noexcept {
        if (this != &other) {
            NameTable taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~NameTable() { destroyEntries(); }

    iterator begin() { return iterator(slotsBegin(), slotsEnd()); }
    iterator end() { return iterator(slotsEnd(), slotsEnd()); }
    const_iterator begin() const { return const_iterator(slotsBegin(), slotsEnd()); }
    const_iterator end() const { return const_iterator(slotsEnd(), slotsEnd()); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void clear() {
        destroyEntries();
        slots_.clear();
        blocks_.clear();
        freeRooms_.clear();
        size_ = 0;
        taken_ = 0;
    }

    // Makes room for `count` entries in all, so that filing that many grows nothing.
    void reserve(std::size_t count) {
        // Grows only where filing would: when the slots taken then, erased ones among them,
        // would pass three quarters.
        if (count > size_ && (taken_ + (count - size_)) * 4 > slots_.size() * 3) regrowTo(slotsFor(count));
        if (count > size_ + freeRooms_.size()) addRooms(count - size_ - freeRooms_.size());
    }

    template <typename Key> iterator find(const Key& key) { return iteratorAt(locate(key)); }
    template <typename Key> const_iterator find(const Key& key) const {
        const Slot* slot = locate(key);
        return const_iterator(slot != nullptr ? slot : slotsEnd(), slotsEnd());
    }
    template <typename Key> std::size_t count(const Key& key) const { return locate(key) != nullptr ? 1 : 0; }
    template <typename Key> bool contains(const Key& key) const { return locate(key) != nullptr; }

    template <typename Key> Value& at(const Key& key) {
        Slot* slot = locate(key);
        if (slot == nullptr) throw std::out_of_range("NameTable::at");
        return slot->entry->second;
    }
    template <typename Key> const Value& at(const Key& key) const {
        const Slot* slot = locate(key);
        if (slot == nullptr) throw std::out_of_range("NameTable::at");
        return slot->entry->second;
    }

    Value& operator[](const std::string& key) { return place(key).first->entry->second; }

    // The entry of `key`, its value made from `args` in place when the key is new (then true).
    template <typename... Args> std::pair<iterator, bool> try_emplace(const std::string& key, Args&&... args) {
        const auto [slot, added] = place(key, std::forward<Args>(args)...);
        return {iteratorAt(slot), added};
    }

    template <typename Stored> std::pair<iterator, bool> insert_or_assign(const std::string& key, Stored&& value) {
        const auto [slot, added] = place(key);
        slot->entry->second = std::forward<Stored>(value);
        return {iteratorAt(slot), added};
    }

    iterator erase(iterator position) { return erase(const_iterator(position)); }
    iterator erase(const_iterator position) {
        Slot* slot = slots_.data() + (position.at_ - slots_.data());
        slot->entry->~value_type();
        freeRooms_.push_back(reinterpret_cast<Room*>(slot->entry));
        slot->entry = nullptr;
        slot->erased = true;
        --size_;
        return iterator(slot + 1, slotsEnd());
    }
    template <typename Key> std::size_t erase(const Key& key) {
        Slot* slot = locate(key);
        if (slot == nullptr) return 0;
        erase(const_iterator(slot, slotsEnd()));
        return 1;
    }

private:
    const Slot* slotsBegin() const { return slots_.data(); }
    const Slot* slotsEnd() const { return slots_.data() + slots_.size(); }
    iterator iteratorAt(const Slot* slot) { return iterator(slot != nullptr ? slot : slotsEnd(), slotsEnd()); }

    template <typename Key> Slot* locate(const Key& key) {
        return const_cast<Slot*>(static_cast<const NameTable&>(*this).locate(key));
    }
    template <typename Key> const Slot* locate(const Key& key) const {
        return slots_.empty() ? nullptr : locateHashed(key, NameHash{}(key));
    }
    // Always ends: at least a quarter of the slots are free and never erased.
    template <typename Key> const Slot* locateHashed(const Key& key, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.entry) {
                if (slot.hash == hash && NameEqual{}(slot.entry->first, key)) return &slot;
            } else if (!slot.erased) {
                return nullptr;
            }
        }
    }

    // The slot of the key, its value made from `args` when the key is new (then true).
    template <typename... Args> std::pair<Slot*, bool> place(const std::string& key, Args&&... args) {
        const std::size_t hash = NameHash{}(key);
        if (!slots_.empty())
            if (const Slot* found = locateHashed(key, hash)) return {const_cast<Slot*>(found), false};
        if ((taken_ + 1) * 4 > slots_.size() * 3) regrowTo(slotsFor(size_ + 1));
        if (freeRooms_.empty()) addRooms(std::max<std::size_t>(size_, 8));
        value_type* entry = ::new (static_cast<void*>(freeRooms_.back()))
            value_type(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::forward<Args>(args)...));
        freeRooms_.pop_back();
        Slot& slot = freeSlotFor(hash);
        if (!slot.erased) ++taken_;
        slot.hash = hash;
        slot.entry = entry;
        slot.erased = false;
        ++size_;
        return {&slot, true};
    }

    Slot& freeSlotFor(std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].entry) i = (i + 1) & mask;
        return slots_[i];
    }

    // Slots for `count` entries at most three eighths full.
    static std::size_t slotsFor(std::size_t count) {
        std::size_t capacity = 8;
        while (capacity * 3 < count * 8) capacity *= 2;
        return capacity;
    }

    // Erased slots are dropped on the way.
    void regrowTo(std::size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_ = std::vector<Slot>(capacity);
        taken_ = size_;
        for (const Slot& slot : old) {
            if (slot.entry == nullptr) continue;
            Slot& moved = freeSlotFor(slot.hash);
            moved.hash = slot.hash;
            moved.entry = slot.entry;
        }
    }

    // A block of `count` rooms, taken first to last.
    void addRooms(std::size_t count) {
        blocks_.push_back(std::make_unique_for_overwrite<Room[]>(count));
        Room* rooms = blocks_.back().get();
        freeRooms_.reserve(freeRooms_.size() + count);
        for (std::size_t i = count; i-- > 0;) freeRooms_.push_back(rooms + i);
    }

    void destroyEntries() {
        for (Slot& slot : slots_)
            if (slot.entry != nullptr) {
                slot.entry->~value_type();
                slot.entry = nullptr;
            }
    }

    void swap(NameTable& other) noexcept {
        slots_.swap(other.slots_);
        blocks_.swap(other.blocks_);
        freeRooms_.swap(other.freeRooms_);
        std::swap(size_, other.size_);
        std::swap(taken_, other.taken_);
    }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<Room[]>> blocks_; // where the entries live
    std::vector<Room*> freeRooms_;                // rooms without an entry, the next one last
    std::size_t size_ = 0;  // live entries
    std::size_t taken_ = 0; // live entries and erased slots: what a probe may have to pass
};

} // namespace vorn
