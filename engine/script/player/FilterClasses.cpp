// flash.filters (SWF 8): the filter objects with the reference player's defaults and
// clamping, and MovieClip.filters, which hands copies in and out and reaches the renderer.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/player/ClipObject.h"
#include "engine/script/player/FilterClasses.h"
#include "engine/script/player/PlayerScripts.h"
#include "engine/script/player/TextFieldObject.h"

namespace plavex::script {

namespace {

// The display object a clip or text field stands for (null for the root and anything else).
engine::DisplayObject* filteredObjectOf(const Value& v) {
  // A clip gives its own display object. Otherwise only a Stage-kind object whose stage pointer is
  // a TextFieldObject counts, and it gives that field's object. Everything else gives null.
  if (ClipObject* clip = clipOf(v)) return clip->object();
  Object* o = v.object();
  auto* field = o && o->kind() == ObjectKind::Stage ? dynamic_cast<TextFieldObject*>(o->stage) : nullptr;
  return field ? field->object() : nullptr;
}

// The kind decides where assign stores a field, how setDefaults seeds it and how fieldValue
// returns it. Number, Int, Color, Alpha and Bool go in the numbers map; Type and Mode go in texts;
// List and Matrix go in lists; Point goes in point; Any goes in mapBitmap.
enum class Kind { Number, Int, Color, Alpha, Bool, Type, Mode, List, Matrix, Point, Any };

struct Field {
  const char* name;
  Kind kind;
  // low and high clamp only Number and Int fields. Alpha always clamps to 0..1 and Color is masked
  // instead. fallback is the default for every numeric kind, Bool included, where 1 means true.
  double low = -1e300, high = 1e300, fallback = 0;
  const char* text = "";  // the default of Type and Mode fields
};

struct FilterClass {
  const char* name;
  std::uint8_t type;  // the tag's filter type; 255 for kinds the renderer does not draw
  // Field order is also the constructor's argument order, so new GlowFilter(c, a) sets color and
  // then alpha.
  std::vector<Field> fields;
};

// Used as a bound that in practice leaves distances, angles and the like unclamped.
constexpr double kMax = 1e300;

const std::vector<FilterClass>& filterClasses() {
  // Built once as a function-local static and never changed afterwards. Constructors and accessors
  // keep raw FilterClass and Field pointers into it, and these stay valid for the life of the
  // program.
  static const std::vector<FilterClass> classes = {
      {"BlurFilter", swf::filter::kBlur,
       {{"blurX", Kind::Number, 0, 255, 4}, {"blurY", Kind::Number, 0, 255, 4}, {"quality", Kind::Int, 0, 15, 1}}},
      {"DropShadowFilter", swf::filter::kDropShadow,
       {{"distance", Kind::Number, -kMax, kMax, 4}, {"angle", Kind::Number, -kMax, kMax, 45},
        {"color", Kind::Color, 0, 0, 0}, {"alpha", Kind::Alpha, 0, 1, 1},
        {"blurX", Kind::Number, 0, 255, 4}, {"blurY", Kind::Number, 0, 255, 4},
        {"strength", Kind::Number, 0, 255, 1}, {"quality", Kind::Int, 0, 15, 1},
        {"inner", Kind::Bool}, {"knockout", Kind::Bool}, {"hideObject", Kind::Bool}}},
      {"GlowFilter", swf::filter::kGlow,
       {{"color", Kind::Color, 0, 0, 0xff0000}, {"alpha", Kind::Alpha, 0, 1, 1},
        {"blurX", Kind::Number, 0, 255, 6}, {"blurY", Kind::Number, 0, 255, 6},
        {"strength", Kind::Number, 0, 255, 2}, {"quality", Kind::Int, 0, 15, 1},
        {"inner", Kind::Bool}, {"knockout", Kind::Bool}}},
      {"BevelFilter", swf::filter::kBevel,
       {{"distance", Kind::Number, -kMax, kMax, 4}, {"angle", Kind::Number, -kMax, kMax, 45},
        {"highlightColor", Kind::Color, 0, 0, 0xffffff}, {"highlightAlpha", Kind::Alpha, 0, 1, 1},
        {"shadowColor", Kind::Color, 0, 0, 0}, {"shadowAlpha", Kind::Alpha, 0, 1, 1},
        {"blurX", Kind::Number, 0, 255, 4}, {"blurY", Kind::Number, 0, 255, 4},
        {"strength", Kind::Number, 0, 255, 1}, {"quality", Kind::Int, 0, 15, 1},
        {"type", Kind::Type, 0, 0, 0, "inner"}, {"knockout", Kind::Bool}}},
      {"GradientGlowFilter", swf::filter::kGradientGlow,
       {{"distance", Kind::Number, -kMax, kMax, 4}, {"angle", Kind::Number, -kMax, kMax, 45},
        {"colors", Kind::List}, {"alphas", Kind::List}, {"ratios", Kind::List},
        {"blurX", Kind::Number, 0, 255, 4}, {"blurY", Kind::Number, 0, 255, 4},
        {"strength", Kind::Number, 0, 255, 1}, {"quality", Kind::Int, 0, 15, 1},
        {"type", Kind::Type, 0, 0, 0, "inner"}, {"knockout", Kind::Bool}}},
      {"GradientBevelFilter", swf::filter::kGradientBevel,
       {{"distance", Kind::Number, -kMax, kMax, 4}, {"angle", Kind::Number, -kMax, kMax, 45},
        {"colors", Kind::List}, {"alphas", Kind::List}, {"ratios", Kind::List},
        {"blurX", Kind::Number, 0, 255, 4}, {"blurY", Kind::Number, 0, 255, 4},
        {"strength", Kind::Number, 0, 255, 1}, {"quality", Kind::Int, 0, 15, 1},
        {"type", Kind::Type, 0, 0, 0, "inner"}, {"knockout", Kind::Bool}}},
      {"ConvolutionFilter", swf::filter::kConvolution,
       {{"matrixX", Kind::Int, 0, 15, 0}, {"matrixY", Kind::Int, 0, 15, 0}, {"matrix", Kind::List},
        {"divisor", Kind::Number, -kMax, kMax, 1}, {"bias", Kind::Number, -kMax, kMax, 0},
        {"preserveAlpha", Kind::Bool, 0, 0, 1}, {"clamp", Kind::Bool, 0, 0, 1},
        {"color", Kind::Color, 0, 0, 0}, {"alpha", Kind::Alpha, 0, 1, 0}}},
      {"ColorMatrixFilter", swf::filter::kColorMatrix, {{"matrix", Kind::Matrix}}},
      {"DisplacementMapFilter", 255,
       {{"mapBitmap", Kind::Any}, {"mapPoint", Kind::Point}, {"componentX", Kind::Int, -kMax, kMax, 0},
        {"componentY", Kind::Int, -kMax, kMax, 0}, {"scaleX", Kind::Number, -kMax, kMax, 0},
        {"scaleY", Kind::Number, -kMax, kMax, 0}, {"mode", Kind::Mode, 0, 0, 0, "wrap"},
        {"color", Kind::Color, 0, 0, 0}, {"alpha", Kind::Alpha, 0, 1, 0}}},
  };
  return classes;
}

// A filter object's settings, kept as the reference player keeps them (already clamped).
struct FilterState : HostData {
  // Must be set before setDefaults or toRecord run, since both read cls->fields or cls->type.
  const FilterClass* cls = nullptr;
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<double>> lists;
  std::pair<double, double> point{0, 0};
  // Holds shared ownership of whatever host data the given object carried. fieldValue reports this
  // field as undefined.
  std::shared_ptr<HostData> mapBitmap;  // the BitmapData's state, when one was given
};

// Null when the value is not an object or its host data is not a FilterState.
std::shared_ptr<FilterState> stateOf(const Value& v) {
  Object* o = v.object();
  return o ? std::dynamic_pointer_cast<FilterState>(o->hostData) : nullptr;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A non-array gives an empty list. Elements go through toNumber unchecked, so NaN entries are
// kept.
std::vector<double> listOf(Vm& vm, const Value& v) {
  std::vector<double> out;
  Object* o = v.object();
  if (!o || o->kind() != ObjectKind::Array) return out;
  for (const Value& element : o->elementValues(4096)) out.push_back(vm.toNumber(element));
  return out;
}

// Stores `v` into the field the way the reference player's setter does.
void assign(Vm& vm, FilterState& s, const Field& f, const Value& v) {
  const std::string name = f.name;
  switch (f.kind) {
    // Non-finite input becomes 0 before clamping; for blurX, 300 gives 255 and -2 gives 0.
    case Kind::Number: s.numbers[name] = std::clamp(finiteOr(vm.toNumber(v), 0), f.low, f.high); break;
    // toInt32 wraps first and the clamp follows, so quality 20 becomes 15.
    case Kind::Int: s.numbers[name] = std::clamp<double>(toInt32(vm.toNumber(v)), f.low, f.high); break;
    // The colour is wrapped to 32 bits and masked to 24, so -1 becomes 0xffffff.
    case Kind::Color: s.numbers[name] = static_cast<double>(static_cast<std::uint32_t>(toInt32(vm.toNumber(v))) & 0xffffff); break;
    case Kind::Alpha: s.numbers[name] = std::clamp(finiteOr(vm.toNumber(v), 0), 0.0, 1.0); break;
    case Kind::Bool: s.numbers[name] = vm.toBool(v) ? 1 : 0; break;
    case Kind::Type: {
      std::string t = vm.toString(v);
      // An unknown type string becomes "full". Mode below keeps its previous value instead.
      s.texts[name] = t == "inner" || t == "outer" || t == "full" ? t : "full";
      break;
    }
    case Kind::Mode: {
      std::string t = vm.toString(v);
      if (t == "wrap" || t == "clamp" || t == "ignore" || t == "color") s.texts[name] = t;
      break;
    }
    case Kind::List: s.lists[name] = listOf(vm, v); break;
    case Kind::Matrix: {
      std::vector<double> m = listOf(vm, v);
      // Padded with zeros or cut to exactly 20 entries, so toRecord always sends a 4x5 colour
      // matrix.
      m.resize(20, 0.0);
      s.lists[name] = std::move(m);
      break;
    }
    case Kind::Point:
      // Reads x and y from any value; a missing or non-finite coordinate gives 0.
      s.point = {finiteOr(vm.toNumber(vm.getMember(v, "x")), 0), finiteOr(vm.toNumber(vm.getMember(v, "y")), 0)};
      break;
    case Kind::Any:
      // Takes the object's host data whatever its type; a non-object clears it.
      if (Object* o = v.object()) s.mapBitmap = o->hostData;
      else s.mapBitmap.reset();
      break;
  }
}

// Seeds every field so that the at() lookups in fieldValue and toRecord always find an entry.
// Point keeps (0,0) and Any stays empty.
void setDefaults(FilterState& s) {
  for (const Field& f : s.cls->fields) {
    switch (f.kind) {
      case Kind::Type:
      case Kind::Mode: s.texts[f.name] = f.text; break;
      case Kind::List: s.lists[f.name] = {}; break;
      case Kind::Matrix: {
        std::vector<double> identity(20, 0.0);
        // The diagonal of a 4x5 row-major matrix sits at indices 0, 6, 12 and 18, so each channel
        // maps to itself with no offset.
        identity[0] = identity[6] = identity[12] = identity[18] = 1;
        s.lists[f.name] = identity;
        break;
      }
      case Kind::Point:
      case Kind::Any: break;
      default: s.numbers[f.name] = f.fallback; break;
    }
  }
}

Value fieldValue(Vm& vm, const FilterState& s, const Field& f) {
  switch (f.kind) {
    // at() throws on a missing key. States made by the constructor, by fromRecord or by clone all
    // pass through setDefaults first.
    case Kind::Bool: return s.numbers.at(f.name) != 0;
    case Kind::Type:
    case Kind::Mode: return s.texts.at(f.name);
    case Kind::List:
    case Kind::Matrix: {
      std::vector<Value> items;
      for (double d : s.lists.at(f.name)) items.emplace_back(d);
      // Each read makes a fresh array. Editing it changes nothing until it is assigned back
      // through the setter.
      return Value(vm.newArray(std::move(items)));
    }
    case Kind::Point: {
      // The object gets the flash.geom.Point prototype when one is registered, and Object's
      // prototype otherwise.
      Object* proto = vm.protoOf("flash.geom.Point");
      Object* p = vm.make(ObjectKind::Plain, proto ? proto : vm.protoOf("Object"));
      p->setOwn("x", s.point.first);
      p->setOwn("y", s.point.second);
      return Value(p);
    }
    case Kind::Any: return Value();
    default: return s.numbers.at(f.name);
  }
}

swf::Rgba rgbaOf(double color, double alpha) {
  // color is already a 24-bit value here. alpha 0.5 gives lround(127.5) = 128.
  auto c = static_cast<std::uint32_t>(color);
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))};
}

