// vorn_tool puppet FILE: a puppet's lines, replies, idles, scripts and portrait layers.

#include "game/formats/puppet.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

// Opens one puppet and prints a summary line, followed by its layers, lines, replies, idles and
// scripts in stored order. Everything comes from the opened Puppet except the frame count of a
// line, which is fetched through lineTrack and may fail for one line without ending the listing.
int runPuppet(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool puppet FILE");
    const Puppet puppet = openPuppet(toolPath(args[0]));
    out << "puppet name=" << puppet.name << " lines=" << puppet.lines.size() << " replies=" << puppet.replies.size()
        << " scripts=" << puppet.scripts.size() << " replyVoice=" << (puppet.replyVoice ? 1 : 0)
        << " overlay=" << puppet.overlayCel << '\n';
    // Layers without cels are skipped, but the printed number is still the layer's position in the
    // array.
    for (std::size_t layer = 0; layer < puppet.layers.size(); ++layer)
        if (!puppet.layers[layer].cels.empty())
            out << "layer " << layer << " x=" << puppet.layers[layer].x << " y=" << puppet.layers[layer].y
                << " cels=" << puppet.layers[layer].cels.size() << '\n';
    for (std::size_t i = 0; i < puppet.lines.size(); ++i) {
        const PuppetLine& line = puppet.lines[i];
        out << "line " << i << " name=" << line.name << " voice=" << line.voice << " track=" << line.track;
        // A track that raises runtime_error yields "broken=" in place of "frames=", and the line
        // still gets its text. Other exception types pass through.
        try {
            out << " frames=" << puppet.lineTrack(i).size();
        } catch (const std::runtime_error& error) {
            out << " broken=" << error.what();
        }
        out << " text=" << line.text << '\n';
    }
    // The printed index counts from 0 in stored order.
    for (std::size_t i = 0; i < puppet.replies.size(); ++i) {
        const PuppetReply& reply = puppet.replies[i];
        out << "reply " << i << " name=" << reply.name << " voice=" << reply.voice << " value=" << reply.value
            << " text=" << reply.text << '\n';
    }
    for (const PuppetIdle& idle : puppet.idles) out << idle.name << " first=" << idle.first << " second=" << idle.second << '\n';
    for (const PuppetScriptEntry& script : puppet.scripts)
        out << "script name=" << script.name << " record=" << script.record << '\n';
    return 0;
}

const ToolCommandRegistration registration({"puppet", "FILE", runPuppet});

} // namespace
} // namespace vorn::tool
