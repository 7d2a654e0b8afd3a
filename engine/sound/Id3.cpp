/*
 * Reads ID3 tags from MP3 data into lists of frame ids and their text: version 2 tags from the
 * start of the data and version 1 tags from its last 128 bytes. id3v2Length measures how far a
 * version 2 tag runs, so callers can skip past it. readId3v2 walks that tag's frames, renames
 * version 2.2 ids to their four-letter forms and keeps only text frames and comments. readId3v1
 * builds the same frame ids from the older tag's fixed fields, and id3PropertyAlias maps seven of
 * those ids to short property names.
 */
#include "engine/sound/Id3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/format/Utf16.h"

namespace plavex::sound {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t syncsafe(Bytes b) {
  // Joins four 7-bit groups, dropping each byte's high bit: 00 00 02 01 gives 2 << 7 | 1 = 257.
  return std::uint32_t(b[0] & 0x7f) << 21 | std::uint32_t(b[1] & 0x7f) << 14 | std::uint32_t(b[2] & 0x7f) << 7 |
         std::uint32_t(b[3] & 0x7f);
}

std::uint32_t bigEndian(Bytes b) {
  std::uint32_t v = 0;
  for (std::uint8_t byte : b) v = v << 8 | byte;
  return v;
}

std::string latin1(Bytes b) {
  std::string out;
  for (std::uint8_t c : b) swf::appendUtf8(out, c);
  return out;
}

std::string utf16(Bytes b, bool bigEndianOrder) {
  std::u16string units;
  std::size_t i = 0;
  // A leading byte-order mark overrides the order the encoding implies and is skipped. A trailing
  // odd byte is ignored.
  if (b.size() >= 2 && ((b[0] == 0xff && b[1] == 0xfe) || (b[0] == 0xfe && b[1] == 0xff))) {
    bigEndianOrder = b[0] == 0xfe;
    i = 2;
  }
  for (; i + 1 < b.size(); i += 2)
    units.push_back(static_cast<char16_t>(bigEndianOrder ? b[i] << 8 | b[i + 1] : b[i + 1] << 8 | b[i]));
  return swf::fromUtf16(units);
}

bool wide(std::uint8_t encoding) { return encoding == 1 || encoding == 2; }

// Where the string starting at `from` ends (its terminator, or the end).
std::size_t terminator(Bytes b, std::size_t from, std::uint8_t encoding) {
  if (wide(encoding)) {
    // Wide text ends at a zero pair on an even step from `from`, so a zero byte that ends one unit
    // and another zero byte that starts the next do not end it.
    for (std::size_t i = from; i + 1 < b.size(); i += 2)
      if (b[i] == 0 && b[i + 1] == 0) return i;
    return b.size();
  }
  for (std::size_t i = from; i < b.size(); ++i)
    if (b[i] == 0) return i;
  return b.size();
}

std::string decodeText(Bytes b, std::uint8_t encoding) {
  // The text is cut at its first terminator before decoding, so a frame holding several strings
  // gives only the first.
  b = b.first(terminator(b, 0, encoding));
  switch (encoding) {
    case 1: return utf16(b, false);
    case 2: return utf16(b, true);
    // Encoding 3 is copied as UTF-8 unchanged; 0 and any unknown value are read as Latin-1.
    case 3: return std::string(b.begin(), b.end());
    default: return latin1(b);
  }
}

// 2.2 frame names and the 2.3 names they became.
constexpr std::array<std::pair<const char*, const char*>, 14> kOldNames{{{"TT2", "TIT2"}, {"TT3", "TIT3"},
                                                                        {"TP1", "TPE1"}, {"TP2", "TPE2"},
                                                                        {"TAL", "TALB"}, {"TYE", "TYER"},
                                                                        {"TCO", "TCON"}, {"TRK", "TRCK"},
                                                                        {"COM", "COMM"}, {"TCM", "TCOM"},
                                                                        {"TPA", "TPOS"}, {"TLE", "TLEN"},
                                                                        {"TOA", "TOAL"}, {"TOR", "TORY"}}};

std::string newName(const std::string& id) {
  // Only three-letter ids are mapped. A 2.2 id outside the table keeps its three letters and then
  // fails readFrame's four-letter test.
  if (id.size() != 3) return id;
  for (const auto& [old, renamed] : kOldNames)
    if (id == old) return renamed;
  return id;
}

std::optional<Id3Frame> readFrame(const std::string& id, Bytes body) {
  if (body.empty()) return std::nullopt;
  const std::uint8_t encoding = body[0];
  if (id == "COMM") {
    // Encoding, a three-letter language, a description, then the text.
    if (body.size() < 4) return std::nullopt;
    // The description starts after the encoding byte and the three-letter language, and the text
    // starts past the description's one- or two-byte terminator. A description with no terminator
    // leaves the text empty.
    const std::size_t end = terminator(body, 4, encoding);
    const std::size_t textAt = std::min(body.size(), end + (wide(encoding) ? 2 : 1));
    return Id3Frame{id, decodeText(body.subspan(textAt), encoding)};
  }
  // Any other four-letter id starting with T, except TXXX, is text after its encoding byte; every
  // other frame is dropped.
  if (id.size() == 4 && id[0] == 'T' && id != "TXXX") return Id3Frame{id, decodeText(body.subspan(1), encoding)};
  return std::nullopt;
}

}  // namespace

