#pragma once
// A hit tester for tests: a point is on a shape when it lies in the shape's bounds,
// enough to tell a shape under the pointer from none.

#include <cstdint>
#include <variant>

#include "engine/core/Movie.h"

namespace plavex::engine::test {

inline bool onShapeBounds(const Character& c, double x, double y, std::uint16_t) {
  const auto* shape = std::get_if<swf::DefineShape>(&c.body);
  return shape && x >= shape->bounds.xMin && x <= shape->bounds.xMax && y >= shape->bounds.yMin &&
         y <= shape->bounds.yMax;
}

}  // namespace plavex::engine::test
