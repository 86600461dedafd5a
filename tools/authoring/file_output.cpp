/*
 * Dumps a byte vector to disk with one binary write and one check at the end.
 */
#include "tools/authoring/file_output.hpp"

#include <fstream>
#include <stdexcept>

namespace vorn::authoring {

void writeBytesToFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream failed too.
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

} // namespace vorn::authoring
