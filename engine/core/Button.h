#pragma once
// Buttons (DefineButton 1 and 2): the state shown (up, over, down) and the children
// that state places.

#include <optional>

#include "engine/core/DisplayList.h"
#include "engine/core/PlayContext.h"

namespace plavex::engine {

enum class ButtonState { Up, Over, Down };

struct ButtonInstance {
  ButtonState state = ButtonState::Up;
  DisplayList children;
  WeakObjectHandle owner;  // the button's own display object
  std::shared_ptr<const MovieData> movie;  // the movie whose characters it shows (null: the root movie)
};

// Which of DefineButtonSound's four sounds a state change plays, if any.
std::optional<int> soundTransition(ButtonState from, ButtonState to);

// Rebuilds the children of a button for a state (and plays the change's sound).
void showButtonState(ButtonInstance& button, const swf::DefineButton& definition, ButtonState state,
                     PlayContext& ctx);
// The records that make up a button's hit area.
std::vector<const swf::ButtonRecord*> hitRecords(const swf::DefineButton& definition);
}  // namespace plavex::engine
