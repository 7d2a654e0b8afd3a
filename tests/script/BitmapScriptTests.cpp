// The SWF 8 display classes as movies' scripts use them: BitmapData and attachBitmap,
// Transform, Color, blendMode and the filter objects behind MovieClip.filters.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Assembler.h"
#include "engine/core/Movie.h"
#include "engine/core/Player.h"
#include "engine/core/Timeline.h"
#include "engine/render/StageRenderer.h"
#include "engine/script/player/PlayerScripts.h"
#include "tests/engine/Fixtures.h"
#include "tests/script/PlayerSession.h"

using namespace plavex;
using namespace plavex::engine;
using namespace plavex::engine::test;
using plavex::script::testing::Asm;
using plavex::script::testing::NullV;
using plavex::script::testing::PushItem;
using Lines = std::vector<std::string>;

namespace {

// One frame of script played through the player core; its traces collected.
swf::Movie withScript(const Asm& code, std::vector<Tag> before) {
  // The script tag goes after the caller's tags, so a shape defined and placed in `before` (as
  // DrawRendersTheStage does) is already in frame 1 when the script runs; kShow follows the
  // script.
  before.push_back(doAction(code));
  before.push_back(kShow);
  return makeMovie(100, 100, std::move(before));
}

// A 100 x 100 version 10 movie: `before`, then `code` in frame 1.
struct Played : PlayerSession {
  // PlayerSession plays the movie as version 10; the tests read what the script traced from
  // `lines` and inspect the display list through `player`.
  explicit Played(const Asm& code, std::vector<Tag> before = {})
      : PlayerSession(withScript(code, std::move(before)), {.version = 10}) {}
};

// Pushes arguments in call order (the machine pops them first to last) and their count.
Asm& pushArgs(Asm& a, std::vector<PushItem> args) {
  // Arguments are pushed last to first, so the first argument ends up on top. For {3, 2} this
  // pushes 2, then 3, then the count 2.
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  return a.push({static_cast<int>(args.size())});
}

// var name = new flash.<package>.<cls>(args)
Asm& construct(Asm& a, const char* name, const char* package, const char* cls, std::vector<PushItem> args) {
  a.push({name});
  pushArgs(a, std::move(args));
  // `name` is pushed first so that it lies beneath the new object for the final store. The class
  // name pushed last is looked up on flash.<package>, and the object built from it is bound to
  // `name`, as the header comment says.
  return a.push({"flash"}).getVar().push({package}).getMember().push({cls}).op(0x53).op(0x3C);
}

// Leaves name.method(args) on the stack.
Asm& call(Asm& a, const char* name, const char* method, std::vector<PushItem> args) {
  pushArgs(a, std::move(args));
  // The result stays on the stack, so each caller must either trace it or pop it; a call left
  // unpopped would shift every later value on the stack.
  return a.push({name}).getVar().push({method}).callMethod();
}

// Leaves name.member on the stack.
Asm& member(Asm& a, const char* name, const char* field) { return a.push({name}).getVar().push({field}).getMember(); }

Asm& setMember(Asm& a, const char* name, const char* field, PushItem value) {
  // The field and the value go into one push, giving object, field, value from bottom to top.
  // Nothing is left on the stack afterwards, so callers need no pop.
  return a.push({name}).getVar().push({field, value}).setMember();
}

// var clip = createEmptyMovieClip("clip", 1)
Asm& makeClip(Asm& a) {
  a.push({"clip"});
  pushArgs(a, {"clip", 1});
  // Depth 1 is why the tests later find the clip at kScriptDepthOffset + 1 in the player's display
  // list.
  return a.push({"this"}).getVar().push({"createEmptyMovieClip"}).callMethod().op(0x3C);
}

TEST(BitmapDataScript, ColoursReadBackThroughPremultipliedStorage) {
  Asm a;
  construct(a, "b", "display", "BitmapData", {3, 2, true, static_cast<double>(0x80ff0000u)});
  // getPixel32 answers a signed 32-bit number: the fill 0x80ff0000 reads back as -2130771968,
  // which is 2164195328 − 2^32.
  call(a, "b", "getPixel32", {0, 0}).trace();
  call(a, "b", "setPixel32", {1, 1, static_cast<double>(0xaabbccddu)}).pop();
  // 0xaabbccdd is expected back as -1430532900, which is 0xaabbccdc. The stored pixel loses one in
  // the blue byte, and the test's name puts this down to the premultiplied storage.
  call(a, "b", "getPixel32", {1, 1}).trace();
  // getPixel drops the alpha byte: 0xbbccdc is 12307676.
  call(a, "b", "getPixel", {1, 1}).trace();
  // (5, 5) lies outside the 3 × 2 bitmap, so getPixel reads 0.
  call(a, "b", "getPixel", {5, 5}).trace();
  member(a, "b", "width").trace();
  member(a, "b", "transparent").trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"-2130771968", "-1430532900", "12307676", "0", "3", "true"}));
}

