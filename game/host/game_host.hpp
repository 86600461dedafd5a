#pragma once
// GameHost: the engine's side of the game's scripts.
//
// It owns the interpreter, the index of the game folder, every compiled script context,
// the open entities (casts, shops, a stage, a set, a puppet), the property table and the
// state the built-ins keep. Everything that must be shown, played or asked of the player
// leaves it as one Media request to the application's consumer, which returns when the
// request is done; the host itself never touches a window or a device and takes no lock.
// One thread at a time uses it: the script worker while script work runs.
//
// Section index
//   construction and boot ........ game_host.cpp
//   handler calls (the climb) .... host_call.cpp
//   the message router ........... host_router.cpp
//   casts, shops and the stage ... host_entities.cpp
//   puppets ...................... host_puppet.cpp
//   built-in binding ............. host_builtins.cpp, host_entity_commands.cpp
//   argument readers ............. host_arguments.hpp

#include "game/audio/sound_bank_list.hpp"
#include "game/formats/puppet.hpp"
#include "game/formats/resource_context.hpp"
#include "game/formats/scene_set.hpp"
#include "game/host/figure_state.hpp"
#include "game/host/media_request.hpp"
#include "game/host/navigation_state.hpp"
#include "game/host/resource_index.hpp"
#include "game/host/text_item.hpp"
#include "game/script/name_table.hpp"
#include "game/script/script_vm.hpp"
#include "shared/node_pool.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

class GameHost {
public:
    // One compiled script with its place in the containment chain: a handler that is
    // missing or passes is asked of `parent` next.
    struct Context {
        std::string name; // the entity name it answers to, lower case
        ScriptProgram program;
        Context* parent = nullptr;
    };
    // Open contexts by lower-case name. Hashed: every routed message looks its recipient up.
    using ContextTable = NameTable<Context*>;

    using Media = MediaRequest;
    using MediaConsumer = std::function<void(const Media&)>;
    using PuppetObserver = std::function<void(std::shared_ptr<const Puppet>)>;
    using DialogueStateReader = std::function<std::vector<std::uint32_t>()>;
    using DialogueStateWriter = std::function<void(const std::vector<std::uint32_t>&)>;

    // Indexes the folder, sets the initial properties, compiles the boot script (record 1
    // of "bootfile") and binds the router and built-ins. "game host requires a media
    // consumer" without a consumer; the index, container and compiler errors otherwise.
    GameHost(std::filesystem::path gameFolder, MediaConsumer mediaConsumer);
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;
    ~GameHost();

    // Runs the boot script's "boot" handler.
    void boot();

    // Saving and opening checkpoints. A host is busy while a conversation is open or the
    // player turns or walks; neither operation runs then.
    bool busy() const { return currentPuppet != nullptr || motionFrame.has_value() || cameraOverride.has_value(); }
    // Reads the checkpoint into a fresh host of the same folder, checks it and takes its state
    // over; on any failure this host is unchanged. Defined by the checkpoint library.
    void loadGame(const std::filesystem::path& path);
    // The save and open built-ins reach the checkpoint library through these, installed by
    // whoever builds the host (installCheckpoints); without them both report a failure.
    using CheckpointOperation = std::function<void(GameHost&, const std::filesystem::path&)>;
    void setCheckpointOperations(CheckpointOperation save, CheckpointOperation open) {
        saveCheckpoint_ = std::move(save);
        openCheckpoint_ = std::move(open);
    }
    const CheckpointOperation& saveCheckpoint() const { return saveCheckpoint_; }
    const CheckpointOperation& openCheckpoint() const { return openCheckpoint_; }
    // Saves to or opens `path` with the installed operation; a failure (no operation included)
    // is a std::runtime_error in the player's words (checkpointFailureText).
    void runCheckpointOperation(const std::filesystem::path& path, bool saving);

    // The game file of that name; see findResource in resource_index.hpp.
    const std::filesystem::path& findResource(const std::string& name) const;

    // Compiles the record (an empty view makes a script without handlers) into a new live
    // context, built in `room` when one is given (the contexts of one entity share one).
    // Compilation errors propagate and make nothing.
    Context* makeContext(std::string name, ResourceBytes record, Context* parent, ProgramRoom* room = nullptr);

