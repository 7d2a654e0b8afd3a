/*
 * Reads a SWF movie while its bytes are still arriving. feed() first gathers the 8-byte file
 * header across calls, checks the signature and notes the stated body length, capped at 256 MiB.
 * It then passes the body on by signature: "FWS" bytes are stored as they come, "CWS" bytes go
 * through one zlib stream kept between calls, and "ZWS" bytes wait raw until finish() decompresses
 * them whole. parseAvailable() reads the frame header once enough body bytes exist and then hands
 * each run of complete tags to readTags(). readTags() collects the parsed tags for takeTags(), and
 * body bytes past the stated length are dropped throughout.
 */
#include "engine/core/ProgressiveParser.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/format/SwfReader.h"

namespace plavex::engine {

namespace {
// Cap on the body, 256 MiB: it limits both the stated length and every byte held so far.
constexpr std::size_t kMaxMovieBytes = std::size_t{256} << 20;

// Little-endian 32-bit read of four bytes; the top byte is widened first so that shifting it by 24
// does not overflow int.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
}  // namespace

bool looksLikeSwf(std::span<const std::uint8_t> bytes) {
  // Fewer than three bytes can't be judged, so they count as not a movie.
  if (bytes.size() < 3) return false;
  return (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W' && bytes[2] == 'S';
}

// Made on the first "CWS" body bytes; `ended` is set on stream end or on an inflate error, and
// after that later input is ignored.
struct ProgressiveParser::Inflater {
  z_stream stream{};
  bool ended = false;
  Inflater() { inflateInit(&stream); }
  ~Inflater() { inflateEnd(&stream); }
};

ProgressiveParser::ProgressiveParser() = default;
ProgressiveParser::~ProgressiveParser() = default;

void ProgressiveParser::fail(std::string message) {
  // Only the first error is kept, so a later failure cannot hide the first cause.
  if (error_.empty()) error_ = std::move(message);
}

int ProgressiveParser::percent() const {
  // Until the header is read the total is unknown, so progress stays at 0.
  if (failed() || !header_) return 0;
  if (finished_ || endReached_) return 100;
  const std::size_t total = bodyLimit();
  if (total == 0) return 1;
  // Counts parsed and buffered bytes, the header body included. Example: limit 1000, 13 header
  // bytes consumed plus 487 buffered gives 50; 1 and 99 stay reserved for begun and not yet done.
  auto done = bodyConsumed_ + body_.size();
  int p = static_cast<int>(done * 100 / total);
  return std::clamp(p, 1, 99);
}

void ProgressiveParser::feed(std::span<const std::uint8_t> bytes) {
  if (failed() || finished_ || bytes.empty()) return;
  std::size_t i = 0;
  while (head_.size() < 8 && i < bytes.size()) head_.push_back(bytes[i++]);
  // The signature is checked as soon as three bytes are in, before the length has arrived.
  if (head_.size() >= 3 && !looksLikeSwf(head_)) {
    fail("not a SWF movie");
    return;
  }
  if (head_.size() < 8) return;
  if (!bodyTotal_) {
    std::uint32_t length = le32(head_.data() + 4);
    // The stated length includes the 8-byte header: a length of 1000 gives a body of 992, and any
    // length of 8 or less gives 0. It is set once only.
    bodyTotal_ = length > 8 ? std::min<std::size_t>(length - 8, kMaxMovieBytes) : 0;
  }
  const std::uint8_t* rest = bytes.data() + i;
  std::size_t restSize = bytes.size() - i;
  // A feed that only completes the header parses nothing yet.
  if (restSize == 0) return;
  switch (head_[0]) {
    case 'F': appendBody(rest, restSize); break;
    case 'C': {
      if (!inflater_) inflater_ = std::make_unique<Inflater>();
      if (inflater_->ended) break;
      auto& s = inflater_->stream;
      // zlib takes a non-const input pointer but only reads through it.
      s.next_in = const_cast<Bytef*>(rest);
      s.avail_in = static_cast<uInt>(restSize);
      // One feed may inflate to more than this 64 KiB buffer, so the loop drains the input a
      // buffer at a time.
      std::uint8_t out[1 << 16];
      while (s.avail_in > 0) {
        s.next_out = out;
        s.avail_out = sizeof out;
        int rc = inflate(&s, Z_NO_FLUSH);
        // Output is appended before rc is checked, so bytes from the last call or from a failing
        // call are kept.
        appendBody(out, sizeof out - s.avail_out);
        if (rc == Z_STREAM_END) {
          inflater_->ended = true;
          break;
        }
        if (rc != Z_OK) {
          // Damaged compressed data: play what came out so far.
          inflater_->ended = true;
          break;
        }
        // appendBody() fails once the size cap is passed; inflating further would be wasted.
        if (failed()) return;
      }
      break;
    }
    // Only "ZWS" reaches here; its bytes are decompressed in finish().
    default: raw_.insert(raw_.end(), rest, rest + restSize); break;
  }
  parseAvailable();
}

void ProgressiveParser::appendBody(const std::uint8_t* data, std::size_t size) {
  // The cap counts consumed and buffered bytes as well, not just this piece.
  if (bodyConsumed_ + body_.size() + size > kMaxMovieBytes) {
    fail("movie too large");
    return;
  }
  // Until the header is read its size is unknown, so nothing is cut yet.
  if (header_) {
    const std::size_t have = bodyConsumed_ + body_.size();
    const std::size_t limit = bodyLimit();
    // Clips at the stated length. Example: limit 992, 990 held, 10 new bytes: only 2 are kept.
    size = have >= limit ? 0 : std::min(size, limit - have);
  }
  body_.insert(body_.end(), data, data + size);
  // Counts only the bytes kept after clipping.
  received_ += size;
}

// Bytes past the length the file header states are not part of the movie, even when
// that length is too small for the header itself: such a movie has its stage and
// frame rate but no tags. A zero length therefore plays nothing.
std::size_t ProgressiveParser::bodyLimit() const {
  // Never below the header body's size, so `bodyLimit() - need` in parseAvailable() cannot wrap.
  return std::max(bodyTotal_.value_or(0), headerBody_.size());
}

void ProgressiveParser::parseAvailable() {
  if (failed() || endReached_) return;
  if (!header_) {
    if (body_.size() < 1) return;
    // The rectangle starts with a 5-bit field width, then four fields of that width; 4 bytes of
    // frame rate and count follow. Example: nbits 15 gives 65 bits, so 9 bytes, and need is 13.
    int nbits = body_[0] >> 3;
    std::size_t rectBytes = (5 + 4 * static_cast<std::size_t>(nbits) + 7) / 8;
    std::size_t need = rectBytes + 4;
    if (body_.size() < need) return;
    // Builds a small uncompressed file (signature forced to 'F', original version and length) so
    // readSwfHeader reads only the header.
    std::vector<std::uint8_t> probe(head_);
    probe[0] = 'F';
    probe.insert(probe.end(), body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(need));
    auto h = swf::readSwfHeader(std::span<const std::uint8_t>(probe));
    if (!h.header) {
      fail(h.error.empty() ? "damaged movie header" : h.error);
      return;
    }
    header_ = *h.header;
    // The probe said "FWS"; the movie's real signature letter is put back.
    header_->signature = std::string(1, char(head_[0])) + "WS";
    // Kept so readTags() can put it in front of each run of tags.
    headerBody_.assign(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(need));
    body_.erase(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(need));
    bodyConsumed_ = need;
    // What arrived with the header may already run past the stated length.
    const std::size_t tagBytes = bodyLimit() - need;
    // Trimming here also takes the dropped bytes back out of received_.
    if (body_.size() > tagBytes) {
      received_ -= body_.size() - tagBytes;
      body_.resize(tagBytes);
    }
  }
  // Complete tags at the front of what has arrived.
  std::size_t pos = 0;
  bool sawEnd = false;
  while (true) {
    // A tag header holds the code in its upper 10 bits and the length in its low 6; a length of
    // 0x3F means a 32-bit length follows.
    if (body_.size() - pos < 2) break;
    std::uint16_t codeAndLength = static_cast<std::uint16_t>(body_[pos] | (body_[pos + 1] << 8));
    std::uint16_t code = codeAndLength >> 6;
    std::size_t length = codeAndLength & 0x3F;
    std::size_t headerSize = 2;
    if (length == 0x3F) {
      if (body_.size() - pos < 6) break;
      length = le32(&body_[pos + 2]);
      headerSize = 6;
    }
    // End tag: the rest of the body is never parsed and is cleared below.
    if (code == 0) {
      sawEnd = true;
      break;
    }
    // The tag is not complete yet; the scan stops and waits for more bytes.
    if (length > body_.size() - pos - headerSize) break;
    pos += headerSize + length;
  }
  // Only the prefix of complete tags is handed on; partial tags stay in body_.
  if (pos > 0) readTags(pos);
  // At the stated length the movie ends, End tag or not: a tag cut off there never completes.
  if (sawEnd || bodyConsumed_ + body_.size() >= bodyLimit()) {
    endReached_ = true;
    body_.clear();
  }
}

// Reads the first `pos` bytes of the body, complete tags, as a movie of their own.
void ProgressiveParser::readTags(std::size_t pos) {
  std::vector<std::uint8_t> chunk;
  chunk.reserve(8 + headerBody_.size() + pos + 2);
  // Uncompressed header with the original version byte; the length is patched in once the size is
  // known.
  chunk.insert(chunk.end(), {'F', 'W', 'S', head_[3], 0, 0, 0, 0});
  chunk.insert(chunk.end(), headerBody_.begin(), headerBody_.end());
  chunk.insert(chunk.end(), body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Two zero bytes form an End tag, closing the small movie.
  chunk.push_back(0);
  chunk.push_back(0);
  std::uint32_t len = static_cast<std::uint32_t>(chunk.size());
  std::memcpy(&chunk[4], &len, 4);
  auto result = swf::readSwf(std::span<const std::uint8_t>(chunk));
  // Tags are appended in file order after any not yet taken.
  for (auto& tag : result.movie.tags) tags_.push_back(std::move(tag));
  body_.erase(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(pos));
  bodyConsumed_ += pos;
}

void ProgressiveParser::finish() {
  if (finished_) return;
  // Only a "ZWS" movie whose 8 header bytes all arrived is decompressed, all at once, from header
  // plus raw bytes.
  if (!failed() && head_.size() >= 3 && looksLikeSwf(head_) && head_[0] == 'Z' && head_.size() == 8) {
    std::vector<std::uint8_t> whole(head_);
    whole.insert(whole.end(), raw_.begin(), raw_.end());
    auto body = swf::decompressBody(std::span<const std::uint8_t>(whole));
    raw_.clear();
    appendBody(body.body.data(), body.body.size());
  }
  parseAvailable();
  // A missing header is only an error now that no more bytes come; fewer than three bytes means
  // nothing usable arrived.
  if (!failed() && !header_) fail(head_.size() < 3 ? "no data" : "movie header is truncated");
  // From here on, feed() and finish() do nothing.
  finished_ = true;
}

std::vector<swf::Tag> ProgressiveParser::takeTags() {
  std::vector<swf::Tag> out;
  // Swapping hands the tags over and leaves the list empty for the next batch.
  out.swap(tags_);
  return out;
}

}  // namespace plavex::engine
