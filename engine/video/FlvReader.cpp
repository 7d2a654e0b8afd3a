/*
 * Parses FLV streams incrementally and writes them. feed() appends bytes to pending_ and calls
 * parse(), which consumes only whole tags and keeps audio, video and script-data tags in tags_,
 * with key-frame indices in keyFrames_. Shared state includes consumed_, the offset of the first
 * unread byte, and skip_, the bytes still to skip across feeds, such as header padding and the
 * four-byte previous-tag-size fields. finish() decides between failure, truncation and a clean
 * end. The free functions decode the first body byte of audio and video tags, and FlvWriter emits
 * the same layout.
 */
#include "engine/video/FlvReader.h"

#include <algorithm>

namespace plavex::engine::video {

namespace {
constexpr std::size_t kHeaderSize = 9;
constexpr std::size_t kTagHeaderSize = 11;
constexpr std::size_t kPreviousSizeField = 4;

std::uint32_t be24(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }
std::uint32_t be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | be24(p + 1); }

void put24(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 16; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  put24(out, v);
}
}  // namespace

// Splits the first body byte into its high nibble, bits 3-2, bit 1 and bit 0; for example 0x2E
// gives 2, 3, true, false.
std::optional<FlvAudioFormat> audioFormatOf(const FlvTag& tag) {
  if (tag.type != FlvTagType::Audio || tag.body.empty()) return std::nullopt;
  const std::uint8_t b = tag.body[0];
  return FlvAudioFormat{static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>((b >> 2) & 3), (b & 2) != 0,
                        (b & 1) != 0};
}

std::span<const std::uint8_t> audioDataOf(const FlvTag& tag) {
  if (tag.type != FlvTagType::Audio || tag.body.empty()) return {};
  return std::span(tag.body).subspan(1);
}

// FLV puts the frame type in the high nibble and the codec id in the low nibble.
std::optional<FlvVideoFormat> videoFormatOf(const FlvTag& tag) {
  if (tag.type != FlvTagType::Video || tag.body.empty()) return std::nullopt;
  const std::uint8_t b = tag.body[0];
  return FlvVideoFormat{static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15)};
}

std::span<const std::uint8_t> videoDataOf(const FlvTag& tag) {
  auto format = videoFormatOf(tag);
  if (!format) return {};
  std::span<const std::uint8_t> data = std::span(tag.body).subspan(1);
  // VP6 in FLV carries a byte of size adjustment first, which SWF frames do not.
  if ((format->codecId == 4 || format->codecId == 5) && !data.empty()) data = data.subspan(1);
  return data;
}