// Converts to 16.16 fixed point clamped to the int32 range; 4 becomes 262144.
std::int32_t fixed16(double v) { return static_cast<std::int32_t>(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0)); }

// The renderer's form of a filter object.
std::optional<swf::Filter> toRecord(const FilterState& s) {
  // DisplacementMapFilter carries type 255, so it never reaches the renderer and the filters
  // setter drops it.
  if (s.cls->type == 255) return std::nullopt;
  // Fields the class lacks read as 0; BlurFilter has no angle, so its angle comes out 0.
  auto num = [&](const char* n) {
    auto it = s.numbers.find(n);
    return it == s.numbers.end() ? 0.0 : it->second;
  };
  swf::Filter f;
  f.type = s.cls->type;
  f.blurX = fixed16(num("blurX"));
  f.blurY = fixed16(num("blurY"));
  f.passes = static_cast<std::uint8_t>(num("quality"));
  // Degrees become radians; 45 gives 0.7854, which is 51472 in fixed point.
  f.angle = fixed16(num("angle") * 3.14159265358979323846 / 180.0);
  f.distance = fixed16(num("distance"));
  // Strength is 8.8 fixed point; 2 becomes 512.
  f.strength = static_cast<std::int16_t>(std::clamp(num("strength") * 256.0, -32768.0, 32767.0));
  f.innerShadow = num("inner") != 0;
  f.knockout = num("knockout") != 0;
  // Classes without hideObject read 0 here, so they keep compositeSource true.
  f.compositeSource = num("hideObject") == 0;
  // A Type field overrides inner: "inner" sets innerShadow, "full" sets onTop, and "outer" leaves
  // both false.
  auto type = s.texts.find("type");
  if (type != s.texts.end()) {
    f.innerShadow = type->second == "inner";
    f.onTop = type->second == "full";
  }
  switch (f.type) {
    case swf::filter::kDropShadow:
    case swf::filter::kGlow: f.colors = {rgbaOf(num("color"), num("alpha"))}; break;
    case swf::filter::kBevel:
      // A bevel holds its highlight first, as movies store it.
      f.colors = {rgbaOf(num("highlightColor"), num("highlightAlpha")), rgbaOf(num("shadowColor"), num("shadowAlpha"))};
      break;
    case swf::filter::kGradientGlow:
    case swf::filter::kGradientBevel: {
      const auto& colors = s.lists.at("colors");
      const auto& alphas = s.lists.at("alphas");
      const auto& ratios = s.lists.at("ratios");
      // Only as many stops as the shortest of the three lists, and never more than 15.
      std::size_t n = std::min({colors.size(), alphas.size(), ratios.size(), std::size_t{15}});
      for (std::size_t i = 0; i < n; ++i) {
        // listOf kept the raw numbers, so colours are wrapped and masked to 24 bits here. rgbaOf
        // clamps the alphas.
        f.colors.push_back(rgbaOf(static_cast<double>(static_cast<std::uint32_t>(toInt32(colors[i])) & 0xffffff), alphas[i]));
        f.ratios.push_back(static_cast<std::uint8_t>(std::clamp(ratios[i], 0.0, 255.0)));
      }
      break;
    }
    case swf::filter::kColorMatrix:
      for (double d : s.lists.at("matrix")) f.matrix.push_back(static_cast<float>(d));
      break;
    case swf::filter::kConvolution: {
      f.matrixX = static_cast<std::uint8_t>(num("matrixX"));
      f.matrixY = static_cast<std::uint8_t>(num("matrixY"));
      std::vector<double> m = s.lists.at("matrix");
      // The list is cut or zero-padded to matrixX*matrixY entries. For a 3x3 filter, a 12-entry
      // list keeps its first 9.
      m.resize(static_cast<std::size_t>(f.matrixX) * f.matrixY, 0.0);
      for (double d : m) f.matrix.push_back(static_cast<float>(d));
      f.divisor = static_cast<float>(num("divisor"));
      f.bias = static_cast<float>(num("bias"));
      f.preserveAlpha = num("preserveAlpha") != 0;
      f.clamp = num("clamp") != 0;
      f.defaultColor = rgbaOf(num("color"), num("alpha"));
      break;
    }
  }
  return f;
}

