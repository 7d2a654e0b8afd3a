/*
 * Computes axis-aligned boxes, in twips, around what display objects draw, mapped through a given
 * space. objectBounds picks a rectangle by the kind of instance or character and maps its corners
 * through the space. Sprites and buttons recurse through timelineBounds and listBounds, composing
 * each child's placement matrix into the space and raising depth; past kMaxNesting the result is
 * empty. worldMatrixOf walks parent handles up to the root.
 */
#include "engine/core/Bounds.h"

#include <algorithm>

#include "engine/core/Button.h"
#include "engine/core/EditTextState.h"
#include "engine/core/PlayContext.h"
#include "engine/core/Timeline.h"

namespace plavex::engine {

// The first point sets all four edges; without the empty flag the zero edges would pull the origin
// into every box.
void Box::add(double x, double y) {
  if (empty) {
    xMin = xMax = x;
    yMin = yMax = y;
    empty = false;
    return;
  }
  xMin = std::min(xMin, x);
  xMax = std::max(xMax, x);
  yMin = std::min(yMin, y);
  yMax = std::max(yMax, y);
}

void Box::add(const Box& other) {
  // A box is axis-aligned, so its two opposite corners carry all it holds.
  if (other.empty) return;
  add(other.xMin, other.yMin);
  add(other.xMax, other.yMax);
}

namespace {

Box mapped(const swf::Rect& r, const Affine& m) {
  Box box;
  // A reversed rect, such as the {0, -1, 0, -1} a blank drawing reports, gives an empty box rather
  // than a point.
  if (r.xMin > r.xMax || r.yMin > r.yMax) return box;
  double x = 0, y = 0;
  // All four corners are mapped because a rotation or skew can make any of them an extreme.
  for (auto [px, py] : {std::pair<double, double>{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMin, r.yMax}, {r.xMax, r.yMax}}) {
    m.map(px, py, x, y);
    box.add(x, y);
  }
  return box;
}

swf::Rect morphRect(const swf::Rect& a, const swf::Rect& b, std::uint16_t ratio) {
  // t runs from 0 at ratio 0 to 1 at 65535; e.g. ratio 32768 puts t near 0.5, so xMin 0 and 200
  // mix to 100, the cast truncating toward zero.
  const double t = ratio / 65535.0;
  auto mix = [t](std::int32_t p, std::int32_t q) { return static_cast<std::int32_t>(p + (q - p) * t); };
  return {mix(a.xMin, b.xMin), mix(a.xMax, b.xMax), mix(a.yMin, b.yMin), mix(a.yMax, b.yMax)};
}

}  // namespace

Box listBounds(const DisplayList& list, const Affine& space, const MovieData& movie, int depth) {
  Box box;
  if (depth > kMaxNesting) return box;
  for (const auto& [d, child] : list.objects()) {
    // Clip-depth masks only clip their siblings, so their area is left out.
    if (child.placement.clipDepth > 0) continue;
    box.add(objectBounds(child, space * Affine::from(child.placement.matrix), movie, depth + 1));
  }
  return box;
}

Box timelineBounds(const Timeline& timeline, const Affine& space, const MovieData& movie, int depth) {
  Box box;
  // The script drawing lies under the children; its character holds a DefineShape, as
  // Drawing::shape builds it.
  if (auto drawn = timeline.drawing().shape()) box = mapped(std::get<swf::DefineShape>(drawn->body).bounds, space);
  box.add(listBounds(timeline.displayList(), space, movie, depth));
  return box;
}

Affine worldMatrixOf(const DisplayObject& object) {
  Affine m;
  // The walk stops after 64 objects even if parent links loop.
  int guard = 0;
  // Each parent's matrix multiplies on the left, so the object's own matrix applies first and the
  // root's last.
  for (const DisplayObject* o = &object; o && guard < 64; o = resolve(o->parent), ++guard)
    m = Affine::from(o->placement.matrix) * m;
  return m;
}

Box objectBounds(const DisplayObject& object, const Affine& space, const MovieData& movie, int depth) {
  Box box;
  const Character* character = object.placement.character.get();
  if (!character || depth > kMaxNesting) return box;
  // Sprites, buttons and script bitmaps are checked before the character body because their
  // content lives on the instance.
  if (object.sprite) return timelineBounds(*object.sprite, space, movie, depth);
  if (object.button) return listBounds(object.button->children, space, movie, depth);
  if (object.scriptBitmap)  // attachBitmap: the pixels at the origin, a twentieth of a pixel each
    return mapped(swf::Rect{0, object.scriptBitmap->width * 20, 0, object.scriptBitmap->height * 20}, space);
  if (const auto* shape = std::get_if<swf::DefineShape>(&character->body)) return mapped(shape->bounds, space);
  if (const auto* morph = std::get_if<swf::DefineMorphShape>(&character->body))
    return mapped(morphRect(morph->startBounds, morph->endBounds, object.placement.ratio), space);
  // Static text bounds are in the text's own space, so its matrix is composed in first.
  if (const auto* text = std::get_if<swf::DefineText>(&character->body))
    return mapped(text->bounds, space * Affine::from(text->matrix));
  // A field with live state uses the bounds held there instead of the definition's.
  if (const auto* edit = std::get_if<swf::DefineEditText>(&character->body))
    return mapped(object.editText ? object.editText->settings.bounds : edit->bounds, space);
  if (const auto* video = std::get_if<VideoDefinition>(&character->body))
    return mapped(swf::Rect{0, std::int32_t(video->stream.width) * 20, 0, std::int32_t(video->stream.height) * 20}, space);
  return box;
}

}  // namespace plavex::engine
