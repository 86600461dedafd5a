#pragma once
// Which of the two sound-effect slots a new sound takes. Each slot counts with the priority
// of its sound while that sound is audible and 0 otherwise; the host gives every distinct
// sound its own priority, so an equal priority means the same sound is already playing.
//
//   without force: ignored when p ≤ the lower slot or p equals the higher; else the lower slot
//   with force:    ignored when p < the lower slot; the same sound (p equals the higher)
//                  restarts in its own slot; else the lower slot
// With both slots idle the sound goes to slot 1, and a second one meanwhile to slot 0.

#include <cstdint>
#include <optional>

namespace vorn {

// `slot0` and `slot1` are the slots' effective priorities, `priority` the request's (after
// a priority of 0 was replaced by the sound's index). Nothing when the request is ignored.
std::optional<int> chooseSoundSlot(std::uint32_t slot0, std::uint32_t slot1, std::uint32_t priority, bool force);

// The slot that counts as the current sound: slot 1 unless slot 0 is strictly higher.
inline int currentSoundSlotOf(std::uint32_t slot0, std::uint32_t slot1) { return slot1 >= slot0 ? 1 : 0; }

} // namespace vorn