TEST(BitmapDataScript, SizeLimitsAndDisposal) {
  Asm a;
  // This is one column past the 8191 that the test accepts below, and the constructor leaves the
  // variable undefined.
  construct(a, "tooWide", "display", "BitmapData", {8192, 1});
  a.push({"tooWide"}).getVar().trace();
  // Each side is within 8191, yet 5000 × 5000 = 25,000,000 pixels is also refused, so a limit on
  // the total pixel count applies as well.
  construct(a, "tooMany", "display", "BitmapData", {5000, 5000});
  a.push({"tooMany"}).getVar().trace();
  construct(a, "b", "display", "BitmapData", {8191, 1, false});
  member(a, "b", "width").trace();
  // After dispose, both the width and getPixel answer -1.
  call(a, "b", "dispose", {}).pop();
  member(a, "b", "width").trace();
  call(a, "b", "getPixel", {0, 0}).trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"undefined", "undefined", "8191", "-1", "-1"}));
}

// Missing arguments answer -1; a source that is no bitmap -2, a disposed one -3, a bad
// rectangle -4.
TEST(BitmapDataScript, StatusNumbersNameTheUnusableArgument) {
  Asm a;
  construct(a, "b", "display", "BitmapData", {2, 2});
  construct(a, "gone", "display", "BitmapData", {2, 2});
  call(a, "gone", "dispose", {}).pop();
  construct(a, "r", "geom", "Rectangle", {0, 0, 2, 2});
  construct(a, "pt", "geom", "Point", {0, 0});
  // call() pushes its items as literal strings, so this passes only two arguments, "b" and "r".
  // Missing arguments give -1.
  call(a, "b", "copyPixels", {"b", "r"}).trace();
  // The arguments are built by hand so that variables can be fetched: this is b.copyPixels(null,
  // r, pt), and a null source gives -2.
  a.push({"pt"}).getVar().push({"r"}).getVar().push({NullV{}, 3, "b"}).getVar().push({"copyPixels"}).callMethod().trace();
  // A disposed source gives -3.
  a.push({"pt"}).getVar().push({"r"}).getVar().push({"gone"}).getVar().push({3, "b"}).getVar().push({"copyPixels"}).callMethod().trace();
  // A null rectangle gives -4.
  a.push({"pt"}).getVar().push({NullV{}}).push({"b"}).getVar().push({3, "b"}).getVar().push({"copyPixels"}).callMethod().trace();
  // All three arguments are usable, so the call answers 0.
  a.push({"pt"}).getVar().push({"r"}).getVar().push({"b"}).getVar().push({3, "b"}).getVar().push({"copyPixels"}).callMethod().trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"-1", "-2", "-3", "-4", "0"}));
}

// var name = [items]
Asm& array(Asm& a, const char* name, std::vector<PushItem> items) {
  a.push({name});
  pushArgs(a, std::move(items));
  // The count pushed last tells the array step how many items to take, and the result is stored
  // under `name`, which was pushed first.
  return a.op(0x42).op(0x3C);
}

