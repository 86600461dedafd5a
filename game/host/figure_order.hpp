#pragma once
// Figure records in name order, the order checkpoints store them in and composition draws
// figures at the same depth in.

#include "game/host/figure_state.hpp"

#include <vector>

namespace vorn {

std::vector<FigureTable::value_type*> inNameOrder(FigureTable& figures);

// Of the records given, in name order.
void sortByName(std::vector<const FigureTable::value_type*>& records);

} // namespace vorn
