#include "shared/file_replacement.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace vorn {

namespace {

// Tries with a new name when one is taken, e.g. by a launcher saving at the same moment.
constexpr int temporaryNameAttempts = 8;

std::uint32_t unpredictableNumber() {
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t number = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()) ^ (++counter * 0x9E3779B9u);
    try {
        number ^= std::random_device{}();
    } catch (...) {
        // No random source: the clock and the counter still differ between attempts.
    }
    return number;
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(unpredictableNumber()));
    std::filesystem::path temporary = target;
    temporary += suffix;
    return temporary;
}

} // namespace

ReplacementStep replaceFileContents(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes,
                                    FileOperations& files) {
    std::filesystem::path temporary;
    bool created = false;
    for (int attempt = 0; attempt < temporaryNameAttempts && !created; ++attempt) {
        temporary = temporaryBeside(target);
        created = files.createTemporary(temporary);
    }
    if (!created) return ReplacementStep::CreateTemporary;

    auto abandon = [&](ReplacementStep failed) {
        files.closeTemporary();
        files.remove(temporary);
        return failed;
    };
    if (!files.writeTemporary(bytes)) return abandon(ReplacementStep::Write);
    // A close can be the first to report a failed write, so it counts with the flush.
    if (!files.flushTemporary()) return abandon(ReplacementStep::Flush);
    if (!files.closeTemporary()) return abandon(ReplacementStep::Flush);
    if (!files.replace(temporary, target)) return abandon(ReplacementStep::Replace);
    return ReplacementStep::None;
}

} // namespace vorn
