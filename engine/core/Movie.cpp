/*
 * Turns parsed tags into a MovieData that can be used while it is still growing. appendTag sends
 * control tags (placement, actions, sounds, labels, ShowFrame) to the root TimelineBuilder and
 * definition tags to the character dictionary. Tags that amend an earlier character (font info,
 * button colour transforms, scaling grids, video frames) change that shared character in place.
 * markComplete closes the root timeline and makes later appends no-ops. resolveImport copies
 * another movie's exported characters in and appends that movie's init actions to the import's
 * frame.
 */
#include "engine/core/Movie.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace plavex::engine {

namespace {
// Each char goes through unsigned char because std::tolower on a negative char value is undefined.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Decides what becomes part of a frame rather than the dictionary, for root tags and sprite tags
// alike; inside a sprite, any other tag except VideoFrame is dropped.
bool isControlTag(const swf::TagBody& body) {
  return std::holds_alternative<swf::ShowFrame>(body) || std::holds_alternative<swf::PlaceObject>(body) ||
         std::holds_alternative<swf::RemoveObject>(body) || std::holds_alternative<swf::FrameLabel>(body) ||
         std::holds_alternative<swf::DoAction>(body) || std::holds_alternative<swf::DoInitAction>(body) ||
         std::holds_alternative<swf::StartSound>(body) ||
         std::holds_alternative<swf::SetBackgroundColor>(body) || std::holds_alternative<swf::SoundStreamBlock>(body) ||
         std::holds_alternative<swf::SoundStreamHead>(body) || std::holds_alternative<swf::ScriptLimits>(body);
}
}  // namespace

// Labels are stored as written, so each one is lowered here; when two differ only in case, map
// order decides, e.g. "Start" sorts before "start" and wins.
std::optional<int> TimelineDefinition::findLabel(const std::string& label) const {
  auto wanted = lowered(label);
  for (const auto& [name, frame] : labels)
    if (lowered(name) == wanted) return frame;
  return std::nullopt;
}

// ShowFrame moves the pending frame into the timeline and starts a fresh one.
void TimelineBuilder::addControlTag(const swf::Tag& tag) {
  if (std::holds_alternative<swf::ShowFrame>(tag.body)) {
    target_.frames.push_back(std::move(pending_));
    pending_ = Frame{};
    pendingUsed_ = false;
    return;
  }
  // The label points at the frame being built: after two ShowFrames, frames.size() is 2, so the
  // label names frame 2; emplace keeps the first frame of a repeated name.
  if (const auto* label = std::get_if<swf::FrameLabel>(&tag.body))
    target_.labels.emplace(label->name, static_cast<int>(target_.frames.size()));
  pending_.tags.push_back(tag);
  pendingUsed_ = true;
}

// The timeline is complete only when an End tag was seen and no tags follow the last ShowFrame.
// Leftover tags become a final frame, and an empty timeline gets one empty frame, so frames is
// never empty afterwards.
void TimelineBuilder::finish(bool ended) {
  target_.complete = ended && !pendingUsed_;
  if (pendingUsed_ || target_.frames.empty()) {
    target_.frames.push_back(std::move(pending_));
    pending_ = Frame{};
    pendingUsed_ = false;
  }
}

// Linear search for the first glyph with that code; a font with no codes never matches.
std::optional<std::size_t> FontDefinition::glyphFor(std::uint16_t code) const {
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return i;
  return std::nullopt;
}

namespace {
// Font names in the movie may carry the NUL that ended them.
bool sameFontName(std::string_view stored, std::string_view name) {
  while (!stored.empty() && stored.back() == '\0') stored.remove_suffix(1);
  return stored == name;
}
}  // namespace