// A filter object made from what a tag or the renderer holds (MovieClip.filters reads).
struct Registry {
  std::map<std::uint8_t, Object*> protos;
};

// The inverse of toRecord. Yields undefined when no class or prototype matches the record's type.
Value fromRecord(Vm& vm, const Registry& registry, const swf::Filter& f) {
  const FilterClass* cls = nullptr;
  for (const auto& c : filterClasses())
    if (c.type == f.type) cls = &c;
  auto it = registry.protos.find(f.type);
  if (!cls || it == registry.protos.end()) return Value();
  auto s = std::make_shared<FilterState>();
  s->cls = cls;
  setDefaults(*s);
  // Writes only fields the class seeded, so hideObject is ignored for GlowFilter and color is
  // ignored for BevelFilter.
  auto set = [&](const char* n, double v) {
    if (s->numbers.count(n)) s->numbers[n] = v;
  };
  set("blurX", f.blurX / 65536.0);
  set("blurY", f.blurY / 65536.0);
  set("quality", f.passes);
  set("angle", f.angle / 65536.0 * 180.0 / 3.14159265358979323846);
  set("distance", f.distance / 65536.0);
  set("strength", f.strength / 256.0);
  set("inner", f.innerShadow);
  set("knockout", f.knockout);
  set("hideObject", !f.compositeSource);
  // Packs the channels back into a 24-bit number, for example (255,0,0) to 0xff0000.
  auto color = [](const swf::Rgba& c) { return static_cast<double>(c.r << 16 | c.g << 8 | c.b); };
  if (!f.colors.empty()) {
    set("color", color(f.colors[0]));
    set("alpha", f.colors[0].a / 255.0);
  }
  // With two or more colours the first two fill the bevel fields. For classes without those
  // fields, set ignores them.
  if (f.colors.size() > 1) {
    set("highlightColor", color(f.colors[0]));
    set("highlightAlpha", f.colors[0].a / 255.0);
    set("shadowColor", color(f.colors[1]));
    set("shadowAlpha", f.colors[1].a / 255.0);
  }
  // Checks onTop before innerShadow, mirroring how toRecord derived both from the type text.
  if (s->texts.count("type")) s->texts["type"] = f.onTop ? "full" : f.innerShadow ? "inner" : "outer";
  // The lists start empty from setDefaults and get one entry per colour. A colour with no matching
  // ratio gets ratio 0.
  if (f.type == swf::filter::kGradientGlow || f.type == swf::filter::kGradientBevel) {
    for (std::size_t i = 0; i < f.colors.size(); ++i) {
      s->lists["colors"].push_back(color(f.colors[i]));
      s->lists["alphas"].push_back(f.colors[i].a / 255.0);
      s->lists["ratios"].push_back(i < f.ratios.size() ? f.ratios[i] : 0);
    }
  }
  if (f.type == swf::filter::kColorMatrix || f.type == swf::filter::kConvolution) {
    s->lists["matrix"].assign(f.matrix.begin(), f.matrix.end());
    // Only the colour matrix is padded to 20; a convolution matrix keeps the record's length.
    if (f.type == swf::filter::kColorMatrix) s->lists["matrix"].resize(20, 0.0);
  }
  if (f.type == swf::filter::kConvolution) {
    set("matrixX", f.matrixX);
    set("matrixY", f.matrixY);
    set("divisor", f.divisor);
    set("bias", f.bias);
    set("preserveAlpha", f.preserveAlpha);
    set("clamp", f.clamp);
    set("color", color(f.defaultColor));
    set("alpha", f.defaultColor.a / 255.0);
  }
  // The new object takes the registered prototype, so its accessors and clone work at once.
  Object* o = vm.make(ObjectKind::Plain, it->second);
  o->hostData = std::move(s);
  return Value(o);
}

}  // namespace

