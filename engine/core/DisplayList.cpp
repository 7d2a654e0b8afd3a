/*
 * Applies PlaceObject fields, keeps the handle of display objects pointing at their current
 * address, and links script masks and looks up depths. Each DisplayObject owns a shared cell
 * holding its address; moves repoint the cell and destruction nulls it, so weak handles resolve to
 * the live object or to null. DisplayList keys objects by depth in a std::map, whose nodes keep
 * their addresses across extract and insert.
 */
#include "engine/core/DisplayList.h"

#include "engine/core/Button.h"
#include "engine/core/Timeline.h"
#include "engine/core/VideoPlayback.h"

namespace plavex::engine {

bool Placement::apply(const swf::PlaceObject& tag) {
  bool changed = false;
  // Any matrix in the tag, even an equal one, drops the scripted scale and rotation so they are
  // read from the matrix again.
  if (tag.matrix) scriptedScale.reset();
  if (tag.matrix && !(matrix == *tag.matrix)) matrix = *tag.matrix, changed = true;
  if (tag.cxform && !(cxform == *tag.cxform)) cxform = *tag.cxform, changed = true;
  if (tag.ratio && ratio != *tag.ratio) ratio = *tag.ratio, changed = true;
  // A name or the cache flag alone does not count as a visible change.
  if (tag.name) name = *tag.name;
  if (tag.clipDepth && clipDepth != *tag.clipDepth) clipDepth = *tag.clipDepth, changed = true;
  if (tag.blendMode && blendMode != *tag.blendMode) blendMode = *tag.blendMode, changed = true;
  // Filters count as changed whenever the tag carries them, without comparing.
  if (tag.filters) filters = *tag.filters, changed = true;
  if (tag.bitmapCache) cacheAsBitmap = *tag.bitmapCache != 0;
  if (tag.visible && visible != (*tag.visible != 0)) visible = *tag.visible != 0, changed = true;
  return changed;
}

DisplayObjectFields::DisplayObjectFields() = default;
DisplayObjectFields::DisplayObjectFields(DisplayObjectFields&&) noexcept = default;
DisplayObjectFields& DisplayObjectFields::operator=(DisplayObjectFields&&) noexcept = default;
DisplayObjectFields::~DisplayObjectFields() = default;

DisplayObject::DisplayObject() : handle(std::make_shared<DisplayObject*>(this)) {}

DisplayObject::DisplayObject(DisplayObject&& other) noexcept
    : DisplayObjectFields(std::move(other)), handle(std::move(other.handle)) {
  if (handle) *handle = this;
}

DisplayObject& DisplayObject::operator=(DisplayObject&& other) noexcept {
  if (this == &other) return *this;
  if (handle && *handle == this) *handle = nullptr;  // the object held here goes
  DisplayObjectFields::operator=(std::move(other));
  handle = std::move(other.handle);
  if (handle) *handle = this;
  return *this;
}

DisplayObject::~DisplayObject() {
  // Only a cell still pointing here is cleared; after a move it belongs to the new object.
  if (handle && *handle == this) *handle = nullptr;
}

void setScriptMask(DisplayObject& masked, DisplayObject* mask) {
  // The old mask's back link is broken only if it still names this clip.
  if (DisplayObject* old = resolve(masked.scriptMask); old && resolve(old->maskedClip) == &masked) old->maskedClip.reset();
  masked.scriptMask.reset();
  if (!mask) return;
  // The new mask leaves the clip it masked before, so one mask covers one clip.
  if (DisplayObject* previous = resolve(mask->maskedClip); previous && resolve(previous->scriptMask) == mask)
    previous->scriptMask.reset();
  masked.scriptMask = mask->handle;
  mask->maskedClip = masked.handle;
  masked.placement.clipDepth = 0;
  mask->placement.clipDepth = 0;
}

void DisplayList::swap(int from, int to) {
  if (from == to) return;
  // Both nodes come out before rekeying so reinserting one cannot collide with the other; e.g.
  // swap(3, 5) with only depth 3 used moves it to 5.
  auto a = objects_.extract(from);
  auto b = objects_.extract(to);
  if (a) {
    a.key() = to;
    a.mapped().depth = to;
  }
  if (b) {
    b.key() = from;
    b.mapped().depth = from;
  }
  if (a) objects_.insert(std::move(a));
  if (b) objects_.insert(std::move(b));
}

int DisplayList::nextFreeDepth() const {
  // Timeline depths below kScriptDepthOffset do not count; e.g. highest key 16390 gives 7, one
  // past script depth 6.
  if (objects_.empty() || objects_.rbegin()->first < kScriptDepthOffset) return 0;
  return objects_.rbegin()->first - kScriptDepthOffset + 1;
}

DisplayObject* DisplayList::at(int depth) {
  auto it = objects_.find(depth);
  return it == objects_.end() ? nullptr : &it->second;
}
const DisplayObject* DisplayList::at(int depth) const {
  auto it = objects_.find(depth);
  return it == objects_.end() ? nullptr : &it->second;
}
DisplayObject* DisplayList::byName(const std::string& name) {
  // With a repeated name the lowest depth wins; the match is exact, case included.
  for (auto& [depth, object] : objects_)
    if (object.placement.name == name) return &object;
  return nullptr;
}

}  // namespace plavex::engine