// Once kMaxBytes is reached, the part that fits is parsed, the rest is dropped and the reader ends
// as truncated.
void FlvReader::feed(std::span<const std::uint8_t> bytes) {
  if (ended_) return;
  const std::uint64_t room = kMaxBytes - std::min(kMaxBytes, received_);
  if (bytes.size() > room) {
    bytes = bytes.first(static_cast<std::size_t>(room));
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    received_ += bytes.size();
    parse();
    truncated_ = true;
    ended_ = true;
    return;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  received_ += bytes.size();
  parse();
}

// Leftover bytes that never formed a whole tag mark the file as truncated, while the tags already
// read stay in place.
void FlvReader::finish() {
  if (ended_) return;
  parse();
  if (!headerRead_) fail("not an FLV file");
  else if (pending_.size() > consumed_ && skip_ == 0) truncated_ = true;  // a tag cut off
  ended_ = true;
}

// Clears the buffer but not tags_, so the tags parsed before the failure remain available.
void FlvReader::fail(std::string why) {
  error_ = std::move(why);
  ended_ = true;
  pending_.clear();
  consumed_ = 0;
}

void FlvReader::parse() {
  if (!headerRead_) {
    // Compares only the bytes present so far with "FLV", so a wrong file fails before nine bytes
    // have arrived.
    if (pending_.size() < kHeaderSize) {
      // Refuse early what cannot be an FLV file.
      static constexpr std::uint8_t kSignature[] = {'F', 'L', 'V'};
      const std::size_t n = std::min<std::size_t>(3, pending_.size());
      if (!std::equal(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n), kSignature, kSignature + n))
        fail("not an FLV file");
      return;
    }
    if (pending_[0] != 'F' || pending_[1] != 'L' || pending_[2] != 'V') return fail("not an FLV file");
    // Bytes 5-8 hold the offset of the first tag; in byte 4, bit 2 flags audio and bit 0 flags
    // video.
    const std::uint32_t dataOffset = be32(&pending_[5]);
    if (dataOffset < kHeaderSize) return fail("broken FLV header");
    hasAudio_ = (pending_[4] & 4) != 0;
    hasVideo_ = (pending_[4] & 1) != 0;
    headerRead_ = true;
    consumed_ = kHeaderSize;
    // Skips from byte 9 to the data offset plus the previous-tag-size field; an offset of 9 gives
    // 4, and an offset of 13 gives 8.
    skip_ = dataOffset - kHeaderSize + kPreviousSizeField;
  }
  for (;;) {
    // A skip can span several feeds, so parsing pauses until the skipped bytes have arrived.
    if (skip_ > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, pending_.size() - consumed_));
      consumed_ += n;
      skip_ -= n;
      if (skip_ > 0) break;
    }
    const std::size_t available = pending_.size() - consumed_;
    if (available < kTagHeaderSize) break;
    const std::uint8_t* p = pending_.data() + consumed_;
    const std::uint32_t size = be24(p + 1);
    // Each tag is an 11-byte header and its body; parsing waits until the whole tag is present.
    if (available < kTagHeaderSize + size) break;
    // The low five bits hold the tag type and bit 5 the encryption flag; other types and encrypted
    // tags are passed over whole.
    const std::uint8_t type = p[0] & 0x1F;
    const bool encrypted = (p[0] & 0x20) != 0;
    if (!encrypted && (type == 8 || type == 9 || type == 18)) {
      FlvTag tag;
      tag.type = static_cast<FlvTagType>(type);
      // The 24-bit timestamp is extended by byte 7 as its high eight bits.
      tag.timestamp = be24(p + 4) | std::uint32_t(p[7]) << 24;
      tag.body.assign(p + kTagHeaderSize, p + kTagHeaderSize + size);
      // Key frames are recorded as indices into tags_, in file order.
      if (auto format = videoFormatOf(tag); format && (format->frameType == 1 || format->frameType == 4))
        keyFrames_.push_back(tags_.size());
      tags_.push_back(std::move(tag));
    }
    consumed_ += kTagHeaderSize + size;
    // The four-byte size of the tag just read follows it and is skipped unread.
    skip_ = kPreviousSizeField;
  }
  // Drop what has been read once it is worth moving the rest.
  if (consumed_ > 64 * 1024 && consumed_ * 2 > pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
  }
}

// Returns the last key frame at or before timeMs, assuming timestamps rise; for key frames at 0,
// 2000 and 4000 ms, a time of 3000 gives the 2000 ms one, and with no key frames the result is 0.
std::size_t FlvReader::seekIndex(std::uint32_t timeMs) const {
  std::size_t best = 0;
  for (std::size_t index : keyFrames_) {
    if (tags_[index].timestamp > timeMs) break;
    best = index;
  }
  return best;
}

// The nine-byte header (signature, version 1, flags, data offset 9) is followed by a zero
// PreviousTagSize0.
FlvWriter::FlvWriter(bool hasAudio, bool hasVideo) {
  bytes_ = {'F', 'L', 'V', 1, static_cast<std::uint8_t>((hasAudio ? 4 : 0) | (hasVideo ? 1 : 0))};
  put32(bytes_, kHeaderSize);
  put32(bytes_, 0);
}

// Writes the 11-byte header with stream id 0, then the body, then the tag's total size, which the
// reader skips.
void FlvWriter::add(FlvTagType type, std::uint32_t timestamp, std::span<const std::uint8_t> body) {
  bytes_.push_back(static_cast<std::uint8_t>(type));
  put24(bytes_, static_cast<std::uint32_t>(body.size()));
  put24(bytes_, timestamp & 0xFFFFFF);
  bytes_.push_back(static_cast<std::uint8_t>(timestamp >> 24));
  put24(bytes_, 0);
  bytes_.insert(bytes_.end(), body.begin(), body.end());
  put32(bytes_, static_cast<std::uint32_t>(kTagHeaderSize + body.size()));
}

}  // namespace plavex::engine::video
