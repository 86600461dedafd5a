/*
 * Encodes indexed pictures as frame-stream records in two stages. A chooser compares each row with
 * the previous picture and with the rows above it, and records its decisions in a
 * FrameRecordLayout; a serializer then turns that layout into bytes without judging it, so
 * hand-made layouts can enter at the second stage. The chooser works from predicted sizes, so the
 * size functions and the functions that emit bytes must change together. Depth data skips the
 * chooser's cost comparison and follows the rows as a table of shared run lists.
 */
#include "tools/authoring/frame_writer.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace vorn::authoring {

namespace {

// The second byte of a long header stores count − 32, so the largest count is 32 + 255 = 287.
constexpr std::size_t maxRunCount = 287;
// The largest count that fits in the five bits above the 3-bit kind.
constexpr std::size_t shortRunLimit = 31;

// Collects bits into bytes, the first bit put in landing in the highest position.
class BitPacker {
public:
    void put(unsigned value, unsigned length) {
        for (unsigned i = length; i-- > 0;) {
            current_ = static_cast<unsigned>((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) flush();
        }
    }
    // Fills the last byte with zero bits at its low end: a lone 1 bit becomes 0x80. The buffer is
    // moved out, so the packer is spent afterwards.
    std::vector<std::uint8_t> finish() {
        if (used_ > 0) {
            current_ <<= (8 - used_);
            flush();
        }
        if (bytes_.empty()) bytes_.push_back(0); // a stream always takes at least one byte
        return std::move(bytes_);
    }

private:
    void flush() {
        bytes_.push_back(static_cast<std::uint8_t>(current_));
        current_ = 0;
        used_ = 0;
    }
    std::vector<std::uint8_t> bytes_;
    unsigned current_ = 0;
    unsigned used_ = 0;
};

// Bits that packDeltaCodes spends on a delta without a forced escape. Small steps take as many
// zeros as their size, a one and a sign bit: 3 takes 5 bits, and 253 (−3) also takes 5. Everything
// beyond ±7 takes the 16-bit escape.
unsigned codeLength(std::uint8_t delta) {
    if (delta == 0) return 1;
    if (delta <= 7) return delta + 2u;
    if (delta >= 249) return 256u - delta + 2u;
    return 16;
}

// The short form packs count and kind in one byte: a fill (6) of 10 pixels is 10 × 8 + 6 = 86. The
// long form leaves the count bits zero, which no short count from 1 to 31 does, and adds a second
// byte: a skip (2) of 287 is 2, 255.
void putRunHeader(std::vector<std::uint8_t>& out, const FrameRun& run) {
    const unsigned kind = static_cast<unsigned>(run.kind);
    if (run.count <= shortRunLimit && !run.longHeader) {
        putU8(out, (run.count << 3) | kind);
        return;
    }
    if (run.count < 32 || run.count > maxRunCount)
        throw std::invalid_argument("a long run header holds counts 32 to 287");
    putU8(out, kind);
    putU8(out, run.count - 32);
}

void putRun(std::vector<std::uint8_t>& out, const FrameRun& run) {
    putRunHeader(out, run);
    switch (run.kind) {
    case FrameRunKind::packedLeft: {
        // The first pixel is stored raw because it has no left neighbour in the run to be
        // predicted from. at() throws std::out_of_range if the layout gave no byte.
        putU8(out, run.bytes.at(0));
        const std::vector<std::uint8_t> stream = packDeltaCodes(run.deltas);
        out.insert(out.end(), stream.begin(), stream.end());
        break;
    }
    case FrameRunKind::packedRow: {
        const std::vector<std::uint8_t> stream = packDeltaCodes(run.deltas);
        out.insert(out.end(), stream.begin(), stream.end());
        break;
    }
    case FrameRunKind::literal:
        out.insert(out.end(), run.bytes.begin(), run.bytes.end());
        break;
    case FrameRunKind::fill:
        putU8(out, run.bytes.at(0));
        break;
    case FrameRunKind::backReference:
        putU16(out, run.distance);
        break;
    // skip, rowCopy and repeatPrevious are complete after their header.
    default:
        break;
    }
}

// Writes one 16-bit offset per row, low byte first, then the run lists they point to. Offsets
// count from the start of the table, not of the record. Two rows sharing one list give a 4-byte
// table with both entries 4.
void putDepthMap(std::vector<std::uint8_t>& out, const std::vector<std::vector<DepthRun>>& rows) {
    const std::size_t tableStart = out.size();
    // Reserves the table first so that lists can be appended behind it while its entries are
    // filled in.
    out.resize(tableStart + 2 * rows.size(), 0);
    std::map<std::string, std::size_t> stored; // run list bytes -> offset
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The list begins with its run count in a single byte.
        if (rows[r].size() > 255) throw std::length_error("more than 255 depth runs in a row");
        std::vector<std::uint8_t> list;
        putU8(list, static_cast<unsigned>(rows[r].size()));
        for (const DepthRun& run : rows[r]) {
            putU8(list, run.count);
            putU8(list, run.value);
        }
        std::string key(list.begin(), list.end());
        auto found = stored.find(key);
        std::size_t offset;
        if (found != stored.end()) {
            offset = found->second;
        } else {
            // Must be taken before the insert, while the end of the output is still where this
            // list will start.
            offset = out.size() - tableStart;
            out.insert(out.end(), list.begin(), list.end());
            stored.emplace(std::move(key), offset);
        }
        if (offset > 0xFFFF) throw std::length_error("depth map too large for its row table");
        out[tableStart + 2 * r] = static_cast<std::uint8_t>(offset & 0xFF);
        out[tableStart + 2 * r + 1] = static_cast<std::uint8_t>(offset >> 8);
    }
}

// The plain mode's choices for one frame.
class PlainEncoder {
public:
    // Keeps bare pointers into both pictures, so they must outlive the encoder. A previous picture
    // of another size is ignored: prev_ stays null and the frame is encoded on its own.
    PlainEncoder(const IndexedFrame& frame, const IndexedFrame* previous)
        : width_(static_cast<std::size_t>(frame.width)), height_(static_cast<std::size_t>(frame.height)),
          cur_(frame.pixels.data()) {
        if (previous && previous->width == frame.width && previous->height == frame.height &&
            previous->pixels.size() >= width_ * height_)
            prev_ = previous->pixels.data();
    }

