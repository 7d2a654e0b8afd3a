#pragma once
// ID3 tags of MP3 files: version 2 (2.2, 2.3, 2.4) at the start, version 1 in the last
// 128 bytes. Texts come out as UTF-8. Broken tags give what could be read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plavex::sound {

struct Id3Frame {
  std::string id;    // four characters ("TIT2", "COMM"); 2.2 names become their 2.3 names
  std::string text;  // a comment's text without its language and description
};

// The text and comment frames of a tag, in file order.
struct Id3Tag {
  std::vector<Id3Frame> frames;
};

// Bytes an ID3 v2 tag takes at the start of `data` (header and footer included); 0 when
// there is none. Needs the 10 header bytes only.
std::size_t id3v2Length(std::span<const std::uint8_t> data);
// The tag at the start of `data` (which must hold all of it); nothing without one.
std::optional<Id3Tag> readId3v2(std::span<const std::uint8_t> data);
// The ID3 v1 tag ending `file`, as frames named like version 2's (TIT2, TPE1, TALB,
// TYER, COMM, TRCK, TCON); nothing without one.
std::optional<Id3Tag> readId3v1(std::span<const std::uint8_t> file);

// The name the player gives a frame besides its own (TIT2: "songname"); empty when none.
std::string id3PropertyAlias(const std::string& frameId);

}  // namespace plavex::sound
