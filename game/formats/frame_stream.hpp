#pragma once
// Frame-stream records: full-screen pictures coded row by row, with an optional depth map.
//
// Record: i16 height H, i16 width W (1 to 4096 each), H coded rows, then optionally the
// depth map. A coded row starts with a row byte whose mode is byte >> 2:
//   1        literal row: W raw bytes
//   2..5     runs, reference D = 4, 3, 2, 1 rows back;   6..9 runs, D = 1..4 rows ahead
//   10       unchanged row
//   11..14   copy of the row 4, 3, 2, 1 rows back;        15..18 copy of the row 1..4 ahead
// A run header C >= 8 holds count C >> 3 and kind C & 7; C < 8 is the kind, and the next
// byte + 32 the count. Kinds: 0 packed with left predictor (a literal, then a bit stream),
// 1 packed with the pixel D earlier as predictor, 2 skip, 3 copy from D earlier, 4 repeat the
// pixel before, 5 literal bytes, 6 fill with a value byte, 7 back-reference by a u16 distance.
// "Rows ahead" read the previous frame's contents of the buffer.
//
// The depth map is a table of H u16 offsets (from the table's start) to per-row run lists:
// a count byte n, then n (count, value) pairs; the runs fill the depth plane in order and
// must total exactly W × H.
//
// Limits against hostile data: sides of 1 to `maxFrameSide`; every run is checked against
// its row, every copy and predictor against the whole buffer, every byte against the record.
// Failures are std::runtime_error: "byte range outside resource" (shorter than 4 bytes),
// "invalid frame dimensions", "truncated frame stream", "unsupported frame row mode",
// "literal row outside output", "frame copy outside output", "frame run overruns row",
// "repeat before first pixel", "zero frame backreference", "invalid packed predictor",
// "frame bit window outside input", "truncated consumed bit stream", "frame output length
// mismatch", "truncated depth table", "invalid depth row offset", "truncated depth runs",
// "depth output overflow", "depth output length mismatch". On failure the buffer's contents
// are unspecified and the caller discards the frame; its width and height change only once
// every row has decoded, so they never describe more than its planes hold. The planes grow
// with the rows decoded, not with the size a record announces. Decoding allocates nothing
// once the buffer has reached the frame's size.

#include "game/formats/frame_buffer.hpp"
#include "game/formats/resource_bytes.hpp"

namespace vorn {

void decodeFrame(FrameBuffer& target, ResourceBytes record);

} // namespace vorn
