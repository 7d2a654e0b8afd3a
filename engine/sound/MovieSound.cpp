/*
 * Turns a movie's sound tags into mixer voices under one mixer owner. addTag collects sound
 * definitions, button sounds and export names. Event sounds are decoded on their first start,
 * cached by id, and started with the group chain of the clip that triggers them. Each timeline's
 * stream has its own decoder and resampler. streamHead sets them up, streamBlock pushes each
 * frame's block and buffers blocks of following frames ahead, and streamFrame turns the mixer's
 * played count back into a frame position.
 */
#include "engine/sound/MovieSound.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Timeline.h"

namespace plavex::sound {

namespace {
std::span<const std::uint8_t> after(const swf::Bytes& data, std::size_t skip) {
  // Gives an empty span when skip covers all of data, instead of a subspan past the end.
  if (data.size() <= skip) return {};
  return std::span<const std::uint8_t>(data).subspan(skip);
}

std::int16_t readS16(const swf::Bytes& data, std::size_t at) {
  // Little-endian signed 16 bits: bytes 0x10 0x02 give 528. A value with fewer than two bytes left
  // reads as 0.
  if (data.size() < at + 2) return 0;
  return static_cast<std::int16_t>(data[at] | data[at + 1] << 8);
}
}  // namespace

SoundSamples decodeEventSound(const swf::DefineSound& sound) {
  SoundShape shape{sound.format, sound.rate, sound.is16Bit, sound.stereo};
  auto decoder = makeDecoder(shape);
  if (!decoder) return nullptr;
  std::vector<std::int16_t> source;
  std::size_t skipFrames = 0;
  if (shape.codec == static_cast<std::uint8_t>(SoundCodec::Mp3)) {
    // MP3 event data starts with a signed 16-bit count of decoded frames to drop; a negative count
    // drops nothing.
    skipFrames = static_cast<std::size_t>(std::max<int>(0, readS16(sound.data, 0)));
    decoder->decode(after(sound.data, 2), source);
  } else {
    decoder->decode(sound.data, source);
  }
  const auto channels = static_cast<std::size_t>(decoder->channels());
  std::size_t frames = source.size() / channels;
  skipFrames = std::min(skipFrames, frames);
  // The declared count is at the declared rate; MP3 may decode at another one.
  std::size_t wanted = frames - skipFrames;
  // The declared count is converted to the decoder's rate by the ratio of the rates: a declared
  // 1000 with the decoder's halfHertz twice the rate code's allows at most 2000 decoded frames.
  if (sound.sampleCount > 0) {
    const std::uint64_t declared = static_cast<std::uint64_t>(sound.sampleCount) *
                                   static_cast<std::uint64_t>(decoder->halfHertz()) /
                                   static_cast<std::uint64_t>(halfHertzForRateCode(sound.rate));
    wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(declared));
  }
  Resampler resampler(decoder->halfHertz(), static_cast<int>(channels));
  auto out = std::make_shared<std::vector<std::int16_t>>();
  // Only frames skipFrames..skipFrames+wanted reach the resampler; finish() flushes what it still
  // holds.
  resampler.push(std::span<const std::int16_t>(source).subspan(skipFrames * channels, wanted * channels), *out);
  resampler.finish(*out);
  return out;
}

