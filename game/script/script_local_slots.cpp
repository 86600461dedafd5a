/*
 * Numbers a handler's local names from 0 in the order they are first added, then writes those
 * numbers into its parsed tree. All adds must come before settleLocalSlots, since a name still
 * missing there settles as noLocalSlot.
 */
#include "game/script/script_local_slots.hpp"

namespace vorn {

std::int32_t LocalSlotTable::slotFor(std::string_view folded) const { return slotAmong(names_, byName_, folded); }

void LocalSlotTable::add(std::string_view folded) {
    if (slotFor(folded) != noLocalSlot) return;
    const auto slot = static_cast<std::int32_t>(names_.size());
    // Only a view is kept, so the text behind it must outlive the table's use.
    names_.push_back(folded);
    // The index is either empty or complete. Were the limit 8, the ninth name would index slots 0
    // to 8 and the tenth only itself.
    if (!byName_.empty()) {
        byName_.emplace(folded, slot);
    } else if (names_.size() > CompiledHandler::slotsSearchedInOrder) {
        for (std::size_t i = 0; i < names_.size(); ++i) byName_.emplace(names_[i], static_cast<std::int32_t>(i));
    }
}

void settleLocalSlots(CompiledHandler& handler, const LocalSlotTable& slots, const std::vector<Expr*>& variables,
                      const std::vector<StatementBlock>& blocks) {
    handler.slotNames = handler.arena.copy(slots.names().data(), slots.size());
    if (slots.size() > CompiledHandler::slotsSearchedInOrder) {
        handler.slotOfName = std::make_unique<CompiledHandler::SlotTable>();
        for (std::size_t i = 0; i < handler.slotNames.size(); ++i)
            handler.slotOfName->emplace(handler.slotNames[i], static_cast<std::int32_t>(i));
    }
    if (!handler.parameters.empty()) {
        auto* parameterSlots =
            static_cast<std::int32_t*>(handler.arena.allocate(handler.parameters.size() * sizeof(std::int32_t)));
        // A repeated parameter shares its slot: a, b, a gives 0, 1, 0.
        for (std::size_t i = 0; i < handler.parameters.size(); ++i)
            parameterSlots[i] = slots.slotFor(handler.parameters[i].text);
        handler.parameterSlots = {parameterSlots, handler.parameters.size()};
    }
    // A handler without locals leaves every slot as the compiler made it: none.
    if (slots.size() == 0) return;
    for (Expr* variable : variables) variable->localSlot = slots.slotFor(variable->name.text);
    // Statements are not searched for nested blocks, so each nested block must be in the list
    // itself.
    for (const StatementBlock& block : blocks) {
        for (Statement& statement : block) {
            if (statement.kind == Statement::Assignment || statement.kind == Statement::For)
                statement.localSlot = slots.slotFor(statement.name.text);
            for (DeclaredName& declared : statement.names) declared.slot = slots.slotFor(declared.name.text);
        }
    }
}

} // namespace vorn
