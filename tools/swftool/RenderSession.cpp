/*
 * Runs a movie without a window for the command-line tool. parseRunOptions reads the tool's
 * options, readInputEvents turns a JSON list into InputEvents with keyCodeOf supplying key codes,
 * and HeadlessSession plays and renders the movie. load must come first: it reads the whole file
 * at once, wires scripts, sound and the player together and lets the first frame arrive. run then
 * advances frames on a simulated clock, feeding the queued input up to each Wait between frames,
 * and picture renders the current stage into an image.
 */
#include "tools/swftool/RenderSession.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "engine/core/Loader.h"
#include "engine/core/PlayLoop.h"
#include "engine/core/ProgressiveParser.h"
#include "engine/format/SwfReader.h"
#include "engine/script/player/LoadManager.h"
#include "engine/script/player/ScriptInput.h"

namespace plavex::swftool {

void ensureGuiApplication() {
  // One application object serves the whole process; later calls return at once.
  if (QGuiApplication::instance()) return;
  // The offscreen platform is chosen only when the caller has not picked one, and it has to be set
  // before the application is constructed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // argc and argv are static because QGuiApplication refers to them for as long as it exists.
  static int argc = 1;
  static char name[] = "swftool";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

std::optional<std::vector<InputEvent>> readInputEvents(const std::string& path, std::string& error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  QJsonParseError parseError{};
  auto doc = QJsonDocument::fromJson(file.readAll(), &parseError);
  // Malformed JSON also ends here, since parseError is not inspected separately.
  if (!doc.isArray()) {
    error = path + ": not a list of events";
    return std::nullopt;
  }
  std::vector<InputEvent> events;
  for (const auto& value : doc.array()) {
    QJsonObject o = value.toObject();
    // An unknown or missing type leaves kind as InputEvent was constructed, and the event is still
    // appended.
    QString type = o.value(QStringLiteral("type")).toString();
    InputEvent e;
    if (type == QLatin1String("Wait")) e.kind = InputEvent::Kind::Wait;
    else if (type == QLatin1String("MouseMove")) e.kind = InputEvent::Kind::MouseMove;
    else if (type == QLatin1String("MouseDown")) e.kind = InputEvent::Kind::MouseDown;
    else if (type == QLatin1String("MouseUp")) e.kind = InputEvent::Kind::MouseUp;
    else if (type == QLatin1String("MouseWheel")) e.kind = InputEvent::Kind::MouseWheel;
    else if (type == QLatin1String("KeyDown")) e.kind = InputEvent::Kind::KeyDown;
    else if (type == QLatin1String("KeyUp")) e.kind = InputEvent::Kind::KeyUp;
    else if (type == QLatin1String("TextInput")) e.kind = InputEvent::Kind::TextInput;
    else if (type == QLatin1String("TextControl")) e.kind = InputEvent::Kind::TextControl;
    else if (type == QLatin1String("FocusLost")) e.kind = InputEvent::Kind::FocusLost;
    else if (type == QLatin1String("SetClipboardText")) {
      e.kind = InputEvent::Kind::SetClipboardText;
      e.text = o.value(QStringLiteral("text")).toString().toStdString();
    }
    // pos is in stage pixels, which deliverInput converts; a missing pos or one of the wrong
    // length keeps the default coordinates.
    QJsonArray pos = o.value(QStringLiteral("pos")).toArray();
    if (pos.size() == 2) {
      e.x = pos[0].toDouble();
      e.y = pos[1].toDouble();
    }
    QString button = o.value(QStringLiteral("btn")).toString(QStringLiteral("Left"));
    // A missing btn means Left; Right maps to 2, Middle to 4 and anything else to 1, the value
    // deliverInput treats as the pressing button.
    e.button = button == QLatin1String("Right") ? 2 : button == QLatin1String("Middle") ? 4 : 1;
    if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp)
      std::tie(e.keyCode, e.ascii) = keyCodeOf(o.value(QStringLiteral("key")));
    if (e.kind == InputEvent::Kind::TextInput) {
      QString text = o.value(QStringLiteral("codepoint")).toString();
      auto ucs = text.toUcs4();
      // Only the first code point of the string is used.
      if (!ucs.isEmpty()) e.codepoint = ucs.front();
    }
    if (e.kind == InputEvent::Kind::TextControl) e.command = o.value(QStringLiteral("code")).toString().toStdString();
    if (e.kind == InputEvent::Kind::MouseWheel) {
      // A count of lines is preferred; pixels are divided by 100 and truncated toward zero, so 250
      // gives 2 and −150 gives −1.
      if (o.contains(QStringLiteral("lines"))) e.wheel = o.value(QStringLiteral("lines")).toInt();
      else e.wheel = static_cast<int>(o.value(QStringLiteral("pixels")).toDouble() / 100);
    }
    events.push_back(e);
  }
  return events;
}

// Returns a key code and the ASCII value typed. A Char key gives letters their upper-case code and
// reports its own character as ASCII, so "a" gives {65, 97} and "!" gives {49, 33}; characters in
// neither range nor table keep code 0.
std::pair<int, int> keyCodeOf(const QJsonValue& key) {
  if (key.isObject()) {
    QJsonObject o = key.toObject();
    if (o.contains(QStringLiteral("Char"))) {
      QString c = o.value(QStringLiteral("Char")).toString();
      if (c.isEmpty()) return {0, 0};
      // Only the first UTF-16 unit of the string is looked at.
      char16_t ch = c.at(0).unicode();
      int code = 0;
      if (ch >= u'a' && ch <= u'z') code = ch - u'a' + 65;
      else if (ch >= u'A' && ch <= u'Z') code = ch;
      else if (ch >= u'0' && ch <= u'9') code = ch;
      else {
        static const std::pair<char16_t, int> punctuation[] = {
            {u';', 186}, {u'=', 187}, {u',', 188}, {u'-', 189}, {u'.', 190}, {u'/', 191}, {u'`', 192},
            {u'[', 219}, {u'\\', 220}, {u']', 221}, {u'\'', 222}, {u' ', 32},
            // Shifted: the key that types them.
            {u':', 186}, {u'+', 187}, {u'<', 188}, {u'_', 189}, {u'>', 190}, {u'?', 191}, {u'~', 192},
            {u'{', 219}, {u'|', 220}, {u'}', 221}, {u'"', 222}, {u')', 48}, {u'!', 49}, {u'@', 50},
            {u'#', 51}, {u'$', 52}, {u'%', 53}, {u'^', 54}, {u'&', 55}, {u'*', 56}, {u'(', 57}};
        for (const auto& [c2, k] : punctuation)
          if (c2 == ch) code = k;
      }
      // Characters outside ASCII report 0 as their ASCII value.
      return {code, ch < 0x80 ? static_cast<int>(ch) : 0};
    }
    if (o.contains(QStringLiteral("Numpad"))) {
      QString c = o.value(QStringLiteral("Numpad")).toString();
      // Numpad digits give 96 plus the digit, with the digit character as ASCII: "7" gives {103,
      // 55}.
      if (c.size() == 1 && c.at(0).isDigit()) return {96 + c.at(0).digitValue(), c.at(0).unicode()};
      return {0, 0};
    }
    return {0, 0};
  }
  const QString name = key.toString();
  static const std::pair<const char*, std::pair<int, int>> named[] = {
      {"Backspace", {8, 8}},   {"Tab", {9, 9}},         {"Enter", {13, 13}},      {"LeftShift", {16, 0}},
      {"RightShift", {16, 0}}, {"LeftControl", {17, 0}}, {"RightControl", {17, 0}}, {"LeftAlt", {18, 0}},
      {"RightAlt", {18, 0}},   {"Pause", {19, 0}},      {"CapsLock", {20, 0}},    {"Escape", {27, 27}},
      {"Space", {32, 32}},     {"PageUp", {33, 0}},     {"PageDown", {34, 0}},    {"End", {35, 0}},
      {"Home", {36, 0}},       {"ArrowLeft", {37, 0}},  {"ArrowUp", {38, 0}},     {"ArrowRight", {39, 0}},
      {"ArrowDown", {40, 0}},  {"Insert", {45, 0}},     {"Delete", {46, 127}},    {"NumLock", {144, 0}},
      {"ScrollLock", {145, 0}},
  };
  for (const auto& [n, codes] : named)
    if (name == QLatin1String(n)) return codes;
  // F1 to F12 give 112 to 123; a bare "F" or F13 falls through to {0, 0}.
  if (name.size() >= 2 && name.at(0) == QLatin1Char('F')) {
    bool ok = false;
    int n = name.mid(1).toInt(&ok);
    if (ok && n >= 1 && n <= 12) return {111 + n, 0};
  }
  return {0, 0};
}

std::optional<RunOptions> parseRunOptions(Args args, std::string& error) {
  RunOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // value consumes the next argument by advancing i, so the loop does not read it again as an
    // option.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = std::string(a) + " needs a value";
        return std::nullopt;
      }
      return std::string(args[++i]);
    };
    auto number = [&](int& target) {
      auto v = value();
      if (!v) return false;
      char* end = nullptr;
      long n = std::strtol(v->c_str(), &end, 10);
      // Accepts 0 to 1000000 written in base 10, with nothing after the digits.
      if (!end || *end || n < 0 || n > 1000000) {
        error = std::string(a) + ": not a number: " + *v;
        return false;
      }
      target = static_cast<int>(n);
      return true;
    };
    if (a == "--frames") {
      if (!number(o.frames)) return std::nullopt;
    } else if (a == "--width") {
      if (!number(o.width)) return std::nullopt;
    } else if (a == "--height") {
      if (!number(o.height)) return std::nullopt;
    } else if (a == "--input") {
      auto v = value();
      if (!v) return std::nullopt;
      o.input = *v;
    } else if (a == "--quality") {
      auto v = value();
      if (!v) return std::nullopt;
      if (*v != "low" && *v != "high" && *v != "medium" && *v != "best") {
        error = "--quality: low, medium, high or best";
        return std::nullopt;
      }
      // Only low turns antialiasing off; medium, high and best all render the same way.
      o.antialias = *v != "low";
    } else if (a == "--out") {
      auto v = value();
      if (!v) return std::nullopt;
      o.out = *v;
    } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    } else if (o.file.empty()) {
      o.file = std::string(a);
    } else {
      error = "more than one movie given";
      return std::nullopt;
    }
  }
  if (o.file.empty()) {
    error = "no movie given";
    return std::nullopt;
  }
  // --frames 0 becomes 1; run counts the frame shown on load as the first.
  o.frames = std::max(o.frames, 1);
  return o;
}

