// The script interpreter against Lua 5.4 on the same algorithms, written in both
// languages: recursive fib, a counting loop with arithmetic, string concatenation and
// comparison, a switch over strings, and global and local variable traffic.
//
// Every workload stays inside one top-level call's limits (1,000,000 work units, call
// depth 64). Each pair runs in the same program; at the end the ratio of Vorn's CPU time to
// Lua's is printed per workload, from the fastest of five repetitions of each (lower is
// better; 1.0 means as fast as Lua).

#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The name becomes part of both benchmark names, "vorn/" and "lua/" plus the name, and printRatios
// rebuilds the same strings to find the times.
struct Workload {
    const char* name;
    const char* vorn;     // script text form with a handler "run"
    const char* lua;  // defines a global function "run"; both must return the same number
};

// The two versions must compute the same result, or benchVorn skips the workload. Expected values
// are 6765 for fib, 20000 for strings, and 5000 * (1 + 2 + 3 + 4) = 50000 for switch. In
// variables, g1 is i - 1 and g2 is i after each pass, so the result is 19999 + 20000 = 39999. Some
// Vorn handlers add to a local they never assigned and so rely on it counting as 0, where the Lua
// text sets 0 explicitly.
const Workload workloads[] = {
    {"fib",
     "handler fib(n)\n"
     "  if n < 2\n"
     "    return n\n"
     "  endif\n"
     "  return fib(n - 1) + fib(n - 2)\n"
     "endhandler\n"
     "handler run()\n"
     "  return fib(20)\n"
     "endhandler\n",
     "local function fib(n)\n"
     "  if n < 2 then return n end\n"
     "  return fib(n - 1) + fib(n - 2)\n"
     "end\n"
     "function run() return fib(20) end\n"},
    {"loop",
     "handler run()\n"
     "  local s\n"
     "  for i = 1 to 50000\n"
     "    s = s + i * 7 / 3 - 1\n"
     "  endfor\n"
     "  return s\n"
     "endhandler\n",
     "function run()\n"
     "  local s = 0\n"
     "  for i = 1, 50000 do\n"
     "    s = s + (i * 7) // 3 - 1\n"
     "  end\n"
     "  return s\n"
     "end\n"},
    {"strings",
     "handler run()\n"
     "  local a, b, c, t, n\n"
     "  a = \"abc\"\n"
     "  b = \"def\"\n"
     "  c = \"ghi\"\n"
     "  for i = 1 to 20000\n"
     "    t = a & b & c\n"
     "    if t = \"abcdefghi\"\n"
     "      n = n + 1\n"
     "    endif\n"
     "  endfor\n"
     "  return n\n"
     "endhandler\n",
     "function run()\n"
     "  local a, b, c, n = 'abc', 'def', 'ghi', 0\n"
     "  for i = 1, 20000 do\n"
     "    local t = a .. b .. c\n"
     "    if t == 'abcdefghi' then n = n + 1 end\n"
     "  end\n"
     "  return n\n"
     "end\n"},
    {"switch",
     "handler classify(s)\n"
     "  switch s\n"
     "  case \"alpha\"\n"
     "    return 1\n"
     "  case \"beta\"\n"
     "    return 2\n"
     "  case \"gamma\"\n"
     "    return 3\n"
     "  case \"delta\"\n"
     "    return 4\n"
     "  endswitch\n"
     "  return 0\n"
     "endhandler\n"
     "handler run()\n"
     "  local n\n"
     "  for i = 1 to 5000\n"
     "    n = n + classify(\"alpha\") + classify(\"beta\") + classify(\"gamma\") + classify(\"delta\")\n"
     "  endfor\n"
     "  return n\n"
     "endhandler\n",
     "local function classify(s)\n"
     "  if s == 'alpha' then return 1\n"
     "  elseif s == 'beta' then return 2\n"
     "  elseif s == 'gamma' then return 3\n"
     "  elseif s == 'delta' then return 4 end\n"
     "  return 0\n"
     "end\n"
     "function run()\n"
     "  local n = 0\n"
     "  for i = 1, 5000 do\n"
     "    n = n + classify('alpha') + classify('beta') + classify('gamma') + classify('delta')\n"
     "  end\n"
     "  return n\n"
     "end\n"},
    {"variables",
     "handler run()\n"
     "  global g1, g2\n"
     "  local l1, l2\n"
     "  g1 = 0\n"
     "  g2 = 1\n"
     "  for i = 1 to 20000\n"
     "    l1 = g1 + i\n"
     "    g1 = l1 - g2\n"
     "    l2 = l1 + g1\n"
     "    g2 = l2 - l1 + 1\n"
     "  endfor\n"
     "  return g1 + g2\n"
     "endhandler\n",
     "function run()\n"
     "  local l1, l2 = 0, 0\n"
     "  g1 = 0\n"
     "  g2 = 1\n"
     "  for i = 1, 20000 do\n"
     "    l1 = g1 + i\n"
     "    g1 = l1 - g2\n"
     "    l2 = l1 + g1\n"
     "    g2 = l2 - l1 + 1\n"
     "  end\n"
     "  return g1 + g2\n"
     "end\n"},
};

