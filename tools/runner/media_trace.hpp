#pragma once
// The text form of media requests and script results in the runner's trace.

#include "game/host/media_request.hpp"
#include "game/script/script_call.hpp"

#include <string>

namespace vorn {

// Bytes below 0x21 or above 0x7e, and '\', as \xHH; everything else as it is.
std::string escapeTraceText(const std::string& bytes);

// "i:NUMBER", "s:TEXT" (escaped) or "b:0|1".
std::string traceValue(const ScriptValue& value);

// True for the kinds the application answers: movies, queries and message boxes.
bool mediaAnswers(const MediaRequest& request);

// "media kind=K path=P name=N amount=A flag=F bank=B index=I level=L loop=0|1 effect=E
// priority=P force=0|1", then " reply=V" for the kinds that answer.
std::string mediaTraceLine(const MediaRequest& request);

// "result kind=K number=N text=T handled=0|1 passed=0|1 returned=0|1", the text raw.
std::string resultTraceLine(const ScriptResult& result);

} // namespace vorn
