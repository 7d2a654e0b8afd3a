#include "engine/render/DisplayRenderer.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Bounds.h"
#include "engine/core/Button.h"
#include "engine/core/EditTextState.h"
#include "engine/core/Geometry.h"
#include "engine/core/Timeline.h"
#include "engine/render/Effects.h"
#include "engine/render/Gradient.h"
#include "engine/render/ScalingGrid.h"
#include "engine/render/ScanFill.h"
#include "engine/render/Text.h"
#include "engine/render/VideoPicture.h"

namespace plavex::engine::render {

QTransform toQTransform(const swf::Matrix& m) {
  Affine a = Affine::from(m);
  return QTransform(a.a, a.b, a.c, a.d, a.tx, a.ty);
}

namespace {
const DisplayList* childrenOf(const DisplayObject& object) {
  if (object.sprite) return &object.sprite->displayList();
  if (object.button) return &object.button->children;
  return nullptr;
}
// A hinted line's points moved onto the pixel grid so that its edges fall between pixels:
// onto pixel centres for an odd width, onto pixel corners for an even one. Ties go up and left.
QPainterPath snappedToPixels(const QPainterPath& devicePath, bool oddWidth) {
  auto snap = [oddWidth](double v) { return oddWidth ? std::ceil(v - 1.0) + 0.5 : std::ceil(v - 0.5); };
  QPainterPath out = devicePath;
  for (int i = 0; i < out.elementCount(); ++i) {
    const QPainterPath::Element e = out.elementAt(i);
    if (std::isfinite(e.x) && std::isfinite(e.y)) out.setElementPositionAt(i, snap(e.x), snap(e.y));
  }
  return out;
}
// Miter joins for aliased lines. A join whose miter reaches further past the corners of
// the line's edges than the limit (in line widths) allows is cut square to the bisector,
// at half the limit in half widths from the joint (never inside the bevel). The outline
// returned covers what a bevel-joined stroke leaves out at each join.
QPainterPath miterJoinAreas(const QPainterPath& path, double width, double miterLimit) {
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  const double half = width / 2;
  auto unit = [](QPointF v) {
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF();
  };
  auto dot = [](QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); };
  auto addJoin = [&](QPointF at, QPointF in, QPointF outDir) {
    const double turn = in.x() * outDir.y() - in.y() * outDir.x();
    if (std::abs(turn) < 1e-9 || dot(in, outDir) >= 1 - 1e-12) return;
    // The outer side is the one the path turns away from.
    const double side = turn > 0 ? -1 : 1;
    const QPointF n1(-in.y() * side, in.x() * side), n2(-outDir.y() * side, outDir.x() * side);
    const QPointF c1 = at + n1 * half, c2 = at + n2 * half;
    const QPointF bisector = unit(n1 + n2);
    if (bisector.isNull()) return;
    const double cosHalf = dot(n1, bisector);  // cosine of half the angle between the normals
    if (cosHalf <= 1e-9) return;
    const double tipDistance = half / cosHalf, bevelDistance = half * cosHalf;
    const QPointF tip = at + bisector * tipDistance;
    const QPointF beyondCorner = tip - c1;
    if (std::hypot(beyondCorner.x(), beyondCorner.y()) <= miterLimit * width) {
      out.addPolygon(QPolygonF({at, c1, tip, c2, at}));
      return;
    }
    const double cut = std::clamp(miterLimit * half / 2, bevelDistance, tipDistance);
    const double along = dot(in, bisector);  // how fast the edges move out along the bisector
    if (along <= 1e-9) {
      out.addPolygon(QPolygonF({at, c1, c2, at}));
      return;
    }
    const double step = (cut - bevelDistance) / along;
    out.addPolygon(QPolygonF({at, c1, c1 + in * step, c2 - outDir * step, c2, at}));
  };
  // Each subpath as its pieces' end tangents; a subpath that ends where it began joins there too.
  const int count = path.elementCount();
  int i = 0;
  while (i < count) {
    const QPointF start(path.elementAt(i).x, path.elementAt(i).y);
    QPointF pen = start, firstDir, lastDir;
    bool havePiece = false;
    ++i;
    while (i < count && !path.elementAt(i).isMoveTo()) {
      const auto e = path.elementAt(i);
      QPointF startDir, endDir, end;
      if (e.isCurveTo() && i + 2 < count) {
        const QPointF c1(e.x, e.y), c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
        end = QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
        startDir = unit(c1 != pen ? c1 - pen : (c2 != pen ? c2 - pen : end - pen));
        endDir = unit(end != c2 ? end - c2 : (end != c1 ? end - c1 : end - pen));
        i += 3;
      } else {
        end = QPointF(e.x, e.y);
        startDir = endDir = unit(end - pen);
        ++i;
      }
      if (startDir.isNull()) continue;  // a piece of no length turns nothing
      if (havePiece) addJoin(pen, lastDir, startDir);
      else firstDir = startDir;
      havePiece = true;
      lastDir = endDir;
      pen = end;
    }
    if (havePiece && pen == start) addJoin(pen, lastDir, firstDir);
  }
  return out;
}

bool needsLayer(const DisplayObject& object) {
  const auto& p = object.placement;
  return !p.filters.empty() || (p.blendMode >= 2 && p.blendMode <= 14);
}
}  // namespace