    // Runs `handler` in `context`, climbing to the parents while the handler is missing or
    // passes when `fallback` is on. A handler found nowhere is the not-handled result for
    // the engine's own events and ScriptError 4 "script handler not found: ..." otherwise.
    ScriptResult call(Context* context, std::string_view handler, const std::vector<ScriptValue>& args,
                      std::string_view me, std::string_view target, bool wantValue, bool fallback) {
        // Hashed once for the whole climb, and never folded into a copy.
        return call(context, UnfoldedName(handler), args, me, target, wantValue, fallback);
    }
    // The same with the handler's name hashed already: an event sent to every figure of a
    // cast is hashed once.
    ScriptResult call(Context* context, const UnfoldedName& handler, const std::vector<ScriptValue>& args,
                      std::string_view me, std::string_view target, bool wantValue, bool fallback);
    // The same for a context that answers under its own name, as me and as target: a message
    // to a figure, an event to an entity. The names are read from the context rather than
    // handed over, which spares every message a copy of two through memory.
    ScriptResult callAsItself(Context* context, const UnfoldedName& handler, const std::vector<ScriptValue>& args,
                              bool wantValue, bool fallback);

    // The interpreter's router: finds the recipient of a message and calls it there.
    ScriptResult route(const ScriptRoute& message);

    // The context of an open entity by lower-case name, asked in this order: boot, actors,
    // props, flats, buttons, casts, shops, stage, scenes, floors, sets; nullptr when none.
    Context* openContextNamed(const std::string& name);

    // Installs the router and the built-ins into the interpreter.
    void bind();
    // Binds one more command into the interpreter with the built-ins' failure wrapper
    // ("host opcode N: " before the message, the script error's code kept, Cancelled
    // untouched). Commands served outside the host (the dialogue session's) come in here;
    // `vm.unbindBuiltin` removes them.
    void bindCommand(std::uint16_t opcode, ScriptBuiltin command);

    // Hands a request to the application and returns when it is done.
    void sendMedia(MediaKind kind, std::string name = {}, std::int32_t amount = 0, std::int32_t flag = 0,
                   std::filesystem::path path = {});
    void sendMedia(const Media& request);

    // Entities.
    void openEntity(const std::string& name, ContextKind kind, bool announce);
    void closeEntity(const std::string& name, ContextKind kind);
    void closeStage();
    FigureState& figure(const std::string& name, bool isActor);
    void loadPuppet(const std::string& name);
    void unloadPuppet();

    // The number of a property; 0 when it was never set.
    std::int32_t propertyNumber(std::int32_t key) const;

    // Sets and navigation. The operations that call handlers snapshot the open set,
    // `setGeneration` and `standpoint` and go on only while all three are unchanged.
    // "a set is already open" (40), then the set file's own errors.
    void openSetNamed(const std::string& name);
    void closeSet();
    // To a scene by name, or "left", "right", "strait", "forward". "no set open" (10);
    // "unknown scene: " + word (10).
    void moveToScene(const std::string& word);
    // Three comma-separated integers, or a star of the open set or of `rememberedStars`;
    // "unknown named star: " + text (10).
    StarPoint resolveStar(const std::string& text) const;
    // The first scene of the open set at the cell; nullptr when none or no set.
    const SetScene* sceneAtCell(std::int32_t column, std::int32_t row) const;
    const SetScene* sceneAtStandpoint() const { return sceneAtCell(standpoint.column, standpoint.row); }
    void walkToStar(FigureState& actor, const StarPoint& target, const std::string& destination);
    void turnActor(FigureState& actor, std::int32_t angle, const std::string& destination);
    void removeMotions(const std::string& actor); // "all": every motion
    void pauseMotions(const std::string& actor, bool paused);
    // One tick of the world: text items, motions, animation steps, balls, timers; with
    // `withDelay` the application's "update" delay after it.
    void updateTick(bool withDelay);