// Tables reach paletteMap from script arrays (missing entries count as 0); unusable
// arguments answer status numbers and the noise methods take any junk without harm.
TEST(BitmapDataScript, PaletteMapAndPerlinNoiseArguments) {
  Asm a;
  construct(a, "src", "display", "BitmapData", {1, 1, false, 0x000102});
  construct(a, "dst", "display", "BitmapData", {1, 1, false, 0});
  construct(a, "r", "geom", "Rectangle", {0, 0, 1, 1});
  construct(a, "pt", "geom", "Point", {0, 0});
  array(a, "reds", {1});
  array(a, "greens", {0, 0x100});
  array(a, "blues", {0, 0, 0x30000});
  // This call is dst.paletteMap(src, r, pt, reds, greens, blues), pushed from the last argument to
  // the first.
  a.push({"blues"}).getVar().push({"greens"}).getVar().push({"reds"}).getVar().push({"pt"}).getVar();
  a.push({"r"}).getVar().push({"src"}).getVar().push({6, "dst"}).getVar().push({"paletteMap"}).callMethod().pop();
  // The source pixel 0x000102 has red 0, green 1 and blue 2. The lookups give reds[0] = 1,
  // greens[1] = 0x100 and blues[2] = 0x30000, and their sum is 0x030101.
  call(a, "dst", "getPixel", {0, 0}).trace();
  call(a, "dst", "paletteMap", {}).trace();
  // The first argument is the number 5 rather than a bitmap, so the call answers -2.
  call(a, "dst", "paletteMap", {5, "r", "pt"}).trace();
  // This is paletteMap(src, null, pt); the missing rectangle gives -4.
  a.push({"pt"}).getVar().push({NullV{}}).push({"src"}).getVar().push({3, "dst"}).getVar().push({"paletteMap"}).callMethod().trace();
  call(a, "dst", "perlinNoise", {}).trace();
  // These junk arguments must not crash the call. Its result is popped, so only the later pixel
  // check shows the bitmap is still usable.
  call(a, "dst", "perlinNoise", {"x", -1, 1000, "seed", true, NullV{}, "c", 5, 7}).pop();
  // The last argument asks for greyscale, which is why the pixel checked below must have equal
  // red, green and blue.
  call(a, "dst", "perlinNoise", {4, 4, 2, 9, false, true, 8, true}).pop();
  call(a, "dst", "getPixel32", {0, 0}).trace();
  Played p(a);
  ASSERT_EQ(p.lines.size(), 6u);
  EXPECT_EQ(p.lines[0], std::to_string(0x030101));
  EXPECT_EQ((Lines{p.lines[1], p.lines[2], p.lines[3], p.lines[4]}), (Lines{"-1", "-2", "-4", "-1"}));
  // stoll is used because getPixel32 can trace a negative number; the cast back to 32 bits
  // restores the ARGB bits.
  const std::uint32_t grey = static_cast<std::uint32_t>(std::stoll(p.lines[5]));
  EXPECT_EQ(grey >> 24, 255u) << "an opaque bitmap keeps its alpha";
  EXPECT_TRUE((grey >> 16 & 0xff) == (grey & 0xff) && (grey >> 8 & 0xff) == (grey & 0xff)) << p.lines[5];
}

// Leaves name.method(variables) on the stack; a variable never set passes undefined.
Asm& callWith(Asm& a, const char* name, const char* method, std::vector<const char*> vars) {
  // A variable that was never set (the tests use "nothing") pushes undefined, which is how they
  // pass an unusable argument at a chosen position.
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) a.push({*it}).getVar();
  return a.push({static_cast<int>(vars.size()), name}).getVar().push({method}).callMethod();
}