DisplayRenderer::DisplayRenderer(RenderCache& cache, const MovieData& movie, bool antialias, double stageScale)
    : cache_(cache), movie_(&movie), antialias_(antialias), stageScale_(stageScale) {}

void DisplayRenderer::drawList(QPainter& painter, const DisplayList& list, const QTransform& world, const CxForm& cx) {
  drawObjects(painter, list.objects().begin(), list.objects().end(), world, cx);
}

void DisplayRenderer::drawObjects(QPainter& painter, ObjectIterator first, ObjectIterator last,
                                  const QTransform& world, const CxForm& cx) {
  for (auto it = first; it != last;) {
    const DisplayObject& object = it->second;
    if (object.placement.clipDepth <= 0) {
      // A clip masking another by script is not drawn itself.
      if (!isScriptMask(object)) drawObject(painter, object, world, cx);
      ++it;
      continue;
    }
    auto masked = std::next(it), end = masked;
    while (end != last && end->first <= object.placement.clipDepth) ++end;
    if (masked != end)
      drawMasked(painter, object, toQTransform(object.placement.matrix) * world,
                 [&] { drawObjects(painter, masked, end, world, cx); });
    it = end;
  }
}

void DisplayRenderer::drawObject(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                 const CxForm& cx) {
  const DisplayObject* mask = resolve(object.scriptMask);
  if (!mask || mask == &object || !object.placement.visible) {
    drawUnmasked(painter, object, world, cx);
    return;
  }
  // The mask moves with its own parents: from its space to the stage, back into the masked
  // clip's and on to the device as the masked clip is drawn.
  auto maskedToRoot = worldMatrixOf(object).inverted();
  if (!maskedToRoot) return;  // squeezed flat: nothing to draw
  const QTransform objectWorld = toQTransform(object.placement.matrix) * world;
  const Affine maskToMasked = *maskedToRoot * worldMatrixOf(*mask);
  const QTransform maskWorld =
      QTransform(maskToMasked.a, maskToMasked.b, maskToMasked.c, maskToMasked.d, maskToMasked.tx, maskToMasked.ty) *
      objectWorld;
  drawMasked(painter, *mask, maskWorld,
             [&] { drawUnmasked(painter, object, world, cx); });
}

