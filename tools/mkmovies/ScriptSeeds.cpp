/*
 * Builds three small movies that are identical except for their version (5, 6 and 8). Their
 * frames, sprite, placed clip, button and init action all carry hand-assembled action bytecode.
 * Actions appends records to a byte buffer: op writes a lone code, record writes a code followed
 * by a 16-bit little-endian length and the payload, and push, branch and function are built on
 * record. Loops are assembled by encoding the condition and the body separately with body(), then
 * joining them with If and Jump records whose offsets come from those sizes. end() adds the
 * terminating zero byte that a complete action list needs, while body() leaves it off for code
 * nested in another record.
 */
#include "tools/mkmovies/ScriptSeeds.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <variant>

namespace plavex::mkmovies {
namespace {

using swf::Bytes;

// Writes action records; enough of the language for seeds.
class Actions {
 public:
  using Item = std::variant<std::string, double, bool>;

  Actions& op(std::uint8_t code) {
    out_.push_back(code);
    return *this;
  }
  Actions& record(std::uint8_t code, const Bytes& payload) {
    out_.push_back(code);
    out_.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out_.insert(out_.end(), payload.begin(), payload.end());
    return *this;
  }
  Actions& push(std::initializer_list<Item> items) {
    Bytes p;
    for (const Item& item : items) {
      // Each value gets a type byte before it: 0 for a string, which is then null-terminated, 5
      // for a boolean and 6 for a double.
      if (const auto* s = std::get_if<std::string>(&item)) {
        p.push_back(0);
        p.insert(p.end(), s->begin(), s->end());
        p.push_back(0);
      } else if (const auto* b = std::get_if<bool>(&item)) {
        p.push_back(5);
        p.push_back(*b ? 1 : 0);
      } else {
        double d = std::get<double>(item);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        p.push_back(6);
        // A double goes out with its high 32-bit half first and each half little-endian, so 1.0
        // (bits 0x3FF0000000000000) becomes 00 00 F0 3F 00 00 00 00.
        for (int i : {4, 5, 6, 7, 0, 1, 2, 3}) p.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
      }
    }
    return record(0x96, p);
  }
  // Jump (0x99) or If (0x9D) by `offset` bytes from the end of the record.
  Actions& branch(std::uint8_t code, int offset) {
    // Casting through int16 keeps the two's complement of a negative offset: −20 becomes 0xFFEC,
    // written as EC FF.
    auto o = static_cast<std::uint16_t>(static_cast<std::int16_t>(offset));
    return record(code, {static_cast<std::uint8_t>(o & 0xFF), static_cast<std::uint8_t>(o >> 8)});
  }
  // DefineFunction with its body.
  Actions& function(const std::string& name, std::initializer_list<std::string> params, const Bytes& body) {
    Bytes p(name.begin(), name.end());
    p.push_back(0);
    // The parameter count is a 16-bit little-endian field, and the zero that follows is its high
    // byte.
    p.push_back(static_cast<std::uint8_t>(params.size()));
    p.push_back(0);
    for (const std::string& param : params) {
      p.insert(p.end(), param.begin(), param.end());
      p.push_back(0);
    }
    // The body size is the last field of the record, and the body itself follows outside the
    // record's own length.
    p.push_back(static_cast<std::uint8_t>(body.size() & 0xFF));
    p.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    record(0x9B, p);
    out_.insert(out_.end(), body.begin(), body.end());
    return *this;
  }
  Actions& append(const Bytes& more) {
    out_.insert(out_.end(), more.begin(), more.end());
    return *this;
  }
  std::size_t size() const { return out_.size(); }
  Bytes end() {
    // Returns a copy with the terminator added, so out_ stays unterminated and can still be
    // appended to.
    Bytes b = out_;
    b.push_back(0);
    return b;
  }
  Bytes body() const { return out_; }

