// TextSnapshot: the characters of the static texts a clip holds, for searching and
// reading them. MovieClip.getTextSnapshot() takes them from the clip's display list; the
// object keeps them as UTF-16 text in its primitive slot.
#include <algorithm>
#include <cmath>

#include "engine/core/Timeline.h"
#include "engine/format/Utf16.h"
#include "engine/script/player/ClipObject.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/ScriptClasses.h"

namespace plavex::script {

namespace {

// Glyphs read from one clip's list at most; a hostile movie cannot make this unbounded.
constexpr std::size_t kMaxCharacters = 1 << 20;

// Reads the characters back from the object's primitive slot. A non-object, or an object whose
// slot holds no string, reads as no text, so every method then sees an empty snapshot.
std::u16string snapshotText(const Value& self) {
  Object* o = self.object();
  if (!o || !o->primitive.isString()) return {};
  return swf::toUtf16(o->primitive.string());
}

// Keeps only placed objects whose character is a static text, in the list's own order. A record
// that names no font reuses the previous record's font, because `font` lives outside the record
// loop. A glyph index maps to a character through the font's code table. A glyph adds nothing when
// it has no font, when its font is not a font definition, or when its index is past the table.
std::u16string staticTextOf(const engine::DisplayList& list, const engine::MovieData& movie) {
  std::u16string out;
  for (const auto& [depth, object] : list.objects()) {
    const engine::Character* c = object.placement.character.get();
    const auto* text = c ? std::get_if<swf::DefineText>(&c->body) : nullptr;
    if (!text) continue;
    std::shared_ptr<const engine::Character> font;
    for (const swf::TextRecord& record : text->records) {
      if (record.fontId) font = movie.character(*record.fontId);
      const auto* definition = font ? std::get_if<engine::FontDefinition>(&font->body) : nullptr;
      for (const swf::GlyphEntry& glyph : record.glyphs) {
        // Reaching the cap ends the whole walk, not just this text, with the kMaxCharacters units
        // gathered so far.
        if (out.size() >= kMaxCharacters) return out;
        if (definition && glyph.index < definition->codes.size())
          out.push_back(static_cast<char16_t>(definition->codes[glyph.index]));
      }
    }
  }
  return out;
}

// Only ASCII is folded for case-insensitive search, so 'É' and 'é' stay distinct.
char16_t folded(char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; }

Value findText(Vm& vm, const CallArgs& a) {
  // Any argument count other than three gives undefined rather than -1.
  if (a.size() != 3) return Value();
  std::u16string text = snapshotText(a.thisValue);
  double start = vm.toNumber(a[0]);
  std::u16string pattern = swf::toUtf16(vm.toString(a[1]));
  bool caseSensitive = vm.toBool(a[2]);
  // A negative, NaN or infinite start, or an empty pattern, gives -1. The start is truncated
  // toward zero, so 2.9 searches from index 2.
  if (!std::isfinite(start) || start < 0 || pattern.empty()) return -1;
  auto from = static_cast<std::size_t>(start);
  if (from >= text.size()) return -1;
  auto same = [caseSensitive](char16_t x, char16_t y) { return caseSensitive ? x == y : folded(x) == folded(y); };
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), pattern.begin(), pattern.end(), same);
  // The result indexes the whole text, not the part after start: searching "abcabc" for "c" from 3
  // gives 5.
  return it == text.end() ? -1 : static_cast<int>(it - text.begin());
}

Value getText(Vm& vm, const CallArgs& a) {
  std::u16string text = snapshotText(a.thisValue);
  if (text.empty()) return "";
  // Each bound is clamped to 0..count. A missing first bound is 0 and a missing second bound is
  // the count; a NaN or infinite bound becomes 0.
  auto clampIndex = [&](const Value& v, double fallback) {
    double n = v.isUndefined() ? fallback : vm.toNumber(v);
    if (!std::isfinite(n)) n = 0;
    return static_cast<std::size_t>(std::clamp(n, 0.0, static_cast<double>(text.size())));
  };
  std::size_t from = clampIndex(a[0], 0), to = clampIndex(a[1], static_cast<double>(text.size()));
  // An empty or reversed range widens to one character. On "hello", getText(3, 1) gives "l", but
  // getText(5, 5) gives "" because from + 1 is capped at the length.
  if (to <= from) to = std::min(from + 1, text.size());
  return swf::fromUtf16(std::u16string_view(text).substr(from, to - from));
}

// The static text of the clip `v` is (empty for anything else).
std::string clipText(PlayerScripts& scripts, const Value& v) {
  Object* o = v.object();
  // Only stage objects backed by a ClipObject count. A removed clip, or no running player, gives
  // empty text.
  auto* clip = o && o->kind() == ObjectKind::Stage ? dynamic_cast<ClipObject*>(o->stage) : nullptr;
  if (!clip || !clip->alive() || !scripts.player()) return {};
  engine::DisplayList* list = clip->children();
  if (!list) return {};
  engine::Timeline* timeline = clip->timeline();
  // Fonts and characters come from the movie of the clip's own timeline when it has one, and from
  // the player's main movie otherwise.
  const engine::MovieData* movie = timeline && timeline->movie() ? timeline->movie().get() : &scripts.player()->movie();
  return swf::fromUtf16(staticTextOf(*list, *movie));
}

}  // namespace

void installTextSnapshot(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  // new TextSnapshot(clip) reads the clip's texts, as clip.getTextSnapshot() does.
  Object* proto = defineClass(vm, vm.global(), "TextSnapshot", [owner](Vm&, const CallArgs& a) -> Value {
    // The text goes into the object's primitive slot, where every prototype method reads it.
    if (Object* o = a.thisValue.object()) o->primitive = Value(clipText(*owner, a[0]));
    return Value();
  });
  // The reference player lists these in for..in, last made first.
  auto method = [&](const char* name, NativeFunction fn) { proto->setOwn(name, vm.newFunction(std::move(fn))); };
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  method("getCount", [](Vm&, const CallArgs& a) -> Value {
    return static_cast<double>(snapshotText(a.thisValue).size());
  });
  method("setSelected", [](Vm&, const CallArgs&) -> Value { return Value(); });
  method("getSelected", [](Vm&, const CallArgs&) -> Value { return false; });
  method("getText", getText);
  method("getSelectedText", [](Vm&, const CallArgs&) -> Value { return ""; });
  method("hitTestTextNearPos", [](Vm&, const CallArgs&) -> Value { return -1; });
  method("findText", findText);
  method("setSelectColor", [](Vm&, const CallArgs&) -> Value { return Value(); });
  method("getTextRunInfo", [](Vm& vm, const CallArgs&) -> Value { return vm.newArray(); });

  Object* getTextSnapshot = nativeKeeping(vm, proto, [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* self = a.thisValue.object();
    // Non-stage objects and removed ones give undefined instead of a snapshot.
    if (!self || self->kind() != ObjectKind::Stage || !self->stage || self->stage->removed()) return Value();
    Object* snapshot = vm.newObject();
    // The snapshot is a fresh plain object that takes its prototype from keptBy(a) when that
    // yields one.
    if (Object* kept = keptBy(a)) snapshot->setProto(kept);
    snapshot->primitive = Value(clipText(*owner, a.thisValue));
    return snapshot;
  });
  // Installed as a non-enumerable MovieClip method.
  vm.protoOf("MovieClip")->setOwn("getTextSnapshot", getTextSnapshot, prop::kDontEnum);
}

}  // namespace plavex::script