void DisplayRenderer::drawMasked(QPainter& painter, const DisplayObject& mask, const QTransform& maskWorld,
                                 const MaskedBody& body) {
  painter.save();
  painter.resetTransform();
  if (!antialias_) {
    // Aliased masks clip to exactly the pixels the filler would paint for them.
    painter.setClipRegion(aliasedArea(mask, maskWorld, deviceRect(painter)), Qt::IntersectClip);
    body();
    painter.restore();
    return;
  }
  const QPainterPath area = coverage(mask, maskWorld);
  QImage* target = dynamic_cast<QImage*>(painter.device());
  if (!target || target->format() != QImage::Format_ARGB32_Premultiplied) {
    painter.setClipPath(area, Qt::IntersectClip);
    body();
    painter.restore();
    return;
  }
  QRect bounds = area.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & deviceRect(painter);
  if (painter.hasClipping()) bounds &= painter.clipBoundingRect().toAlignedRect();
  if (bounds.isEmpty()) {
    painter.restore();
    return;
  }
  // The body draws on the target as usual (blend modes see what lies below); then each pixel
  // goes back towards what it was by how little of it the mask covers, which softens the edges.
  const QImage before = target->copy(bounds);
  painter.setClipRect(bounds, Qt::IntersectClip);
  body();
  painter.restore();
  QImage covered(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  covered.fill(Qt::transparent);
  {
    QPainter mp(&covered);
    mp.setRenderHint(QPainter::Antialiasing, true);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::black);
    mp.drawPath(QTransform::fromTranslate(-bounds.x(), -bounds.y()).map(area));
  }
  for (int y = 0; y < bounds.height(); ++y) {
    const auto* cover = reinterpret_cast<const QRgb*>(covered.constScanLine(y));
    const auto* old = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(target->scanLine(bounds.y() + y)) + bounds.x();
    for (int x = 0; x < bounds.width(); ++x) {
      const int c = qAlpha(cover[x]);
      if (c == 255) continue;
      if (c == 0) {
        row[x] = old[x];
        continue;
      }
      auto mix = [c](int was, int now) { return (was * (255 - c) + now * c + 127) / 255; };
      row[x] = qRgba(mix(qRed(old[x]), qRed(row[x])), mix(qGreen(old[x]), qGreen(row[x])),
                     mix(qBlue(old[x]), qBlue(row[x])), mix(qAlpha(old[x]), qAlpha(row[x])));
    }
  }
}

void DisplayRenderer::drawUnmasked(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                   const CxForm& cx) {
  if (!object.placement.visible || !object.placement.character) return;
  QTransform objectWorld = toQTransform(object.placement.matrix) * world;
  CxForm objectCx = cx * CxForm::from(object.placement.cxform);
  if (object.button && object.placement.character->buttonCxform)
    objectCx = objectCx * CxForm::from(*object.placement.character->buttonCxform);
  if (objectCx.ma <= 0 && objectCx.aa <= 0) return;  // fully transparent
  if (object.scrollRect) {
    // The window onto the content, in whole device pixels when it stays upright.
    const auto& r = *object.scrollRect;
    if (!(r.width > 0 && r.height > 0)) return;
    const QRectF window(0, 0, r.width, r.height);
    painter.save();
    painter.resetTransform();
    if (objectWorld.isRotating()) {
      QPainterPath area;
      area.addRect(window);
      painter.setClipPath(objectWorld.map(area), Qt::IntersectClip);
    } else {
      const QRectF device = objectWorld.mapRect(window);
      painter.setClipRect(QRect(QPoint(qRound(device.left()), qRound(device.top())),
                                QPoint(qRound(device.right()) - 1, qRound(device.bottom()) - 1)),
                          Qt::IntersectClip);
    }
    const QTransform scrolled = QTransform::fromTranslate(-r.x, -r.y) * objectWorld;
    if (needsLayer(object)) drawWithEffects(painter, object, scrolled, objectCx);
    else drawContent(painter, object, scrolled, objectCx);
    painter.restore();
    return;
  }
  if (needsLayer(object)) {
    drawWithEffects(painter, object, objectWorld, objectCx);
    return;
  }
  drawContent(painter, object, objectWorld, objectCx);
}

void DisplayRenderer::drawContent(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                  const CxForm& cx) {
  const Character& c = *object.placement.character;
  if (std::holds_alternative<swf::DefineShape>(c.body) || std::holds_alternative<swf::DefineMorphShape>(c.body)) {
    const BuiltShape* shape = cache_.shapeOf(c, object.placement.ratio);
    if (shape && !(antialias_ && drawShapeFromRaster(painter, c, object.placement.ratio, *shape, world, cx)))
      drawShape(painter, *shape, world, cx);
  } else if (const auto* text = std::get_if<swf::DefineText>(&c.body)) {
    drawStaticText(painter, cache_, *movie_, *text, world, cx);
  } else if (const auto* edit = std::get_if<swf::DefineEditText>(&c.body)) {
    // Scripts and input change a field's text model; the definition is only its start.
    // Embedded and device fonts alike are drawn from the text layout.
    if (object.editText) drawEmbeddedEditText(painter, cache_, *movie_, *edit, *object.editText, world, cx);
    else drawEmbeddedEditText(painter, cache_, *movie_, *edit, EditTextState::fromDefinition(*edit, movie_), world, cx);
  } else if (const auto* bitmap = std::get_if<BitmapDefinition>(&c.body)) {
    (void)bitmap;
    const QImage& image = cache_.bitmap(*movie_, c.id);
    if (!image.isNull()) {
      painter.setTransform(QTransform::fromScale(20, 20) * world);
      if (cx.isIdentity()) {
        painter.drawImage(0, 0, image);
      } else {
        QImage tinted = image;
        applyToImage(tinted, cx);
        painter.drawImage(0, 0, tinted);
      }
    }
  }
  if (object.video) drawVideoPicture(painter, *object.video, world, cx, antialias_);
  if (object.scriptBitmap && !object.scriptBitmap->pixels.empty()) drawScriptBitmap(painter, object, world, cx);
  if (object.sprite) {
    // A clip holding a loaded movie draws its children from that movie's definitions.
    const MovieData* outer = movie_;
    if (object.sprite->movie()) movie_ = object.sprite->movie().get();
    if (!drawGridScaled(painter, object, world, cx)) drawTimeline(painter, *object.sprite, world, cx);
    movie_ = outer;
  } else if (const DisplayList* children = childrenOf(object)) {
    drawList(painter, *children, world, cx);
  }
}

