#pragma once
// Writes frame-stream records.
//
// `writeFrameRecord` writes exactly the rows and runs given: every row mode, every run kind,
// short and long run headers, packed runs of both predictors with any delta code (including
// the 16-bit escape for values that have a shorter code), and a depth map grouped into rows
// as given. Tests use it to reach each path of the decoder.
//
// `encodeFrame` is the plain mode: it takes a picture (and optionally the picture the
// buffer holds before it) and picks row modes and runs itself, as a real tool would.

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::authoring {

enum class FrameRunKind : std::uint8_t {
    packedLeft = 0,
    packedRow = 1,
    skip = 2,
    rowCopy = 3,
    repeatPrevious = 4,
    literal = 5,
    fill = 6,
    backReference = 7,
};

// One code of a packed run: the delta added to the predictor, modulo 256. The shortest code
// is written unless `escape` asks for the 16-bit form.
struct DeltaCode {
    std::uint8_t delta = 0;
    bool escape = false;
};

struct FrameRun {
    FrameRunKind kind = FrameRunKind::literal;
    unsigned count = 1;               // 1 to 287
    std::vector<std::uint8_t> bytes;  // literal: the pixels; fill: the value; packedLeft: the first pixel
    std::vector<DeltaCode> deltas;    // packedLeft: count − 1 codes; packedRow: count codes
    std::uint16_t distance = 0;       // backReference
    bool longHeader = false;          // write the two-byte header even when count < 32
};

// Row modes.
inline constexpr unsigned rowLiteral = 1;
inline constexpr unsigned rowRunsBack(unsigned rowsBack) { return 6 - rowsBack; }    // 1..4
inline constexpr unsigned rowRunsAhead(unsigned rowsAhead) { return 5 + rowsAhead; } // 1..4
inline constexpr unsigned rowUnchanged = 10;
inline constexpr unsigned rowCopyBack(unsigned rowsBack) { return 15 - rowsBack; }    // 1..4
inline constexpr unsigned rowCopyAhead(unsigned rowsAhead) { return 14 + rowsAhead; } // 1..4

struct FrameRow {
    unsigned mode = rowLiteral;
    std::vector<std::uint8_t> literal; // literal row: the W pixels
    std::vector<FrameRun> runs;        // run rows
    unsigned lowBits = 0;              // the two ignored bits of the row byte
};

struct DepthRun {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
};

struct FrameRecordLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<FrameRow> rows;
    // One run list per row; the runs fill the depth plane in order. Identical lists are
    // stored once.
    std::optional<std::vector<std::vector<DepthRun>>> depthRows;
};

std::vector<std::uint8_t> writeFrameRecord(const FrameRecordLayout& layout);

// The bytes of one packed run's bit stream, padded to whole bytes (at least one).
std::vector<std::uint8_t> packDeltaCodes(const std::vector<DeltaCode>& codes);

struct IndexedFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels; // width × height
    std::vector<std::uint8_t> depth;  // width × height, or empty for a frame without depth
};

// Depth runs for a plane, one list per row (each run at most 255 pixels).
std::vector<std::vector<DepthRun>> depthRunsOf(const IndexedFrame& frame);

// The plain mode. `previous` is the picture the buffer holds before this frame (the previous
// frame of a sequence); when it has the same size, unchanged rows and skips refer to it.
FrameRecordLayout chooseFrameEncoding(const IndexedFrame& frame, const IndexedFrame* previous = nullptr);
std::vector<std::uint8_t> encodeFrame(const IndexedFrame& frame, const IndexedFrame* previous = nullptr);
// A sequence decoded into one buffer: each frame refers to the one before it.
std::vector<std::vector<std::uint8_t>> encodeFrameSequence(const std::vector<IndexedFrame>& frames);

} // namespace vorn::authoring
