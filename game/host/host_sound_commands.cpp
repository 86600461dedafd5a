// Commands that open and close sound banks and play sounds, voices and themes. The host only
// keeps the banks and the levels the scripts gave; the mixer plays what the requests name.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/formats/resource_names.hpp"
#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// Holds the name of the last theme played: playTheme writes it, while stopTheme and closing the
// theme's bank put it back to "none".
constexpr std::int32_t lastThemeProperty = 20079;
constexpr std::int32_t fullLevel = 255;

// An identifier without a stored volume plays at full level, the same 255 a fresh media request
// carries.
std::int32_t levelOf(const GameHost& host, const std::string& identifier) {
    const auto level = host.soundVolumes.find(identifier);
    return level == host.soundVolumes.end() ? fullLevel : level->second;
}

ScriptValue openSoundBank(GameHost& host, const ScriptArguments& args, bool) {
    host.soundBanks.openSoundBank(host.findResource(argText(args, 0)));
    return makeInteger(0);
}

ScriptValue closeSoundBank(GameHost& host, const ScriptArguments& args, bool) {
    // The name is kept as written for the request and for the final close, while the search
    // ignores case.
    const std::string name = argText(args, 0);
    // Banks close by their header name only, not by file name.
    std::shared_ptr<SoundBank> closing;
    for (const auto& open : host.soundBanks.banks())
        if (sameNameIgnoringCase(open->name(), name)) {
            // Sharing ownership keeps the bank alive after it leaves the list, for the rest of
            // this function and for the request that carries it.
            closing = open;
            break;
        }
    if (!closing) throw ScriptError(10, "track bank is not open: " + name);
    // The request goes out while the bank is still in the list; only the last step removes it.
    GameHost::Media request = mediaRequest(MediaKind::BankClosed);
    request.path = closing->path();
    request.name = name;
    request.bank = closing;
    host.sendMedia(request);
    // A script asking for the last theme must not get one whose bank is gone, so the property is
    // reset when its folded text matches the bank's name.
    const auto theme = host.properties.find(lastThemeProperty);
    if (theme != host.properties.end() && foldName(theme->second.text) == foldName(closing->name()))
        theme->second = makeString("none");
    host.soundBanks.closeSoundBank(name);
    return makeInteger(0);
}

ScriptValue playTheme(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    const std::shared_ptr<SoundBank> bank = host.soundBanks.findThemeBank(name);
    if (!bank) throw ScriptError(10, "theme bank is not open: " + name);
    GameHost::Media request = mediaRequest(MediaKind::Theme);
    request.path = bank->path();
    request.name = name;
    request.bank = bank;
    // The volume stored for the first sound of the playlist stands for the whole theme.
    request.level = levelOf(host, foldName(bank->identifierAt(bank->playlist().front())));
    host.sendMedia(request);
    // Written after the request, so a bank that was not found leaves the earlier theme name
    // standing.
    host.properties[lastThemeProperty] = makeString(name);
    return makeInteger(0);
}

// Shared by the plain and the forced command, which differ only in the force flag. The priority
// puts the position above the container number: position 0 with container 3 gives 65539, position
// 1 with container 0 gives 131072. Position therefore decides first as long as container numbers
// stay below 65536.
void playSound(GameHost& host, const ScriptArguments& args, bool force) {
    const std::string name = argText(args, 0);
    const std::optional<FoundSound> found = host.soundBanks.findSound(name);
    if (!found) throw ScriptError(10, "sound is not in an open bank: " + name);
    GameHost::Media request = mediaRequest(MediaKind::Sound);
    request.path = found->bank->path();
    request.name = name;
    request.bank = found->bank;
    request.index = static_cast<std::int32_t>(found->container);
    request.level = levelOf(host, name);
    // Indexing adds an entry for a name that has none, and its default value means the sound plays
    // without looping.
    request.loop = host.soundLoops[name];
    // Sounds of banks opened earlier outrank later ones when the mixer runs out of voices.
    request.priority = static_cast<std::int32_t>((found->position + 1) * 65536 + found->container);
    request.force = force;
    host.sendMedia(request);
}

ScriptValue playSoundCommand(GameHost& host, const ScriptArguments& args, bool) {
    playSound(host, args, false);
    return makeInteger(0);
}

ScriptValue forceSound(GameHost& host, const ScriptArguments& args, bool) {
    playSound(host, args, true);
    return makeInteger(0);
}

// Unlike playSound, this insists on exactly one string and leaves level, loop, priority and force
// at their defaults, so a volume stored for the name has no effect on the request.
ScriptValue voiceSound(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "voicesound requires a sound name");
    const std::string name = argText(args, 0);
    const std::optional<FoundSound> found = host.soundBanks.findSound(name);
    if (!found) throw ScriptError(10, "voice is not in an open bank: " + name);
    GameHost::Media request = mediaRequest(MediaKind::Voice);
    request.path = found->bank->path();
    request.name = name;
    request.bank = found->bank;
    request.index = static_cast<std::int32_t>(found->container);
    host.sendMedia(request);
    return makeInteger(0);
}

// Stopping is a request of the same kind as playing, with the word "stop" in place of a sound's
// name.
ScriptValue stopSounds(GameHost& host, const ScriptArguments&, bool) {
    host.sendMedia(MediaKind::Sound, "stop");
    return makeInteger(0);
}

ScriptValue stopTheme(GameHost& host, const ScriptArguments&, bool) {
    host.sendMedia(MediaKind::Theme, "stop");
    // Without this the property would go on naming a theme that has been told to stop.
    host.properties[lastThemeProperty] = makeString("none");
    return makeInteger(0);
}

ScriptValue haltVoice(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) throw ScriptError(14, "haltvoice takes no arguments");
    host.sendMedia(MediaKind::Voice, "stop");
    return makeInteger(0);
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Two numbers, 12022 and 12024, lead to the same function.
const std::vector<HostCommandEntry>& soundCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12019, openSoundBank}, {12020, closeSoundBank},   {12021, playTheme},  {12022, playSoundCommand},
        {12023, forceSound},    {12024, playSoundCommand}, {12026, voiceSound}, {12028, stopSounds},
        {12029, stopTheme},     {12030, haltVoice},
    };
    return commands;
}

} // namespace vorn
