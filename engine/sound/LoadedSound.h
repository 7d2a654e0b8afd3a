#pragma once
// A sound file (MP3) a script loads: fed its bytes as they arrive, it reads the ID3 tag at
// once and decodes the sound to the mixer's format (44.1 kHz stereo) when asked, so that
// the tag can be told before any of the sound is (scripts see a length of 0 then).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/sound/Decoders.h"
#include "engine/sound/Id3.h"
#include "engine/sound/Mixer.h"
#include "engine/sound/Resampler.h"

namespace plavex::sound {

class LoadedSound {
 public:
  LoadedSound();
  LoadedSound(const LoadedSound&) = delete;
  LoadedSound& operator=(const LoadedSound&) = delete;

  // Appends bytes of the file; a version 2 tag is read once all its bytes are in.
  void append(std::span<const std::uint8_t> bytes);
  // No more bytes come; reads a version 1 tag when there was no other.
  void finish();
  // Decodes the sound that has arrived; after finish(), the rest of it.
  void decodeArrived();

  // All bytes are in (the sound may not be decoded yet).
  bool finished() const { return finished_; }
  // All bytes are in and decoded.
  bool complete() const { return complete_; }
  std::uint64_t bytesLoaded() const { return bytesLoaded_; }
  // The tag, once its bytes are in; nothing when the file has none (or not yet).
  const std::optional<Id3Tag>& id3() const { return id3_; }
  // 44.1 kHz frames decoded so far.
  std::size_t frames() const { return decoded_->size() / 2; }
  // The decoded sound so far (interleaved stereo); it grows until finish().
  std::span<const std::int16_t> decoded() const { return *decoded_; }
  // The whole sound for the mixer once complete(); null before, or when nothing decoded.
  SoundSamples samples() const;

 private:
  void decode(std::span<const std::uint8_t> bytes);

  std::unique_ptr<AudioDecoder> decoder_;
  std::optional<Resampler> resampler_;
  std::vector<std::uint8_t> head_;  // the bytes kept until the version 2 tag is complete
  std::vector<std::uint8_t> arrived_;  // sound bytes not decoded yet
  std::vector<std::uint8_t> tail_;  // the last 128 bytes (where a version 1 tag sits)
  std::size_t tagLeft_ = 0;         // bytes of the version 2 tag still to skip
  bool headDone_ = false;
  bool finished_ = false;
  bool complete_ = false;
  std::uint64_t bytesLoaded_ = 0;
  std::optional<Id3Tag> id3_;
  std::shared_ptr<std::vector<std::int16_t>> decoded_ = std::make_shared<std::vector<std::int16_t>>();
};

}  // namespace plavex::sound