// Scores each named font with glyphs: a bold match is worth 2 and an italic match 1, so a wrong
// italic loses less than a wrong weight. Asking for bold upright, a bold italic font (2) beats a
// regular upright one (1). Ties go to the lower id, because unordered_map iteration order is
// arbitrary. Null when no font matches.
std::shared_ptr<const Character> MovieData::fontNamed(const std::string& name, bool bold, bool italic) const {
  std::shared_ptr<const Character> best;
  int bestScore = -1;
  std::uint16_t bestId = 0;
  for (const auto& [id, character] : characters_) {
    const auto* font = std::get_if<FontDefinition>(&character->body);
    if (!font || font->glyphs.empty() || !sameFontName(font->name, name)) continue;
    int score = (font->bold == bold ? 2 : 0) + (font->italic == italic ? 1 : 0);
    if (score > bestScore || (score == bestScore && id < bestId)) {
      best = character;
      bestScore = score;
      bestId = id;
    }
  }
  return best;
}

MovieData::MovieData(swf::SwfHeader header) : header_(std::move(header)) {
  root_.declaredFrameCount = header_.frameCount;
}

std::shared_ptr<const Character> MovieData::character(std::uint16_t id) const {
  auto it = characters_.find(id);
  return it == characters_.end() ? nullptr : it->second;
}

// A movie that holds more frames than its header states reports the larger count.
int MovieData::totalFrames() const { return std::max<int>(header_.frameCount, loadedFrames()); }

void MovieData::define(std::uint16_t id, CharacterBody body) {
  // The first definition of an id wins, as in the reference player.
  if (characters_.count(id)) return;
  auto c = std::make_shared<Character>();
  c->id = id;
  c->body = std::move(body);
  characters_.emplace(id, std::move(c));
}

