#pragma once
// Script work runs on a thread of its own whose machine stack holds the deepest script the
// interpreter accepts, so that every script ends the same way on every build: the limits a
// script meets are the compiler's nesting bounds and the call depth of 64, never the size
// of whatever thread happened to call the interpreter.
//
//   ScriptThread worker([&] { host.boot(); });   // starts at once
//   ...
//   worker.join();                               // waits; rethrows what escaped the work
//
//   const ScriptResult result = runOnScriptThread([&] { return vm.call(...); });
//
// Everything that escapes the work, `Cancelled` included, is carried to the joining
// thread and rethrown there unchanged.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn {

// Machine stack of a script thread (reserved address space; pages are committed as the
// stack grows, so an ordinary script touches only a few of them).
//
// Sized from the deepest script the interpreter accepts: 64 handler activations, each
// nesting blocks to the compiler's bound of 64 and, at the innermost block, an expression
// of the compiler's greatest height whose innermost node calls the next activation. The
// stack that script takes is measured, for several shapes of blocks and expressions, by
// ScriptThreadTest.DeepestScriptFitsTheScriptStack, which also fails when the stack is
// less than three times the figure. Measured worst cases:
//   Release, g++ 12 -O3, Linux:                       6.3 MiB (switch blocks, builtin calls)
//   AddressSanitizer + UBSan, g++ 12 -O1, Linux:     43.0 MiB (switch blocks, negations)
// 256 MiB leaves a wide margin for the host's frames between a builtin or the router and
// the handler it calls back into; only the pages a script touches are ever committed.
inline constexpr std::size_t scriptThreadStackBytes = std::size_t{256} << 20;

class ScriptThread {
public:
    // Starts `work` on a new thread with the script stack. Failing to start the thread is a
    // std::system_error.
    explicit ScriptThread(std::function<void()> work);
    // Joins a thread that was not joined; what escaped the work is then dropped.
    ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    // Waits for the work to end and rethrows what escaped it. Called a second time it does
    // nothing; called on the script thread itself it fails with the standard
    // resource-deadlock system error.
    void join();
    bool joinable() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Runs `work` on a fresh script thread, waits for it and returns its result; what escapes
// the work is rethrown here.
template <typename Work> auto runOnScriptThread(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        ScriptThread thread([&work] { work(); });
        thread.join();
    } else {
        std::optional<Result> result;
        ScriptThread thread([&work, &result] { result.emplace(work()); });
        thread.join();
        return std::move(*result);
    }
}

} // namespace vorn