void DisplayRenderer::drawTimeline(QPainter& painter, const Timeline& timeline, const QTransform& world,
                                   const CxForm& cx) {
  if (auto drawn = timeline.drawing().shape())
    drawShape(painter, cache_.shape(drawn, 0), world, cx, drawn->fillBitmaps);
  drawList(painter, timeline.displayList(), world, cx);
}

bool DisplayRenderer::drawGridScaled(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                     const CxForm& cx) {
  QRectF grid;
  if (object.scriptGrid) grid = QRectF(object.scriptGrid->x, object.scriptGrid->y, object.scriptGrid->width,
                                       object.scriptGrid->height);
  else if (const auto& defined = object.placement.character->scalingGrid)
    grid = QRectF(QPointF(defined->xMin, defined->yMin), QPointF(defined->xMax, defined->yMax));
  if (grid.isEmpty() || !object.sprite || object.scrollRect) return false;
  const Affine own = Affine::from(object.placement.matrix);
  if (own.b != 0 || own.c != 0 || own.a == 0 || own.d == 0) return false;
  const Timeline& timeline = *object.sprite;
  const Box content = timelineBounds(timeline, Affine{}, *movie_);
  if (content.empty) return false;
  const double scaleX = std::abs(own.a), scaleY = std::abs(own.d);
  const auto warp =
      ScalingGridWarp::make(QRectF(QPointF(content.xMin, content.yMin), QPointF(content.xMax, content.yMax)),
                            grid, scaleX, scaleY);
  if (!warp) return false;
  // The warped outlines carry the clip's scale; what is left of its matrix places them.
  const QTransform unscaled = QTransform::fromScale(1 / scaleX, 1 / scaleY) * world;
  const QTransform scale = QTransform::fromScale(scaleX, scaleY);
  if (auto drawn = timeline.drawing().shape())
    drawShape(painter, warpedShape(cache_.shape(drawn, 0), QTransform(), *warp), unscaled, cx, drawn->fillBitmaps, scale);
  const auto& objects = timeline.displayList().objects();
  for (auto it = objects.begin(); it != objects.end();) {
    const DisplayObject& child = it->second;
    if (child.placement.clipDepth > 0) {
      // A mask and what it clips keep the usual scaling.
      auto end = std::next(it);
      while (end != objects.end() && end->first <= child.placement.clipDepth) ++end;
      drawObjects(painter, it, end, world, cx);
      it = end;
      continue;
    }
    ++it;
    const Character* character = child.placement.character.get();
    const bool plainShape = character && child.placement.visible && !needsLayer(child) && !child.scrollRect &&
                            !resolve(child.scriptMask) && !isScriptMask(child) &&
                            (std::holds_alternative<swf::DefineShape>(character->body) ||
                             std::holds_alternative<swf::DefineMorphShape>(character->body));
    if (!plainShape) {
      if (!isScriptMask(child)) drawObject(painter, child, world, cx);
      continue;
    }
    const BuiltShape* shape = cache_.shapeOf(*character, child.placement.ratio);
    if (!shape) continue;
    const QTransform placement = toQTransform(child.placement.matrix);
    drawShape(painter, warpedShape(*shape, placement, *warp), unscaled, cx * CxForm::from(child.placement.cxform), {},
              placement * scale);
  }
  return true;
}