void MovieData::appendTag(const swf::Tag& tag) {
  // After markComplete nothing is added, not even definitions.
  if (complete_) return;
  const auto& body = tag.body;
  if (const auto* bg = std::get_if<swf::SetBackgroundColor>(&body)) {
    // Only the first background colour counts; the tag still falls through and goes into its frame
    // as a control tag.
    if (!background_) background_ = bg->color;
  }
  if (const auto* attributes = std::get_if<swf::FileAttributes>(&body))
    actionScript3_ = (attributes->flags & swf::attr::kActionScript3) != 0;
  if (isControlTag(body)) {
    rootBuilder_.addControlTag(tag);
    return;
  }
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, swf::DefineShape> || std::is_same_v<T, swf::DefineMorphShape> ||
                      std::is_same_v<T, swf::DefineButton> || std::is_same_v<T, swf::DefineText> ||
                      std::is_same_v<T, swf::DefineEditText>) {
          define(t.id, t);
        } else if constexpr (std::is_same_v<T, swf::DefineSprite>) {
          // A sprite's control tags build its own timeline, while its VideoFrame tags go to
          // streams in the movie's dictionary.
          SpriteDefinition sprite;
          sprite.timeline.declaredFrameCount = t.frameCount;
          TimelineBuilder builder(sprite.timeline);
          for (const auto& inner : t.tags)
            if (isControlTag(inner.body))
              builder.addControlTag(inner);
            else if (const auto* frame = std::get_if<swf::VideoFrame>(&inner.body))
              addVideoFrame(*frame);
          // A sprite without an End tag stays incomplete.
          builder.finish(t.ended);
          define(t.id, std::move(sprite));
        } else if constexpr (std::is_same_v<T, swf::JpegTables>) {
          // Only the first JPEGTables tag is kept.
          if (jpegTables_.empty()) jpegTables_ = t.data;
        } else if constexpr (std::is_same_v<T, swf::DefineBitsJpeg> || std::is_same_v<T, swf::DefineBitsLossless>) {
          // The tables are copied when the bitmap is defined and only for version 1 JPEGs, so
          // tables that arrive later never reach bitmaps defined earlier.
          define(t.id, BitmapDefinition{t, t.version == 1 && std::is_same_v<T, swf::DefineBitsJpeg> ? jpegTables_
                                                                                                      : swf::Bytes{}});
        } else if constexpr (std::is_same_v<T, swf::DefineFont>) {
          FontDefinition font;
          font.glyphs = t.glyphs;
          define(t.id, std::move(font));
        } else if constexpr (std::is_same_v<T, swf::DefineFont2>) {
          FontDefinition font;
          font.glyphs = t.glyphs;
          font.codes = t.codes;
          // Version 3 glyphs use 20480 units per em, the others 1024.
          font.emSquare = t.version == 3 ? 20480 : 1024;
          font.name = t.name;
          font.bold = t.bold;
          font.italic = t.italic;
          font.layout = t.layout;
          define(t.id, std::move(font));
        } else if constexpr (std::is_same_v<T, swf::DefineFontInfo>) {
          // Font info fills in a font defined earlier; it is ignored when the id is unknown or is
          // not a font.
          auto it = characters_.find(t.fontId);
          if (it == characters_.end()) return;
          if (auto* font = std::get_if<FontDefinition>(&it->second->body)) {
            font->codes = t.codes;
            font->name = t.name;
            font->bold = t.bold;
            font->italic = t.italic;
          }
        } else if constexpr (std::is_same_v<T, swf::ExportAssets>) {
          for (const auto& asset : t.assets) {
            exports_.insert_or_assign(lowered(asset.name), asset.id);  // a later export of a name wins
            // emplace keeps the first name an id was exported under, while exports_ lets the last
            // id of a name win.
            exportNames_.emplace(asset.id, asset.name);
          }
        } else if constexpr (std::is_same_v<T, swf::ImportAssets>) {
          // The frame index is the count of closed root frames, which is the index of the frame
          // being built.
          imports_.push_back({t, static_cast<int>(root_.frames.size())});
        } else if constexpr (std::is_same_v<T, swf::DefineVideoStream>) {
          define(t.id, VideoDefinition{t, {}});
        } else if constexpr (std::is_same_v<T, swf::VideoFrame>) {
          addVideoFrame(t);
        } else if constexpr (std::is_same_v<T, swf::DefineButtonCxform>) {
          auto it = characters_.find(t.buttonId);
          if (it != characters_.end()) it->second->buttonCxform = t.cxform;
        } else if constexpr (std::is_same_v<T, swf::DefineScalingGrid>) {
          auto it = characters_.find(t.characterId);
          if (it != characters_.end()) it->second->scalingGrid = t.splitter;
        } else if constexpr (std::is_same_v<T, swf::RawTag>) {
          // Tag 74 arrives unparsed, so its bytes are decoded here.
          if (t.code == kCsmTextSettingsCode) readTextRenderSettings(t.data);
        } else if constexpr (std::is_same_v<T, swf::DefineSceneAndFrameLabelData>) {
          // emplace leaves a label already set by a FrameLabel tag unchanged.
          for (const auto& l : t.labels) root_.labels.emplace(l.label, static_cast<int>(l.frame));
        }
      },
      body);
}