// Undefined for values that are not filter objects and for kinds the renderer cannot draw.
std::optional<swf::Filter> filterRecord(const Value& v) {
  auto s = stateOf(v);
  return s ? toRecord(*s) : std::nullopt;
}

void installFilterClasses(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* flash = nullptr;
  if (Property* p = vm.global()->findOwn("flash")) flash = p->value.object();
  // Nothing is installed unless a global flash object already exists.
  if (!flash) return;
  Object* package = vm.newObject();
  flash->setOwn("filters", package, prop::kDontEnum);

  Object* base = vm.newObject();
  // BitmapFilter's constructor does nothing. Its prototype, base, holds clone, which every filter
  // class inherits.
  Object* baseCtor = vm.newFunction([](Vm&, const CallArgs&) { return Value(); }, base);
  package->setOwn("BitmapFilter", baseCtor, prop::kDontEnum);
  vm.defineMethod(base, "clone", [](Vm& vm, const CallArgs& a) -> Value {
    auto s = stateOf(a.thisValue);
    if (!s) return Value();
    // The copy takes the same prototype and a copy of the state. The lists are copied, but
    // mapBitmap still points at the same host data.
    Object* copy = vm.make(ObjectKind::Plain, a.thisValue.object()->proto());
    copy->hostData = std::make_shared<FilterState>(*s);
    return Value(copy);
  });

  auto registry = std::make_shared<Registry>();
  for (const FilterClass& cls : filterClasses()) {
    Object* proto = vm.make(ObjectKind::Plain, base);
    const FilterClass* c = &cls;
    // Each call builds fresh state from the defaults, then applies positional arguments in field
    // order and ignores extra ones. new BlurFilter(10) gives blurX 10, blurY 4 and quality 1.
    Object* ctor = vm.newFunction([c](Vm& vm, const CallArgs& a) -> Value {
      Object* self = a.thisValue.object();
      if (!self) return Value();
      auto s = std::make_shared<FilterState>();
      s->cls = c;
      setDefaults(*s);
      for (std::size_t i = 0; i < c->fields.size() && i < a.size(); ++i) assign(vm, *s, c->fields[i], a[i]);
      self->hostData = std::move(s);
      return Value();
    }, proto);
    package->setOwn(cls.name, ctor, prop::kDontEnum);
    if (cls.type != 255) registry->protos[cls.type] = proto;
    for (const Field& f : cls.fields) {
      const Field* field = &f;
      // Getters and setters capture a pointer into the static class table, one pair per field.
      Object* get = vm.newFunction([field](Vm& vm, const CallArgs& a) -> Value {
        auto s = stateOf(a.thisValue);
        return s ? fieldValue(vm, *s, *field) : Value();
      });
      Object* set = vm.newFunction([field](Vm& vm, const CallArgs& a) -> Value {
        if (auto s = stateOf(a.thisValue)) assign(vm, *s, *field, a[0]);
        return Value();
      });
      proto->defineAccessor(f.name, get, set);
    }
  }

  // MovieClip.filters and TextField.filters: copies both ways; what the renderer cannot draw is left out.
  Object* clipProto = vm.protoOf("MovieClip");
  if (!clipProto) return;
  // Clips and text fields with a display object get their filters as new objects, so editing one
  // changes nothing until it is assigned back. The root with no display object gets an empty
  // array; anything else gets undefined.
  Object* get = vm.newFunction([registry](Vm& vm, const CallArgs& a) -> Value {
    ClipObject* clip = clipOf(a.thisValue);
    engine::DisplayObject* o = filteredObjectOf(a.thisValue);
    if (!o && !(clip && clip->isRoot())) return Value();
    std::vector<Value> items;
    if (o)
      for (const auto& f : o->placement.filters)
        if (Value v = fromRecord(vm, *registry, f); !v.isUndefined()) items.push_back(v);
    return Value(vm.newArray(std::move(items)));
  });
  // A non-array value clears every filter. Elements that are not filter objects, or kinds the
  // renderer cannot draw, are skipped, and the list then replaces the old one whole.
  Object* set = vm.newFunction([owner](Vm& vm, const CallArgs& a) -> Value {
    engine::DisplayObject* o = filteredObjectOf(a.thisValue);
    if (!o) return Value();
    std::vector<swf::Filter> filters;
    if (Object* list = a[0].object(); list && list->kind() == ObjectKind::Array) {
      for (const Value& element : list->elementValues(64))
        if (auto s = stateOf(element))
          if (auto record = toRecord(*s)) filters.push_back(std::move(*record));
    }
    o->placement.filters = std::move(filters);
    if (engine::Player* p = owner->player()) p->context().changed();
    return Value();
  });
  clipProto->defineAccessor("filters", get, set);
  // Keeps filters out of enumeration and tags it with the kVersion8 flag.
  clipProto->setFlags("filters", prop::kDontEnum | prop::kVersion8, 0);
  // TextField shares the same accessor pair, provided a global TextField with a prototype exists.
  if (Object* field = vm.getMember(Value(vm.global()), "TextField").object())
    if (Object* fieldProto = vm.getMember(Value(field), "prototype").object()) fieldProto->defineAccessor("filters", get, set);
}

}  // namespace plavex::script
