// Opening: the checkpoint is read and checked in a fresh host; only when everything holds does
// the running host take the fresh host's state over, so a bad file never touches the game.

#include "game/checkpoint/checkpoint_file.hpp"

#include <stdexcept>
#include <utility>

namespace vorn {

namespace {

constexpr std::int32_t lastThemeProperty = 20079;
constexpr std::int32_t waveVolumeProperty = 16033;
constexpr std::int32_t fullLevel = 255;

void restartSavedTheme(GameHost& host) {
    const auto theme = host.properties.find(lastThemeProperty);
    if (theme == host.properties.end() || theme->second.text == "none") return;
    const std::shared_ptr<SoundBank> bank = host.soundBanks.findThemeBank(theme->second.text);
    if (!bank) return; // the checks after reading make sure there is one
    GameHost::Media request = mediaRequest(MediaKind::Theme);
    request.name = theme->second.text;
    request.bank = bank;
    request.path = bank->path();
    const auto level = host.soundVolumes.find(foldName(bank->identifierAt(bank->playlist().front())));
    request.level = level == host.soundVolumes.end() ? fullLevel : level->second;
    host.sendMedia(request);
}

} // namespace

void GameHost::loadGame(const std::filesystem::path& path) {
    if (busy()) throw std::runtime_error("finish the current conversation or movement before opening");
    ReadCheckpoint read = decodeCheckpoint(readCheckpointFile(path), gameFolder);
    GameHost& fresh = *read.host;
    if (dialogueStateWriter_) dialogueStateWriter_(fresh.savedDialogueWords);

    // From here on nothing fails. The contexts and resources of the running game are released
    // once no handler of theirs runs any more.
    pendingContexts.splice(pendingContexts.end(), liveContexts);
    contextNodes.takeOver(fresh.contextNodes);
    liveContexts.splice(liveContexts.end(), fresh.liveContexts);
    for (auto& resource : openResources) pendingResources.push_back(std::move(resource));
    openResources = std::move(fresh.openResources);

    vm.replaceGlobals(fresh.vm.globals());

    bootContext = fresh.bootContext;
    stageContext = fresh.stageContext;
    setContext = fresh.setContext;
    openStage = fresh.openStage;
    casts = std::move(fresh.casts);
    shops = std::move(fresh.shops);
    actors = std::move(fresh.actors);
    props = std::move(fresh.props);
    flats = std::move(fresh.flats);
    sceneContexts = std::move(fresh.sceneContexts);
    floorContexts = std::move(fresh.floorContexts);
    // These caches point into the released contexts too; the fresh host's are empty.
    floorMessageContexts = std::move(fresh.floorMessageContexts);
    buttonContexts = std::move(fresh.buttonContexts);
    actorStates = std::move(fresh.actorStates);
    propStates = std::move(fresh.propStates);
    actorNames = std::move(fresh.actorNames);
    propNames = std::move(fresh.propNames);
    openNames = std::move(fresh.openNames);
    setName = std::move(fresh.setName);
    openSet = std::move(fresh.openSet);
    standpoint = fresh.standpoint;
    currentFlat = std::move(fresh.currentFlat);
    cursorName = std::move(fresh.cursorName);
    properties = std::move(fresh.properties);
    textRegisters = std::move(fresh.textRegisters);
    rememberedStars = std::move(fresh.rememberedStars);
    valueRegister = std::move(fresh.valueRegister);
    timers = std::move(fresh.timers);
    motions = std::move(fresh.motions);
    balls = std::move(fresh.balls);
    playerHitbox = fresh.playerHitbox;
    soundBanks = std::move(fresh.soundBanks);
    soundVolumes = std::move(fresh.soundVolumes);
    soundLoops = std::move(fresh.soundLoops);
    textItems = std::move(fresh.textItems);
    savedDialogueWords = std::move(fresh.savedDialogueWords);
    tickCount = fresh.tickCount;
    changedProps.clear();
    ++setGeneration;

    sendMedia(MediaKind::Sound, "stop");
    sendMedia(MediaKind::Voice, "stop");
    sendMedia(MediaKind::Theme, "stop");
    restartSavedTheme(*this);
    sendMedia(MediaKind::WaveVolume, {}, propertyNumber(waveVolumeProperty));
    sendMedia(MediaKind::Cursor, cursorName);
    sendMedia(MediaKind::FlushEvents);
    sendMedia(MediaKind::Refresh, "set");

    if (callStack.empty()) releasePending();
}

} // namespace vorn