void DisplayRenderer::drawScriptBitmap(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                       const CxForm& cx) {
  const ScriptBitmap& b = *object.scriptBitmap;
  QImage image(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height, b.width * 4,
               QImage::Format_ARGB32_Premultiplied);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, object.bitmapSmoothing && antialias_);
  painter.setTransform(QTransform::fromScale(20, 20) * world);
  if (cx.isIdentity() && b.transparent) {
    painter.drawImage(0, 0, image);
  } else {
    // An opaque bitmap may hold any alpha byte; it draws as opaque.
    QImage tinted = image.copy();
    if (!b.transparent)
      for (int y = 0; y < tinted.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) row[x] |= 0xff000000u;
      }
    if (!cx.isIdentity()) applyToImage(tinted, cx);
    painter.drawImage(0, 0, tinted);
  }
  painter.restore();
}

QImage DisplayRenderer::fillImage(const swf::FillStyle& fill, FillBitmaps fillBitmaps) {
  if (fillBitmaps.empty()) return cache_.bitmap(*movie_, fill.bitmapId);
  if (fill.bitmapId == 0 || fill.bitmapId > fillBitmaps.size()) return {};
  return cache_.scriptBitmap(fillBitmaps[fill.bitmapId - 1]);
}

QBrush DisplayRenderer::brushFor(const swf::FillStyle& fill, const CxForm& cx, bool& smooth,
                                 FillBitmaps fillBitmaps) {
  smooth = false;
  if (fill.type == swf::fill::kSolid) return QBrush(cx.apply(fill.color));
  if (swf::fill::isGradient(fill.type)) return gradientBrush(fill.type, fill.gradient, fill.matrix, cx);
  if (swf::fill::isBitmap(fill.type)) {
    const QImage image = fillImage(fill, fillBitmaps);
    if (image.isNull()) return QBrush(Qt::NoBrush);
    smooth = fill.type == swf::fill::kRepeatingBitmap || fill.type == swf::fill::kClippedBitmap;
    QBrush brush;
    if (cx.isIdentity()) {
      brush = QBrush(image);
    } else {
      QImage tinted = image;
      applyToImage(tinted, cx);
      brush = QBrush(tinted);
    }
    brush.setTransform(toQTransform(fill.matrix));
    return brush;
  }
  return QBrush(Qt::NoBrush);
}

