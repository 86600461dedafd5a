// Handler calls and the containment climb.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>
#include <array>

namespace vorn {

namespace {

constexpr std::array<std::string_view, 31> engineEvents{
    "opencast",  "openactor", "closecast",  "closeactor", "openflat",   "openstage",  "closeflat",
    "closestage", "endwalk",  "endturn",    "endball",    "endloop",    "openshop",   "openprop",
    "closeshop", "closeprop", "openpuppet", "closepuppet", "menustate", "boot",       "idle",
    "menuselect", "keydown",  "keyrepeat",  "mousedown",  "openset",    "openfloor",  "openscene",
    "closeset",  "closefloor", "closescene"};

// Pops the running context even when its handler fails.
class CallStackEntry {
public:
    CallStackEntry(std::vector<GameHost::Context*>& stack, GameHost::Context* context) : stack_(stack) {
        stack_.push_back(context);
    }
    ~CallStackEntry() { stack_.pop_back(); }
    CallStackEntry(const CallStackEntry&) = delete;
    CallStackEntry& operator=(const CallStackEntry&) = delete;

private:
    std::vector<GameHost::Context*>& stack_;
};

} // namespace

bool isEngineEvent(std::string_view handler) {
    const std::string folded = foldName(handler);
    return std::find(engineEvents.begin(), engineEvents.end(), folded) != engineEvents.end();
}

ScriptResult unhandledEventResult() { return missingHandlerResult(); }

[[gnu::always_inline]] inline ScriptResult GameHost::climb(Context* context, const UnfoldedName& handlerName,
                                                            const std::vector<ScriptValue>& args, std::string_view me,
                                                            std::string_view target, bool wantValue, bool fallback) {
    // Contexts closed while handlers ran are destroyed once no handler runs any more.
    struct ReleaseWhenOutermost {
        GameHost& host;
        ~ReleaseWhenOutermost() {
            if (host.callStack.empty() && !(host.pendingContexts.empty() && host.pendingResources.empty()))
                host.releasePending();
        }
    } release{*this};

    const std::string_view handler = handlerName.written;
    // Context names live as long as their contexts, which outlive the call.
    std::string_view runningMe = me;
    // Every return below gives this one object, so it is the caller's own and the handler's
    // result is never copied.
    ScriptResult result;
    bool ran = false;
    for (Context* current = context; current != nullptr;) {
        // A context without the handler is passed over without entering the interpreter,
        // which would answer just that.
        std::string_view foldedHandler;
        if (const CompiledHandler* compiled = current->program.compiledHandler(handlerName, foldedHandler)) {
            CallStackEntry entry(callStack, current);
            // The arguments stay as they were for every context of the climb.
            vm.callHandler(result, current->program, *compiled, foldedHandler, args, runningMe, target, wantValue);
        } else {
            result = missingHandlerResult();
        }
        ran = true;
        if ((result.handled && !result.passed) || !fallback) return result;
        current = current->parent;
        if (current != nullptr) runningMe = current->name;
    }
    if (ran && result.handled) return result;
    if (isEngineEvent(handler)) {
        result = unhandledEventResult();
        return result;
    }
    throw ScriptError(4, "script handler not found: " + std::string(handler) + " target=" + std::string(target));
}

ScriptResult GameHost::call(Context* context, const UnfoldedName& handler, const std::vector<ScriptValue>& args,
                            std::string_view me, std::string_view target, bool wantValue, bool fallback) {
    return climb(context, handler, args, me, target, wantValue, fallback);
}

ScriptResult GameHost::callAsItself(Context* context, const UnfoldedName& handler, const std::vector<ScriptValue>& args,
                                    bool wantValue, bool fallback) {
    return climb(context, handler, args, context->name, context->name, wantValue, fallback);
}

} // namespace vorn
