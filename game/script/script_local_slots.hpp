#pragma once
// Every name that can become a local of a handler (its parameters, the names it declares
// local and its loop variables) gets a fixed frame slot, in the order the handler names
// them, so locals are found by index instead of by name. The compiler adds the names as
// it meets them; once the handler is parsed, every name that is used settles its slot.

#include "game/script/script_syntax.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

class LocalSlotTable {
public:
    // Empties the table, keeping its room; done before every handler.
    void clear() {
        names_.clear();
        if (!byName_.empty()) byName_.clear();
    }
    std::int32_t slotFor(std::string_view folded) const;
    // Gives `folded` the next slot unless it has one.
    void add(std::string_view folded);
    std::size_t size() const { return names_.size(); }
    const std::vector<std::string_view>& names() const { return names_; }

private:
    std::vector<std::string_view> names_;
    // Filled only once there are more names than a short search suits.
    std::unordered_map<std::string_view, std::int32_t, NameHash, NameEqual> byName_;
};

// Copies the slots into the handler and records in each variable read, assignment, loop
// and declared name the slot of the name it uses.
void settleLocalSlots(CompiledHandler& handler, const LocalSlotTable& slots, const std::vector<Expr*>& variables,
                      const std::vector<StatementBlock>& blocks);

} // namespace vorn
