/*
 * Decodes the frames of one embedded video stream into 32-bit pixel pictures through libavcodec.
 * create maps the stream's codec number to a libavcodec decoder, allocates a frame and a packet,
 * and opens a single-threaded context. decode handles skip frames and checks H.263 headers, then
 * convert sends a padded copy of the frame, receives exactly one picture, and turns BGR24 or YUV
 * 4:2:0 output into a Picture, running the VP6 post-filter or H.263 deblocking first when asked.
 * The last good picture is kept for skip frames; reset clears it and flushes the codec. isKeyFrame
 * reads raw frame bytes without decoding.
 */
#include "engine/video/VideoDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/video/Deblocking.h"
#include "engine/video/SorensonHeader.h"
#include "engine/video/YuvToRgba.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace plavex::engine::video {

namespace {
// Any value outside the five Codec enumerators, such as 7, falls out of the switch and yields
// AV_CODEC_ID_NONE, which callers treat as unsupported.
AVCodecID codecIdFor(std::uint8_t id) {
  switch (static_cast<Codec>(id)) {
    case Codec::SorensonH263: return AV_CODEC_ID_FLV1;
    case Codec::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case Codec::Vp6: return AV_CODEC_ID_VP6F;
    case Codec::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case Codec::ScreenVideo2: return AV_CODEC_ID_FLASHSV2;
  }
  return AV_CODEC_ID_NONE;
}

// The buffer starts zeroed and has the library's maximum message size, so the result is a
// terminated string even for unknown codes.
std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// The caller must keep at + 1 in range. Example: bytes 0x01, 0x40 give 320.
std::uint32_t readBe16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) << 8 | d[at + 1];
}

// Screen Video: every block of the frame is present (v2: and none refers to the last frame).
bool screenFrameIsComplete(std::span<const std::uint8_t> data, bool version2) {
  // The header is two 16-bit words, each holding a 4-bit block size code above a 12-bit image
  // dimension.
  if (data.size() < 4) return false;
  const std::uint32_t w0 = readBe16(data, 0), h0 = readBe16(data, 2);
  // Block side is 16 * (code + 1), so code 0 gives 16 and code 15 gives 256. Example: w0 = 0x1140
  // gives 32-pixel blocks and a width of 320.
  const int blockW = 16 * (static_cast<int>(w0 >> 12) + 1), imageW = static_cast<int>(w0 & 0xfff);
  const int blockH = 16 * (static_cast<int>(h0 >> 12) + 1), imageH = static_cast<int>(h0 & 0xfff);
  if (imageW == 0 || imageH == 0) return false;
  std::size_t pos = 4;
  if (version2) {
    if (pos >= data.size()) return false;
    const std::uint8_t flags = data[pos++];
    if (flags & 0x01) return false;  // has palette info: not handled as a key frame
  }
  // Both directions round up: 320 x 240 with 32 x 32 blocks gives 10 * 8 = 80 blocks.
  const int blocks = ((imageW + blockW - 1) / blockW) * ((imageH + blockH - 1) / blockH);
  for (int i = 0; i < blocks; ++i) {
    if (pos + 2 > data.size()) return false;
    const std::uint32_t size = readBe16(data, pos);
    pos += 2;
    // A zero-size block carries no data, so the picture cannot stand on its own.
    if (size == 0) return false;
    if (version2) {
      if (pos >= data.size()) return false;
      const std::uint8_t flags = data[pos];
      if (flags & 0x04 || flags & 0x02 || flags & 0x01) return false;  // diff block or primed by another
    }
    // This skips the block's payload. An overrun is caught by the next block's size-field check.
    pos += size;
  }
  return true;
}

// This wraps the frame's plane and stride without copying, so it is valid only while the frame
// still holds its buffers.
PlaneView plane(const AVFrame& f, int index, int width, int height) {
  return PlaneView{f.data[index], f.linesize[index], width, height};
}

// A copy of one plane, `width` x `height` from its top-left corner.
std::vector<std::uint8_t> copyPlane(const AVFrame& f, int index, int width, int height) {
  // Rows are packed tightly (stride = width), which drops libavcodec's line padding.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * width, f.data[index] + static_cast<std::ptrdiff_t>(y) * f.linesize[index],
                static_cast<std::size_t>(width));
  return out;
}

// Each pixel is packed as opaque 0xAARRGGBB from the B, G, R byte triple. Example: bytes 10, 20,
// 30 give 0xff1e140a.
Picture fromBgr24(const AVFrame& f, int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
    for (int x = 0; x < width; ++x)
      p.pixels[static_cast<std::size_t>(y) * width + x] = 0xff000000u | static_cast<std::uint32_t>(row[3 * x + 2]) << 16 |
                                                          static_cast<std::uint32_t>(row[3 * x + 1]) << 8 | row[3 * x];
  }
  return p;
}
}  // namespace

// This returns true exactly for the codecs create can map, which says nothing about whether the
// decoder is present in the linked libavcodec.
bool isSupportedCodec(std::uint8_t codecId) { return codecIdFor(codecId) != AV_CODEC_ID_NONE; }

