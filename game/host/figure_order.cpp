#include "game/host/figure_order.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

// A name's first sixteen bytes as two big-endian words, zero-padded: words in order are
// names in order, up to a tie that only the whole names settle. Most names are that short,
// so most comparisons read no record.
struct NameHead {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

std::uint64_t bigEndianAt(const char* bytes, std::size_t count) {
    unsigned char word[8] = {};
    std::memcpy(word, bytes, count);
    std::uint64_t value = 0;
    for (unsigned char byte : word) value = value << 8 | byte;
    return value;
}

NameHead headOf(std::string_view name) {
    NameHead head;
    head.high = bigEndianAt(name.data(), std::min<std::size_t>(name.size(), 8));
    if (name.size() > 8) head.low = bigEndianAt(name.data() + 8, std::min<std::size_t>(name.size() - 8, 8));
    return head;
}

template <typename Record> struct HeadedRecord {
    NameHead head;
    Record* record;
};

template <typename Record> bool nameBefore(const HeadedRecord<Record>& a, const HeadedRecord<Record>& b) {
    if (a.head.high != b.head.high) return a.head.high < b.head.high;
    if (a.head.low != b.head.low) return a.head.low < b.head.low;
    return a.record->first < b.record->first;
}

template <typename Record> void sortRecordsByName(std::vector<Record*>& records) {
    std::vector<HeadedRecord<Record>> headed;
    headed.reserve(records.size());
    for (Record* record : records) headed.push_back({headOf(record->first), record});
    std::sort(headed.begin(), headed.end(), nameBefore<Record>);
    for (std::size_t i = 0; i < headed.size(); ++i) records[i] = headed[i].record;
}

} // namespace

void sortByName(std::vector<const FigureTable::value_type*>& records) { sortRecordsByName(records); }

std::vector<FigureTable::value_type*> inNameOrder(FigureTable& figures) {
    std::vector<FigureTable::value_type*> records;
    records.reserve(figures.size());
    for (FigureTable::value_type& record : figures) records.push_back(&record);
    sortRecordsByName(records);
    return records;
}

} // namespace vorn
