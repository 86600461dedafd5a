#pragma once
// Decoding a script record into its token list.
//
// The record is a run of 8-byte token records from offset 0 (u16 kind, i32 value, u16
// zero padding) ended by a record of kind 0. Text tokens (string literals, identifiers)
// hold in their value the distance from their own record to a Pascal string of capacity
// 255 anywhere later in the record. Failures are plain runtime errors:
// "byte range outside resource", "nonzero script padding", "script string offset".

#include "game/formats/resource_bytes.hpp"
#include "game/script/script_token.hpp"

#include <vector>

namespace vorn {

std::vector<ScriptToken> decodeScriptTokens(ResourceBytes bytes);

} // namespace vorn