 private:
  Bytes out_;
};

enum : std::uint8_t {
  kAdd2 = 0x47, kLess2 = 0x48, kNot = 0x12, kPop = 0x17, kGetVariable = 0x1C, kSetVariable = 0x1D,
  kTrace = 0x26, kReturn = 0x3E, kNewObject = 0x40, kInitArray = 0x42, kInitObject = 0x43,
  kGetMember = 0x4E, kSetMember = 0x4F, kIncrement = 0x50, kCallFunction = 0x3D, kCallMethod = 0x52,
  kPlay = 0x06, kStop = 0x07, kNextFrame = 0x04, kPrevFrame = 0x05, kJump = 0x99, kIf = 0x9D,
  kDefineLocal = 0x3C, kEnumerate2 = 0x55, kTypeOf = 0x44, kWith = 0x94
};

// i = 0; while (i < 10) { o = {x: i}; a = [i, "b", true]; a.sort(); trace(a + o.x); i++ }
Bytes loopScript() {
  Actions body;
  // Pushes the target name, the property name, the value of i and then the count 1; InitObject
  // pops the count and one value/name pair, building {x: i}.
  body.push({"o", "x", "i"}).op(kGetVariable).push({1.0}).op(kInitObject).op(kSetVariable);
  // InitArray pops the count 3 and then the elements first to last, so pushing true, "b", i leaves
  // [i, "b", true].
  body.push({"a", true, "b", "i"}).op(kGetVariable).push({3.0}).op(kInitArray).op(kSetVariable);
  // CallMethod takes the method name, the object and then the argument count 0 from the stack; its
  // unused result is popped.
  body.push({0.0, "a"}).op(kGetVariable).push({"sort"}).op(kCallMethod).op(kPop);
  body.push({"a"}).op(kGetVariable).push({"o"}).op(kGetVariable).push({"x"}).op(kGetMember).op(kAdd2).op(kTrace);
  body.push({"i", "i"}).op(kGetVariable).op(kIncrement).op(kSetVariable);
  Actions test;
  // The test leaves !(i < 10) on the stack, so the If below jumps out of the loop once i reaches
  // 10.
  test.push({"i"}).op(kGetVariable).push({10.0}).op(kLess2).op(kNot);
  Actions a;
  a.push({"i", 0.0}).op(kSetVariable);
  Bytes t = test.body(), b = body.body();
  // Each branch record is 5 bytes (code, two length bytes, two offset bytes), so skipping the body
  // and the closing Jump takes b.size() + 5.
  a.append(t).branch(kIf, static_cast<int>(b.size() + 5)).append(b);
  // The Jump goes back over itself, the body, the If and the test, landing at the start of the
  // test.
  a.branch(kJump, -static_cast<int>(b.size() + 5 + 5 + t.size()));
  return a.end();
}

// function add(x, y) { var s = x + y; return s } trace(add(1, 2)); for (k in _root) trace(k)
Bytes functionScript() {
  Actions f;
  f.push({"s", "x"}).op(kGetVariable).push({"y"}).op(kGetVariable).op(kAdd2).op(kDefineLocal);
  f.push({"s"}).op(kGetVariable).op(kReturn);
  Actions a;
  a.function("add", {"x", "y"}, f.body());
  // CallFunction pops the name, then the count (the third value, 2.0), then the arguments first to
  // last, so this calls add(1, 2).
  a.push({2.0, 1.0, 2.0, "add"}).op(kCallFunction).op(kTrace);
  a.push({"_root"}).op(kGetVariable).op(kEnumerate2);
  // Pops the enumerated names until the null that ends them.
  Actions loopBody;
  loopBody.op(kTrace);
  Actions check;
  check.op(0x4C).push({"null"}).op(kGetVariable).op(0x49);  // PushDuplicate, Equals2 undefined
  Bytes c = check.body(), l = loopBody.body();
  // The loop has the same shape as in loopScript: the If leaves once the check holds, and the Jump
  // returns to the check.
  a.append(c).branch(kIf, static_cast<int>(l.size() + 5)).append(l).branch(kJump, -static_cast<int>(l.size() + 5 + 5 + c.size()));
  a.push({"mc"}).op(kGetVariable).op(kTypeOf).op(kTrace);
  return a.end();
}

// with (mc) { gotoAndStop(2); _x = 5 } mc.play(); nextFrame()
Bytes clipScript() {
  Actions inner;
  // gotoAndStop is called with the single argument 2 inside the with block.
  inner.push({2.0, 1.0, "gotoAndStop"}).op(kCallFunction).op(kPop);
  inner.push({"_x", 5.0}).op(kSetVariable);
  Actions a;
  a.push({"mc"}).op(kGetVariable);
  Bytes in = inner.body();
  // With's payload holds only the size of the block that follows it, as with DefineFunction's
  // body.
  a.record(kWith, {static_cast<std::uint8_t>(in.size() & 0xFF), static_cast<std::uint8_t>(in.size() >> 8)}).append(in);
  a.push({0.0, "mc"}).op(kGetVariable).push({"play"}).op(kCallMethod).op(kPop);
  a.op(kNextFrame);
  return a.end();
}

swf::Movie scriptedMovie(std::uint8_t version) {
  swf::Movie m;
  m.header.signature = "FWS";
  m.header.version = version;
  m.header.stage = swf::Rect{0, 4000, 0, 3000};
  m.header.frameRate = 24;
  // Three top-level frames match the three ShowFrame tags below; the sprite's two frames match its
  // own two.
  m.header.frameCount = 3;

  swf::DefineSprite sprite;
  sprite.id = 1;
  sprite.frameCount = 2;
  sprite.tags = {swf::Tag{swf::DoAction{Actions().op(kStop).end()}}, swf::Tag{swf::ShowFrame{}},
                 swf::Tag{swf::DoAction{Actions().push({"here", true}).op(kSetVariable).end()}},
                 swf::Tag{swf::ShowFrame{}}};
  swf::PlaceObject place;
  place.characterId = 1;
  place.depth = 1;
  place.name = "mc";
  swf::ClipActions events;
  events.allEventFlags = 0x0001 | 0x0002;  // load, enterFrame
  events.records = {{0x0002, 0, Actions().push({"_x", "_x"}).op(kGetVariable).op(kIncrement).op(kSetVariable).end()},
                    {0x0001, 0, Actions().push({"loaded"}).op(kTrace).end()}};
  place.clipActions = events;

  swf::DefineButton button;
  button.version = 2;
  button.id = 2;
  button.condActions = {{0x0008, Actions().op(kPrevFrame).op(kPlay).end()}};

  // The init action is for character 1, the sprite's id, and sets _global.g = 5; the last frame's
  // gotoAndPlay(1) sends the movie back to its first frame.
  m.tags = {swf::Tag{swf::DoInitAction{1, Actions().push({"_global"}).op(kGetVariable).push({"g", 5.0}).op(kSetMember).end()}},
            swf::Tag{sprite},
            swf::Tag{place},
            swf::Tag{button},
            swf::Tag{swf::DoAction{loopScript()}},
            swf::Tag{swf::DoAction{functionScript()}},
            swf::Tag{swf::ShowFrame{}},
            swf::Tag{swf::DoAction{clipScript()}},
            swf::Tag{swf::ShowFrame{}},
            swf::Tag{swf::DoAction{Actions().push({1.0, 1.0, "gotoAndPlay"}).op(kCallFunction).op(kPop).end()}},
            swf::Tag{swf::ShowFrame{}}};
  return m;
}

}  // namespace

// The version in each header is the only difference between the three seeds.
std::vector<swf::Movie> scriptSeedMovies() { return {scriptedMovie(5), scriptedMovie(6), scriptedMovie(8)}; }

}  // namespace plavex::mkmovies
