/*
 * Buffers an MP3 file's bytes as they arrive. The opening bytes are held until any ID3 version 2
 * tag at the start is whole and parsed, and the bytes after it queue for decoding. The last 128
 * bytes are kept so that finish() can read a version 1 tag. decodeArrived() decodes the queue
 * through one decoder and a lazily made resampler into the shared sample vector, and flushes the
 * resampler once finish() has been called.
 */
#include "engine/sound/LoadedSound.h"

#include <algorithm>

namespace plavex::sound {

namespace {
constexpr std::size_t kId3HeaderLength = 10, kId3v1Length = 128;
}

LoadedSound::LoadedSound()
    : decoder_(makeDecoder(SoundShape{static_cast<std::uint8_t>(SoundCodec::Mp3), 3, true, true})) {}

void LoadedSound::append(std::span<const std::uint8_t> bytes) {
  if (finished_ || bytes.empty()) return;
  bytesLoaded_ += bytes.size();
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  // Only the last 128 bytes are kept: after 300 bytes in total, 172 are erased, so a version 1 tag
  // is still there when finish() comes.
  if (tail_.size() > kId3v1Length) tail_.erase(tail_.begin(), tail_.end() - kId3v1Length);
  if (!headDone_) {
    head_.insert(head_.end(), bytes.begin(), bytes.end());
    if (head_.size() < kId3HeaderLength) return;
    const std::size_t tagLength = id3v2Length(head_);
    if (tagLength > 0 && head_.size() < tagLength) return;  // wait for the whole tag
    headDone_ = true;
    if (tagLength > 0) id3_ = readId3v2(head_);
    // The tag's bytes are skipped; with no tag (length 0), every held byte is sound.
    arrived_.assign(head_.begin() + static_cast<std::ptrdiff_t>(tagLength), head_.end());
    head_.clear();
    head_.shrink_to_fit();
    return;
  }
  arrived_.insert(arrived_.end(), bytes.begin(), bytes.end());
}

void LoadedSound::decodeArrived() {
  if (complete_) return;
  std::vector<std::uint8_t> bytes;
  // Swapping empties arrived_, so the same bytes are never decoded twice.
  bytes.swap(arrived_);
  decode(bytes);
  if (!finished_) return;
  if (resampler_) resampler_->finish(*decoded_);
  complete_ = true;
}

void LoadedSound::decode(std::span<const std::uint8_t> bytes) {
  if (!decoder_ || bytes.empty()) return;
  std::vector<std::int16_t> source;
  decoder_->decode(bytes, source);
  if (source.empty()) return;
  if (!resampler_) resampler_.emplace(decoder_->halfHertz(), decoder_->channels());
  resampler_->push(source, *decoded_);
}

void LoadedSound::finish() {
  if (finished_) return;
  // A file shorter than a tag's header: it is all sound.
  if (!headDone_) {
    headDone_ = true;
    arrived_.swap(head_);
  }
  if (!id3_) id3_ = readId3v1(tail_);
  finished_ = true;
}

SoundSamples LoadedSound::samples() const {
  if (!complete_ || decoded_->size() < 2) return nullptr;
  return decoded_;
}

}  // namespace plavex::sound
