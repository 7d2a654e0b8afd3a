/*
 * Maps the movie's stage onto a viewport and renders the player's display list into a kept frame
 * image. The frame is redrawn only when the player, movie, revision or options differ from the
 * last render. render fills the background, then draws the root timeline and the focus rectangle
 * through a DisplayRenderer sharing this renderer's cache, as one task on the global thread pool.
 * hitTester returns a closure that tests a point against a character's built shape, its static
 * text glyphs, a text field's box, or a sprite's first-frame shapes, using the same cache.
 */
#include "engine/render/StageRenderer.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "engine/render/DisplayRenderer.h"
#include "engine/render/Text.h"

namespace plavex::engine::render {

Alignment Alignment::parse(const QString& text) {
  Alignment a;
  // Letters are matched case-insensitively and other characters ignored, so "tl" sets top and
  // left; with both L and R, stageTransform takes left.
  for (QChar c : text.toUpper()) {
    if (c == QLatin1Char('L')) a.left = true;
    if (c == QLatin1Char('R')) a.right = true;
    if (c == QLatin1Char('T')) a.top = true;
    if (c == QLatin1Char('B')) a.bottom = true;
  }
  return a;
}

QTransform stageTransform(const swf::Rect& stage, QSize viewport, ScaleMode mode, const Alignment& align) {
  // Stage sizes are in twips and kept at least 1 pixel, so the divisions below never divide by
  // zero.
  const double w = std::max(1.0, (stage.xMax - stage.xMin) / 20.0);
  const double h = std::max(1.0, (stage.yMax - stage.yMin) / 20.0);
  const double vw = viewport.width(), vh = viewport.height();
  double sx = 1, sy = 1;
  switch (mode) {
    case ScaleMode::ShowAll: sx = sy = std::min(vw / w, vh / h); break;
    case ScaleMode::NoBorder: sx = sy = std::max(vw / w, vh / h); break;
    case ScaleMode::ExactFit: sx = vw / w, sy = vh / h; break;
    case ScaleMode::NoScale: sx = sy = 1; break;
  }
  // For example, a 550x400 stage in a 1100x600 ShowAll viewport scales by min(2, 1.5) = 1.5,
  // giving tx = (1100 - 825) / 2 = 137.5 and ty = 0.
  double tx = (vw - w * sx) / 2, ty = (vh - h * sy) / 2;
  if (align.left) tx = 0;
  else if (align.right) tx = vw - w * sx;
  if (align.top) ty = 0;
  else if (align.bottom) ty = vh - h * sy;
  QTransform t;
  t.translate(tx, ty);
  // Points are shifted by the stage origin first, then scaled from twips to pixels, then offset by
  // tx, ty.
  t.scale(sx / 20.0, sy / 20.0);
  t.translate(-stage.xMin, -stage.yMin);
  return t;
}

bool StageRenderer::isStale(const Player& player, const StageOptions& options) const {
  // A null frame makes the first render always stale.
  return frame_.isNull() || player_ != &player || movie_ != &player.movie() || revision_ != player.revision() ||
         !(options_ == options);
}

void StageRenderer::reset() {
  cache_.clear();
  frame_ = QImage();
  // A null player makes the next render stale whatever the kept revision and options.
  player_ = nullptr;
  movie_ = nullptr;
}

namespace {
// The focus rectangle: a yellow frame three pixels wide inside the outlined object's box,
// on whole pixels and above everything on the stage.
void drawFocusRectangle(QPainter& painter, const QRectF& device) {
  constexpr int kWidth = 3;
  const QColor yellow(255, 255, 0);
  const int x0 = qRound(device.left()), y0 = qRound(device.top()), x1 = qRound(device.right()),
            y1 = qRound(device.bottom());
  if (x1 <= x0 || y1 <= y0) return;
  painter.save();
  painter.resetTransform();
  painter.fillRect(QRect(x0, y0, x1 - x0, std::min(kWidth, y1 - y0)), yellow);
  painter.fillRect(QRect(x0, std::max(y0, y1 - kWidth), x1 - x0, std::min(kWidth, y1 - y0)), yellow);
  painter.fillRect(QRect(x0, y0, std::min(kWidth, x1 - x0), y1 - y0), yellow);
  painter.fillRect(QRect(std::max(x0, x1 - kWidth), y0, std::min(kWidth, x1 - x0), y1 - y0), yellow);
  painter.restore();
}
}  // namespace

const QImage& StageRenderer::render(const Player& player, const StageOptions& options) {
  if (!isStale(player, options)) return frame_;
  // Cached shapes belong to the previous movie, so the cache is cleared only when the movie
  // changes.
  if (movie_ != &player.movie()) cache_.clear();
  player_ = &player;
  movie_ = &player.movie();
  revision_ = player.revision();
  options_ = options;
  // An empty viewport becomes 1x1, so the frame is never a null image.
  QSize size = options.viewport.isEmpty() ? QSize(1, 1) : options.viewport;
  if (frame_.size() != size) frame_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  if (options.transparent) {
    frame_.fill(Qt::transparent);
  } else {
    // An explicit background wins, then the movie's own colour, then white.
    QColor bg = options.background.value_or(Qt::white);
    if (!options.background)
      if (auto c = player.movie().backgroundColor()) bg = QColor(c->r, c->g, c->b);
    frame_.fill(bg);
  }
  auto draw = [&] {
    QPainter painter(&frame_);
    painter.setRenderHint(QPainter::Antialiasing, options.antialias);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, options.antialias);
    QTransform world = stageTransform(player.movie().header().stage, size, options.scaleMode, options.align);
    const double scale = std::sqrt(std::abs(world.determinant())) * 20.0;
    DisplayRenderer renderer(cache_, player.movie(), options.antialias, scale);
    // Scripts may move, scale, fade or hide the root itself.
    const Placement& root = player.rootPlacement();
    if (root.visible)
      renderer.drawTimeline(painter, player.root(), toQTransform(root.matrix) * world, CxForm::from(root.cxform));
    if (auto box = player.focusHighlightBounds())
      drawFocusRectangle(painter, world.mapRect(QRectF(box->xMin, box->yMin, box->xMax - box->xMin, box->yMax - box->yMin)));
  };
  // The raster engine splits big fills over the global thread pool unless it already
  // runs in it; for many small shapes the hand-offs cost far more than they save, and
  // several controls drawing at once would compete for the pool. Drawing as one pool
  // task keeps a frame on one core.
  QThreadPool* pool = QThreadPool::globalInstance();
  // On a pool thread already, the drawing runs inline.
  if (pool->contains(QThread::currentThread())) {
    draw();
  } else {
    // The task captures locals by reference, which holds only because the caller blocks on the
    // semaphore until it finishes.
    QSemaphore done;
    pool->start([&] {
      draw();
      done.release();
    });
    done.acquire();
  }
  return frame_;
}

