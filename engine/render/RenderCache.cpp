/*
 * Builds a renderer resource once and hands out references to it: shapes and morph frames from
 * shape records, decoded bitmaps, script bitmaps copied out of their pixel arrays, glyph outlines
 * from font definitions and from system fonts, and finished shape rasters. Each kind has its own
 * map keyed by the address of its source object. Most maps are emptied whole once they reach a
 * size or byte limit, instead of dropping single entries. A reference handed out lasts only until
 * the call that next clears its map.
 */
#include "engine/render/RenderCache.h"

#include "engine/render/Bitmaps.h"

namespace plavex::engine::render {

namespace {
const BuiltShape kEmptyShape;
const QImage kNoImage;
const QPainterPath kNoPath;
constexpr std::size_t kMaxMorphEntries = 4096;
constexpr std::size_t kMaxDrawingEntries = 1024;
}  // namespace

// Entries made here for ordinary shapes and morphs hold no owner of the character; shape() adds
// one afterwards.
const BuiltShape* RenderCache::shapeOf(const Character& character, std::uint16_t ratio) {
  if (character.drawn) {
    // Drawings change often: their entries hold the character, so its address cannot
    // come back for another one while the entry lives, and they are dropped in bulk.
    const auto* s = std::get_if<swf::DefineShape>(&character.body);
    if (!s) return nullptr;
    auto it = drawings_.find(&character);
    if (it == drawings_.end()) {
      // Emptied all at once when full, not trimmed entry by entry.
      if (drawings_.size() >= kMaxDrawingEntries) drawings_.clear();
      ShapeEntry e;
      // Holds the character alive only when it is owned by a shared pointer; otherwise the lock
      // yields null.
      e.keep = character.weak_from_this().lock();
      e.shape = buildShape(s->shape.fills, s->shape.lines, s->shape.records, false);
      it = drawings_.emplace(&character, std::move(e)).first;
    }
    return &it->second.shape;
  }
  if (const auto* s = std::get_if<swf::DefineShape>(&character.body)) {
    auto it = shapes_.find(&character);
    if (it == shapes_.end()) {
      ShapeEntry e;
      // The even-odd rule unless a version 4 shape asks for winding; drawings always use even-odd.
      e.shape = buildShape(s->shape.fills, s->shape.lines, s->shape.records, s->version == 4 && s->usesFillWindingRule);
      it = shapes_.emplace(&character, std::move(e)).first;
    }
    return &it->second.shape;
  }
  if (const auto* m = std::get_if<swf::DefineMorphShape>(&character.body)) {
    auto key = std::make_pair(&character, ratio);
    auto it = morphs_.find(key);
    if (it == morphs_.end()) {
      // Cleared only when the size is already past the limit, so the map can reach one entry more
      // than it.
      if (morphs_.size() > kMaxMorphEntries) morphs_.clear();
      ShapeEntry e;
      e.shape = buildMorph(*m, ratio);
      it = morphs_.emplace(key, std::move(e)).first;
    }
    return &it->second.shape;
  }
  return nullptr;
}

// Returns an empty shape when the body is neither kind of shape, including a drawn morph.
const BuiltShape& RenderCache::shape(const std::shared_ptr<const Character>& character, std::uint16_t ratio) {
  const BuiltShape* s = shapeOf(*character, ratio);
  if (!s) return kEmptyShape;
  if (character->drawn) return *s;
  // The entry shapeOf just found or made gets the owner, so its key address cannot be reused by
  // another character.
  if (std::holds_alternative<swf::DefineShape>(character->body))
    shapes_[character.get()].keep = character;
  else
    morphs_[{character.get(), ratio}].keep = character;
  return *s;
}

const QImage& RenderCache::bitmap(const MovieData& movie, std::uint16_t id) {
  static const QImage kNoImage;
  auto c = movie.character(id);
  const auto* b = c ? std::get_if<BitmapDefinition>(&c->body) : nullptr;
  if (!b) return kNoImage;
  auto it = bitmaps_.find(c.get());
  if (it != bitmaps_.end()) return it->second.image;
  // Movies loaded one after another would otherwise keep every picture they showed.
  constexpr std::size_t kMaxBitmaps = 1024;
  if (bitmaps_.size() >= kMaxBitmaps) bitmaps_.clear();
  QImage image = decodeBitmap(*b);
  // Taken before the move below, since the order of the arguments' evaluation is not fixed.
  const Character* key = c.get();
  return bitmaps_.emplace(key, BitmapEntry{std::move(c), std::move(image)}).first->second.image;
}

const QImage& RenderCache::scriptBitmap(const std::shared_ptr<const ScriptBitmap>& bitmap) {
  static const QImage kNoImage;
  if (!bitmap || bitmap->pixels.empty()) return kNoImage;
  auto it = scriptBitmaps_.find(bitmap.get());
  // A stale revision of the same bitmap is rebuilt below and replaces its entry.
  if (it != scriptBitmaps_.end() && it->second.revision == bitmap->revision) return it->second.image;
  constexpr std::size_t kMaxScriptBitmaps = 256;
  // Only a new bitmap can trigger the clear; rebuilding a known one never does.
  if (it == scriptBitmaps_.end() && scriptBitmaps_.size() >= kMaxScriptBitmaps) scriptBitmaps_.clear();
  // A copy: the script may change its pixels while a brush still paints with them.
  QImage image = QImage(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width, bitmap->height,
                        bitmap->width * 4, QImage::Format_ARGB32_Premultiplied)
                     .copy();
  if (!bitmap->transparent) {
    // An opaque bitmap may hold any alpha byte; it paints as opaque.
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
      // Only the alpha byte changes; the colour channels keep whatever values the script stored.
      for (int x = 0; x < image.width(); ++x) row[x] |= 0xff000000u;
    }
  }
  ScriptBitmapEntry& entry = scriptBitmaps_[bitmap.get()];
  entry = ScriptBitmapEntry{bitmap, bitmap->revision, std::move(image)};
  return entry.image;
}

