#pragma once
// The playback of one FLV stream a script's NetStream plays: the file's bytes as they
// arrive, the stream's clock (moved on by the movie's frames, so runs are repeatable),
// the buffer, the picture on show, the sound sent to the mixer, and the status and data
// events the script hears, in order. Knows nothing of the script machine.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/VideoPlayback.h"
#include "engine/sound/Mixer.h"
#include "engine/video/Amf0.h"
#include "engine/video/FlvReader.h"

namespace plavex::engine::video {
class VideoDecoder;
}
namespace plavex::sound {
class AudioDecoder;
class Resampler;
}

namespace plavex::script {

// onStatus: the info object's code and level ("status" or "error").
struct NetStatusEvent {
  std::string code;
  std::string level = "status";
  bool operator==(const NetStatusEvent&) const = default;
};
// A script-data tag reached: the stream's handler of that name (onMetaData, onCuePoint).
struct NetDataEvent {
  std::string handler;
  engine::video::AmfValue argument;
};
using NetStreamEvent = std::variant<NetStatusEvent, NetDataEvent>;

class NetStreamPlayback final : public engine::VideoSource {
 public:
  // Where the stream's sound goes; without a mixer it is not decoded.
  struct SoundOut {
    sound::Mixer* mixer = nullptr;
    sound::Mixer::OwnerId owner = 0;
  };
  NetStreamPlayback();
  explicit NetStreamPlayback(SoundOut sound);
  ~NetStreamPlayback() override;
  NetStreamPlayback(const NetStreamPlayback&) = delete;
  NetStreamPlayback& operator=(const NetStreamPlayback&) = delete;

  // play(): forgets the stream before and waits for the new one's bytes.
  void start();
  // Bytes of the stream; `total` is the file's size when known (0 when not).
  void feed(std::span<const std::uint8_t> bytes, std::uint64_t total = 0);
  // No more bytes come.
  void finish();
  // The stream could not be opened.
  void notFound();

  // One movie frame of `milliseconds` has passed.
  void advance(double milliseconds);
  // Pauses, or plays on; answered by Pause.Notify / Unpause.Notify.
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  // To the key frame at or before the time (within what has arrived).
  void seek(double seconds);
  // Stops and forgets the stream.
  void close();

  double time() const { return timeMs_ / 1000.0; }
  double bufferTime() const { return bufferTime_; }
  void setBufferTime(double seconds);
  // Seconds of stream arrived ahead of the clock.
  double bufferLength() const;
  std::uint64_t bytesLoaded() const { return reader_.bytesReceived(); }
  std::uint64_t bytesTotal() const { return bytesTotal_; }
  // Video frames shown in the last second of stream time.
  double currentFps() const;
  bool playing() const { return state_ == State::Playing || state_ == State::Buffering; }

  // The events since the last call, oldest first.
  std::vector<NetStreamEvent> takeEvents();

  // engine::VideoSource
  const engine::video::Picture& picture() const override { return picture_; }
  std::uint64_t pictureVersion() const override { return pictureVersion_; }

 private:
  enum class State { Idle, Waiting, Buffering, Playing, Stopped, Failed };
  void status(std::string code, std::string level = "status");
  void checkBuffer();
  // Shows the video frames and script data up to the clock, and sends the sound ahead of it.
  void catchUp();
  void showVideo(const engine::video::FlvTag& tag);
  void sendSound(const engine::video::FlvTag& tag);
  void dropSound();
  bool atEnd() const;

  SoundOut sound_;
  engine::video::FlvReader reader_;
  State state_ = State::Idle;
  bool paused_ = false;
  bool fullSent_ = false, flushSent_ = false;
  double timeMs_ = 0;
  double bufferTime_ = 0.1;
  std::uint64_t bytesTotal_ = 0;
  std::size_t nextTag_ = 0;    // next video or script-data tag to reach
  std::size_t nextSound_ = 0;  // next audio tag to send
  std::vector<NetStreamEvent> events_;

  std::unique_ptr<engine::video::VideoDecoder> decoder_;
  std::uint8_t decoderCodec_ = 0;
  engine::video::Picture picture_;
  std::uint64_t pictureVersion_ = 0;

  std::unique_ptr<sound::AudioDecoder> audio_;
  std::unique_ptr<sound::Resampler> resampler_;
  std::uint8_t audioFormatByte_ = 0;
};

}  // namespace plavex::script