void DisplayRenderer::drawShape(QPainter& painter, const BuiltShape& shape, const QTransform& shapeWorld,
                                const CxForm& cx, FillBitmaps fillBitmaps, const QTransform& paintSpace) {
  // Aliased drawing: a pixel whose centre lies exactly on an edge is decided the other way
  // round in the movie's rasterizer than in the painter's; a tiny shift settles ties as the
  // movie does (fills: left and down, lines: left and up).
  const QTransform world = antialias_ ? shapeWorld : shapeWorld * QTransform::fromTranslate(-1.0 / 256, 1.0 / 256);
  painter.setTransform(world);
  const double scale = std::sqrt(std::abs(world.determinant()));
  for (const auto& layer : shape.layers) {
    painter.setPen(Qt::NoPen);
    for (const auto& f : layer.fillPaths) {
      const auto& style = layer.fills[f.style];
      bool smooth = false;
      QBrush brush = brushFor(style, cx, smooth, fillBitmaps);
      if (brush.style() == Qt::NoBrush) continue;
      if (!paintSpace.isIdentity()) brush.setTransform(brush.transform() * paintSpace);
      if (swf::fill::isBitmap(style.type)) painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && antialias_);
      if (style.type == swf::fill::kClippedBitmap || style.type == swf::fill::kHardClippedBitmap) {
        // Clipped bitmaps: the image once, inside the shape.
        painter.save();
        painter.setClipPath(f.path, Qt::IntersectClip);
        painter.fillPath(f.path, QBrush(brush.textureImage().pixelColor(0, 0)));
        painter.setTransform(brush.transform() * world);
        painter.drawImage(0, 0, brush.textureImage());
        painter.restore();
        painter.setTransform(world);
        continue;
      }
      if (!antialias_) {
        // Linear-light and focal gradients are worked out pixel by pixel; the painter's
        // focal gradients put their rings a step of the ramp off.
        if (style.type == swf::fill::kFocal ||
            (swf::fill::isGradient(style.type) && style.gradient.interpolationMode == 1))
          fillPaintedGradient(painter, f.path, shapeWorld, style, cx);
        else
          fillAliased(painter, f.path, shapeWorld, brush);
        continue;
      }
      painter.fillPath(f.path, brush);
    }
    for (const auto& l : layer.linePaths) {
      const auto& style = layer.lines[l.style];
      QPen pen;
      if (style.fill) {
        bool smooth = false;
        QBrush brush = brushFor(*style.fill, cx, smooth, fillBitmaps);
        if (!paintSpace.isIdentity()) brush.setTransform(brush.transform() * paintSpace);
        pen.setBrush(brush);
      } else {
        pen.setColor(cx.apply(style.color));
      }
      // A line that asks not to scale keeps its width in stage pixels along the axes it names.
      const bool fixedWidth = style.noHScale || style.noVScale;
      double devicePixels = style.width * scale;
      if (fixedWidth) {
        const double sx = std::hypot(world.m11(), world.m12()), sy = std::hypot(world.m21(), world.m22());
        const double stagePerTwip = stageScale_ / 20.0;
        const double across = style.noHScale && style.noVScale ? stagePerTwip
                              : style.noHScale                 ? std::sqrt(stagePerTwip * sy)
                                                               : std::sqrt(sx * stagePerTwip);
        devicePixels = style.width * across;
      }
      // Lines that keep their width or sit on whole pixels are stroked on the device,
      // their path mapped there first; the others in the shape's own space.
      const bool onDevice = fixedWidth || style.pixelHinting;
      QPainterPath path = onDevice ? shapeWorld.map(l.path) : l.path;
      const QTransform toDevice = onDevice ? QTransform() : shapeWorld;
      if (style.pixelHinting) {
        devicePixels = std::max(1.0, std::round(devicePixels));
        // Aliased, pixels are chosen by their centres, so a hinted line keeps its points:
        // moving a slanted edge by half a pixel would shift it a whole pixel sideways.
        if (antialias_) path = snappedToPixels(path, static_cast<long long>(devicePixels) % 2 == 1);
      }
      const double width = onDevice ? devicePixels : style.width;
      const bool hairline = devicePixels <= 1.0;
      pen.setCapStyle(style.startCapStyle == 1 ? Qt::FlatCap
                      : style.startCapStyle == 2 ? Qt::SquareCap
                                                 : Qt::RoundCap);
      pen.setJoinStyle(style.joinStyle == 1 ? Qt::BevelJoin
                       : style.joinStyle == 2 ? Qt::MiterJoin
                                              : Qt::RoundJoin);
      if (style.joinStyle == 2) pen.setMiterLimit(std::max(1.0, style.miterLimitFactor / 256.0));
      if (!antialias_) {
        // Aliased lines take their pixels by the same rule as fills: the outline of the
        // stroke, filled by centres.
        const QRect clip = deviceRect(painter);
        QRegion area;
        if (hairline) {
          area = aliasedHairline(toDevice.map(path), clip);
        } else {
          QPainterPathStroker stroker(pen);
          stroker.setWidth(width);
          const bool miter = style.joinStyle == 2;
          // Miter joins are laid over a bevelled stroke, each cut by the movie's own limit rule.
          if (miter) stroker.setJoinStyle(Qt::BevelJoin);
          QPainterPath outline = toDevice.map(stroker.createStroke(path));
          outline.setFillRule(Qt::WindingFill);
          area = aliasedCoverage(outline, clip);
          if (miter)
            area |= aliasedCoverage(toDevice.map(miterJoinAreas(path, width, pen.miterLimit())), clip);
        }
        paintRegion(painter, area, pen.brush(), shapeWorld);
        painter.setTransform(world);
        continue;
      }
      if (hairline) {
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
      } else {
        pen.setWidthF(width);
      }
      if (onDevice && style.fill) {
        // A gradient or bitmap line keeps its paint where the shape has it.
        QBrush brush = pen.brush();
        brush.setTransform(brush.transform() * shapeWorld);
        pen.setBrush(brush);
      }
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.setTransform(toDevice);
      painter.drawPath(path);
      painter.setTransform(world);
    }
  }
  painter.setPen(Qt::NoPen);
}

void DisplayRenderer::fillAliased(QPainter& painter, const QPainterPath& path, const QTransform& world,
                                  const QBrush& brush) {
  paintRegion(painter, aliasedCoverage(world.map(path), deviceRect(painter)), brush, world);
}

