// vorn_tool movie-play FILE STEPFILE [--png DIR]: drives a MoviePlayer step by step and
// prints what it returns, the audio events it queues and its state after every step, so a
// movie's timing, hotspots and chains can be followed without a window. The lines are a
// fixed contract (docs/movie-play.md).

#include "game/formats/fnv1a.hpp"
#include "game/formats/movie_file.hpp"
#include "shared/whole_file.hpp"
#include "game/movie/movie_player.hpp"
#include "game/app/png_export.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <charconv>
#include <optional>
#include <sstream>

namespace vorn::tool {
namespace {

const char* const usage = "vorn_tool movie-play FILE STEPFILE [--png DIR]";

// One parsed line of the step file. `kind` decides which fields count: resume uses the clock,
// segment and frame, tick the clock and flag, click the position and clock, and next the call
// stack. Skip uses none. Unused fields keep their defaults.
struct PlayStep {
    enum Kind { resume, tick, click, skip, next } kind = resume;
    std::uint64_t clock = 0, segment = 0, frame = 0;
    bool flag = false;
    std::int32_t x = 0, y = 0;
    std::vector<MovieReturnPoint> callStack; // bottom first
};

// The whole word must be a number that fits the type. "12x" stops at the x and is refused, as are
// an overflowing value and, for unsigned types, a minus sign.
template <typename Number> Number parseNumber(const std::string& text, int lineNumber) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError("step line " + std::to_string(lineNumber) + ": not a number: " + text);
    return value;
}

// Needs at least one word, which `readSteps` ensures. Each branch checks the word count before
// reading arguments, so the indexing below stays in range.
PlayStep parseStep(const std::vector<std::string>& words, int lineNumber) {
    const auto u64 = [&](std::size_t i) { return parseNumber<std::uint64_t>(words[i], lineNumber); };
    // Builds the exception without throwing it; the `throw` stands at each use, where the reader
    // can see that parsing ends.
    const auto fail = [&](const std::string& form) -> UsageError {
        return UsageError("step line " + std::to_string(lineNumber) + ": usage: " + form);
    };
    PlayStep step;
    const std::string& name = words[0];
    if (name == "resume") {
        if (words.size() != 4) throw fail("resume CLOCK SEGMENT FRAME");
        step.kind = PlayStep::resume;
        step.clock = u64(1);
        step.segment = u64(2);
        step.frame = u64(3);
    } else if (name == "tick") {
        if (words.size() != 2 && words.size() != 3) throw fail("tick CLOCK [0|1]");
        step.kind = PlayStep::tick;
        step.clock = u64(1);
        // Without the third word the flag stays false, so `tick 100` and `tick 100 0` mean the
        // same.
        if (words.size() == 3) {
            if (words[2] != "0" && words[2] != "1") throw fail("tick CLOCK [0|1]");
            step.flag = words[2] == "1";
        }
    } else if (name == "click") {
        if (words.size() != 4) throw fail("click X Y CLOCK");
        step.kind = PlayStep::click;
        step.x = parseNumber<std::int32_t>(words[1], lineNumber);
        step.y = parseNumber<std::int32_t>(words[2], lineNumber);
        step.clock = u64(3);
    } else if (name == "skip") {
        if (words.size() != 1) throw fail("skip");
        step.kind = PlayStep::skip;
    } else if (name == "next") {
        // After the name, words come in threes: `next a 1 2 b 3 4` has 6 and gives two return
        // points. A bare `next` passes this test too and leaves the call stack empty.
        if ((words.size() - 1) % 3 != 0) throw fail("next [PATH SEGMENT FRAME ...]");
        step.kind = PlayStep::next;
        for (std::size_t i = 1; i < words.size(); i += 3) {
            // Points are pushed in reading order, so the last one on the line becomes the top of
            // the stack.
            step.callStack.push_back({toolPath(words[i]), u64(i + 1), u64(i + 2)});
        }
    } else {
        throw UsageError("step line " + std::to_string(lineNumber) + ": unknown step: " + name);
    }
    return step;
}

// Parses the whole file up front, so a bad line near the end stops the command before any step has
// run.
std::vector<PlayStep> readSteps(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = readWholeFile(file, "cannot open step file");
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::vector<PlayStep> steps;
    int lineNumber = 0;
    for (std::string line; std::getline(text, line);) {
        // Blank lines and notes are counted too, so error messages give the line's real place in
        // the file.
        ++lineNumber;
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // The emptiness test must come first, as it guards `words[0]`. Extracted words are never
        // empty, so `[0][0]` is then valid.
        if (words.empty() || words[0][0] == '#') continue;
        steps.push_back(parseStep(words, lineNumber));
    }
    return steps;
}

// The generic form uses forward slashes on every platform, which keeps the printed lines the same.
// `u8string` yields `char8_t` text, hence the copy into a plain string.
std::string utf8Generic(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string joined(const std::vector<std::uint32_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(numbers[i]);
    }
    return text;
}

// Bytes are fed lowest first by shifting, so the hash does not depend on the machine's byte order:
// 0x00112233 goes in as 33, 22, 11, 00. Each call continues from the previous hash, and an empty
// image gives the starting value itself.
std::uint64_t imageHash(const std::vector<std::uint32_t>& image) {
    std::uint64_t hash = fnv1aOffsetBasis;
    for (std::uint32_t pixel : image) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)};
        hash = fnv1a64(bytes, 4, hash);
    }
    return hash;
}

