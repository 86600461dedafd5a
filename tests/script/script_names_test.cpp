#include "game/script/script_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace vorn {
namespace {

// Every byte value in every position of names from empty to three words long: a name as
// written hashes and compares exactly as its folded copy does, two folded names compare as
// their bytes do, and bytes that only look like capitals in their low seven bits (0xC1 is
// 'A' + 0x80) or sit beside the range ('@', '[') are left alone.
TEST(ScriptNamesTest, WrittenNamesMatchTheirFoldedFormAndNothingElse) {
    for (std::size_t size = 0; size <= 24; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::string written(size, 'k');
                written[at] = static_cast<char>(value);
                const std::string folded = foldName(written);
                ASSERT_EQ(hashName(written), hashName(folded)) << size << ' ' << at << ' ' << value;
                ASSERT_TRUE(sameFoldedName(written, folded)) << size << ' ' << at << ' ' << value;
                // One byte off in the folded form, anywhere, is another name.
                std::string other = folded;
                other[at] = static_cast<char>(other[at] == 'x' ? 'y' : 'x');
                ASSERT_FALSE(sameFoldedName(written, other)) << size << ' ' << at << ' ' << value;
                // Two folded names compare byte for byte.
                ASSERT_TRUE(sameName(folded, std::string(folded))) << size << ' ' << at << ' ' << value;
                ASSERT_FALSE(sameName(folded, other)) << size << ' ' << at << ' ' << value;
                ASSERT_EQ(sameName(written, folded), written == folded) << size << ' ' << at << ' ' << value;
            }
        }
        EXPECT_FALSE(sameFoldedName(std::string(size, 'a'), std::string(size + 1, 'a')));
        EXPECT_FALSE(sameName(std::string(size, 'a'), std::string(size + 1, 'a')));
    }
    EXPECT_NE(foldName("\xC1"), "\xE1");
    EXPECT_FALSE(sameFoldedName("\xC1", "\xE1"));
    EXPECT_FALSE(sameFoldedName("@[", "`{"));
}

TEST(ScriptNamesTest, TablesOfFoldedNamesAreSearchedByWrittenNames) {
    std::unordered_map<std::string, int, NameHash, NameEqual> table{{"ferryman", 1}, {"cast19actor19", 2}, {"", 3}};
    EXPECT_EQ(table.find(UnfoldedName("FerryMan"))->second, 1);
    EXPECT_EQ(table.find(UnfoldedName("Cast19Actor19"))->second, 2);
    EXPECT_EQ(table.find(UnfoldedName(""))->second, 3);
    EXPECT_EQ(table.find(UnfoldedName("ferrymen")), table.end());
    EXPECT_EQ(table.find(UnfoldedName("Cast19Actor1")), table.end());
}

// Names of the same length that differ in one place spread over the buckets: a hash that
// lost the bytes of a word (a broken tail load) would put them all in one.
TEST(ScriptNamesTest, NamesDifferingInOneByteHashApart) {
    for (std::size_t size = 1; size <= 20; ++size) {
        std::unordered_map<std::size_t, int> hashes;
        for (int value = 'a'; value <= 'z'; ++value) {
            std::string name(size, 'q');
            name[size - 1] = static_cast<char>(value);
            ++hashes[hashName(name)];
            name = std::string(size, 'q');
            name[0] = static_cast<char>(value);
            ++hashes[hashName(name)];
        }
        EXPECT_GE(hashes.size(), size == 1 ? 26u : 51u) << size;
    }
}

} // namespace
} // namespace vorn
