/*
 * Switches a button's shown state: the sound for the change plays first, then the children are
 * rebuilt from the definition's records that show in the new state. Children whose depth and
 * character carry over keep their instances; the rest are announced as removed before the list is
 * replaced. soundTransition maps the four adjacent state changes to DefineButtonSound slots, and
 * hitRecords collects the records of the hit area.
 */
#include "engine/core/Button.h"

#include "engine/core/SoundSink.h"
#include "engine/core/Timeline.h"

namespace plavex::engine {

namespace {
// A record carries one flag per state and may show in several.
bool recordShows(const swf::ButtonRecord& r, ButtonState state) {
  switch (state) {
    case ButtonState::Up: return r.up;
    case ButtonState::Over: return r.over;
    case ButtonState::Down: return r.down;
  }
  return false;
}
}  // namespace

std::optional<int> soundTransition(ButtonState from, ButtonState to) {
  // Only these four changes have a slot; e.g. Up straight to Down returns none, so no sound plays.
  if (from == ButtonState::Over && to == ButtonState::Up) return 0;
  if (from == ButtonState::Up && to == ButtonState::Over) return 1;
  if (from == ButtonState::Over && to == ButtonState::Down) return 2;
  if (from == ButtonState::Down && to == ButtonState::Over) return 3;
  return std::nullopt;
}

void showButtonState(ButtonInstance& button, const swf::DefineButton& definition, ButtonState state,
                     PlayContext& ctx) {
  // The sound is chosen from the old state, before it is overwritten below.
  if (auto transition = soundTransition(button.state, state); transition && ctx.sounds)
    if (DisplayObject* self = resolve(button.owner)) ctx.sounds->buttonTransition(*self, definition.id, *transition);
  button.state = state;
  DictionaryScope scope(ctx, button.movie);
  DisplayList::Objects next;
  for (const auto& record : definition.records) {
    if (!recordShows(record, state)) continue;
    auto character = ctx.characters().character(record.characterId);
    // A record whose character is not found is skipped; the state just shows fewer children.
    if (!character) continue;
    // A child shown in the previous state too keeps its instance.
    if (DisplayObject* old = button.children.at(record.depth);
        old && old->placement.character == character) {
      // Extracting moves the map node itself, so the object keeps its address and handle and is
      // left out of the removal pass.
      next.insert(button.children.objects().extract(record.depth));
      continue;
    }
    Placement p;
    p.character = character;
    p.matrix = record.matrix;
    p.cxform = record.cxform;
    p.filters = record.filters;
    if (record.blendMode) p.blendMode = *record.blendMode;
    p.placedFrame = 0;
    next.emplace(record.depth, instantiateObject(record.depth, std::move(p), ctx, button.owner));
  }
  // What remains showed only in the previous state.
  for (auto& [depth, gone] : button.children.objects()) announceRemoval(gone, ctx);
  button.children.objects() = std::move(next);
  ctx.changed();
}

std::vector<const swf::ButtonRecord*> hitRecords(const swf::DefineButton& definition) {
  std::vector<const swf::ButtonRecord*> out;
  for (const auto& r : definition.records)
    if (r.hitTest) out.push_back(&r);
  return out;
}

}  // namespace plavex::engine