    // Drops the changed flat props' covering of the current flat's texts (see PropCover).
    void pruneTextItems();
    // For some flat props, a test of whether a picture point lies in one of their hit
    // regions of the frame composed now. Installed by whoever composes frames; without it no
    // text is removed.
    using PropCover = std::function<std::function<bool(std::int32_t, std::int32_t)>(const std::set<std::string>&)>;
    void setPropCover(PropCover cover) { propCover_ = std::move(cover); }
    // The hit regions of the frame composed now, in drawing order (later ones lie on top),
    // each with whether a picture point lies on it (rectangle and mask). Installed by whoever
    // composes frames; without it the queries see an empty picture.
    struct FrameHit {
        std::string kind; // "button", "actor" or "prop"
        std::string name;
        bool containsPoint = false;
    };
    using FrameHits = std::function<std::vector<FrameHit>(std::int32_t x, std::int32_t y)>;
    void setFrameHits(FrameHits hits) { frameHits_ = std::move(hits); }
    std::vector<FrameHit> frameHitsAt(std::int32_t x, std::int32_t y) const {
        return frameHits_ ? frameHits_(x, y) : std::vector<FrameHit>{};
    }

    // The player's input.
    void mouseDown(std::int32_t x, std::int32_t y, const std::string& kind, const std::string& name);
    void keyEvent(const std::string& keyName, bool isRepeat);
    void menuAction(const std::string& action);
    void idleStep(std::int32_t x, std::int32_t y, const std::string& kind, const std::string& name);

    // Timers (kind and name lower case; "all" matches any in `killTimers`).
    void setTimer(const std::string& kind, const std::string& name, const std::string& handler, std::int32_t ticks);
    void killTimers(const std::string& kind, const std::string& name);
    void removeTimersOf(const std::string& kind, const std::vector<std::string>& names);

    // Balls. "ball table is full" (8) when no slot is free.
    void startBall(const std::string& prop, const std::array<std::int32_t, 6>& flight);
    void stopBalls(const std::string& prop); // "all": every ball
    void pauseBalls(const std::string& prop, bool paused);
    // Moves every ball once; does nothing when called again from an "endball" handler.
    void updateBalls();

    void setPuppetChanged(PuppetObserver observer) { puppetChanged_ = std::move(observer); }
    void setDialogueStateReader(DialogueStateReader reader) { dialogueStateReader_ = std::move(reader); }
    void setDialogueStateWriter(DialogueStateWriter writer) { dialogueStateWriter_ = std::move(writer); }
    const DialogueStateReader& dialogueStateReader() const { return dialogueStateReader_; }
    const DialogueStateWriter& dialogueStateWriter() const { return dialogueStateWriter_; }

    // ---- State. Rendering, checkpoints and the built-ins read it between script runs.
    ScriptVM vm;
    std::filesystem::path gameFolder;
    ResourceIndex resourceIndex;

    std::vector<std::unique_ptr<ResourceContext>> openResources;
    std::vector<std::pair<std::string, ContextKind>> openNames; // as the scripts named them

    // Contexts stay where they were made: released ones are spliced over to the pending list,
    // so the pointers the tables and the call stack hold stay good until they are destroyed.
    // Both lists take their nodes from one pool: opening a cast makes a context per figure.
    using ContextList = std::list<Context, PooledAllocator<Context>>;
    PooledAllocator<Context> contextNodes;
    ContextList liveContexts{contextNodes};
    ContextList pendingContexts{contextNodes};
    std::vector<std::unique_ptr<ResourceContext>> pendingResources;

    ContextTable casts;
    ContextTable shops;
    ContextTable actors;
    ContextTable props;
    ContextTable flats;
    FigureTable actorStates;
    FigureTable propStates;
    std::vector<std::string> actorNames; // in opening order
    std::vector<std::string> propNames;
    ContextTable sceneContexts;                      // of the open set, by scene name
    std::map<std::int32_t, Context*> floorContexts;     // of the open set, by floor number
    std::map<std::int32_t, Context*> floorMessageContexts; // answering messages to floor k
    std::map<std::pair<const Context*, std::size_t>, Context*> buttonContexts; // by flat, button

    std::vector<Context*> callStack; // innermost last

    Context* bootContext = nullptr;
    Context* stageContext = nullptr;
    Context* setContext = nullptr;
    ResourceContext* openStage = nullptr;
    std::shared_ptr<const SceneSet> openSet;
    std::string setName; // as the script named the open set; empty when none
    std::shared_ptr<const Puppet> currentPuppet;
    std::string puppetName = "none";
    ContextTable puppetContexts;

