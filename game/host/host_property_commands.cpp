// The host's own properties: table entries, the two registers, the player's compass and
// scene, the camera angle, sound levels, and the pausing of timers, balls and walks. Each
// reads a value and, given one, first changes it.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>
#include <iterator>

namespace vorn {

namespace {

constexpr std::int32_t waveVolumeProperty = 16033;
constexpr std::int32_t puppetOpenProperty = 16050;
constexpr std::int32_t puppetBaseProperty = 16053;
// Counted in bytes of the text as given, before it is folded.
constexpr std::size_t puppetBaseLimit = 31;
// Reported for a sound whose volume has not been set; it is also the top of the range the volume
// commands accept.
constexpr std::int32_t unsetVolume = 255;

// The opcode doubles as the property key. As a template argument it gives each entry a plain
// function of its own, which is what the command table needs.
template <std::uint16_t opcode>
ScriptValue tableEntry(GameHost& host, const ScriptArguments& args, bool) {
    return tableProperty(host.properties, opcode, args);
}

ScriptValue puppetOpen(GameHost& host, const ScriptArguments& args, bool) {
    // Reading is refused as well as writing while no puppet is open. loadPuppet sets this same
    // property to true.
    if (!host.currentPuppet) throw ScriptError(45, "no puppet open");
    return tableProperty(host.properties, puppetOpenProperty, args);
}

ScriptValue waveVolume(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) {
        if (args.size() != 1 || args[0].kind != ScriptValue::Integer) throw ScriptError(14, "wavevolume requires an integer");
        const std::int32_t level = args[0].number;
        // A level outside 0 to 9 is rejected, not clamped, and the stored level stays as it was.
        // Single sounds use a different scale, 0 to 255.
        if (level < 0 || level > 9) throw ScriptError(10, "wavevolume outside 0..9");
        host.properties[waveVolumeProperty] = makeInteger(level);
        host.sendMedia(MediaKind::WaveVolume, {}, level);
    }
    // Empty arguments turn this into a plain read, so a set answers with the value just stored.
    return tableProperty(host.properties, waveVolumeProperty, {});
}

ScriptValue puppetBase(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) {
        if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "puppetbase requires one speech identifier");
        if (args[0].text.size() > puppetBaseLimit) throw ScriptError(26, "puppetbase identifier exceeds 31 bytes");
        const std::string name = foldName(args[0].text);
        host.properties[puppetBaseProperty] = makeString(name);
        host.sendMedia(MediaKind::PuppetBase, name);
    }
    // The look-up uses find, so asking before a base was set answers "" without creating an entry.
    const auto found = host.properties.find(puppetBaseProperty);
    return found == host.properties.end() ? makeString("") : found->second;
}

ScriptValue textSlot(GameHost& host, const ScriptArguments& args, bool) {
    // The first argument picks the slot and a second one replaces its text; the answer is the text
    // after the change.
    std::string& entry = host.textRegisters[argInt(args, 0)];
    if (args.size() >= 2) entry = argText(args, 1);
    return makeString(entry);
}

ScriptValue valueSlot(GameHost& host, const ScriptArguments& args, bool) {
    // The value is stored with its kind unchanged and unchecked, so the register can hand back
    // text as well as a number.
    if (!args.empty()) host.valueRegister = args[0];
    return host.valueRegister;
}

ScriptValue compass(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) {
        const std::string word = argText(args, 0);
        static const std::pair<const char*, std::int32_t> words[] = {
            {"north", facingNorth}, {"south", facingSouth}, {"east", facingEast}, {"west", facingWest}};
        const auto* found = std::find_if(std::begin(words), std::end(words), [&](const auto& entry) { return word == entry.first; });
        if (found == std::end(words)) throw ScriptError(10, "unknown compass direction: " + word);
        // Setting the facing this way plays no transition and calls no scene handler. It is stored
        // even when no set is open, though the answer is then "none".
        host.standpoint.facing = found->second;
    }
    if (!host.openSet) return makeString("none");
    const std::int32_t facing = host.standpoint.facing;
    // A facing outside the four directions answers with empty text.
    return makeString(facing >= facingNorth && facing <= facingWest ? facingName(facing) : "");
}

ScriptValue scene(GameHost& host, const ScriptArguments& args, bool) {
    // The move comes first, so the answer names the scene where the player ended up, including a
    // change made by handlers on the way. The argument may also be a direction such as "left".
    if (!args.empty()) host.moveToScene(argText(args, 0));
    const SetScene* here = host.sceneAtStandpoint();
    return makeString(here != nullptr ? foldName(here->name) : "none");
}

ScriptValue currentDegree(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) throw ScriptError(1, "currentdeg setter is not implemented");
    // While movePlayer runs, the override holds the angle of the current frame, for example 16
    // partway through a turn from 0 to 64, so it takes precedence over the standpoint's facing.
    if (host.cameraOverride) return makeInteger(host.cameraOverride->angle);
    if (!host.openSet) return makeInteger(0);
    return makeInteger(facingAngle(host.standpoint.facing));
}

std::string knownSound(const GameHost& host, const ScriptArguments& args) {
    std::string name = argText(args, 0);
    if (!host.soundBanks.findSound(name)) throw ScriptError(10, "unknown sound: " + name);
    return name;
}

ScriptValue soundLoop(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = knownSound(host, args);
    // The index operator creates a false entry for a sound not seen before, so a first read
    // answers false.
    bool& loop = host.soundLoops[name];
    if (args.size() >= 2) {
        loop = argInt(args, 1) != 0;
        GameHost::Media request = mediaRequest(MediaKind::SoundLoop);
        request.name = name;
        request.loop = loop;
        host.sendMedia(request);
    }
    // The entry is looked up again, so a change made while the request was handled shows in the
    // answer.
    return makeBoolean(host.soundLoops[name]);
}

