/*
 * Runs standard maps and lists on a pooled allocator and checks, mostly by record address, when
 * nodes are reused, moved, copied or merged. A map or list never relocates a node by itself, so an
 * unchanged address means the same node is still in use. Values are read back after another
 * container sharing or giving up nodes is destroyed, which shows whether the pool's memory lasts
 * long enough.
 */
#include "game/host/figure_state.hpp"
#include "shared/node_pool.hpp"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A table of figure records in the pool, as a host's tables of many nodes of one size are.
using PooledFigureMap = std::map<std::string, FigureState, std::less<std::string>,
                                 PooledAllocator<std::pair<const std::string, FigureState>>>;

// Numbers are not padded, so the table sorts them as text: figure10 comes before figure2.
std::string figureName(int i) { return "figure" + std::to_string(i); }

std::set<const FigureState*> addressesOf(const PooledFigureMap& table) {
    std::set<const FigureState*> addresses;
    for (const auto& [name, state] : table) addresses.insert(&state);
    return addresses;
}

TEST(NodePool, ErasedRecordsAreUsedAgainAndTheTableStaysInOrder) {
    PooledFigureMap table;
    for (int i = 0; i < 100; ++i) table.try_emplace(figureName(i), "crew", figureName(i));
    std::set<const FigureState*> erased;
    for (int i = 0; i < 100; i += 2) {
        // The address has to be taken before the erase, as at() would throw afterwards.
        erased.insert(&table.at(figureName(i)));
        table.erase(figureName(i));
    }
    for (int i = 100; i < 150; ++i) table.try_emplace(figureName(i), "crew", figureName(i));

    std::set<const FigureState*> reused;
    for (int i = 100; i < 150; ++i) reused.insert(&table.at(figureName(i)));
    // Fifty erased and fifty added: the sets match only if every freed node is used before a fresh
    // one.
    EXPECT_EQ(reused, erased);

    ASSERT_EQ(table.size(), 100u);
    // Empty sorts before every name, so the first comparison holds too.
    std::string previous;
    for (const auto& [name, state] : table) {
        EXPECT_LT(previous, name);
        EXPECT_EQ(state.name, name);
        EXPECT_EQ(state.owner.text(), "crew:" + name);
        EXPECT_EQ(state.label, "none");
        previous = name;
    }
}

TEST(NodePool, AMovedTableKeepsItsRecordsWhereTheyAreAndTheEmptiedOneFillsAgain) {
    auto taken = std::make_unique<PooledFigureMap>();
    PooledFigureMap kept;
    for (int i = 0; i < 40; ++i) (*taken)[figureName(i)].x = i;
    const std::set<const FigureState*> before = addressesOf(*taken);
    kept[figureName(999)].x = -1; // dropped by the assignment

    kept = std::move(*taken);
    // Equal addresses mean the nodes themselves changed hands; moving element by element would
    // have built new ones.
    EXPECT_EQ(addressesOf(kept), before);

    // The emptied table is filled again and dropped before the records it gave away.
    for (int i = 0; i < 40; ++i) (*taken)[figureName(i + 1000)].x = i;
    EXPECT_EQ(taken->size(), 40u);
    taken.reset();

    ASSERT_EQ(kept.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(kept.at(figureName(i)).x, i);
    PooledFigureMap swapped;
    swapped.swap(kept);
    EXPECT_EQ(addressesOf(swapped), before);
}

TEST(NodePool, ACopiedTableHasRecordsOfItsOwn) {
    PooledFigureMap original;
    for (int i = 0; i < 20; ++i) original[figureName(i)].y = i;
    auto copy = std::make_unique<PooledFigureMap>(original);
    // Unequal allocators show that copying a table starts a separate pool instead of sharing the
    // original's.
    EXPECT_FALSE(copy->get_allocator() == original.get_allocator());
    for (const FigureState* address : addressesOf(*copy)) EXPECT_EQ(addressesOf(original).count(address), 0u);

    PooledFigureMap assigned;
    assigned[figureName(500)].y = 5;
    assigned = original;
    copy.reset(); // the original's records do not depend on the copy
    // Twenty, not 21: the assignment also dropped record 500.
    EXPECT_EQ(assigned.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(original.at(figureName(i)).y, i);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(assigned.at(figureName(i)).y, i);
}

TEST(NodePool, AListTakesOverTheNodesOfAnotherPoolAndOutlivesIt) {
    using List = std::list<std::string, PooledAllocator<std::string>>;
    PooledAllocator<std::string> ours;
    List live(ours);
    // Both lists copy one allocator, which lets the later splice pass nodes between them.
    List pending(ours);
    for (int i = 0; i < 30; ++i) live.push_back(figureName(i));
    auto other = std::make_unique<List>();
    for (int i = 0; i < 50; ++i) other->push_back(figureName(100 + i));
    other->erase(other->begin()); // a free node of the other pool
    const std::string* kept = &other->back();
    EXPECT_FALSE(live.get_allocator() == other->get_allocator());

    pending.splice(pending.end(), live);
    // Splicing lists whose allocators are unequal is undefined, so the pools must be joined before
    // the next splice.
    ours.takeOver(other->get_allocator());
    EXPECT_TRUE(live.get_allocator() == other->get_allocator());
    live.splice(live.end(), *other);
    other.reset();

    EXPECT_EQ(&live.back(), kept);
    // Live gave its 30 nodes to pending, then received 50 - 1 = 49, starting at figure101.
    ASSERT_EQ(live.size(), 49u);
    EXPECT_EQ(live.front(), figureName(101));
    pending.clear();
    for (int i = 0; i < 200; ++i) live.push_back(figureName(i)); // reuses and grows the pool
    // Drops the 49 spliced nodes at the front, leaving figure0 to figure199.
    live.erase(live.begin(), std::next(live.begin(), 49));
    ASSERT_EQ(live.size(), 200u);
    EXPECT_EQ(live.back(), figureName(199));
}

} // namespace
} // namespace vorn