    // Tries the one-byte answers first: the whole row unchanged, then equal to one of the four
    // rows above, nearest first. Only then are runs chosen and weighed against a literal row.
    FrameRow row(std::size_t r) const {
        const std::uint8_t* line = cur_ + r * width_;
        if (prev_ && std::memcmp(line, prev_ + r * width_, width_) == 0) return {rowUnchanged, {}, {}, 0};
        for (std::size_t k = 1; k <= 4 && k <= r; ++k)
            if (std::memcmp(line, line - k * width_, width_) == 0)
                return {rowCopyBack(static_cast<unsigned>(k)), {}, {}, 0};
        std::vector<FrameRun> runs = chooseRuns(r);
        // Starts at 1 for the row byte, which the literal row pays as well. With width 10, runs
        // totalling 11 bytes are kept and 12 lose to the literal row.
        std::size_t size = 1;
        for (const FrameRun& run : runs) size += encodedSize(run);
        if (size > width_ + 1) return {rowLiteral, std::vector<std::uint8_t>(line, line + width_), {}, 0};
        // The mode says that row references mean the row directly above, which is what
        // bestCheapRun and detailRun compare with.
        return {rowRunsBack(1), {}, std::move(runs), 0};
    }

private:
    // Counts how many pixels from o onwards satisfy the test, stopping at limit. The test receives
    // an index into the whole picture, not a column.
    template <typename Holds>
    std::size_t stretch(std::size_t o, std::size_t limit, Holds holds) const {
        std::size_t n = 0;
        while (n < limit && holds(o + n)) ++n;
        return n;
    }

    static std::size_t headerSize(std::size_t count) { return count <= shortRunLimit ? 1 : 2; }

    // Predicts the bytes putRun will write. It ignores longHeader, which the runs chosen here
    // leave false.
    static std::size_t encodedSize(const FrameRun& run) {
        std::size_t size = headerSize(run.count);
        switch (run.kind) {
        case FrameRunKind::packedLeft: return size + 1 + streamSize(run.deltas);
        case FrameRunKind::packedRow: return size + streamSize(run.deltas);
        case FrameRunKind::literal: return size + run.count;
        case FrameRunKind::fill: return size + 1;
        case FrameRunKind::backReference: return size + 2;
        default: return size;
        }
    }

    static std::size_t streamSize(const std::vector<DeltaCode>& codes) {
        std::size_t bits = 0;
        for (const DeltaCode& code : codes) bits += code.escape ? 16 : codeLength(code.delta);
        // Rounds up to whole bytes, so 9 bits take 2. The minimum of 1 matches the byte that
        // BitPacker::finish emits for an empty stream, as in a packedLeft run of one pixel.
        return std::max<std::size_t>(1, (bits + 7) / 8);
    }