// Both volume commands go through here, which keeps the stored level and the level requested for
// playback the same.
void setSoundVolume(GameHost& host, const std::string& name, std::int32_t level) {
    host.soundVolumes[name] = level;
    GameHost::Media request = mediaRequest(MediaKind::SoundVolume);
    request.name = name;
    request.level = level;
    host.sendMedia(request);
}

std::int32_t soundVolumeOf(const GameHost& host, const std::string& name) {
    const auto found = host.soundVolumes.find(name);
    return found == host.soundVolumes.end() ? unsetVolume : found->second;
}

ScriptValue soundVolume(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = knownSound(host, args);
    // Out-of-range levels are clamped: 300 becomes 255 and −5 becomes 0.
    if (args.size() >= 2) setSoundVolume(host, name, std::clamp(argInt(args, 1), 0, 255));
    return makeInteger(soundVolumeOf(host, name));
}

ScriptValue themeVolume(GameHost& host, const ScriptArguments& args, bool) {
    if (args.empty() || args.size() > 2 || !args[0].isString() || (args.size() == 2 && args[1].kind != ScriptValue::Integer))
        throw ScriptError(14, "themevol requires a track name and optional integer level");
    const std::string track = argText(args, 0);
    const std::shared_ptr<SoundBank> bank = host.soundBanks.findSoundBank(track);
    if (!bank) throw ScriptError(10, "unknown track: " + track);
    if (args.size() == 2) {
        const std::int32_t level = std::clamp(args[1].number, 0, 255);
        // The level is stored and requested for each sound of the bank, then once for the bank
        // itself: three records lead to three SoundVolume requests and one ThemeVolume.
        for (const SoundRecordName& record : bank->records()) setSoundVolume(host, foldName(record.identifier), level);
        GameHost::Media request = mediaRequest(MediaKind::ThemeVolume);
        request.path = bank->path();
        request.name = foldName(bank->name());
        request.level = level;
        host.sendMedia(request);
    }
    if (bank->plainCount() == 0 || bank->records().empty()) return makeInteger(0);
    // The first record answers for the whole bank. After soundVolume has changed single sounds,
    // the others may differ from it.
    return makeInteger(soundVolumeOf(host, foldName(bank->records().front().identifier)));
}

bool matchesOrAll(const std::string& wanted, const std::string& actual) { return wanted == "all" || wanted == actual; }

ScriptValue pauseTimer(GameHost& host, const ScriptArguments& args, bool) {
    // The arguments are read per timer, as the original does: without timers none is read.
    for (Timer& timer : host.timers)
        if (matchesOrAll(argText(args, 0), timer.kind) && matchesOrAll(argText(args, 1), timer.name))
            timer.paused = argInt(args, 2) != 0;
    return makeInteger(0);
}

ScriptValue pauseWalk(GameHost& host, const ScriptArguments& args, bool) {
    // As with the timers, no argument is read when nothing is moving. stepMotions skips a motion
    // while its flag is set.
    for (ActorMotion& motion : host.motions)
        if (matchesOrAll(argText(args, 0), motion.actor)) motion.paused = argInt(args, 1) != 0;
    return makeInteger(0);
}

// With one argument this is a question, answered by the first active ball that matches; with two
// it changes all active balls that match. A change, or a question without a match, answers false.
ScriptValue pauseBall(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() == 2 && args[1].kind != ScriptValue::Boolean) throw ScriptError(14, "pauseball requires a boolean flag");
    const std::string prop = argText(args, 0);
    for (BallSlot& slot : host.balls) {
        if (!slot.active || !matchesOrAll(prop, slot.prop)) continue;
        if (args.size() == 1) {
            // The answer carries the pause count itself; it reads as true while not 0.
            ScriptValue answer = makeBoolean(slot.pauseCount != 0);
            answer.number = slot.pauseCount;
            return answer;
        }
        // Pauses are counted, so they nest: two pauses bring the count from 0 to 2 and two
        // releases are needed to reach 0 again. A release at 0 stays at 0.
        slot.pauseCount = argInt(args, 1) != 0 ? wrap16(std::int64_t{slot.pauseCount} + 1) : std::max(slot.pauseCount - 1, 0);
    }
    return makeBoolean(false);
}

// The interpreter serves variable access itself and never calls this; it is bound so the
// opcode counts as a built-in like its neighbours.
ScriptValue interpreterVariable(GameHost&, const ScriptArguments&, bool) { return makeInteger(0); }

} // namespace

// Opcodes are bound to the local handlers here; a tableEntry must carry the same number as its
// opcode, since that number is also the key it reads and writes.
const std::vector<HostCommandEntry>& hostPropertyCommands() {
    static const std::vector<HostCommandEntry> commands{
        {16007, tableEntry<16007>}, {16008, tableEntry<16008>}, {16022, tableEntry<16022>},
        {16035, tableEntry<16035>}, {16037, tableEntry<16037>}, {16045, tableEntry<16045>},
        {16050, puppetOpen},        {16033, waveVolume},        {16053, puppetBase},
        {16009, textSlot},          {16010, valueSlot},         {16011, compass},
        {16029, scene},             {16031, currentDegree},     {16039, soundLoop},
        {16040, soundVolume},       {16041, themeVolume},       {16046, pauseTimer},
        {16047, pauseBall},         {16048, pauseWalk},         {16030, interpreterVariable},
    };
    return commands;
}

} // namespace vorn
