#pragma once
// Gradient fills: a 256-entry colour ramp built from the gradient records (in sRGB or
// linear RGB as the gradient asks), turned into a brush in the 32768-twip gradient
// square that the fill's matrix maps onto the shape.

#include <QBrush>
#include <QImage>
#include <QTransform>
#include <array>

#include "engine/format/Records.h"
#include "engine/render/ColorTransform.h"

namespace plavex::engine::render {

using GradientRamp = std::array<QRgb, 256>;  // non-premultiplied ARGB

GradientRamp buildRamp(const swf::Gradient& gradient, const CxForm& cx);

// A gradient painted pixel by pixel over `area` (device pixels): each pixel centre's place
// in the gradient square (which `squareToDevice` maps to the device), spread, and mixed
// between the two ramp entries it falls between, in linear light when the gradient asks
// for it. Focal positions are measured along the ray from the focal point to the circle.
// Premultiplied ARGB.
QImage paintedGradient(std::uint8_t type, const swf::Gradient& gradient, const QTransform& squareToDevice,
                       const CxForm& cx, const QRect& area);

// type: swf::fill::kLinear, kRadial or kFocal.
QBrush gradientBrush(std::uint8_t type, const swf::Gradient& gradient, const swf::Matrix& matrix, const CxForm& cx);

}  // namespace plavex::engine::render
