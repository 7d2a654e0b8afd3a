/*
 * Plays one FLV stream against a clock that only advance() moves. feed() and finish() hand bytes
 * to the reader. The state goes from Waiting to Buffering once the header has been read, and
 * checkBuffer() moves it on to Playing when enough stream lies ahead or the file has ended.
 * catchUp() then walks two indices through the reader's tags: nextTag_ takes pictures and script
 * data up to the clock, and nextSound_ takes audio up to kSoundLeadMs past it. Status and data
 * events collect in events_ until takeEvents(). Sound goes to the mixer under a key made from this
 * object's address, so pause, seek, stop and destruction can clear it and send it again later.
 */
#include "engine/script/player/NetStreamPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/Decoders.h"
#include "engine/sound/Resampler.h"
#include "engine/video/VideoDecoder.h"

namespace plavex::script {

namespace {
using engine::video::FlvTag;
using engine::video::FlvTagType;
// Sound goes to the mixer this far ahead of the clock, so that it does not run dry
// between two movie frames.
constexpr double kSoundLeadMs = 250;
}  // namespace

// A default SoundOut has no mixer, so sendSound() returns at once and dropSound() only releases
// the decoders.
NetStreamPlayback::NetStreamPlayback() : NetStreamPlayback(SoundOut{}) {}
NetStreamPlayback::NetStreamPlayback(SoundOut sound) : sound_(sound) {}

// Clears whatever sound the mixer still holds under this object's address before that address can
// belong to something else.
NetStreamPlayback::~NetStreamPlayback() { dropSound(); }

void NetStreamPlayback::status(std::string code, std::string level) {
  events_.emplace_back(NetStatusEvent{std::move(code), std::move(level)});
}

// std::exchange leaves events_ empty, so each event is handed out once.
std::vector<NetStreamEvent> NetStreamPlayback::takeEvents() { return std::exchange(events_, {}); }

// close() first, so a second play() drops the previous stream's tags, clock, sound and decoder
// state before the new bytes arrive.
void NetStreamPlayback::start() {
  close();
  state_ = State::Waiting;
}

// bufferTime_, picture_ and pictureVersion_ survive, so the last picture stays on show; queued
// events also stay and are still delivered.
void NetStreamPlayback::close() {
  dropSound();
  reader_ = {};
  state_ = State::Idle;
  paused_ = false;
  fullSent_ = flushSent_ = false;
  timeMs_ = 0;
  bytesTotal_ = 0;
  nextTag_ = nextSound_ = 0;
  if (decoder_) decoder_->reset();
}

// Only a stream whose header has not yet arrived fails; a reader failure reported through feed()
// or finish() after Play.Start changes nothing.
void NetStreamPlayback::notFound() {
  if (state_ != State::Waiting) return;
  state_ = State::Failed;
  status("NetStream.Play.StreamNotFound", "error");
}

void NetStreamPlayback::feed(std::span<const std::uint8_t> bytes, std::uint64_t total) {
  if (state_ == State::Idle || state_ == State::Failed) return;
  reader_.feed(bytes);
  // The announced size never falls below what has arrived: with total 0 (unknown) and 4096 bytes
  // received, bytesTotal() is 4096.
  bytesTotal_ = std::max(total, reader_.bytesReceived());
  if (reader_.failed()) return notFound();
  if (state_ == State::Waiting && reader_.headerRead()) {
    state_ = State::Buffering;
    status("NetStream.Play.Start");
  }
}

void NetStreamPlayback::finish() {
  if (state_ == State::Idle || state_ == State::Failed) return;
  reader_.finish();
  // Once the file is complete, the total becomes exactly what arrived, whatever size was
  // announced.
  bytesTotal_ = reader_.bytesReceived();
  if (reader_.failed()) return notFound();
}

void NetStreamPlayback::setBufferTime(double seconds) {
  // NaN, infinite and non-positive values become 0. With 0, buffering ends at once, and advance()
  // never goes back to Buffering when the clock reaches the end of what has arrived.
  bufferTime_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

double NetStreamPlayback::bufferLength() const {
  if (state_ == State::Idle || state_ == State::Waiting || state_ == State::Failed) return 0;
  // The last arrived timestamp minus the clock, clamped at zero: with the last tag at 3500 ms and
  // the clock at 1200, this gives 2.3 s.
  return std::max(0.0, reader_.lastTimestamp() - timeMs_) / 1000.0;
}

double NetStreamPlayback::currentFps() const {
  if (state_ != State::Playing || paused_) return 0;
  const auto& tags = reader_.tags();
  int frames = 0;
  // Walks back from the last tag already reached and stops at the first one a second or more
  // behind the clock. With the clock at 5000 and a video tag every 40 ms, tags at 4040 through
  // 5000 count, giving 25.
  for (std::size_t i = std::min(nextTag_, tags.size()); i-- > 0;) {
    if (tags[i].timestamp + 1000.0 <= timeMs_) break;
    if (tags[i].type == FlvTagType::Video) ++frames;
  }
  return frames;
}

bool NetStreamPlayback::atEnd() const {
  // The end of the stream as it has arrived so far; advance() tells a finished file from one still
  // loading.
  return nextTag_ >= reader_.tags().size() && timeMs_ >= reader_.lastTimestamp();
}

void NetStreamPlayback::checkBuffer() {
  if (state_ == State::Buffering && (reader_.ended() || bufferLength() >= bufferTime_)) {
    state_ = State::Playing;
    fullSent_ = true;
    status("NetStream.Buffer.Full");
  }
  // The whole stream has arrived: what is buffered is all there is.
  if (fullSent_ && !flushSent_ && reader_.ended()) {
    flushSent_ = true;
    status("NetStream.Buffer.Flush");
  }
}

void NetStreamPlayback::advance(double milliseconds) {
  if (state_ == State::Idle || state_ == State::Waiting || state_ == State::Failed) return;
  // The frame in which buffering completes does not move the clock; it only catches up to the
  // current time.
  const bool wasPlaying = state_ == State::Playing;
  checkBuffer();
  if (state_ != State::Playing || paused_) return;
  if (wasPlaying && std::isfinite(milliseconds) && milliseconds > 0) {
    timeMs_ += milliseconds;
    // The clock waits at the end of what has arrived.
    if (!reader_.ended()) timeMs_ = std::min<double>(timeMs_, reader_.lastTimestamp());
  }
  catchUp();
  if (!atEnd()) return;
  if (reader_.ended()) {
    // Sends a due Buffer.Flush ahead of Play.Stop.
    checkBuffer();
    state_ = State::Stopped;
    dropSound();
    status("NetStream.Play.Stop");
    status("NetStream.Buffer.Empty");
  } else if (bufferTime_ > 0) {
    state_ = State::Buffering;
    status("NetStream.Buffer.Empty");
  }
}

void NetStreamPlayback::catchUp() {
  const auto& tags = reader_.tags();
  for (; nextTag_ < tags.size() && tags[nextTag_].timestamp <= timeMs_; ++nextTag_) {
    const FlvTag& tag = tags[nextTag_];
    if (tag.type == FlvTagType::Video) {
      showVideo(tag);
    } else if (tag.type == FlvTagType::ScriptData) {
      if (auto message = engine::video::readScriptData(tag.body))
        events_.emplace_back(NetDataEvent{std::move(message->name), std::move(message->argument)});
    }
  }
  // Audio runs ahead of pictures: with the clock at 1000 ms, audio tags up to 1250 ms are already
  // sent.
  for (; nextSound_ < tags.size() && tags[nextSound_].timestamp <= timeMs_ + kSoundLeadMs; ++nextSound_)
    if (tags[nextSound_].type == FlvTagType::Audio) sendSound(tags[nextSound_]);
}

void NetStreamPlayback::showVideo(const FlvTag& tag) {
  auto format = engine::video::videoFormatOf(tag);
  // Tags of frame type 5, tags with no readable format and codecs the decoder does not support are
  // skipped without touching the picture.
  if (!format || format->frameType == 5 || !engine::video::isSupportedCodec(format->codecId)) return;
  // A codec change mid-stream replaces the decoder. If creation fails, decoder_ stays null and the
  // next video tag tries again.
  if (!decoder_ || decoderCodec_ != format->codecId) {
    decoder_ = engine::video::VideoDecoder::create({format->codecId, 0, 0, 0}).decoder;
    decoderCodec_ = format->codecId;
    if (!decoder_) return;
  }
  auto result = decoder_->decode(engine::video::videoDataOf(tag));
  if (!result.ok() || result.picture.empty()) return;  // broken data: the last picture stays
  picture_ = std::move(result.picture);
  // The counter lets the drawing side notice a new picture without comparing pixels.
  ++pictureVersion_;
}

void NetStreamPlayback::sendSound(const FlvTag& tag) {
  if (!sound_.mixer || tag.body.empty()) return;
  const auto format = engine::video::audioFormatOf(tag);
  // The tag's first byte carries its sound format, so any change to it rebuilds the decoder and
  // drops the resampler built for the old one.
  if (!audio_ || audioFormatByte_ != tag.body[0]) {
    audio_ = sound::makeDecoder({format->codec, format->rateCode, format->is16Bit, format->stereo});
    resampler_.reset();
    audioFormatByte_ = tag.body[0];
  }
  if (!audio_) return;  // a codec this build cannot decode: silence
  std::vector<std::int16_t> samples;
  audio_->decode(engine::video::audioDataOf(tag), samples);
  if (samples.empty() || audio_->channels() <= 0 || audio_->halfHertz() <= 0) return;
  // The resampler is rebuilt whenever the decoded rate or channel count differs from what it was
  // made for.
  if (!resampler_ || resampler_->inputHalfHertz() != audio_->halfHertz() ||
      resampler_->inputChannels() != audio_->channels())
    resampler_ = std::make_unique<sound::Resampler>(audio_->halfHertz(), audio_->channels());
  std::vector<std::int16_t> out;
  resampler_->push(samples, out);
  // The key is this object's address, which dropSound() uses to clear the same stream.
  if (!out.empty()) sound_.mixer->pushStream(sound_.owner, reinterpret_cast<sound::Mixer::StreamKey>(this), out);
}

void NetStreamPlayback::dropSound() {
  if (sound_.mixer) sound_.mixer->clearStream(sound_.owner, reinterpret_cast<sound::Mixer::StreamKey>(this));
  audio_.reset();
  resampler_.reset();
}

void NetStreamPlayback::setPaused(bool paused) {
  if (state_ == State::Idle || state_ == State::Failed || paused == paused_) return;
  paused_ = paused;
  status(paused ? "NetStream.Pause.Notify" : "NetStream.Unpause.Notify");
  if (!paused) return;
  // What was sent ahead is dropped; it is sent again from the clock on.
  dropSound();
  const auto& tags = reader_.tags();
  // Rewinds the sound index to the first tag at or after the clock, so unpausing sends the dropped
  // lead again. For example, with the clock at 2000 and sound sent up to 2250, it falls back to
  // just after the last tag before 2000.
  nextSound_ = std::min(nextSound_, nextTag_);
  while (nextSound_ > 0 && tags[nextSound_ - 1].timestamp >= timeMs_) --nextSound_;
}

void NetStreamPlayback::seek(double seconds) {
  if (state_ == State::Idle || state_ == State::Waiting || state_ == State::Failed) return;
  const auto& tags = reader_.tags();
  // NaN and infinity seek to 0, and the target is held within what has arrived: seek(99) on a
  // stream arrived up to 4000 ms goes to 4000.
  double target = std::isfinite(seconds) ? seconds * 1000.0 : 0;
  target = std::clamp<double>(target, 0, reader_.lastTimestamp());
  std::size_t from = 0;
  if (!reader_.keyFrames().empty()) {
    from = reader_.seekIndex(static_cast<std::uint32_t>(target));
    // With a key-frame index, the clock snaps back to the key frame's time: seek(12.3) with a key
    // frame at 12000 ms sets the clock to 12000.
    if (from < tags.size() && tags[from].type == FlvTagType::Video && tags[from].timestamp <= target)
      target = tags[from].timestamp;
  } else {
    while (from < tags.size() && tags[from].timestamp < target) ++from;
  }
  timeMs_ = target;
  dropSound();
  if (decoder_) decoder_->reset();
  nextTag_ = from;
  nextSound_ = from;
  while (nextSound_ < tags.size() && tags[nextSound_].timestamp < timeMs_) ++nextSound_;
  // A stopped stream plays again after a seek; Buffering, pause and the buffer notices are left as
  // they were.
  if (state_ == State::Stopped) state_ = State::Playing;
  status("NetStream.Seek.Notify");
  // The key frame shows at once, even while paused; nothing plays on until unpaused.
  for (; nextTag_ < tags.size() && tags[nextTag_].timestamp <= timeMs_; ++nextTag_)
    if (tags[nextTag_].type == FlvTagType::Video) showVideo(tags[nextTag_]);
}

}  // namespace plavex::script