// The steps run in order: the codec is checked, a decoder is found, then frame and packet are
// allocated (they may be null), and the context is opened last. Any failure returns a null decoder
// with a message, and the unique_ptr frees what was made.
VideoDecoder::Created VideoDecoder::create(const StreamFormat& format) {
  const AVCodecID id = codecIdFor(format.codecId);
  if (id == AV_CODEC_ID_NONE) return {nullptr, "unsupported video codec " + std::to_string(format.codecId)};
  if (!avcodec_find_decoder(id)) return {nullptr, std::string("no decoder for ") + avcodec_get_name(id)};
  // The constructor is private, so make_unique cannot reach it. The decoder starts with no context
  // until openContext supplies one.
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(format, nullptr));
  if (!decoder->frame_ || !decoder->packet_) return {nullptr, "out of memory"};
  if (!decoder->openContext()) return {nullptr, std::string("cannot open the ") + avcodec_get_name(id) + " decoder"};
  return {std::move(decoder), {}};
}

VideoDecoder::VideoDecoder(StreamFormat format, CodecContextHandle context)
    : format_(format), context_(std::move(context)), frame_(makeFrame()), packet_(makePacket()) {}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::openContext() {
  const AVCodec* codec = avcodec_find_decoder(codecIdFor(format_.codecId));
  CodecContextHandle context(avcodec_alloc_context3(codec));
  if (!context) return false;
  context->thread_count = 1;  // one picture out for each packet in, at once
  // This caps width * height at 4096 * 4096, so libavcodec rejects larger coded pictures itself.
  context->max_pixels = static_cast<std::int64_t>(kMaxVideoSide) * kMaxVideoSide;
  // The floating-point AAN IDCT rounds H.263 blocks as the reference player does (the
  // default and the integer one are off by one here and there).
  if (static_cast<Codec>(format_.codecId) == Codec::SorensonH263) context->idct_algo = FF_IDCT_FAAN;
  // The declared size is passed only when both sides are in (0, 4096]. Otherwise the decoder
  // learns the size from the stream.
  if (format_.width > 0 && format_.height > 0 && format_.width <= kMaxVideoSide && format_.height <= kMaxVideoSide) {
    context->width = format_.width;
    context->height = format_.height;
  }
  // On failure the handle frees the context and context_ stays empty.
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
  context_ = std::move(context);
  return true;
}

// Dropping last_ turns the next skip frame into an error until a picture decodes. The flush
// discards the reference pictures, so decoding must resume at a key frame.
void VideoDecoder::reset() {
  last_ = Picture{};
  if (context_) avcodec_flush_buffers(context_.get());
}

bool VideoDecoder::isKeyFrame(std::uint8_t codecId, std::span<const std::uint8_t> data) {
  switch (static_cast<Codec>(codecId)) {
    case Codec::SorensonH263: {
      auto h = parseSorensonHeader(data);
      return h && h->type == SorensonHeader::Type::Intra;
    }
    // For VP6 a key frame has the top bit of the first byte clear. VP6 alpha tests the same bit in
    // its fourth byte, after three leading bytes.
    case Codec::Vp6: return !data.empty() && (data[0] & 0x80) == 0;
    case Codec::Vp6Alpha: return data.size() > 3 && (data[3] & 0x80) == 0;
    case Codec::ScreenVideo: return screenFrameIsComplete(data, false);
    case Codec::ScreenVideo2: return screenFrameIsComplete(data, true);
  }
  return false;
}

DecodeResult VideoDecoder::decode(std::span<const std::uint8_t> data) {
  // An empty frame, or a VP6 alpha frame with nothing past its three leading bytes, counts as a
  // skip frame.
  const bool skip = data.empty() || (static_cast<Codec>(format_.codecId) == Codec::Vp6Alpha && data.size() <= 3);
  if (skip) {
    // Before any picture there is nothing to repeat, so a skip frame here is reported as an error.
    if (last_.empty()) return {{}, "a skipped frame before any picture"};
    return {last_, {}};
  }
  if (static_cast<Codec>(format_.codecId) == Codec::SorensonH263) {
    auto h = parseSorensonHeader(data);
    if (!h) return {{}, "broken H.263 picture header"};
    // This check happens before decoding, so a header cannot make the decoder size buffers beyond
    // the limit.
    if (h->width > kMaxVideoSide || h->height > kMaxVideoSide) return {{}, "H.263 picture too large"};
  }
  DecodeResult result = convert(data);
  // Only successful pictures become the picture that skip frames repeat.
  if (result.ok()) last_ = result.picture;
  return result;
}

