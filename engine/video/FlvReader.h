#pragma once
// Reading FLV files as their bytes arrive: the header, then every complete audio, video
// and script-data tag, kept in file order with an index of the video key frames for
// seeking. A broken header fails the file; a cut-off or damaged tag ends it (the tags
// before it stay playable).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plavex::engine::video {

enum class FlvTagType : std::uint8_t { Audio = 8, Video = 9, ScriptData = 18 };

struct FlvTag {
  FlvTagType type = FlvTagType::Audio;
  std::uint32_t timestamp = 0;  // milliseconds
  std::vector<std::uint8_t> body;
};

// The first byte of an audio tag.
struct FlvAudioFormat {
  std::uint8_t codec = 0;  // as SWF sound codecs: 0/3 PCM, 1 ADPCM, 2 MP3, 4-6 Nellymoser, 10 AAC, 11 Speex
  std::uint8_t rateCode = 0;
  bool is16Bit = false, stereo = false;
};
std::optional<FlvAudioFormat> audioFormatOf(const FlvTag& tag);
// The sound data after the format byte.
std::span<const std::uint8_t> audioDataOf(const FlvTag& tag);

// The first byte of a video tag.
struct FlvVideoFormat {
  std::uint8_t frameType = 0;  // 1 key frame, 2 inter frame, 3 disposable, 4 generated key, 5 command
  std::uint8_t codecId = 0;    // as SWF video codecs: 2 H.263, 3 screen, 4 VP6, 5 VP6 alpha, 6 screen 2, 7 AVC
};
std::optional<FlvVideoFormat> videoFormatOf(const FlvTag& tag);
// The frame data as a SWF VideoFrame holds it (VP6's size adjustment byte removed).
std::span<const std::uint8_t> videoDataOf(const FlvTag& tag);

class FlvReader {
 public:
  // The file's tags are kept in memory; larger files are cut off here.
  static constexpr std::uint64_t kMaxBytes = 512ull * 1024 * 1024;

  void feed(std::span<const std::uint8_t> bytes);
  // No more bytes will come.
  void finish();

  bool headerRead() const { return headerRead_; }
  bool hasAudio() const { return hasAudio_; }
  bool hasVideo() const { return hasVideo_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether the reader has seen the file's end (finished, failed or a broken tag).
  bool ended() const { return ended_; }
  // A cut-off tag or a damaged one ended the file early.
  bool truncated() const { return truncated_; }
  std::uint64_t bytesReceived() const { return received_; }

  const std::vector<FlvTag>& tags() const { return tags_; }
  // Indices (into tags()) of the video key frames, in file order.
  const std::vector<std::size_t>& keyFrames() const { return keyFrames_; }
  // The timestamp of the last tag (the stream's length so far), milliseconds.
  std::uint32_t lastTimestamp() const { return tags_.empty() ? 0 : tags_.back().timestamp; }
  // The key frame to start from to show the stream at `timeMs`: the last one at or
  // before it; the first tag when none is.
  std::size_t seekIndex(std::uint32_t timeMs) const;

 private:
  void parse();
  void fail(std::string why);

  std::vector<std::uint8_t> pending_;
  std::size_t consumed_ = 0;  // of pending_
  std::uint64_t received_ = 0;
  std::uint64_t skip_ = 0;  // bytes still to skip before the next tag (past the header)
  bool headerRead_ = false, hasAudio_ = false, hasVideo_ = false;
  bool ended_ = false, truncated_ = false;
  std::string error_;
  std::vector<FlvTag> tags_;
  std::vector<std::size_t> keyFrames_;
};

// Writes FLV files (the test fixtures use it).
class FlvWriter {
 public:
  FlvWriter(bool hasAudio, bool hasVideo);
  void add(FlvTagType type, std::uint32_t timestamp, std::span<const std::uint8_t> body);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace plavex::engine::video