SoundFileReader localSoundFileReader(std::string folder) {
  return [folder = std::move(folder)](const std::string& address, SoundFileSink sink) {
    std::string path = address;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::filesystem::path file(path);
    const bool web = address.find("://") != std::string::npos && address.rfind("file://", 0) != 0;
    // Relative paths resolve against the folder given to the reader.
    if (file.is_relative()) file = std::filesystem::path(folder) / file;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (!web && in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    SoundFileProgress progress;
    progress.bytes = bytes;
    progress.total = bytes.size();
    progress.finished = true;
    // The sink is called once, before returning, with finished set. ok is false for web addresses
    // or a failed read.
    progress.ok = !web && static_cast<bool>(in) && !in.bad();
    sink(progress);
  };
}

MovieSound::MovieSound(Mixer& mixer) : mixer_(mixer), owner_(mixer.newOwner()) {}

// Releasing the owner also drops the transforms set by the movie's clips.
MovieSound::~MovieSound() { mixer_.releaseOwner(owner_); }

void MovieSound::addTag(const swf::Tag& tag) {
  if (const auto* sound = std::get_if<swf::DefineSound>(&tag.body)) {
    definitions_.try_emplace(sound->id, *sound);  // the first definition of an id wins
  } else if (const auto* buttonSound = std::get_if<swf::DefineButtonSound>(&tag.body)) {
    buttonSounds_.try_emplace(buttonSound->buttonId, *buttonSound);
  } else if (const auto* exports = std::get_if<swf::ExportAssets>(&tag.body)) {
    // Button sounds and names keep their first entry too. SymbolClass names share the map with
    // export names.
    for (const auto& asset : exports->assets) exported_.try_emplace(asset.name, asset.id);
  } else if (const auto* symbols = std::get_if<swf::SymbolClass>(&tag.body)) {
    for (const auto& asset : symbols->symbols) exported_.try_emplace(asset.name, asset.id);
  }
}

std::optional<std::uint16_t> MovieSound::exportedSound(const std::string& name) const {
  auto named = exported_.find(name);
  // A name bound to an id that is not a defined sound gives nothing.
  if (named == exported_.end() || !definitions_.count(named->second)) return std::nullopt;
  return named->second;
}

void MovieSound::stopAll() {
  mixer_.stopOwner(owner_);
  // Stopping the owner removed the streams' buffered samples, and restarting gives each stream a
  // fresh decoder for its next block.
  for (auto& [timeline, stream] : streams_) restart(stream);
}

SoundSamples MovieSound::samplesFor(std::uint16_t id) {
  auto cached = decoded_.find(id);
  // Each id is decoded once. A failed decode caches null too, so it is not tried again.
  if (cached != decoded_.end()) return cached->second;
  auto definition = definitions_.find(id);
  if (definition == definitions_.end()) return nullptr;
  auto samples = decodeEventSound(definition->second);
  decoded_.emplace(id, samples);
  return samples;
}

Mixer::GroupChain MovieSound::groupsOf(const engine::DisplayObject* object) {
  Mixer::GroupChain groups;
  // Walks from the object up through its parents, at most kMaxNesting + 1 levels. Each object's
  // handle address is its group id, the same id timelineRemoved drops.
  for (int depth = 0; object && depth <= engine::kMaxNesting; ++depth, object = engine::resolve(object->parent))
    groups.push_back(reinterpret_cast<Mixer::GroupId>(object->handle.get()));
  return groups;
}

Mixer::GroupChain MovieSound::groupsOf(const engine::Timeline& timeline) {
  return groupsOf(engine::resolve(timeline.owner()));
}

void MovieSound::play(std::uint16_t id, const swf::SoundInfo& info, Mixer::GroupChain groups) {
  if (!definitions_.count(id)) return;
  // Stopping needs no samples; decoding waits for the first real start.
  mixer_.startEvent(owner_, id, info.syncStop ? nullptr : samplesFor(id), info, std::move(groups));
}

void MovieSound::startSound(const engine::Timeline& timeline, const swf::StartSound& tag) {
  std::uint16_t id = tag.soundId;
  // Version 2 names the sound by class; an unknown name plays nothing.
  if (tag.version == 2) {
    auto named = exported_.find(tag.className);
    if (named == exported_.end()) return;
    id = named->second;
  }
  play(id, tag.info, groupsOf(timeline));
}

void MovieSound::buttonTransition(const engine::DisplayObject& button, std::uint16_t buttonId, int transition) {
  auto found = buttonSounds_.find(buttonId);
  // Only transitions 0..3 index the four button sounds.
  if (found == buttonSounds_.end() || transition < 0 || transition >= 4) return;
  const swf::ButtonSound& sound = found->second.sounds[static_cast<std::size_t>(transition)];
  if (sound.soundId == 0) return;
  // The button's sounds belong to the clip holding it.
  play(sound.soundId, sound.info, groupsOf(engine::resolve(button.parent)));
}

void MovieSound::restart(Stream& stream) {
  SoundShape shape{stream.head.compression, stream.head.streamRate, stream.head.stream16Bit, stream.head.streamStereo};
  stream.decoder = makeDecoder(shape);
  stream.resampler.reset();
  // A negative lastFrame keeps the next block from clearing the stream again, and segmentFrame -1
  // makes that block start a new segment. MP3 streams also drop latencySeek decoded frames first.
  stream.lastFrame = -2;
  stream.segmentFrame = -1;
  stream.skip = stream.head.compression == static_cast<std::uint8_t>(SoundCodec::Mp3)
                    ? static_cast<std::size_t>(std::max<int>(0, stream.head.latencySeek))
                    : 0;
}

void MovieSound::streamHead(const engine::Timeline& timeline, const swf::SoundStreamHead& head) {
  auto& stream = streams_[&timeline];
  if (stream.decoder && stream.head == head) return;  // the same head met again after a loop
  stream.head = head;
  restart(stream);
}

namespace {
const swf::SoundStreamBlock* streamBlockOf(const engine::Frame& frame) {
  for (const auto& tag : frame.tags)
    if (const auto* block = std::get_if<swf::SoundStreamBlock>(&tag.body)) return block;
  return nullptr;
}
}  // namespace

void MovieSound::streamBlock(const engine::Timeline& timeline, int frame, const swf::SoundStreamBlock& block) {
  auto found = streams_.find(&timeline);
  if (found == streams_.end() || !found->second.decoder) return;
  Stream& stream = found->second;
  const auto key = reinterpret_cast<Mixer::StreamKey>(&timeline);
  // A block that does not follow the previous one, such as after a jump or a loop back, drops the
  // mixer's buffer and restarts the decoder.
  const bool inOrder = frame == stream.lastFrame + 1;
  // The sound of this frame was buffered ahead and has been played out already (the
  // timeline was stopped, or the picture starved it): start over from this frame.
  const bool ranAhead = stream.segmentFrame >= 0 && frame <= stream.bufferedUpTo &&
                        mixer_.streamBacklog(owner_, key) == 0;
  if ((!inOrder || ranAhead) && stream.lastFrame >= 0) {
    mixer_.clearStream(owner_, key);
    restart(stream);
  }
  stream.lastFrame = frame;
  // A new segment records where in the stream's played count this frame's sound begins: 1000
  // frames played and 500 buffered put it at 1500.
  if (stream.segmentFrame < 0) {
    stream.segmentFrame = frame;
    stream.segmentStart = mixer_.streamPlayed(owner_, key) + mixer_.streamBacklog(owner_, key);
    stream.bufferedUpTo = frame - 1;
  }
  const auto groups = groupsOf(timeline);
  // A frame that the read-ahead has already pushed is not pushed again.
  if (frame > stream.bufferedUpTo) {
    pushBlock(stream, key, block, groups);
    stream.bufferedUpTo = frame;
  }
  // Keep a little sound of the frames ahead buffered, so that a late picture drops
  // frames instead of leaving the sound with a gap.
  const auto& frames = timeline.definition().frames;
  // The read-ahead stops at the end of the timeline or at the first frame without a block.
  while (mixer_.streamBacklog(owner_, key) < kStreamPrebuffer &&
         stream.bufferedUpTo + 1 < static_cast<int>(frames.size())) {
    const auto* next = streamBlockOf(frames[static_cast<std::size_t>(stream.bufferedUpTo + 1)]);
    if (!next) break;
    pushBlock(stream, key, *next, groups);
    ++stream.bufferedUpTo;
  }
}

void MovieSound::pushBlock(Stream& stream, Mixer::StreamKey key, const swf::SoundStreamBlock& block,
                           const Mixer::GroupChain& groups) {
  std::vector<std::int16_t> source;
  const bool mp3 = stream.head.compression == static_cast<std::uint8_t>(SoundCodec::Mp3);
  // MP3 blocks begin with the block's sample count and its seek offset.
  stream.decoder->decode(mp3 ? after(block.data, 4) : std::span<const std::uint8_t>(block.data), source);
  const auto channels = static_cast<std::size_t>(stream.decoder->channels());
  std::size_t from = 0;
  if (stream.skip > 0) {
    const std::size_t frames = source.size() / channels;
    // Latency frames are dropped across blocks: skip 1105 with 576-frame blocks drops the whole
    // first block and 529 frames of the second.
    const std::size_t dropped = std::min(stream.skip, frames);
    stream.skip -= dropped;
    from = dropped * channels;
  }
  if (!stream.resampler) stream.resampler.emplace(stream.decoder->halfHertz(), static_cast<int>(channels));
  std::vector<std::int16_t> mixed;
  stream.resampler->push(std::span<const std::int16_t>(source).subspan(from), mixed);
  // Nothing is pushed when the resampler produced no samples for this block.
  if (!mixed.empty()) mixer_.pushStream(owner_, key, mixed, groups);
}

void MovieSound::timelineRemoved(const engine::Timeline& timeline) {
  // The clip's settings go with it (another clip may come to live at its address).
  if (const auto* clip = engine::resolve(timeline.owner()))
    mixer_.dropTransform(owner_, reinterpret_cast<Mixer::GroupId>(clip->handle.get()));
  auto found = streams_.find(&timeline);
  if (found == streams_.end()) return;
  // Only the mixer's buffered samples are dropped; the mixer keeps the empty stream voice.
  mixer_.clearStream(owner_, reinterpret_cast<Mixer::StreamKey>(&timeline));
  streams_.erase(found);
}

std::optional<double> MovieSound::streamFrame(const engine::Timeline& timeline, double framesPerSecond) const {
  auto found = streams_.find(&timeline);
  if (found == streams_.end() || found->second.segmentFrame < 0 || framesPerSecond <= 0) return std::nullopt;
  const Stream& stream = found->second;
  const auto key = reinterpret_cast<Mixer::StreamKey>(&timeline);
  // With nothing buffered there is no sound to follow.
  if (mixer_.streamBacklog(owner_, key) == 0) return std::nullopt;
  const std::uint64_t played = mixer_.streamPlayed(owner_, key);
  const double heard = played > stream.segmentStart ? double(played - stream.segmentStart) : 0.0;
  // The frame is the segment's first frame plus seconds heard times frames per second:
  // segmentFrame 10 with 22050 frames heard at 12 fps gives 16.
  return stream.segmentFrame + heard * framesPerSecond / 44100.0;
}

}  // namespace plavex::sound