    struct Candidate {
        FrameRunKind kind;
        std::size_t length;
        std::size_t cost;
    };

    // Cheap runs that could start at o, longest gain first.
    std::optional<Candidate> bestCheapRun(std::size_t r, std::size_t o, std::size_t limit,
                                          std::size_t minimumGain) const {
        const std::uint8_t* c = cur_;
        std::optional<Candidate> best;
        // Gain is the pixels covered minus the bytes spent. A fill of 3 costs a header and a
        // value, so it gains 1. Testing length against cost + minimumGain before subtracting
        // avoids unsigned wraparound, and on equal gain the kind considered earlier stays.
        const auto consider = [&](FrameRunKind kind, std::size_t length, std::size_t extra,
                                  std::size_t minimumLength) {
            if (length < minimumLength) return;
            const std::size_t cost = headerSize(length) + extra;
            if (length < cost + minimumGain) return;
            if (!best || length - cost > best->length - best->cost) best = Candidate{kind, length, cost};
        };
        if (prev_) consider(FrameRunKind::skip, stretch(o, limit, [&](std::size_t i) { return c[i] == prev_[i]; }), 0, 2);
        if (r > 0) consider(FrameRunKind::rowCopy, stretch(o, limit, [&](std::size_t i) { return c[i] == c[i - width_]; }), 0, 2);
        // The guard is on o, not on the column, so at the start of a later row this repeats the
        // last pixel of the row above.
        if (o > 0) consider(FrameRunKind::repeatPrevious, stretch(o, limit, [&](std::size_t i) { return c[i] == c[o - 1]; }), 0, 2);
        consider(FrameRunKind::fill, stretch(o, limit, [&](std::size_t i) { return c[i] == c[o]; }), 1, 3);
        // Distance 2 catches alternating pixels. The source may overlap the run itself: after A B,
        // the run A B A B costs 3 bytes for 4 pixels.
        if (o >= 2) consider(FrameRunKind::backReference, stretch(o, limit, [&](std::size_t i) { return c[i] == c[i - 2]; }), 2, 4);
        return best;
    }

    // Greedy from left to right: takes the best cheap run at each position, otherwise gathers
    // detail until one is worth having.
    std::vector<FrameRun> chooseRuns(std::size_t r) const {
        std::vector<FrameRun> runs;
        const std::size_t rowStart = r * width_;
        std::size_t x = 0;
        while (x < width_) {
            const std::size_t o = rowStart + x;
            // Keeps a run inside both the row and the largest count a header can hold.
            const std::size_t limit = std::min(maxRunCount, width_ - x);
            if (const std::optional<Candidate> cheap = bestCheapRun(r, o, limit, 1)) {
                FrameRun run{cheap->kind, static_cast<unsigned>(cheap->length), {}, {}, 0, false};
                if (cheap->kind == FrameRunKind::fill) run.bytes = {cur_[o]};
                if (cheap->kind == FrameRunKind::backReference) run.distance = 2;
                runs.push_back(std::move(run));
                x += cheap->length;
                continue;
            }
            // A stretch of detail, up to where a cheap run pays off again.
            std::size_t n = 1;
            while (n < limit && !bestCheapRun(r, o + n, std::min<std::size_t>(8, limit - n), 2)) ++n;
            // n is at least 1, so the loop always advances. Ending detail needs a gain of 2 within
            // the next eight pixels, because resuming detail later costs another header: three
            // equal pixels stay inside the stretch, four end it.
            runs.push_back(detailRun(r, o, n));
            x += n;
        }
        return runs;
    }

    // Builds the same pixels as literal, left-predicted and above-predicted runs and returns the
    // smallest. Ties keep the literal, then the left-predicted run.
    FrameRun detailRun(std::size_t r, std::size_t o, std::size_t n) const {
        FrameRun literal{FrameRunKind::literal, static_cast<unsigned>(n),
                         std::vector<std::uint8_t>(cur_ + o, cur_ + o + n), {}, 0, false};
        FrameRun left{FrameRunKind::packedLeft, static_cast<unsigned>(n), {cur_[o]}, {}, 0, false};
        // Differences wrap modulo 256, so going from 250 to 1 is a delta of 7.
        for (std::size_t i = 1; i < n; ++i)
            left.deltas.push_back({static_cast<std::uint8_t>(cur_[o + i] - cur_[o + i - 1]), false});
        // For pixels 10 to 14 the four deltas of 1 take 12 bits, so this run costs 1 + 1 + 2 = 4
        // bytes against 6 for the literal.
        FrameRun* best = encodedSize(left) < encodedSize(literal) ? &left : &literal;
        FrameRun above{FrameRunKind::packedRow, static_cast<unsigned>(n), {}, {}, 0, false};
        // The first row has nothing above it to predict from.
        if (r > 0) {
            for (std::size_t i = 0; i < n; ++i)
                above.deltas.push_back({static_cast<std::uint8_t>(cur_[o + i] - cur_[o + i - width_]), false});
            if (encodedSize(above) < encodedSize(*best)) best = &above;
        }
        return std::move(*best);
    }