// Returns an error message, or nothing on success.
std::optional<std::string> HeadlessSession::load(const std::string& file) {
  std::string error;
  auto bytes = swf::readFileBytes(file, error);
  if (!bytes) return error;
  engine::ProgressiveParser parser;
  parser.feed(*bytes);
  // The whole file is fed in one call, so the parser holds every tag before the player is built.
  parser.finish();
  // A parser that failed without a message is reported as not a movie.
  if (parser.failed() || !parser.header()) return file + ": " + (parser.error().empty() ? "not a movie" : parser.error());
  movie_ = std::make_shared<engine::MovieData>(*parser.header());
  // Files the movie loads are read beside it, at once; they take effect after the frame.
  movie_->setUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(file)).absoluteFilePath()).toString().toStdString());
  // Scripts print each traced line on stdout. The player starts on the empty movie so
  // that the scripts are attached before the first frame runs.
  // The player's log writes a carriage return (text fields' line end) as a new line.
  scripts_ = std::make_shared<script::PlayerScripts>(movie_->header().version, [](std::string line) {
    std::replace(line.begin(), line.end(), '\r', '\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  scripts_->setFetcher(engine::localFileFetcher());
  // Scripts read time from scriptTimeMs_, which run advances by one frame's length per tick, so
  // timings do not depend on how fast the tool runs.
  scripts_->vm().setClock([this] { return scriptTimeMs_; });
  if (sharedObjects_.isValid()) scripts_->loads().setSharedObjectFolder(sharedObjects_.path().toStdString());
  sounds_ = std::make_unique<sound::MovieSound>(mixer_);
  // Sound files are looked up in the movie's own folder.
  sounds_->setFileReader(sound::localSoundFileReader(std::filesystem::path(file).parent_path().string()));
  player_ = std::make_unique<engine::Player>(movie_, scripts_, sounds_.get());
  scripts_->attach(*player_);
  // The first frame's scripts may already hit-test shapes.
  player_->setHitTester(renderer_.hitTester(movie_));
  movie_->setBytesArrived(parser.receivedBytes() + 8);
  // Each tag goes to both the sound player and the movie; only after the movie is marked complete
  // does framesArrived let the player start.
  for (const auto& tag : parser.takeTags()) {
    sounds_->addTag(tag);
    movie_->appendTag(tag);
  }
  movie_->markComplete();
  player_->framesArrived();
  return std::nullopt;
}

void HeadlessSession::deliverInput() {
  const auto& stage = movie_->header().stage;
  // Events are consumed in order; a Wait ends this call, and the next call resumes after it.
  while (nextEvent_ < events_.size()) {
    const InputEvent& e = events_[nextEvent_++];
    // Pixels become twips (×20) offset by the stage origin, so (10, 5) on a stage starting at (0,
    // 0) becomes (200, 100).
    double x = e.x * 20 + stage.xMin, y = e.y * 20 + stage.yMin;
    switch (e.kind) {
      case InputEvent::Kind::Wait: return;
      case InputEvent::Kind::MouseMove: player_->mouseMove(x, y); break;
      case InputEvent::Kind::MouseDown:
        // Only the left button presses buttons.
        if (e.button == 1) player_->mouseDown(x, y);
        // Every button still reaches the script input, whatever its number.
        scripts_->input().mouseButton(e.button, true, x, y);
        break;
      case InputEvent::Kind::MouseUp:
        if (e.button == 1) player_->mouseUp(x, y);
        scripts_->input().mouseButton(e.button, false, x, y);
        break;
      case InputEvent::Kind::MouseWheel: scripts_->input().mouseWheel(e.wheel); break;
      case InputEvent::Kind::KeyDown: scripts_->input().keyDown(e.keyCode, e.ascii); break;
      case InputEvent::Kind::FocusLost: scripts_->input().windowFocusLost(); break;
      case InputEvent::Kind::KeyUp: scripts_->input().keyUp(e.keyCode, e.ascii); break;
      case InputEvent::Kind::TextInput: scripts_->input().textInput(e.codepoint); break;
      case InputEvent::Kind::TextControl: scripts_->input().textControl(e.command); break;
      case InputEvent::Kind::SetClipboardText: scripts_->input().setClipboard(e.text); break;
      case InputEvent::Kind::Other: break;
    }
  }
}

void HeadlessSession::run(int frames) {
  // afterFrame for the frame shown on load; frames counts that frame, so frames = 3 gives two
  // ticks.
  scripts_->afterFrame();
  for (int frame = 1; frame < frames && !scripts_->quitRequested(); ++frame) {
    // Input recorded up to the next Wait is delivered before this frame's tick.
    deliverInput();
    // One frame's worth of stereo samples is pulled and discarded so the mixer keeps step with the
    // frames: 24 fps gives about 1837 sample pairs.
    std::vector<std::int16_t> heard(2 * static_cast<std::size_t>(44100 / engine::effectiveFrameRate(movie_->header().frameRate)));
    mixer_.pull(heard, {});
    // At 24 fps script time advances by about 41.67 ms per frame.
    scriptTimeMs_ += 1000.0 / engine::effectiveFrameRate(movie_->header().frameRate);
    player_->tick();
    scripts_->afterFrame();
  }
  // Input recorded after the last frame still reaches the movie (its handlers run).
  if (!scripts_->quitRequested() && nextEvent_ < events_.size()) {
    deliverInput();
    // Only frameDone follows here, because no tick takes place.
    scripts_->frameDone();
  }
  std::fflush(stdout);
  // A script that stopped is reported once, after all traced output has been flushed.
  if (!scripts_->lastProblem().empty()) std::fprintf(stderr, "swftool: script stopped: %s\n", scripts_->lastProblem().c_str());
}

QImage HeadlessSession::picture(int width, int height, bool antialias) {
  engine::render::StageOptions options;
  options.antialias = antialias;
  const auto& h = movie_->header();
  // A width or height of 0 or less means the stage size in pixels, at least 1; each side is capped
  // at 8192.
  int w = width > 0 ? width : static_cast<int>(std::max<std::int64_t>(1, h.stageWidthPixels()));
  int ht = height > 0 ? height : static_cast<int>(std::max<std::int64_t>(1, h.stageHeightPixels()));
  options.viewport = QSize(std::min(w, 8192), std::min(ht, 8192));
  // ExactFit stretches the stage to the viewport, so a viewport with a different aspect ratio
  // distorts it.
  options.scaleMode = engine::render::ScaleMode::ExactFit;
  return renderer_.render(*player_, options);
}

}  // namespace plavex::swftool
