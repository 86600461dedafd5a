#include "game/script/name_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace vorn {
namespace {

// Random insertions, assignments, erasures (by name and by position, also while walking the
// table) and look-ups over a small set of names, so slots are reused, erased runs are passed
// over and the table grows several times: after every step it holds exactly what an ordered
// map given the same steps holds.
TEST(NameTableTest, AgreesWithAnOrderedMapThroughRandomChanges) {
    std::mt19937 random(20261218);
    NameTable<int> table;
    std::map<std::string, int> model;
    const auto nameOf = [](unsigned number) { return "figure" + std::to_string(number); };
    for (int step = 0; step < 20000; ++step) {
        const std::string name = nameOf(static_cast<unsigned>(random() % 300));
        switch (random() % 6) {
        case 0:
            table[name] = step;
            model[name] = step;
            break;
        case 1: {
            const auto [where, added] = table.insert_or_assign(name, step);
            EXPECT_EQ(added, model.count(name) == 0);
            EXPECT_EQ(where->first, name);
            model[name] = step;
            break;
        }
        case 2:
            ASSERT_EQ(table.erase(name), model.erase(name));
            break;
        case 3:
            if (step % 97 == 0) { // now and then empty out every third entry while walking
                for (auto it = table.begin(); it != table.end();) {
                    if (it->second % 3 == 0) {
                        model.erase(it->first);
                        it = table.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            break;
        case 4: {
            const auto [where, added] = table.try_emplace(name, step);
            EXPECT_EQ(added, model.try_emplace(name, step).second);
            EXPECT_EQ(where->second, model.at(name));
            break;
        }
        default: {
            const auto found = table.find(name);
            const auto expected = model.find(name);
            ASSERT_EQ(found == table.end(), expected == model.end()) << name;
            if (expected != model.end()) {
                EXPECT_EQ(found->second, expected->second);
            }
        }
        }
        ASSERT_EQ(table.size(), model.size());
    }
    std::map<std::string, int> walked;
    for (const auto& [name, value] : table) walked.emplace(name, value);
    EXPECT_EQ(walked, model);
}

// A new entry's value is made from the arguments where it lies; an entry already there is
// left as it is, and the arguments are not used.
TEST(NameTableTest, MakesANewEntrysValueInPlaceAndLeavesAnOldOne) {
    NameTable<std::string> table;
    const auto [made, added] = table.try_emplace("bob", 3, 'x');
    EXPECT_TRUE(added);
    EXPECT_EQ(made->second, "xxx");
    const std::string* where = &made->second;
    std::string unused = "not taken";
    const auto [kept, again] = table.try_emplace("bob", std::move(unused));
    EXPECT_FALSE(again);
    EXPECT_EQ(&kept->second, where);
    EXPECT_EQ(kept->second, "xxx");
    EXPECT_EQ(unused, "not taken");
}

TEST(NameTableTest, IsSearchedByNamesAsWrittenAndKeepsEntriesInPlace) {
    NameTable<int> table;
    table["ferryman"] = 1;
    int& ferryman = table["ferryman"];
    for (int i = 0; i < 1000; ++i) table["keeper" + std::to_string(i)] = i; // grows many times
    EXPECT_EQ(&ferryman, &table.at("ferryman"));
    EXPECT_EQ(table.find(UnfoldedName("FerryMan"))->second, 1);
    EXPECT_EQ(table.count(std::string_view("KEEPER999")), 0u); // only an unfolded-name key folds
    EXPECT_TRUE(table.contains(UnfoldedName("KEEPER999")));
    EXPECT_THROW(table.at("nobody"), std::out_of_range);
    const NameTable<int>& constant = table;
    EXPECT_EQ(constant.find("nobody"), constant.end());
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.find(UnfoldedName("ferryman")), table.end());
}

// Entries live in the table's own blocks: moving a table hands them over in place, a table
// moved over a full one ends that one's entries (the sanitizers see any left behind), and
// reserving makes room without moving what is there.
TEST(NameTableTest, MovesHandEntriesOverInPlace) {
    NameTable<std::string> source;
    source.reserve(3);
    source["ferryman"] = std::string(40, 'f'); // a text too long to be kept inside the string
    const std::string* ferryman = &source.at("ferryman");
    source.reserve(500);
    EXPECT_EQ(ferryman, &source.at("ferryman"));
    for (int i = 0; i < 500; ++i) source["keeper" + std::to_string(i)] = std::string(30, 'k');

    NameTable<std::string> target;
    target["stranger"] = std::string(50, 's');
    target = std::move(source);
    EXPECT_EQ(ferryman, &target.at("ferryman"));
    EXPECT_EQ(target.size(), 501u);
    EXPECT_FALSE(target.contains("stranger"));
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): a moved table is empty and usable
    source["again"] = "yes";
    EXPECT_EQ(source.at("again"), "yes");

    NameTable<std::string> built(std::move(target));
    EXPECT_EQ(ferryman, &built.at("ferryman"));
    EXPECT_EQ(built.erase("ferryman"), 1u);
    built["ferryman"] = "back"; // the erased entry's room is used again
    EXPECT_EQ(built.at("ferryman"), "back");
}

} // namespace
} // namespace vorn