// The filters MovieClip.filters draws reach bitmaps: a blur spreads a lone pixel as far as
// generateFilterRect says, and a colour matrix swaps channels.
TEST(BitmapDataScript, ApplyFilterUsesTheRenderersFilters) {
  Asm a;
  construct(a, "dot", "display", "BitmapData", {7, 7, true, 0});
  // -1 is 0xffffffff, an opaque white pixel at the centre of a transparent 7 × 7 bitmap.
  call(a, "dot", "setPixel32", {3, 3, -1}).pop();
  construct(a, "r", "geom", "Rectangle", {0, 0, 7, 7});
  construct(a, "pt", "geom", "Point", {0, 0});
  construct(a, "blur", "filters", "BlurFilter", {4, 4, 1});
  callWith(a, "dot", "applyFilter", {"dot", "r", "pt", "blur"}).trace();
  // A blur of 4 averages three pixels in full and half of the next on each side.
  for (int x : {0, 1, 3})
    call(a, "dot", "getPixel32", {x, 3}).trace();
  construct(a, "area", "geom", "Rectangle", {10, 10, 20, 20});
  construct(a, "wide", "filters", "BlurFilter", {8, 8, 2});
  a.push({"grown"});
  // The rectangle grows by 8 on each side for blurX 8: x = 10 − 8 = 2 and width = 20 + 16 = 36.
  // The same applies to y and height.
  callWith(a, "dot", "generateFilterRect", {"area", "wide"});
  a.op(0x3C);
  for (const char* f : {"x", "y", "width", "height"}) member(a, "grown", f).trace();
  a.push({"same"});
  // pt is a Point, not a filter, so the rectangle is returned unchanged and its width stays 20.
  callWith(a, "dot", "generateFilterRect", {"area", "pt"});
  a.op(0x3C);
  member(a, "same", "width").trace();

  construct(a, "rgb", "display", "BitmapData", {2, 2, false, 0x112233});
  // Each row of this matrix has five entries. The rows take red from blue, keep green, take blue
  // from red and keep alpha, so 0x112233 becomes 0x332211.
  array(a, "m", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  construct(a, "swap", "filters", "ColorMatrixFilter", {});
  // The matrix is set after construction, because the filter was built with no arguments.
  a.push({"swap"}).getVar().push({"matrix", "m"}).getVar().setMember();
  construct(a, "one", "geom", "Rectangle", {0, 0, 1, 1});
  construct(a, "corner", "geom", "Point", {1, 1});
  // Only the 1 × 1 source area is written, at (1, 1), so pixel (0, 0) keeps 0x112233.
  callWith(a, "rgb", "applyFilter", {"rgb", "one", "corner", "swap"}).trace();
  call(a, "rgb", "getPixel", {1, 1}).trace();
  call(a, "rgb", "getPixel", {0, 0}).trace();
  Played p(a);
  ASSERT_EQ(p.lines.size(), 12u);
  EXPECT_EQ(p.lines[0], "0");
  // `alpha` parses a traced getPixel32 value and keeps only its top byte.
  auto alpha = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoll(p.lines[i])) >> 24; };
  EXPECT_EQ(alpha(1), 0u) << "beyond the blur's reach";
  EXPECT_GT(alpha(2), 0u) << "the pixel spread";
  EXPECT_LT(alpha(3), 255u) << "and thinned";
  EXPECT_EQ((Lines{p.lines[4], p.lines[5], p.lines[6], p.lines[7]}), (Lines{"2", "2", "36", "36"}));
  EXPECT_EQ(p.lines[8], "20") << "what is no filter grows nothing";
  EXPECT_EQ(p.lines[9], "0");
  EXPECT_EQ(p.lines[10], std::to_string(0x332211));
  EXPECT_EQ(p.lines[11], std::to_string(0x112233)) << "outside the destination point's area";
}

// Unusable arguments answer by position and never crash, whatever the sizes.
TEST(BitmapDataScript, ApplyFilterRejectsUnusableArguments) {
  Asm a;
  construct(a, "b", "display", "BitmapData", {4, 4});
  construct(a, "gone", "display", "BitmapData", {4, 4});
  call(a, "gone", "dispose", {}).pop();
  construct(a, "r", "geom", "Rectangle", {0, 0, 4, 4});
  // The right edge lands at 100,000,000, with coordinates near the 32-bit limits; the call is
  // expected to answer 0 and not crash.
  construct(a, "huge", "geom", "Rectangle", {-2000000000, -2000000000, 2100000000, 2100000000});
  construct(a, "pt", "geom", "Point", {0, 0});
  construct(a, "far", "geom", "Point", {2147483647, -2147483647});
  construct(a, "f", "filters", "GlowFilter", {0xff, 1, 255, 255, 2, 15});
  construct(a, "shadow", "filters", "DropShadowFilter", {1e9, 45, 0, 1, 255, 255, 1, 15});
  // With no arguments the call answers -1. Each later call spoils one position in turn (source,
  // rectangle, point, filter), and they answer -2 to -6 in that order.
  callWith(a, "b", "applyFilter", {}).trace();
  callWith(a, "b", "applyFilter", {"pt", "r", "pt", "f"}).trace();
  callWith(a, "b", "applyFilter", {"gone", "r", "pt", "f"}).trace();
  callWith(a, "b", "applyFilter", {"b", "nothing", "pt", "f"}).trace();
  callWith(a, "b", "applyFilter", {"b", "r", "nothing", "f"}).trace();
  // r is a Rectangle, not a filter, so the call answers -6.
  callWith(a, "b", "applyFilter", {"b", "r", "pt", "r"}).trace();
  callWith(a, "b", "applyFilter", {"b", "huge", "pt", "f"}).trace();
  callWith(a, "b", "applyFilter", {"b", "r", "far", "shadow"}).trace();
  callWith(a, "b", "applyFilter", {"b", "huge", "pt", "shadow"}).trace();
  // In generateFilterRect an undefined rectangle is the first argument and answers -2.
  callWith(a, "b", "generateFilterRect", {"nothing", "f"}).trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"-1", "-2", "-3", "-4", "-5", "-6", "0", "0", "0", "-2"}));
}