// Keeps one movie and its player alive across all steps, so each step acts on the state the
// earlier ones left. `run` performs a step and reports on it, and `writePicture` can then save the
// image the player holds.
class MoviePlaySession {
public:
    // Members are initialised in the order they are declared: the path, the movie loaded from it,
    // then the player on that movie. Reordering the declarations would use a member before it
    // exists.
    MoviePlaySession(const std::string& file, std::ostream& out)
        : filePath_(toolPath(file)), movie_(loadMovie(filePath_)), player_(movie_), out_(out) {}

    // The step's own lines, or "error: MESSAGE" in their place; false when it failed.
    bool run(const PlayStep& step) {
        // Lines are gathered here first, so a step that throws midway prints its error alone and
        // not half a report.
        std::ostringstream lines;
        try {
            perform(step, lines);
        } catch (const std::exception& error) {
            out_ << "error: " << error.what() << '\n';
            return false;
        }
        // Events are collected only after the step has succeeded. `loop` is printed for every
        // kind, as 0 unless a bed starts, so the line's shape is fixed.
        for (const MovieEvent& event : player_.takeEvents())
            lines << "event kind=" << event.kind << " containers=" << joined(event.containers)
                  << " loop=" << (event.kind == MovieEvent::startBed ? event.bedLoopStart : 0) << '\n';
        lines << "state segment=" << player_.segment() << " frame=" << player_.frame()
              << " finished=" << player_.finished() << " markers=" << player_.markers()
              << " accepts=" << player_.acceptsClicks() << " image=" << hex64(imageHash(player_.image())) << '\n';
        out_ << lines.str();
        return true;
    }

    void writePicture(const std::filesystem::path& file) const {
        const std::vector<std::uint32_t>& image = player_.image();
        const auto width = player_.width(), height = player_.height();
        // Writes no file when there is no image or its size disagrees with the dimensions, so the
        // numbered pictures can have gaps.
        if (image.empty() || image.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
        std::vector<std::uint8_t> rgb;
        rgb.reserve(image.size() * 3);
        // The shifts 16, 8 and 0 drop the top byte: 0x00112233 becomes 11, 22, 33.
        for (std::uint32_t pixel : image)
            for (int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
        writePng(file, width, height, 3, rgb);
    }

private:
    // Exceptions from the player are left for `run` to catch. Resume and skip add no line of their
    // own; their effect shows in the state line.
    void perform(const PlayStep& step, std::ostream& lines) {
        switch (step.kind) {
        case PlayStep::resume:
            player_.resume(step.clock, step.segment, step.frame);
            break;
        case PlayStep::tick:
            lines << "tick returned=" << player_.tick(step.clock, step.flag) << '\n';
            break;
        case PlayStep::click:
            lines << "click hit=" << player_.click(step.x, step.y, step.clock) << '\n';
            break;
        case PlayStep::skip:
            player_.skip();
            break;
        case PlayStep::next: {
            // `nextMovie` takes the stack as something it may change, and the step is const, so it
            // gets a copy. The size and top printed below describe the stack after that call.
            std::vector<MovieReturnPoint> stack = step.callStack;
            const std::optional<MovieDestination> next = player_.nextMovie(stack, filePath_);
            if (!next) {
                lines << "next none\n";
                break;
            }
            lines << "next path=" << utf8Generic(next->path) << " segment=" << next->segment << " frame=" << next->frame
                  << " stack=" << stack.size() << " top=";
            // `back` on an empty stack would be undefined, so a dash stands for the missing top.
            if (stack.empty()) {
                lines << "-\n";
            } else {
                const MovieReturnPoint& top = stack.back();
                lines << utf8Generic(top.path) << ',' << top.segment << ',' << top.frame << '\n';
            }
            break;
        }
        }
    }

    std::filesystem::path filePath_;
    Movie movie_;
    MoviePlayer player_;
    std::ostream& out_;
};

int runMoviePlay(const ToolArguments& args, std::ostream& out) {
    std::vector<std::string> positional;
    std::optional<std::filesystem::path> pngFolder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png") {
            // The option may stand anywhere among the arguments but only once, and needs a folder
            // after it. Advancing `i` below keeps that folder out of the positional arguments.
            if (i + 1 >= args.size() || pngFolder) throw UsageError(std::string("usage: ") + usage);
            pngFolder = toolPath(args[++i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    requireArgumentCount(positional, 2, 2, usage);
    // Steps and movie are both read before the folder is made, so bad input leaves no empty folder
    // behind.
    const std::vector<PlayStep> steps = readSteps(toolPath(positional[1]));
    MoviePlaySession session(positional[0], out);
    if (pngFolder) std::filesystem::create_directories(*pngFolder);
    int status = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // A failed step does not end the run: later steps still execute, its picture is still
        // attempted, and the exit status stays 1.
        if (!session.run(steps[i])) status = 1;
        if (pngFolder) {
            std::string number = std::to_string(i + 1);
            // Pads to four digits so names sort in play order: step 12 becomes `step-0012.png`.
            // The size test prevents the unsigned subtraction from wrapping at five digits.
            // Numbers count steps, not lines of the step file.
            number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
            session.writePicture(*pngFolder / ("step-" + number + ".png"));
        }
    }
    return status;
}

const ToolCommandRegistration registration({"movie-play", "FILE STEPFILE [--png DIR]", runMoviePlay});

} // namespace
} // namespace vorn::tool
