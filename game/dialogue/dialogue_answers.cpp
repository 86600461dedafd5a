// Answering requests and completing the lines the engine plays by itself (idles, replays,
// voiced replies). Everything here runs with the session's mutex held.

#include "game/dialogue/dialogue_session.hpp"

namespace vorn {

// The waiting script gets `value`. A question's replies are remembered for a later replay.
void DialogueSession::answerLocked(std::int32_t value, std::int32_t replyIndex) {
    if (current_.present && current_.kind == DialogueRequest::Choice) {
        lastReplies_ = current_.choices;
        lastReplyIndex_ = replyIndex;
        recentLines_.clear();
    }
    result_ = value;
    current_ = {};
    wake_.notify_all();
}

// A reply the puppet can voice is played first; its value goes to the script afterwards.
void DialogueSession::chooseLocked(std::size_t index) {
    const DialogueChoice choice = current_.choices[index];
    if (replyVoiced_ && replyVoiced_(choice.text)) {
        selectedIndex_ = static_cast<std::int32_t>(index);
        selectedValue_ = choice.value;
        saved_ = current_;
        playEngineLine(choice.text, DialogueRequest::ReplyVoiced);
        return;
    }
    answerLocked(choice.value, static_cast<std::int32_t>(index));
}

void DialogueSession::playEngineLine(const std::string& name, std::int32_t purpose) {
    DialogueRequest line;
    line.kind = DialogueRequest::Line;
    line.id = ++requestCounter_;
    line.text = name;
    line.purpose = purpose;
    line.present = true;
    if (purpose == DialogueRequest::Replayed || purpose == DialogueRequest::ReplyReplayed) {
        line.choices = lastReplies_;
        line.highlight = lastReplyIndex_;
        if (purpose == DialogueRequest::Replayed) ++statistics_.replayedLines;
    } else if (saved_.present) {
        line.choices = saved_.choices;
        if (purpose == DialogueRequest::ReplyVoiced) line.highlight = selectedIndex_;
    }
    if (purpose == DialogueRequest::ReplyVoiced || purpose == DialogueRequest::ReplyReplayed)
        ++statistics_.voicedReplies;
    current_ = std::move(line);
}

// The displaced request comes back as current (or nothing does).
void DialogueSession::restoreSaved() {
    current_ = std::move(saved_);
    saved_ = {};
}

void DialogueSession::completeLine(bool skipped) {
    const std::int32_t purpose = current_.purpose;
    if (purpose == DialogueRequest::ReplyReplayed && !replayList_.empty()) {
        playEngineLine(replayList_.front(), DialogueRequest::Replayed);
        return;
    }
    if (purpose == DialogueRequest::ReplyVoiced) {
        restoreSaved();
        if (current_.present && current_.kind == DialogueRequest::Choice) {
            lastReplies_ = current_.choices;
            lastReplyIndex_ = selectedIndex_;
            recentLines_.clear();
        }
        result_ = selectedValue_;
        current_ = {};
        wake_.notify_all();
        return;
    }
    if (purpose == DialogueRequest::Replayed && !skipped) {
        ++replayPosition_;
        if (replayPosition_ < replayList_.size()) {
            playEngineLine(replayList_[replayPosition_], DialogueRequest::Replayed);
            return;
        }
    }
    // An idle, the end of a replay or a skip: the displaced question comes back under a new
    // id, so input meant for the line cannot answer it.
    restoreSaved();
    replayList_.clear();
    if (current_.present)
        current_.id = ++requestCounter_;
    else
        wake_.notify_all(); // nothing was displaced: the waiting script goes on
    if (purpose == DialogueRequest::Replayed) {
        skip_ = false;
        return;
    }
    if (!skipped) return;
    skip_ = true;
    if (current_.present && current_.kind == DialogueRequest::Choice) {
        lastReplies_ = current_.choices;
        lastReplyIndex_ = -1;
        recentLines_.clear();
    }
    result_ = -1;
    current_ = {};
    wake_.notify_all();
}

} // namespace vorn