TEST(BitmapDataScript, AttachBitmapShowsTheLivePixels) {
  Asm a;
  makeClip(a);
  construct(a, "b", "display", "BitmapData", {4, 4, false, static_cast<double>(0xff0000ffu)});
  // This is clip.attachBitmap(b, 5): the bitmap is the first argument and 5 is its depth in the
  // clip.
  a.push({5, "b"}).getVar().push({2, "clip"}).getVar().push({"attachBitmap"}).callMethod().pop();
  // This pixel is changed after attaching, so the check below proves the shown object reads the
  // same pixels and not a copy made at attach time.
  call(a, "b", "setPixel", {0, 0, static_cast<double>(0x00ff00)}).pop();
  Played p(a);
  const DisplayObject* clip = p.player->displayList().at(kScriptDepthOffset + 1);
  ASSERT_TRUE(clip && clip->sprite);
  const DisplayObject* shown = clip->sprite->displayList().at(kScriptDepthOffset + 5);
  ASSERT_TRUE(shown && shown->scriptBitmap);
  EXPECT_EQ(shown->scriptBitmap->width, 4);
  // `& 0xffffff` masks off the alpha so that only the colour is compared.
  EXPECT_EQ(shown->scriptBitmap->at(0, 0) & 0xffffff, 0x00ff00u) << "changes after attaching show";
  EXPECT_EQ(shown->scriptBitmap->at(1, 0) & 0xffffff, 0x0000ffu);
}

// An attached bitmap gives its clip its size, as a shape of the bitmap's pixels would.
TEST(BitmapDataScript, AttachedBitmapCountsInTheClipsBounds) {
  Asm a;
  makeClip(a);
  construct(a, "b", "display", "BitmapData", {10, 6});
  a.push({5, "b"}).getVar().push({2, "clip"}).getVar().push({"attachBitmap"}).callMethod().pop();
  // A 10 × 6 bitmap is expected to give a _width of 10 and a _height of 6.
  member(a, "clip", "_width").trace();
  member(a, "clip", "_height").trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"10", "6"}));
}

// draw() goes through the renderer: a red square on the stage lands in the pixels.
TEST(BitmapDataScript, DrawRendersTheStage) {
  Asm a;
  construct(a, "b", "display", "BitmapData", {40, 40, false, 0});
  // This is b.draw(_root).
  a.push({"_root"}).getVar().push({1, "b"}).getVar().push({"draw"}).callMethod().pop();
  call(a, "b", "getPixel", {5, 5}).trace();
  call(a, "b", "getPixel", {30, 30}).trace();
  // The square is 400 units wide. Pixel 5 falls inside it and pixel 30 outside, as 400 twips make
  // 20 pixels.
  Played p(a, {Tag{rectShape(1, 0, 0, 400, 400, solid(255, 0, 0))}, Tag{place(1, 1)}});
  EXPECT_EQ(p.lines, (Lines{"16711680", "0"}));
}

// Pushes one argument: a variable's value for "$name", else the item itself.
Asm argument(const PushItem& item) {
  Asm a;
  // The '$' is skipped and the rest is read as a variable name, so "$b" pushes the value of b
  // rather than the string "$b".
  if (const auto* name = std::get_if<const char*>(&item); name && (*name)[0] == '$')
    return a.push({*name + 1}).getVar();
  return a.push({item});
}

// A square `size` pixels wide at the clip's origin, filled by clip.beginBitmapFill(args).
Asm& bitmapFilledSquare(Asm& a, const std::vector<PushItem>& args, int size) {
  // Arguments are pushed from last to first, in the same way pushArgs does, but each one can be a
  // variable through argument().
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.raw(argument(*it).bytes());
  a.push({static_cast<int>(args.size()), "clip"}).getVar().push({"beginBitmapFill"}).callMethod().pop();
  // No moveTo comes first, so the pen starts at the clip's origin; endFill closes the fourth side
  // back to it.
  call(a, "clip", "lineTo", {size, 0}).pop();
  call(a, "clip", "lineTo", {size, size}).pop();
  call(a, "clip", "lineTo", {0, size}).pop();
  return call(a, "clip", "endFill", {}).pop();
}