void MovieData::resolveImport(const AssetImport& import, const std::shared_ptr<const MovieData>& assets) {
  // Importing from itself or from nothing changes nothing.
  if (!assets || assets.get() == this) return;
  // Asset ids as this movie knows them: the imported ones under their new ids.
  std::unordered_map<std::uint16_t, std::uint16_t> ids;
  for (const auto& asset : import.tag.assets) {
    auto source = assets->exported(asset.name);
    // Names the asset movie does not export, and ids this movie already defines, are skipped; the
    // first definition of an id wins, as in define.
    if (!source || characters_.count(asset.id)) continue;
    auto copy = std::make_shared<Character>(*source);
    copy->id = asset.id;
    // A character that was itself imported keeps its first home movie, so its parts still come
    // from where they were defined.
    if (!copy->home) copy->home = assets;
    characters_.emplace(asset.id, std::move(copy));
    exports_.insert_or_assign(lowered(asset.name), asset.id);
    exportNames_.emplace(asset.id, asset.name);
    // Maps the asset movie's id to the local id, so init actions of imported sprites target their
    // new ids.
    ids.emplace(source->id, asset.id);
  }
  // Each init action runs once per sprite id of this movie; those of sprites not imported
  // take ids this movie leaves unused.
  std::uint16_t spare = 0xffff;
  // Counts down from 0xffff past ids that are defined or already given to imports. If 0xffff is
  // defined, it returns 0xfffe and the next search starts at 0xfffd, so no two calls return the
  // same id.
  auto unusedId = [&] {
    while (spare > 0 && (characters_.count(spare) || std::any_of(ids.begin(), ids.end(), [&](const auto& e) {
                           return e.second == spare;
                         })))
      --spare;
    return spare--;
  };
  std::vector<swf::Tag> inits;
  // Every DoInitAction in the asset movie's root frames is copied, with its sprite id remapped.
  for (const auto& frame : assets->root().frames)
    for (const auto& tag : frame.tags)
      if (const auto* init = std::get_if<swf::DoInitAction>(&tag.body)) {
        swf::Tag copy = tag;
        auto& action = std::get<swf::DoInitAction>(copy.body);
        auto known = ids.find(init->spriteId);
        action.spriteId = known != ids.end() ? known->second : unusedId();
        inits.push_back(std::move(copy));
      }
  if (inits.empty()) return;
  auto& frames = root_.frames;
  // A movie that has no root frame yet gets no init actions.
  if (frames.empty()) return;
  // An import after the last ShowFrame belongs to the last frame.
  const auto frame = std::min<std::size_t>(static_cast<std::size_t>(std::max(import.frame, 0)), frames.size() - 1);
  auto& tags = frames[frame].tags;
  tags.insert(tags.end(), inits.begin(), inits.end());
}

void MovieData::readTextRenderSettings(const swf::Bytes& data) {
  // Text id, then flags (2 bits "advanced", 3 bits grid fit), thickness and sharpness as floats.
  if (data.size() < 11) return;
  TextRenderSettings settings;
  const auto id = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  // Advanced only when the top two bits hold exactly 1.
  settings.advanced = ((data[2] >> 6) & 3) == 1;
  settings.gridFit = (data[2] >> 3) & 7;
  auto readFloat = [&](std::size_t at) {
    // Little-endian; the top byte is widened first so the shift by 24 is done unsigned.
    std::uint32_t bits = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (std::uint32_t{data[at + 3]} << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  };
  settings.thickness = readFloat(3);
  settings.sharpness = readFloat(7);
  // A later settings tag for the same text replaces the earlier one.
  textSettings_.insert_or_assign(id, settings);
}

std::optional<TextRenderSettings> MovieData::textRenderSettings(std::uint16_t textId) const {
  auto it = textSettings_.find(textId);
  if (it == textSettings_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<const Character> MovieData::exported(const std::string& name) const {
  auto it = exports_.find(lowered(name));
  // Null when the name was never exported or its id has no character.
  return it == exports_.end() ? nullptr : character(it->second);
}

void MovieData::addVideoFrame(const swf::VideoFrame& frame) {
  auto it = characters_.find(frame.streamId);
  if (it == characters_.end()) return;
  // Frames of an unknown stream or of a non-video character are dropped; emplace keeps the first
  // frame of a number.
  if (auto* video = std::get_if<VideoDefinition>(&it->second->body)) video->frames.emplace(frame.frameNum, frame.data);
}

std::string MovieData::exportName(std::uint16_t id) const {
  auto it = exportNames_.find(id);
  return it == exportNames_.end() ? std::string() : it->second;
}

void MovieData::markComplete() {
  if (complete_) return;
  // Calling it twice is harmless; finish's default treats the tags as ended.
  rootBuilder_.finish();
  complete_ = true;
}

// Appends every tag in order and then marks the movie complete, so the result is complete from the
// start.
std::shared_ptr<MovieData> buildMovie(const swf::Movie& movie) {
  auto data = std::make_shared<MovieData>(movie.header);
  for (const auto& tag : movie.tags) data->appendTag(tag);
  data->markComplete();
  return data;
}

}  // namespace plavex::engine
