#pragma once
// An immutable list that several owners can hold at once.
//
// Format records may be named by many entries (one button list behind many flats, one pose
// record behind many templates). Each such record is parsed once and every entry that names
// it holds the same list, so what a file opens into stays proportional to its size however
// often its records are shared. Reads look like those of a const std::vector.

#include <cstddef>
#include <memory>
#include <vector>

namespace vorn {

template <typename Item>
class SharedList {
public:
    using value_type = Item;
    using const_iterator = typename std::vector<Item>::const_iterator;

    SharedList() = default;
    explicit SharedList(std::vector<Item> items)
        : items_(items.empty() ? nullptr : std::make_shared<const std::vector<Item>>(std::move(items))) {}

    const std::vector<Item>& items() const { return items_ ? *items_ : none(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const Item& operator[](std::size_t index) const { return items()[index]; }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }

    // True when both hold the very same list (not merely equal items).
    bool sameListAs(const SharedList& other) const { return items_ == other.items_; }

private:
    static const std::vector<Item>& none() {
        static const std::vector<Item> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<Item>> items_;
};

} // namespace vorn