// beginBitmapFill paints with the BitmapData's pixels as they are when drawn, repeated
// beyond its edges by default; the matrix scales them (here a bitmap pixel is 5 pixels).
TEST(BitmapDataScript, BeginBitmapFillPaintsTheLivePixelsRepeated) {
  Asm a;
  makeClip(a);
  construct(a, "b", "display", "BitmapData", {2, 2, false, static_cast<double>(0xffff0000u)});
  call(a, "b", "setPixel", {1, 0, static_cast<double>(0x00ff00)}).pop();
  construct(a, "m", "geom", "Matrix", {5, 0, 0, 5, 0, 0});
  // Under the scale-5 matrix, bitmap pixel (i, j) covers stage pixels 5i to 5i + 4 across and 5j
  // to 5j + 4 down.
  bitmapFilledSquare(a, {"$b", "$m"}, 20);
  // This pixel is set after beginBitmapFill, so the blue read at (2, 7) shows that the fill reads
  // live pixels.
  call(a, "b", "setPixel", {0, 1, static_cast<double>(0x0000ff)}).pop();
  construct(a, "out", "display", "BitmapData", {20, 20, false, 0});
  a.push({"clip"}).getVar().push({1, "out"}).getVar().push({"draw"}).callMethod().pop();
  // Here 12 / 5 = 2.4 wraps to column 0, which is red. For (17, 12), 3.4 and 2.4 give (1, 0),
  // which is green. This shows the bitmap repeating.
  for (auto [x, y] : {std::pair{2, 2}, {7, 2}, {2, 7}, {12, 2}, {17, 12}}) call(a, "out", "getPixel", {x, y}).trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"16711680", "65280", "255", "16711680", "65280"}));
}

// A stage redrawn after the script changed the bitmap shows the new pixels, and one redrawn
// without a change the same ones.
TEST(BitmapDataScript, BitmapFillOnStageFollowsLaterChanges) {
  Asm first;
  makeClip(first);
  construct(first, "b", "display", "BitmapData", {2, 2, false, static_cast<double>(0xffff0000u)});
  construct(first, "m", "geom", "Matrix", {5, 0, 0, 5, 0, 0});
  bitmapFilledSquare(first, {"$b", "$m"}, 10);
  Asm second;
  call(second, "b", "setPixel", {0, 0, static_cast<double>(0x0000ff)}).pop();
  // Stopping after frame 2 keeps the later ticks from looping back to frame 1's script.
  second.op(0x07);  // stop
  PlayerSession session(makeMovie(100, 100, {doAction(first), kShow, doAction(second), kShow}), {.version = 10});
  render::StageRenderer renderer;
  render::StageOptions options;
  options.viewport = QSize(100, 100);
  // Each call renders the whole stage again, so each check sees the state the player has at that
  // moment.
  auto pixel = [&](int x, int y) { return renderer.render(*session.player, options).pixel(x, y) & 0xffffffu; };
  EXPECT_EQ(pixel(2, 2), 0xff0000u);
  // tick() plays frame 2, whose script turns bitmap pixel (0, 0) blue.
  session.tick();
  EXPECT_EQ(pixel(2, 2), 0x0000ffu);
  // Stage pixel 7 falls in bitmap column 1, which was never changed and so is still red.
  EXPECT_EQ(pixel(7, 2), 0xff0000u);
  // This marks the context as changed without changing the bitmap; the redraw must still show the
  // blue pixel.
  session.player->context().changed();
  EXPECT_EQ(pixel(2, 2), 0x0000ffu);
}

