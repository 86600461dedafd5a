#include "game/host/figure_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::string_literals;

// Names that tie on their first eight or sixteen bytes, are prefixes of each other, are
// empty or hold zero and high bytes come out in the order of their bytes, however they were
// filed, and each record is the one filed under its name.
TEST(FigureOrder, RecordsComeInTheOrderOfTheirNamesBytes) {
    std::vector<std::string> names = {"",
                                      "a",
                                      "a\0"s,
                                      "a\0b"s,
                                      "ab",
                                      "abcdefg",
                                      "abcdefgh",
                                      "abcdefgh\0"s,
                                      "abcdefghi",
                                      "abcdefghijklmnop",
                                      "abcdefghijklmnop\0"s,
                                      "abcdefghijklmnopa",
                                      "abcdefghijklmnopb",
                                      "abcdefghijklmnoq",
                                      "cast10actor2",
                                      "cast1actor10",
                                      "cast1actor2",
                                      "z\xff",
                                      "\x80",
                                      "\xff\xff\xff\xff\xff\xff\xff\xff\xff"};
    std::vector<std::string> filed = names;
    std::shuffle(filed.begin(), filed.end(), std::mt19937(20270105));
    FigureTable table;
    for (const std::string& name : filed) table.try_emplace(name, "crew", name);
    // Erased and filed again, so the table's slots are out of any order.
    table.erase("ab");
    table.try_emplace("ab", "crew", "ab");

    std::sort(names.begin(), names.end());
    const std::vector<FigureTable::value_type*> ordered = inNameOrder(table);
    ASSERT_EQ(ordered.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ordered[i]->first, names[i]) << i;
        EXPECT_EQ(ordered[i]->second.name, names[i]) << i;
    }

    // The same order for some of the records, as composition asks for the visible ones.
    std::vector<const FigureTable::value_type*> some = {ordered[7], ordered[2], ordered[19], ordered[0], ordered[11]};
    sortByName(some);
    EXPECT_EQ(some, (std::vector<const FigureTable::value_type*>{ordered[0], ordered[2], ordered[7], ordered[11],
                                                                 ordered[19]}));
}

} // namespace
} // namespace vorn