HitTester StageRenderer::hitTester(std::shared_ptr<const MovieData> movie) {
  // The closure captures `this`, so it must not outlive the renderer; the renderer's own movie is
  // preferred over the one passed in.
  return [this, movie](const Character& character, double x, double y, std::uint16_t ratio) -> bool {
    if (const BuiltShape* shape = cache_.shapeOf(character, ratio)) return shape->contains(x, y);
    if (const auto* text = std::get_if<swf::DefineText>(&character.body)) {
      if (const MovieData* fonts = movie_ ? movie_ : movie.get()) {
        // The glyphs themselves, not the gaps between them or inside their counters.
        const QPointF local = toQTransform(text->matrix).inverted().map(QPointF(x, y));
        for (const auto& run : staticTextRuns(cache_, *fonts, *text))
          if (run.path.contains(local)) return true;
        return false;
      }
      QRectF r(text->bounds.xMin, text->bounds.yMin, text->bounds.xMax - text->bounds.xMin,
               text->bounds.yMax - text->bounds.yMin);
      auto inv = toQTransform(text->matrix).inverted();
      // A point counts as inside whether it is taken in the text's own space or unmapped.
      return r.contains(inv.map(QPointF(x, y))) || r.contains(x, y);
    }
    if (const auto* edit = std::get_if<swf::DefineEditText>(&character.body)) {
      QRectF r(edit->bounds.xMin, edit->bounds.yMin, edit->bounds.xMax - edit->bounds.xMin,
               edit->bounds.yMax - edit->bounds.yMin);
      // The point is tested against the field's bounds as given, with no matrix.
      return r.contains(x, y);
    }
    if (const auto* sprite = std::get_if<SpriteDefinition>(&character.body)) {
      // A sprite as hit area: its first frame's shapes.
      if (sprite->timeline.frames.empty()) return false;
      for (const auto& tag : sprite->timeline.frames.front().tags) {
        const auto* po = std::get_if<swf::PlaceObject>(&tag.body);
        if (!po || !po->characterId || !movie_) continue;
        auto child = movie_->character(*po->characterId);
        // A child that is the sprite itself is skipped.
        if (!child || child.get() == &character) continue;
        QTransform m = po->matrix ? toQTransform(*po->matrix) : QTransform();
        // The point is mapped into the child's coordinates by inverting its placement matrix.
        QPointF local = m.inverted().map(QPointF(x, y));
        if (const BuiltShape* s = cache_.shapeOf(*child, po->ratio.value_or(0)); s && s->contains(local.x(), local.y()))
          return true;
      }
    }
    return false;
  };
}

}  // namespace plavex::engine::render