// The fill the arguments make: repeating and not smoothed unless told, the matrix taken
// from pixels to twips; no BitmapData, no fill.
TEST(BitmapDataScript, BeginBitmapFillArguments) {
  struct Case {
    std::vector<PushItem> args;
    std::optional<std::uint8_t> type;
    swf::Matrix matrix;
  };
  swf::Matrix pixelSize;
  // In 16.16 fixed point this is 20.0, one pixel in twips.
  pixelSize.scaleX = pixelSize.scaleY = 20 << 16;
  swf::Matrix scaled = pixelSize;
  // The matrix (2, 0, 0, 2, 10, 5) in pixels becomes a scale of 2 × 20 = 40 and a translation of
  // 10 × 20 = 200 and 5 × 20 = 100 twips.
  scaled.scaleX = scaled.scaleY = 40 << 16;
  scaled.translateX = 200;
  scaled.translateY = 100;
  // The third argument chooses repeating and the fourth smoothing. The "hard" fill types are the
  // ones that are not smoothed. Without a BitmapData as the first argument, no shape is made.
  const std::vector<Case> cases{
      {{"$b"}, swf::fill::kHardRepeatingBitmap, pixelSize},
      {{"$b", "$m"}, swf::fill::kHardRepeatingBitmap, scaled},
      {{"$b", NullV{}, false, true}, swf::fill::kClippedBitmap, pixelSize},
      {{"$b", NullV{}, true, true}, swf::fill::kRepeatingBitmap, pixelSize},
      {{"$b", NullV{}, false}, swf::fill::kHardClippedBitmap, pixelSize},
      {{"$m"}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Asm a;
    makeClip(a);
    construct(a, "b", "display", "BitmapData", {2, 2});
    construct(a, "m", "geom", "Matrix", {2, 0, 0, 2, 10, 5});
    bitmapFilledSquare(a, cases[i].args, 10);
    Played p(a);
    const DisplayObject* clip = p.player->displayList().at(kScriptDepthOffset + 1);
    ASSERT_TRUE(clip && clip->sprite) << i;
    auto shape = clip->sprite->drawing().shape();
    if (!cases[i].type) {
      EXPECT_EQ(shape, nullptr) << i;
      continue;
    }
    ASSERT_NE(shape, nullptr) << i;
    // The shape's first record must be a style change that brings exactly the one bitmap fill.
    const auto& records = std::get<swf::DefineShape>(shape->body).shape.records;
    const auto& start = std::get<swf::StyleChange>(records.front());
    ASSERT_TRUE(start.newStyles && start.newStyles->fills.size() == 1) << i;
    const swf::FillStyle& fill = start.newStyles->fills.front();
    EXPECT_EQ(fill.type, *cases[i].type) << i;
    EXPECT_EQ(fill.matrix, cases[i].matrix) << i;
    ASSERT_EQ(shape->fillBitmaps.size(), 1u) << i;
    EXPECT_EQ(shape->fillBitmaps.front()->width, 2) << i;
  }
}

TEST(TransformScript, MatrixAndColourReachTheClip) {
  Asm a;
  makeClip(a);
  setMember(a, "clip", "_x", 5);
  a.push({"t"});
  // t holds clip.transform, and m holds t.matrix; m.tx reads the clip's _x of 5 in pixels.
  member(a, "clip", "transform");
  a.op(0x3C);
  a.push({"m"});
  member(a, "t", "matrix");
  a.op(0x3C);
  member(a, "m", "tx").trace();
  construct(a, "n", "geom", "Matrix", {2, 0, 0, 2, 7, 8});
  // Scale 2 and tx 7 show up as _xscale 200 and _x 7.
  a.push({"t"}).getVar().push({"matrix", "n"}).getVar().setMember();
  member(a, "clip", "_x").trace();
  member(a, "clip", "_xscale").trace();
  a.push({"t"}).getVar().push({"matrix", 1}).setMember();  // not a Matrix: ignored
  member(a, "clip", "_x").trace();
  // The red multiplier 0.5 is stored as 128, which is 0.5 × 256, and the green offset as 64.
  construct(a, "c", "geom", "ColorTransform", {0.5, 1, 1, 1, 0, 64, 0, 0});
  a.push({"t"}).getVar().push({"colorTransform", "c"}).getVar().setMember();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"5", "7", "200", "7"}));
  const DisplayObject* clip = p.player->displayList().at(kScriptDepthOffset + 1);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->placement.cxform.multR, 128);
  EXPECT_EQ(clip->placement.cxform.addG, 64);
}

// scrollRect and scale9Grid take a Rectangle in pixels and keep it in twips.
TEST(ClipRectangleScript, ARectangleReachesTheClipAndANonObjectTurnsItOff) {
  using Area = std::optional<DisplayObject::ScrollRect> DisplayObject::*;
  // The pointer to a member lets one loop check both fields, since both have the same type.
  const std::pair<const char*, Area> properties[] = {{"scrollRect", &DisplayObject::scrollRect},
                                                     {"scale9Grid", &DisplayObject::scriptGrid}};
  for (const auto& [name, field] : properties)
    for (bool turnOff : {false, true}) {
      SCOPED_TRACE(std::string(name) + (turnOff ? " turned off" : ""));
      Asm a;
      makeClip(a);
      member(a, "clip", name).trace();
      construct(a, "r", "geom", "Rectangle", {10, 5, 8, 4});
      a.push({"clip"}).getVar().push({name, "r"}).getVar().setMember();
      // Setting null, which is not an object, is expected to turn the area off, so reading it back
      // gives undefined.
      if (turnOff) setMember(a, "clip", name, NullV{});
      // `got` holds the Rectangle read back, and its traced x and height are in pixels.
      a.push({"got"});
      member(a, "clip", name);
      a.op(0x3C);
      member(a, "got", "x").trace();
      member(a, "got", "height").trace();
      Played p(a);
      const DisplayObject* clip = p.player->displayList().at(kScriptDepthOffset + 1);
      ASSERT_TRUE(clip);
      const auto& area = clip->*field;
      if (turnOff) {
        EXPECT_EQ(p.lines, (Lines{"undefined", "undefined", "undefined"}));
        EXPECT_TRUE(!area || area->width == 0);
      } else {
        EXPECT_EQ(p.lines, (Lines{"undefined", "10", "4"}));
        ASSERT_TRUE(area);
        // The x of 10 pixels is kept as 200 twips, and the height of 4 pixels as 80.
        EXPECT_EQ(area->x, 200);
        EXPECT_EQ(area->height, 80);
      }
    }
}