DecodeResult VideoDecoder::convert(std::span<const std::uint8_t> data) {
  // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end: give it a padded copy.
  if (data.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return {{}, "frame too large"};
  // This releases anything left from an earlier call before the packet is reused.
  av_packet_unref(packet_.get());
  if (av_new_packet(packet_.get(), static_cast<int>(data.size())) < 0) return {{}, "out of memory"};
  std::memcpy(packet_->data, data.data(), data.size());
  int rc = avcodec_send_packet(context_.get(), packet_.get());
  // The packet is released right after sending, so it holds no data between calls.
  av_packet_unref(packet_.get());
  if (rc < 0) return {{}, "decoding failed: " + avError(rc)};
  // With one thread the picture for this packet comes out at once. EAGAIN means the packet
  // produced none.
  rc = avcodec_receive_frame(context_.get(), frame_.get());
  if (rc < 0) return {{}, rc == AVERROR(EAGAIN) ? std::string("no picture in the frame") : "decoding failed: " + avError(rc)};
  // This guard unreferences the frame on every return below, after the pixels have been copied
  // into a Picture.
  struct Unref {
    AVFrame* f;
    ~Unref() { av_frame_unref(f); }
  } unref{frame_.get()};
  const AVFrame& f = *frame_;
  if (f.width <= 0 || f.height <= 0) return {{}, "empty picture"};
  // The output is cropped to the declared size when that is smaller. Example: declared 320 x 240
  // with coded 336 x 240 gives 320 x 240. A declared 0 takes the coded size.
  const int width = format_.width > 0 ? std::min(format_.width, f.width) : f.width;
  const int height = format_.height > 0 ? std::min(format_.height, f.height) : f.height;
  // Chroma dimensions round up: width 321 gives 161 chroma columns.
  const int fcw = (f.width + 1) / 2, fch = (f.height + 1) / 2;
  switch (f.format) {
    case AV_PIX_FMT_BGR24: return {fromBgr24(f, width, height), {}};
    case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUV420P: {
      Yuv420View view{plane(f, 0, f.width, f.height), plane(f, 1, fcw, fch), plane(f, 2, fcw, fch), {}};
      if (f.format == AV_PIX_FMT_YUVA420P) view.alpha = plane(f, 3, f.width, f.height);
      const auto codec = static_cast<Codec>(format_.codecId);
      if ((codec == Codec::Vp6 || codec == Codec::Vp6Alpha) && format_.deblocking >= 2) {
        // The filter is made once, lazily. If creation returns null, the plain path below is used
        // instead.
        if (!postFilter_) postFilter_ = Vp6PostFilter::create(format_.deblocking);
        if (postFilter_) {
          // The filters work on the whole coded picture (whole blocks), then it is cropped.
          const int codedW = std::max(f.width, context_->coded_width), codedH = std::max(f.height, context_->coded_height);
          Yuv420View coded{plane(f, 0, codedW, codedH), plane(f, 1, codedW / 2, codedH / 2), plane(f, 2, codedW / 2, codedH / 2),
                           view.alpha};
          // The frame is non-empty here (skip frames returned earlier). Bits 1-6 are taken: byte
          // 0x46 gives (0x46 >> 1) & 0x3f = 35.
          const int quantizer = (data[codec == Codec::Vp6Alpha ? 3 : 0] >> 1) & 0x3f;
          Picture p = yuv420ToPicture(postFilter_->apply(coded, quantizer), width, height);
          if (p.empty()) return {{}, "unexpected picture layout"};
          return {std::move(p), {}};
        }
      }
      bool deblock = false;
      int strength = 0;
      // Level 1 turns deblocking off, 0 follows the picture header's own flag, and 2 or more
      // forces it on.
      if (codec == Codec::SorensonH263 && format_.deblocking != 1) {
        auto h = parseSorensonHeader(data);
        deblock = h && (format_.deblocking >= 2 || h->deblocking);
        // Strength comes from the header's quantizer. A strength of 0 means the unfiltered path
        // below.
        if (h) strength = deblockingStrength(h->quantizer);
      }
      if (!deblock || strength == 0) {
        Picture p = yuv420ToPicture(view, width, height);
        if (p.empty()) return {{}, "unexpected picture layout"};
        return {std::move(p), {}};
      }
      // The filter runs over the whole coded picture, on copies (the decoder keeps its references).
      auto y = copyPlane(f, 0, f.width, f.height);
      auto u = copyPlane(f, 1, fcw, fch);
      auto v = copyPlane(f, 2, fcw, fch);
      // The strides equal the widths because the copies are packed.
      deblockPlane(y.data(), f.width, f.width, f.height, strength);
      deblockPlane(u.data(), fcw, fcw, fch, strength);
      deblockPlane(v.data(), fcw, fcw, fch, strength);
      Yuv420View filtered{{y.data(), f.width, f.width, f.height}, {u.data(), fcw, fcw, fch}, {v.data(), fcw, fcw, fch}, {}};
      Picture p = yuv420ToPicture(filtered, width, height);
      if (p.empty()) return {{}, "unexpected picture layout"};
      return {std::move(p), {}};
    }
    // Any other output format is reported by its number.
    default: return {{}, std::string("unexpected pixel format ") + std::to_string(f.format)};
  }
}

}  // namespace plavex::engine::video