// Assembles the text into a binary record and loads the program from it. benchVorn does this
// before its loop, so neither step is timed.
vorn::ScriptProgram vornProgram(const Workload& workload) {
    const std::vector<std::uint8_t> record = vorn::authoring::assembleScript(workload.vorn);
    return vorn::ScriptProgram(vorn::ResourceBytes{record.data(), record.size()});
}

// The handler is named on each call, just as the Lua side fetches its global "run" each time, so
// both measurements include starting from a name.
std::int32_t runVorn(vorn::ScriptVM& vm, const vorn::ScriptProgram& program) {
    return vm.call(program, "run", {}, "", "", true).value.number;
}

// Owns one interpreter and closes it on destruction. Copying is disabled because two owners would
// close the same state twice.
struct LuaState {
    lua_State* state = luaL_newstate();
    explicit LuaState(const char* source) {
        luaL_openlibs(state);
        // Running the chunk only defines the global "run"; the workload itself starts in run(). On
        // failure the message is on top of the stack and is copied into the exception.
        if (luaL_dostring(state, source) != LUA_OK) throw std::runtime_error(lua_tostring(state, -1));
    }
    ~LuaState() { lua_close(state); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    std::int64_t run() {
        lua_getglobal(state, "run");
        if (lua_pcall(state, 0, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(state, -1));
        const std::int64_t value = lua_tointeger(state, -1);
        // Popping the result after reading it leaves the stack as it was, so it doesn't grow over
        // many thousands of iterations.
        lua_pop(state, 1);
        return value;
    }
};

// Both languages run once before the timed loop to check that they agree. The program and the VM
// are then reused by every iteration, which works because "variables", the workload with globals,
// resets them at its start.
void benchVorn(benchmark::State& state, const Workload* workload) {
    const vorn::ScriptProgram program = vornProgram(*workload);
    vorn::ScriptVM vm;
    const std::int32_t first = runVorn(vm, program);
    const std::int64_t lua = LuaState(workload->lua).run();
    // Only the low 32 bits are compared, because the loop workload outgrows them: Lua returns
    // 2,916,658,333, which the cast turns into -1,378,308,963. The message below prints the Lua
    // value uncut.
    if (first != static_cast<std::int32_t>(lua)) {
        state.SkipWithError(("vorn and lua disagree: " + std::to_string(first) + " / " + std::to_string(lua)).c_str());
        // The error marks the run, and the reporter leaves marked runs out, so a workload that
        // disagrees gets no ratio.
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(runVorn(vm, program));
}

void benchLua(benchmark::State& state, const Workload* workload) {
    // The source is compiled once here, outside the timed loop, to match the Vorn side.
    LuaState lua(workload->lua);
    for (auto _ : state) benchmark::DoNotOptimize(lua.run());
}

// Collects the times so the ratios can be printed once every pair has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps single repetitions and drops aggregates such as mean and median, which arrive as runs
    // of another type, along with failed runs. The base class still prints everything.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The fastest repetition: the machine is shared, and interference only adds time.
                const std::string name = run.run_name.function_name;
                // This is the CPU time per iteration in the benchmark's unit. Both sides of a pair
                // are registered in microseconds, so the unit cancels in the ratio.
                const double time = run.GetAdjustedCPUTime();
                const auto known = times_.find(name);
                // Repetitions taking 410, 395 and 402 leave 395 in the map.
                if (known == times_.end() || time < known->second) times_[name] = time;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\nvorn time / lua time (same run):\n");
        for (const Workload& workload : workloads) {
            const auto vorn = times_.find(std::string("vorn/") + workload.name);
            const auto lua = times_.find(std::string("lua/") + workload.name);
            // A workload is left out when either side has no time, because it was filtered out or
            // failed; the last test prevents division by zero.
            if (vorn == times_.end() || lua == times_.end() || lua->second <= 0) continue;
            std::printf("  %-10s %.2f\n", workload.name, vorn->second / lua->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    // The loop variable must stay a reference: its address is handed to the benchmarks, which run
    // after this loop has ended, and it has to point into the static array.
    for (const Workload& workload : workloads) {
        // Aggregates-only reporting is turned off so that all five repetitions reach ReportRuns,
        // which needs them to pick the fastest.
        benchmark::RegisterBenchmark((std::string("vorn/") + workload.name).c_str(), benchVorn, &workload)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(false);
        benchmark::RegisterBenchmark((std::string("lua/") + workload.name).c_str(), benchLua, &workload)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(false);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios can only be printed after the run, when the reporter has collected the times of
    // both languages.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