TEST(ColorScript, SetRgbAndTransformRoundTrip) {
  Asm a;
  makeClip(a);
  a.push({"col"});
  // `col` is pushed first so that the new Color is stored under it.
  a.push({"clip"}).getVar().push({1, "Color"}).op(0x40).op(0x3C);  // new Color(clip)
  call(a, "col", "setRGB", {static_cast<double>(0x123456)}).pop();
  // 1193046 is 0x123456.
  call(a, "col", "getRGB", {}).trace();
  a.push({"ct"});
  call(a, "col", "getTransform", {}).op(0x3C);
  // After setRGB, the red multiplier reads 0 and the green offset reads 52, which is 0x34.
  member(a, "ct", "ra").trace();
  member(a, "ct", "gb").trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"1193046", "0", "52"}));
}

struct BlendCase {
  PushItem value;
  const char* shown;
};

TEST(BlendModeScript, NamesNumbersAndRejectedValues) {
  // 3.5 and 259 (256 + 3) both show multiply, and 14 shows hardlight. true, -1 and the wrongly
  // cased "lAyEr" are rejected.
  const std::vector<BlendCase> cases = {{"layer", "layer"},   {NullV{}, "normal"}, {259, "multiply"},
                                        {3.5, "multiply"},    {true, "invert"},    {-1, "invert"},
                                        {"lAyEr", "invert"},  {14, "hardlight"}};
  Asm a;
  makeClip(a);
  for (const auto& c : cases) {
    // The mode is reset to "invert" before each value, so a rejected value shows as "invert" left
    // over from the reset.
    setMember(a, "clip", "blendMode", "invert");
    setMember(a, "clip", "blendMode", c.value);
    member(a, "clip", "blendMode").trace();
  }
  Played p(a);
  Lines expected;
  for (const auto& c : cases) expected.push_back(c.shown);
  EXPECT_EQ(p.lines, expected);
}

TEST(FilterScript, PropertiesClampAndReachTheClip) {
  Asm a;
  makeClip(a);
  // blurX is clamped from 300 to 255 and quality from 20 to 15, while blurY keeps its fraction,
  // 2.5.
  construct(a, "blur", "filters", "BlurFilter", {300, 2.5, 20});
  member(a, "blur", "blurX").trace();
  member(a, "blur", "blurY").trace();
  member(a, "blur", "quality").trace();
  construct(a, "glow", "filters", "GlowFilter", {});
  member(a, "glow", "color").trace();
  // An alpha of 7 is clamped to 1.
  setMember(a, "glow", "alpha", 7);
  member(a, "glow", "alpha").trace();
  a.push({"copy"});
  call(a, "blur", "clone", {}).op(0x3C);
  // Changing the clone leaves the original blur at 255, so clone makes a separate object.
  setMember(a, "copy", "blurX", 1);
  member(a, "blur", "blurX").trace();
  // The array is built from values pushed glow first, and it ends with blur at index 0, which is
  // the order the placement check below expects.
  a.push({"clip"}).getVar().push({"filters"}).push({"glow"}).getVar().push({"blur"}).getVar().push({2}).op(0x42).setMember();
  a.push({"got"});
  member(a, "clip", "filters");
  a.op(0x3C);
  member(a, "got", "length").trace();
  Played p(a);
  EXPECT_EQ(p.lines, (Lines{"255", "2.5", "15", "16711680", "1", "255", "2"}));
  const DisplayObject* clip = p.player->displayList().at(kScriptDepthOffset + 1);
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->placement.filters.size(), 2u);
  EXPECT_EQ(clip->placement.filters[0].type, swf::filter::kBlur);
  // blurX is kept in 16.16 fixed point, so 255 is stored as 255 << 16.
  EXPECT_EQ(clip->placement.filters[0].blurX, 255 << 16);
  EXPECT_EQ(clip->placement.filters[1].type, swf::filter::kGlow);
}

}  // namespace