    std::string currentFlat = "none";
    std::string cursorName = "arrow";

    std::map<std::int32_t, std::string> textRegisters{{1, "host:"}};
    ScriptValue valueRegister;
    std::map<std::string, std::vector<TextItem>> textItems; // by flat name
    std::set<std::string> changedProps;
    std::map<std::string, std::int32_t> soundVolumes; // by lower-case sound identifier; none plays at 255
    std::map<std::string, bool> soundLoops;           // by lower-case sound identifier
    SoundBankList soundBanks;                         // opened by the scripts, in opening order

    std::map<std::int32_t, ScriptValue> properties;

    // Navigation.
    Standpoint standpoint;
    std::uint64_t setGeneration = 0;
    std::optional<FrameBuffer> motionFrame;       // the picture while the player turns or walks
    std::optional<CameraOverride> cameraOverride; // the camera while the player turns or walks
    std::map<std::string, StarPoint> rememberedStars;
    std::vector<ActorMotion> motions;
    std::uint64_t tickCount = 0;

    // Input and time.
    std::int32_t pointerX = -1;
    std::int32_t pointerY = -1;
    std::string pointerKind = "none";
    std::string pointerName = "none";
    std::vector<Timer> timers; // in insertion order

    BallTable balls;
    PlayerHitbox playerHitbox;

    // The dialogue session's state at the last save, or as the last opened checkpoint held it.
    std::vector<std::uint32_t> savedDialogueWords;

private:
    // Moves every live context whose chain reaches `root`, and the resource, to the
    // pending lists; they are destroyed when the outermost handler call has returned.
    void retire(const Context* root, ResourceContext* resource);
    void releasePending();
    // The body both calls share, made part of each.
    ScriptResult climb(Context* context, const UnfoldedName& handler, const std::vector<ScriptValue>& args,
                       std::string_view me, std::string_view target, bool wantValue, bool fallback);
    Context* sceneContext(const std::string& name);
    Context* buttonContext(const ResourceTemplate& flat, Context* flatContext, const std::string& button);
    Context* recipientContext(const ScriptRoute& message, std::string& name);
    std::string openedNameOf(const std::string& canonical, ContextKind kind) const;

    // The set, generation and standpoint before a handler call; `holds` is true while none changed.
    struct NavigationSnapshot {
        const SceneSet* set;
        std::uint64_t generation;
        Standpoint standpoint;
    };
    NavigationSnapshot navigationSnapshot() const { return {openSet.get(), setGeneration, standpoint}; }
    bool holds(const NavigationSnapshot& before) const {
        return openSet.get() == before.set && setGeneration == before.generation && standpoint == before.standpoint;
    }
    void movePlayer(int action, const std::string& word);
    Context* floorContext(std::int32_t floor);
    Context* sceneContextOf(const SetScene& scene);
    void callInScene(const SetScene& scene, std::string_view handler);
    void stepMotions();
    void stepAnimations();
    void fireTimers();
    bool ballsUpdating_ = false;
    PropCover propCover_;
    FrameHits frameHits_;

    MediaConsumer mediaConsumer_;
    PuppetObserver puppetChanged_;
    DialogueStateReader dialogueStateReader_;
    DialogueStateWriter dialogueStateWriter_;
    CheckpointOperation saveCheckpoint_;
    CheckpointOperation openCheckpoint_;
};

// The property holding the duration in ticks of one step of a player motion.
inline constexpr std::int32_t motionStepProperty = 16022;

// The script record `index` of the container; record 0 stands for "no script" and gives
// an empty view, which makes a context without handlers.
ResourceBytes scriptRecord(const ResourceContainer& container, std::uint32_t index);

// The name a cast or shop is filed under: the file stem of the text (last component, up to
// its last '.', except a leading one), lowered byte by byte.
std::string canonicalName(std::string_view text);

// True for the handler names an entity may leave unhandled without error.
bool isEngineEvent(std::string_view handler);

// The not-handled result of an engine event nobody handled.
ScriptResult unhandledEventResult();

// "Could not save: REASON" or "Could not open: REASON": a failed save or open as the player
// reads it.
std::string checkpointFailureText(bool saving, std::string_view reason);

} // namespace vorn
