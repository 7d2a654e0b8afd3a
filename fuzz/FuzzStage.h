/*
 * Implements the script machine's stage and host interfaces with an in-memory clip tree. Each
 * FuzzClip owns its children through unique_ptr and keeps a raw pointer to its parent, so the
 * whole tree lives exactly as long as the root held inside FuzzHost. Frame scripts are stored as
 * byte vectors, and frameScripts hands out spans over them. Properties other than the name and
 * frame counts are plain numbers in a map. The play head moves only through gotoFrame or when the
 * harness calls advance.
 */
#pragma once
// A small stage for the script fuzzers: movie clips with names, children, a play
// head and frame scripts, and a host that swallows output. It keeps every pointer it
// hands to the machine alive until the machine is gone.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/Vm.h"

namespace plavex::fuzz {

using script::StageObject;
using script::StageProperty;
using script::Value;

class FuzzClip : public StageObject {
 public:
  // totalFrames is kept at 1 or more, so the modulo in advance and the clamp in gotoFrame stay
  // well defined.
  FuzzClip(std::string name, FuzzClip* parent, int totalFrames)
      : name_(std::move(name)), parent_(parent), totalFrames_(std::max(1, totalFrames)) {}

  std::string name() const override { return name_; }
  StageObject* parent() override { return parent_; }
  StageObject* child(std::string_view name, bool caseSensitive) override {
    for (const auto& kid : children_)
      if (script::namesEqual(name, kid->name_, caseSensitive)) return kid.get();
    return nullptr;
  }
  Value property(StageProperty p) override {
    switch (p) {
      case StageProperty::Name: return Value(name_);
      // Frames are 0-based inside the clip and reported 1-based: frame_ 0 reads as 1.
      case StageProperty::CurrentFrame: return Value(double(frame_ + 1));
      case StageProperty::TotalFrames:
      case StageProperty::FramesLoaded: return Value(double(totalFrames_));
      // Other properties read back the last number set, or 0 when never set, because operator[]
      // inserts a zero.
      default: return Value(properties_[static_cast<int>(p)]);
    }
  }
  void setProperty(StageProperty p, const Value& v) override {
    // Writes to the name and non-numeric values are dropped, so a clip's name never changes.
    if (p != StageProperty::Name && v.isNumber()) properties_[static_cast<int>(p)] = v.number();
  }
  // Out-of-range targets are pinned to the ends: frame 99 on a 10-frame clip gives 9, and -3 gives
  // 0.
  void gotoFrame(int frame) override { frame_ = std::clamp(frame, 0, totalFrames_ - 1); }
  bool gotoLabel(std::string_view) override { return false; }
  void setPlaying(bool playing) override { playing_ = playing; }
  int currentFrame() const override { return frame_; }
  int framesLoaded() const override { return totalFrames_; }
  int totalFrames() const override { return totalFrames_; }
  // The spans point into scripts_ and stay valid only until that frame gets another script.
  std::vector<std::span<const std::uint8_t>> frameScripts(int frame) override {
    std::vector<std::span<const std::uint8_t>> out;
    if (auto it = scripts_.find(frame); it != scripts_.end())
      for (const auto& s : it->second) out.emplace_back(s);
    return out;
  }

  // The returned reference survives later growth of children_, because each child lives in its own
  // heap allocation.
  FuzzClip& addChild(std::string name, int totalFrames) {
    children_.push_back(std::make_unique<FuzzClip>(std::move(name), this, totalFrames));
    return *children_.back();
  }
  void addFrameScript(int frame, std::vector<std::uint8_t> code) { scripts_[frame].push_back(std::move(code)); }
  void setTotalFrames(int totalFrames) { totalFrames_ = std::max(1, totalFrames); }
  bool playing() const { return playing_; }
  // The play head's step at the end of a frame: on while playing, looping at the end.
  void advance() {
    // Example with 3 frames: frame 2 goes to 0.
    if (playing_) frame_ = (frame_ + 1) % totalFrames_;
  }

 private:
  std::string name_;
  FuzzClip* parent_;
  int totalFrames_;
  int frame_ = 0;
  bool playing_ = true;
  std::map<int, double> properties_;
  std::map<int, std::vector<std::vector<std::uint8_t>>> scripts_;
  std::vector<std::unique_ptr<FuzzClip>> children_;
};

class FuzzHost : public script::MovieHost {
 public:
  explicit FuzzHost(int rootFrames) : root_("", nullptr, rootFrames) {}
  StageObject* root() override { return &root_; }
  FuzzClip& rootClip() { return root_; }
  void trace(const std::string&) override {}

 private:
  FuzzClip root_;
};

}  // namespace plavex::fuzz