const QPainterPath& RenderCache::glyph(const Character& font, std::size_t index) {
  const auto* f = std::get_if<FontDefinition>(&font.body);
  if (!f || index >= f->glyphs.size()) return kNoPath;
  auto key = std::make_pair(&font, index);
  auto it = glyphs_.find(key);
  // Kept for good and holds no owner of the font.
  if (it == glyphs_.end()) it = glyphs_.emplace(key, buildGlyph(f->glyphs[index])).first;
  return it->second;
}

const QPainterPath& RenderCache::deviceGlyph(DeviceFace face, bool bold, bool italic, char16_t c) {
  // Packs face, bold and italic into one number: a face with value 1, bold and not italic, gives
  // 1·4 + 2 + 0 = 6.
  const int fontKey = static_cast<int>(face) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
  auto key = std::make_pair(fontKey, c);
  if (auto it = deviceGlyphs_.find(key); it != deviceGlyphs_.end()) return it->second;
  auto font = deviceFonts_.find(fontKey);
  if (font == deviceFonts_.end()) {
    QFont q(face == DeviceFace::Serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("Noto Sans"));
    q.setStyleHint(face == DeviceFace::Serif ? QFont::Serif : QFont::SansSerif);
    q.setBold(bold);
    q.setItalic(italic);
    q.setPixelSize(1000);
    QRawFont raw = QRawFont::fromFont(q);
    // Outlines at 1000 pixels per em give coordinates in thousandths of an em.
    raw.setPixelSize(1000);
    font = deviceFonts_.emplace(fontKey, raw).first;
  }
  QPainterPath path;
  if (font->second.isValid()) {
    const QList<quint32> indexes = font->second.glyphIndexesForString(QString(QChar(c)));
    // Index 0 is the font's missing-glyph glyph, so it yields an empty path.
    if (!indexes.isEmpty() && indexes.front() != 0) path = font->second.pathForGlyph(indexes.front());
  }
  // Empty results are stored too, so a character the system lacks is looked up only once.
  return deviceGlyphs_.emplace(key, std::move(path)).first->second;
}

const RenderCache::Raster* RenderCache::raster(const RasterKey& key) const {
  auto it = rasters_.find(key);
  return it == rasters_.end() ? nullptr : &it->second;
}

const RenderCache::Raster& RenderCache::storeRaster(const RasterKey& key, Raster raster) {
  constexpr std::size_t kBudget = std::size_t{64} << 20;
  std::size_t bytes = std::size_t(raster.image.sizeInBytes());
  // Example: 60 MiB held and 8 MiB arriving makes 68 MiB, over the 64 MiB budget, so all go and
  // the total restarts at 8 MiB. A single raster over the budget is still stored.
  if (rasterBytes_ + bytes > kBudget) {
    rasters_.clear();
    rasterBytes_ = 0;
  }
  rasterBytes_ += bytes;
  return rasters_.insert_or_assign(key, std::move(raster)).first->second;
}

// The system fonts and their glyphs are kept.
void RenderCache::clear() {
  rasters_.clear();
  rasterBytes_ = 0;
  shapes_.clear();
  drawings_.clear();
  morphs_.clear();
  bitmaps_.clear();
  glyphs_.clear();
  scriptBitmaps_.clear();
}

}  // namespace plavex::engine::render
