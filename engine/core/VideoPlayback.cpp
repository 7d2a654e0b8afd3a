/*
 * Decodes a video character's frames on demand. seek uses startFor to pick a starting frame,
 * resets the decoder when it cannot simply go on, and decodes forward to the target, keeping the
 * last good picture. The decoder is created once, on first need, and a failed creation is
 * remembered and not retried. While a source is attached, picture() and pictureVersion() follow
 * that source instead of the decoded frames, and clear() blanks either one. showVideoFrames seeks
 * every video in a display list to its placement ratio.
 */
#include "engine/core/VideoPlayback.h"

#include "engine/core/DisplayList.h"
#include "engine/video/VideoDecoder.h"

namespace plavex::engine {

namespace {
// A missing or non-video character sees this empty definition, so its frame map is empty and seek
// never decodes.
const VideoDefinition kNoVideo{};
}

VideoPlayback::VideoPlayback(std::shared_ptr<const Character> character)
    : character_(std::move(character)), stream_(definition().stream) {}

VideoPlayback::~VideoPlayback() = default;

const VideoDefinition& VideoPlayback::definition() const {
  const auto* video = character_ ? std::get_if<VideoDefinition>(&character_->body) : nullptr;
  return video ? *video : kNoVideo;
}

bool VideoPlayback::ensureDecoder() {
  if (decoder_) return true;
  if (decoderFailed_) return false;
  const auto& s = stream_;
  auto created = video::VideoDecoder::create({s.codecId, s.width, s.height, s.deblocking});
  decoder_ = std::move(created.decoder);
  decoderFailed_ = !decoder_;
  return decoder_ != nullptr;
}

int VideoPlayback::startFor(int target) const {
  const auto& frames = definition().frames;
  const std::uint8_t codec = definition().stream.codecId;
  // The nearest key frame at or before the target.
  int key = -1;
  // For example, with key frames at 0 and 30, decodedFrame_ 12 and target 20: key is 0, which is
  // not past 12, so decoding continues at 13. For target 40, key 30 lies beyond 12, so decoding
  // starts at 30.
  for (auto it = frames.upper_bound(static_cast<std::uint16_t>(target)); it != frames.begin();) {
    --it;
    if (video::VideoDecoder::isKeyFrame(codec, it->second)) {
      key = it->first;
      break;
    }
  }
  // Going on from the decoder's position is cheaper when no key frame lies in between.
  if (decodedFrame_ >= 0 && decodedFrame_ < target && key <= decodedFrame_) return decodedFrame_ + 1;
  if (key >= 0) return key;
  return frames.empty() ? target : frames.begin()->first;  // no key frame: from the first frame we have
}

void VideoPlayback::seek(int frame) {
  // The number is recorded even when no frame carries it, so repeated seeks to it return at once.
  if (frame == shownFrame_) return;
  shownFrame_ = frame;
  const auto& frames = definition().frames;
  auto wanted = frames.find(static_cast<std::uint16_t>(frame));
  if (wanted == frames.end() || frame == decodedFrame_) return;  // nothing new to show
  if (!ensureDecoder()) return;
  const int start = startFor(frame);
  // Continuing straight on from the last decoded frame keeps the decoder's state; any other start
  // resets it.
  if (start != decodedFrame_ + 1 || decodedFrame_ < 0) decoder_->reset();
  for (auto it = frames.lower_bound(static_cast<std::uint16_t>(start)); it != frames.end() && it->first <= frame; ++it)
    decodeFrame(it->first, it->second);
}

void VideoPlayback::decodeFrame(int number, const swf::Bytes& data) {
  ++decodedCount_;
  // The position moves on even when decoding fails, so later seeks continue past a broken frame.
  decodedFrame_ = number;
  auto result = decoder_->decode(data);
  if (!result.ok()) return;  // broken data: the last picture stays
  picture_ = std::move(result.picture);
  ++pictureVersion_;
}

const video::Picture& VideoPlayback::picture() const {
  if (!source_) return picture_;
  static const video::Picture kBlank;
  // The blank shows until the source produces a picture newer than the one cleared.
  if (sourceCleared_ && source_->pictureVersion() == clearedAtSourceVersion_) return kBlank;
  return source_->picture();
}

std::uint64_t VideoPlayback::pictureVersion() const {
  if (!source_) return pictureVersion_;
  // Generations keep versions of different sources (and of the blank) apart.
  return (sourceGeneration_ << 40) + source_->pictureVersion() + pictureVersion_;
}

void VideoPlayback::attach(const std::shared_ptr<const VideoSource>& source) {
  if (source == source_) return;
  source_ = source;
  sourceCleared_ = false;
  ++sourceGeneration_;
  ++pictureVersion_;
}

// seek still returns early for the frame already shown, so a cleared picture stays blank until
// another frame is sought or the source moves on.
void VideoPlayback::clear() {
  ++sourceGeneration_;
  ++pictureVersion_;
  if (source_) {
    sourceCleared_ = true;
    clearedAtSourceVersion_ = source_->pictureVersion();
  } else {
    picture_ = {};
  }
}

void showVideoFrames(DisplayList& list) {
  for (auto& [depth, object] : list.objects())
    if (object.video) object.video->seek(object.placement.ratio);
}

}  // namespace plavex::engine