void DisplayRenderer::fillPaintedGradient(QPainter& painter, const QPainterPath& path, const QTransform& world,
                                          const swf::FillStyle& fill, const CxForm& cx) {
  const QRegion area = aliasedCoverage(world.map(path), deviceRect(painter));
  if (area.isEmpty()) return;
  const QRect bounds = area.boundingRect();
  const QImage picture = paintedGradient(fill.type, fill.gradient, toQTransform(fill.matrix) * world, cx, bounds);
  painter.save();
  painter.resetTransform();
  painter.setClipRegion(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.drawImage(bounds.topLeft(), picture);
  painter.restore();
}

QRect DisplayRenderer::deviceRect(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

bool DisplayRenderer::drawShapeFromRaster(QPainter& painter, const Character& character, std::uint16_t ratio,
                                          const BuiltShape& shape, const QTransform& world, const CxForm& cx) {
  constexpr double kMaxArea = 256.0 * 256.0;
  QRectF device = world.mapRect(shape.bounds);
  if (device.isEmpty() || device.width() * device.height() > kMaxArea) return false;
  const double dx = world.dx(), dy = world.dy();
  double wholeX = std::floor(dx), wholeY = std::floor(dy);
  int halfX = static_cast<int>(std::lround((dx - wholeX) * 2)), halfY = static_cast<int>(std::lround((dy - wholeY) * 2));
  if (halfX == 2) halfX = 0, wholeX += 1;
  if (halfY == 2) halfY = 0, wholeY += 1;
  RenderCache::RasterKey key{&character, ratio, {world.m11(), world.m12(), world.m21(), world.m22()},
                             {cx.mr, cx.mg, cx.mb, cx.ma, cx.ar, cx.ag, cx.ab, cx.aa}, halfX, halfY};
  const RenderCache::Raster* raster = cache_.raster(key);
  if (!raster) {
    QTransform local(world.m11(), world.m12(), world.m21(), world.m22(), halfX / 2.0, halfY / 2.0);
    QRectF area = local.mapRect(shape.bounds).adjusted(-2, -2, 2, 2);
    QPoint origin(static_cast<int>(std::floor(area.left())), static_cast<int>(std::floor(area.top())));
    QSize size(static_cast<int>(std::ceil(area.right())) - origin.x() + 1,
               static_cast<int>(std::ceil(area.bottom())) - origin.y() + 1);
    RenderCache::Raster made;
    made.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    made.image.fill(Qt::transparent);
    made.offset = origin;
    {
      QPainter p(&made.image);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      drawShape(p, shape, local * QTransform::fromTranslate(-origin.x(), -origin.y()), cx);
    }
    raster = &cache_.storeRaster(key, std::move(made));
  }
  painter.save();
  painter.resetTransform();
  painter.drawImage(QPoint(static_cast<int>(wholeX) + raster->offset.x(), static_cast<int>(wholeY) + raster->offset.y()),
                    raster->image);
  painter.restore();
  return true;
}

void DisplayRenderer::drawWithEffects(QPainter& painter, const DisplayObject& object, const QTransform& world,
                                      const CxForm& cx) {
  QImage* target = dynamic_cast<QImage*>(painter.device());
  if (!target) {
    drawContent(painter, object, world, cx);
    return;
  }
  const std::uint8_t blend = object.placement.blendMode;
  // Alpha and erase work on the layer of an enclosing object; straight on the stage
  // they leave nothing to change.
  if ((blend == 11 || blend == 12) && layerDepth_ == 0) return;
  // The object alone on a transparent layer the size of the target; with filters the layer
  // reaches past the target by what they spread, so that a part of the object off the
  // target still casts its effect onto it.
  const auto& filters = object.placement.filters;
  const int margin = filters.empty() ? 0 : filterLayerMargin(filters, stageScale_);
  const QPoint layerOrigin(-margin, -margin);
  QImage layer(target->size().grownBy(QMargins(margin, margin, margin, margin)), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    ++layerDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{layerDepth_};
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing, antialias_);
    lp.setRenderHint(QPainter::SmoothPixmapTransform, antialias_);
    lp.setRenderHint(QPainter::TextAntialiasing, antialias_);
    // Text keeps its own pixel rule on a filter layer; shapes there are sampled at pixel corners.
    const bool text = std::holds_alternative<swf::DefineEditText>(object.placement.character->body) ||
                      std::holds_alternative<swf::DefineText>(object.placement.character->body);
    const QTransform layerWorld = filters.empty() ? world : filterLayerWorld(world, !antialias_ && !text);
    drawContent(lp, object, layerWorld * QTransform::fromTranslate(margin, margin), cx);
  }
  if (!filters.empty()) applyFilters(layer, filters, stageScale_);
  painter.save();
  painter.resetTransform();
  if (object.placement.blendMode <= 2 || object.placement.blendMode > 14) {
    painter.drawImage(layerOrigin, layer);
  } else {
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (object.placement.blendMode) {
      case 3: mode = QPainter::CompositionMode_Multiply; break;
      case 4: mode = QPainter::CompositionMode_Screen; break;
      case 5: mode = QPainter::CompositionMode_Lighten; break;
      case 6: mode = QPainter::CompositionMode_Darken; break;
      case 7: mode = QPainter::CompositionMode_Difference; break;
      case 8: mode = QPainter::CompositionMode_Plus; break;
      case 13: mode = QPainter::CompositionMode_Overlay; break;
      case 14: mode = QPainter::CompositionMode_HardLight; break;
      default: {
        // Modes without a painter equivalent: our own pixel code on the target.
        painter.restore();
        blendInto(*target, layer, layerOrigin, object.placement.blendMode);
        return;
      }
    }
    painter.setCompositionMode(mode);
    painter.drawImage(layerOrigin, layer);
  }
  painter.restore();
}

void DisplayRenderer::forEachArea(const DisplayObject& object, const QTransform& world,
                                  const std::function<void(const QPainterPath&)>& visit) {
  if (!object.placement.character) return;
  const Character& c = *object.placement.character;
  if (const BuiltShape* shape = cache_.shapeOf(c, object.placement.ratio)) {
    for (const auto& layer : shape->layers)
      for (const auto& f : layer.fillPaths) visit(world.map(f.path));
  } else if (const auto* text = std::get_if<swf::DefineText>(&c.body)) {
    QTransform t = toQTransform(text->matrix) * world;
    for (const auto& run : staticTextRuns(cache_, *movie_, *text)) visit(t.map(run.path));
  } else if (const auto* edit = std::get_if<swf::DefineEditText>(&c.body)) {
    if (object.editText ? object.editText->settings.embedFonts : edit->useOutlines) {
      // Embedded glyphs cover what they fill, beyond the field's box too.
      auto visitGlyph = [&](const QPainterPath& glyph, const swf::Rgba&) { visit(world.map(glyph)); };
      if (object.editText)
        forEachEditTextGlyph(cache_, *movie_, *object.editText, visitGlyph);
      else
        forEachEditTextGlyph(cache_, *movie_, EditTextState::fromDefinition(*edit, movie_), visitGlyph);
    } else {
      QRectF r(edit->bounds.xMin, edit->bounds.yMin, edit->bounds.xMax - edit->bounds.xMin,
               edit->bounds.yMax - edit->bounds.yMin);
      QPainterPath p;
      p.addRect(r);
      visit(world.map(p));
    }
  } else if (std::holds_alternative<BitmapDefinition>(c.body)) {
    const QImage& image = cache_.bitmap(*movie_, c.id);
    QPainterPath p;
    p.addRect(0, 0, image.width() * 20.0, image.height() * 20.0);
    visit(world.map(p));
  }
  if (object.video) visit(videoCoverage(*object.video, world));
  if (object.sprite)
    if (auto drawn = object.sprite->drawing().shape())
      for (const auto& layer : cache_.shape(drawn, 0).layers)
        for (const auto& f : layer.fillPaths) visit(world.map(f.path));
  if (const DisplayList* children = childrenOf(object))
    for (const auto& [depth, child] : children->objects())
      if (child.placement.clipDepth == 0 && !isScriptMask(child))
        forEachArea(child, toQTransform(child.placement.matrix) * world, visit);
}

QPainterPath DisplayRenderer::coverage(const DisplayObject& object, const QTransform& world) {
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  forEachArea(object, world, [&](const QPainterPath& p) { out.addPath(p.simplified()); });
  return out;
}

QRegion DisplayRenderer::aliasedArea(const DisplayObject& object, const QTransform& world, const QRect& clip) {
  QRegion out;
  forEachArea(object, world, [&](const QPainterPath& p) { out |= aliasedCoverage(p, clip); });
  return out;
}

}  // namespace plavex::engine::render