std::size_t id3v2Length(Bytes data) {
  // Needs the 10-byte header, the "ID3" mark, a version byte other than 0xff and size bytes with
  // clear high bits; otherwise the result is 0, meaning no tag. The length counts the header, the
  // syncsafe body size and a 10-byte footer when flag 0x10 is set: a size of 257 gives 267, or 277
  // with a footer.
  if (data.size() < 10 || std::memcmp(data.data(), "ID3", 3) != 0 || data[3] == 0xff) return 0;
  for (int i = 6; i < 10; ++i)
    if (data[i] & 0x80) return 0;
  const bool footer = data[5] & 0x10;
  return 10 + syncsafe(data.subspan(6, 4)) + (footer ? 10 : 0);
}

std::optional<Id3Tag> readId3v2(Bytes data) {
  const std::size_t length = id3v2Length(data);
  if (length == 0) return std::nullopt;
  const int version = data[3];
  const std::uint8_t flags = data[5];
  // The body is clipped to the bytes present, so a truncated tag is read as far as it goes.
  Bytes body = data.subspan(10, std::min<std::size_t>(data.size(), 10 + syncsafe(data.subspan(6, 4))) - 10);
  // Skip the extended header.
  if ((flags & 0x40) && version >= 3 && body.size() >= 4) {
    // Version 4 stores the extended header's whole size as syncsafe. Version 3 stores a plain size
    // that leaves out its own four bytes, hence the +4.
    const std::size_t extended = version == 4 ? syncsafe(body.first(4)) : bigEndian(body.first(4)) + 4;
    body = body.subspan(std::min(extended, body.size()));
  }
  Id3Tag tag;
  // Version 2.2 frames have a 3-byte id and a 3-byte size. Later versions have a 4-byte id, a
  // 4-byte size (syncsafe only in version 4) and two flag bytes.
  const std::size_t idLength = version == 2 ? 3 : 4, headerLength = version == 2 ? 6 : 10;
  std::size_t at = 0;
  while (at + headerLength <= body.size()) {
    if (body[at] == 0) break;  // padding
    std::string id(reinterpret_cast<const char*>(body.data() + at), idLength);
    std::size_t size = version == 2   ? bigEndian(body.subspan(at + 3, 3))
                       : version == 4 ? syncsafe(body.subspan(at + 4, 4))
                                      : bigEndian(body.subspan(at + 4, 4));
    const std::size_t start = at + headerLength;
    // A frame claiming more bytes than remain is cut at the body's end, and this also ends the
    // loop.
    size = std::min(size, body.size() - start);
    if (auto frame = readFrame(newName(id), body.subspan(start, size))) tag.frames.push_back(std::move(*frame));
    at = start + size;
  }
  return tag;
}

std::optional<Id3Tag> readId3v1(Bytes file) {
  if (file.size() < 128) return std::nullopt;
  Bytes t = file.last(128);
  if (std::memcmp(t.data(), "TAG", 3) != 0) return std::nullopt;
  auto field = [&](std::size_t at, std::size_t length) {
    Bytes b = t.subspan(at, length);
    // Each field is cut at its first zero before trailing spaces are trimmed.
    std::size_t end = terminator(b, 0, 0);
    while (end > 0 && b[end - 1] == ' ') --end;  // fields are padded with spaces or zeros
    return latin1(b.first(end));
  };
  Id3Tag tag;
  tag.frames = {{"TIT2", field(3, 30)}, {"TPE1", field(33, 30)}, {"TALB", field(63, 30)}, {"TYER", field(93, 4)}};
  // Version 1.1 keeps the track number in the comment's last byte.
  const bool hasTrack = t[125] == 0 && t[126] != 0;
  tag.frames.push_back({"COMM", field(97, hasTrack ? 28 : 30)});
  // The track and genre are raw byte values written as decimal text: a genre byte of 17 gives
  // "17".
  if (hasTrack) tag.frames.push_back({"TRCK", std::to_string(t[126])});
  tag.frames.push_back({"TCON", std::to_string(t[127])});
  return tag;
}

std::string id3PropertyAlias(const std::string& frameId) {
  static constexpr std::array<std::pair<const char*, const char*>, 7> kAliases{{{"TIT2", "songname"},
                                                                               {"TPE1", "artist"},
                                                                               {"TALB", "album"},
                                                                               {"TYER", "year"},
                                                                               {"COMM", "comment"},
                                                                               {"TRCK", "track"},
                                                                               {"TCON", "genre"}}};
  for (const auto& [id, alias] : kAliases)
    if (frameId == id) return alias;
  // Any other frame id gives an empty string.
  return {};
}

}  // namespace plavex::sound