    std::size_t width_;
    std::size_t height_;
    const std::uint8_t* cur_;
    const std::uint8_t* prev_ = nullptr;
};

} // namespace

// Emits each code with the bit count codeLength reports, or 16 when escaped.
std::vector<std::uint8_t> packDeltaCodes(const std::vector<DeltaCode>& codes) {
    BitPacker bits;
    for (const DeltaCode& code : codes) {
        const unsigned delta = code.delta;
        if (code.escape || codeLength(code.delta) == 16) {
            // Eight zeros cannot begin a short code, which has at most seven before its one, so
            // they mark a raw byte.
            bits.put(0, 8);
            bits.put(delta, 8);
        } else if (delta == 0) {
            bits.put(1, 1);
        } else if (delta <= 7) {
            bits.put(0, delta);
            bits.put(3, 2); // the one, then sign 1 (+)
        } else {
            // Delta 254 means −2 and is written as 0010.
            bits.put(0, 256 - delta);
            bits.put(2, 2); // the one, then sign 0 (−)
        }
    }
    return bits.finish();
}

std::vector<std::uint8_t> writeFrameRecord(const FrameRecordLayout& layout) {
    std::vector<std::uint8_t> out;
    putU16(out, static_cast<unsigned>(layout.height) & 0xFFFF);
    putU16(out, static_cast<unsigned>(layout.width) & 0xFFFF);
    for (const FrameRow& row : layout.rows) {
        // A literal row (1) with zero low bits gives the byte 4.
        putU8(out, ((row.mode << 2) | (row.lowBits & 3)) & 0xFF);
        if (row.mode == rowLiteral) {
            out.insert(out.end(), row.literal.begin(), row.literal.end());
            continue;
        }
        // Unchanged and copied rows have no runs when the chooser made them, so their row byte
        // stands alone.
        for (const FrameRun& run : row.runs) putRun(out, run);
    }
    if (layout.depthRows) putDepthMap(out, *layout.depthRows);
    return out;
}

// Reads width × height depth values, so the plane must be filled. A run's count is one byte, so
// 600 equal values become 255, 255 and 90.
std::vector<std::vector<DepthRun>> depthRunsOf(const IndexedFrame& frame) {
    const std::size_t width = static_cast<std::size_t>(frame.width);
    std::vector<std::vector<DepthRun>> rows(static_cast<std::size_t>(frame.height));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* line = frame.depth.data() + r * width;
        for (std::size_t x = 0; x < width;) {
            std::size_t n = 1;
            while (x + n < width && n < 255 && line[x + n] == line[x]) ++n;
            rows[r].push_back({static_cast<std::uint8_t>(n), line[x]});
            x += n;
        }
    }
    return rows;
}

FrameRecordLayout chooseFrameEncoding(const IndexedFrame& frame, const IndexedFrame* previous) {
    const std::size_t size = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    // Signs are tested before the sizes are compared, since a negative dimension would convert to
    // a huge size.
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != size ||
        (!frame.depth.empty() && frame.depth.size() != size))
        throw std::invalid_argument("frame picture does not match its size");
    FrameRecordLayout layout;
    layout.width = frame.width;
    layout.height = frame.height;
    const PlainEncoder encoder(frame, previous);
    for (std::size_t r = 0; r < static_cast<std::size_t>(frame.height); ++r) layout.rows.push_back(encoder.row(r));
    if (!frame.depth.empty()) layout.depthRows = depthRunsOf(frame);
    return layout;
}

std::vector<std::uint8_t> encodeFrame(const IndexedFrame& frame, const IndexedFrame* previous) {
    return writeFrameRecord(chooseFrameEncoding(frame, previous));
}

// The first frame has no predecessor, so it refers only to itself and can start a sequence.
std::vector<std::vector<std::uint8_t>> encodeFrameSequence(const std::vector<IndexedFrame>& frames) {
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 0; i < frames.size(); ++i)
        records.push_back(encodeFrame(frames[i], i > 0 ? &frames[i - 1] : nullptr));
    return records;
}

} // namespace vorn::authoring
