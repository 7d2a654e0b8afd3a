#pragma once
// A sprite instance, a button instance or the root timeline as scripts see it. It holds
// the display object's handle, so a clip that has left the stage reads as empty instead
// of touching freed memory.

#include <array>
#include <optional>

#include "engine/core/Bounds.h"
#include "engine/core/DisplayList.h"
#include "engine/core/Geometry.h"
#include "engine/script/Host.h"

namespace plavex::engine {
class Timeline;
}

namespace plavex::script {

class PlayerScripts;

// The highest depth, as scripts count it, a script may place an instance at.
inline constexpr int kMaxScriptDepth = 2130690044;

class ClipObject final : public StageObject {
 public:
  // A null handle stands for the root timeline.
  ClipObject(PlayerScripts& owner, engine::ObjectHandle handle);

  bool isRoot() const { return !handle_; }
  bool alive() const;
  // Removed but still reachable while its unload handlers wait to run (or inside such a clip).
  bool leaving() const;
  engine::DisplayObject* object() const { return handle_ ? *handle_ : nullptr; }
  const engine::ObjectHandle& handle() const { return handle_; }
  engine::Timeline* timeline() const;      // the root's or the sprite's; null for buttons
  engine::DisplayList* children() const;   // the list holding this clip's children
  engine::Timeline* parentTimeline() const;  // the timeline whose list holds this clip
  // From this clip's coordinates to the stage's (twips).
  engine::Affine worldMatrix() const;
  // Depth as scripts count it.
  int scriptDepth() const;
  // The placement scripts read and write: the display object's, or the root's own.
  engine::Placement* placement();
  // The place in the Tab order a script gave (tabIndex).
  std::optional<std::int32_t> tabIndex;

  // StageObject
  bool isMovieClip() const override { return wasSprite_; }
  std::string name() const override;
  StageObject* parent() override;
  StageObject* child(std::string_view name, bool caseSensitive) override;
  std::vector<std::string> childNames() override;
  Value property(StageProperty p) override;
  void setProperty(StageProperty p, const Value& v) override;
  void gotoFrame(int frame) override;
  bool gotoLabel(std::string_view label) override;
  void setPlaying(bool playing) override;
  int currentFrame() const override;
  int framesLoaded() const override;
  int totalFrames() const override;
  void removeSelf() override;
  bool removed() const override { return !isRoot() && !alive(); }
  void duplicate(std::string_view newName, int depth) override;
  std::vector<std::span<const std::uint8_t>> frameScripts(int frame) override;
  int frameOfLabel(std::string_view label) override;

 private:
  std::optional<double> number(const Value& v);
  // Scales in percent, rotation in degrees, as scripts give them; the others stay as they were.
  void setMatrixParts(std::optional<double> xscale, std::optional<double> yscale, std::optional<double> rotation);
  bool focusRectFlag(const Value& v);
  void setMovieSetting(StageProperty p, const Value& v);

  PlayerScripts& owner_;
  engine::ObjectHandle handle_;
  bool wasSprite_ = true;
  std::optional<bool> focusRect_;  // _focusrect as a script set it
};

// The movie clip (or button, or root) a script value stands for; null for anything else.
ClipObject* clipOf(const Value& v);

// The root timeline's own placement (set by scripts) when `top`, the outermost display object
// of a parent chain (null for the root itself), belongs to the root movie rather than to a
// loaded level; null otherwise.
const engine::Placement* enclosingRootPlacement(PlayerScripts& scripts, const engine::DisplayObject* top);

}  // namespace plavex::script
