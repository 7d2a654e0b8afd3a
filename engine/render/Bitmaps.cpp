/*
 * Decodes a bitmap definition into a premultiplied QImage. JPEG data is first cleaned of a stray
 * marker pair and, for version 1, merged with the shared tables; Qt's loader then decodes it, and
 * a zlib alpha plane is applied for versions 3 and 4. Lossless data is inflated and expanded from
 * palette, 15-bit or 32-bit pixels. Both paths use inflateAll, which caps its output at a size the
 * caller gives. decodeBitmap picks the path from the variant the definition holds.
 */
#include "engine/render/Bitmaps.h"

#include <zlib.h>

#include <algorithm>

namespace plavex::engine::render {

namespace {

// Pixel cap on lossless bitmaps: 4096 × 4096 pixels at 4 bytes each is 64 MB.
constexpr std::size_t kMaxPixels = 4096u * 4096u;  // 64 MB decoded

// Some writers put an extra end/start marker pair at the front of the data.
swf::Bytes withoutBogusMarkers(const swf::Bytes& data) {
  // Works on a copy, so the caller's bytes stay untouched, and removes only the first FF D9 FF D8
  // run it finds.
  swf::Bytes out = data;
  for (std::size_t i = 0; i + 3 < out.size(); ++i) {
    if (out[i] == 0xFF && out[i + 1] == 0xD9 && out[i + 2] == 0xFF && out[i + 3] == 0xD8) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + 4));
      break;
    }
  }
  return out;
}

swf::Bytes mergeTables(const swf::Bytes& tables, const swf::Bytes& image) {
  // Tables shorter than 4 bytes count as absent, and the image is returned as it came.
  if (tables.size() < 4) return image;
  swf::Bytes t = withoutBogusMarkers(tables);
  swf::Bytes im = withoutBogusMarkers(image);
  // tables: SOI ... EOI; image: SOI ... EOI  ->  SOI tables image-without-SOI
  if (t.size() >= 2 && t[t.size() - 2] == 0xFF && t[t.size() - 1] == 0xD9) t.resize(t.size() - 2);
  // The image's first two bytes are dropped only when they are FF D8, so the merged stream keeps a
  // single start marker, the one from the tables.
  std::size_t skip = (im.size() >= 2 && im[0] == 0xFF && im[1] == 0xD8) ? 2 : 0;
  t.insert(t.end(), im.begin() + static_cast<std::ptrdiff_t>(skip), im.end());
  return t;
}

// Colours with their own alpha (PNG and GIF data) are multiplied by it rounding down, as
// the movie's own bitmaps hold them; the painter's conversion would round to nearest.
QImage premultipliedRoundingDown(const QImage& straight) {
  QImage out(straight.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < straight.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      const int a = qAlpha(src[x]);
      // Integer division truncates: c = 1, a = 128 gives 128 / 255 = 0, where rounding to nearest
      // would give 1.
      auto scaled = [a](int c) { return c * a / 255; };
      dst[x] = qRgba(scaled(qRed(src[x])), scaled(qGreen(src[x])), scaled(qBlue(src[x])), a);
    }
  }
  return out;
}

QImage decodeJpeg(const swf::DefineBitsJpeg& jpeg, const swf::Bytes& tables) {
  // Only version 1 takes the shared tables; later versions carry their own.
  swf::Bytes data = jpeg.version == 1 ? mergeTables(tables, jpeg.imageData) : withoutBogusMarkers(jpeg.imageData);
  QImage image = QImage::fromData(data.data(), static_cast<int>(data.size()));
  if (image.isNull()) return {};
  // Read before the conversion below, because after it every image has an alpha channel.
  const bool ownAlpha = image.hasAlphaChannel();
  image = image.convertToFormat(QImage::Format_ARGB32);
  if ((jpeg.version == 3 || jpeg.version == 4) && !jpeg.alphaData.empty()) {
    std::size_t n = std::size_t(image.width()) * image.height();
    auto alpha = inflateAll(jpeg.alphaData, n);
    // The plane holds one byte per pixel, row by row. If it inflates to fewer than width × height
    // bytes it is ignored, and the image falls through to the paths below.
    if (alpha && alpha->size() >= n) {
      // The colour data of such images is premultiplied by the alpha plane already.
      QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          int a = (*alpha)[std::size_t(y) * image.width() + x];
          QRgb p = src[x];
          // Clamping each channel to alpha keeps the premultiplied rule that no channel exceeds
          // alpha.
          dst[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
        }
      }
      return out;
    }
  }
  if (ownAlpha) return premultipliedRoundingDown(image);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeLossless(const swf::DefineBitsLossless& b) {
  const int w = b.width, h = b.height;
  // A zero size, or more pixels than the cap, yields a null image.
  if (w == 0 || h == 0 || std::size_t(w) * h > kMaxPixels) return {};
  const bool alpha = b.version == 2;
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (b.format == 3) {
    // The stored size is the entry count minus one, so 255 means 256 entries. The 256-entry table
    // below lets every 8-bit index land inside it.
    const std::size_t colours = std::size_t(b.colorTableSize) + 1;
    const std::size_t entry = alpha ? 4 : 3;
    // Rows are padded to a multiple of 4 bytes: w = 5 gives a stride of 8.
    const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
    auto data = inflateAll(b.zlibData, colours * entry + stride * h);
    if (!data || data->size() < colours * entry) return {};
    std::vector<QRgb> table(256, 0);
    for (std::size_t i = 0; i < colours; ++i) {
      const auto* p = data->data() + i * entry;
      int a = alpha ? p[3] : 255;
      table[i] = qRgba(std::min<int>(p[0], a), std::min<int>(p[1], a), std::min<int>(p[2], a), a);
    }
    const auto* pixels = data->data() + colours * entry;
    std::size_t available = data->size() - colours * entry;
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        std::size_t at = std::size_t(y) * stride + x;
        // Pixels past the inflated data stay transparent instead of reading beyond it.
        dst[x] = at < available ? table[pixels[at]] : 0;
      }
    }
    return out;
  }
  if (b.format == 4) {
    // Two bytes per pixel, padded to 4: w = 3 gives 6, rounded up to 8.
    const std::size_t stride = (std::size_t(w) * 2 + 3) & ~std::size_t(3);
    auto data = inflateAll(b.zlibData, stride * h);
    if (!data) return {};
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        std::size_t at = std::size_t(y) * stride + std::size_t(x) * 2;
        if (at + 1 >= data->size()) {
          dst[x] = 0;
          continue;
        }
        int v = ((*data)[at] << 8) | (*data)[at + 1];
        // A big-endian word with 5 bits per channel; the top bit is unused. Scaling truncates, so
        // 31 maps to 255 and 16 maps to 131.
        int r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
        dst[x] = qRgb(r * 255 / 31, g * 255 / 31, bl * 255 / 31);
      }
    }
    return out;
  }
  if (b.format == 5) {
    // No row padding here. Each pixel is alpha, red, green, blue, and without version 2 the alpha
    // byte is skipped in favour of 255.
    auto data = inflateAll(b.zlibData, std::size_t(w) * h * 4);
    if (!data) return {};
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        std::size_t at = (std::size_t(y) * w + x) * 4;
        if (at + 3 >= data->size()) {
          dst[x] = 0;
          continue;
        }
        const auto* p = data->data() + at;
        int a = alpha ? p[0] : 255;
        dst[x] = qRgba(std::min<int>(p[1], a), std::min<int>(p[2], a), std::min<int>(p[3], a), a);
      }
    }
    return out;
  }
  // Any other format code yields a null image.
  return {};
}

}  // namespace

// Inflates in one Z_FINISH call into a buffer of exactly limit bytes, so output past the limit is
// dropped. A stream error returns nullopt only when nothing was produced; otherwise the partial
// output is kept, trimmed to what was written.
std::optional<std::vector<std::uint8_t>> inflateAll(const swf::Bytes& data, std::size_t limit) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out(limit);
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&s, Z_FINISH);
  std::size_t produced = out.size() - s.avail_out;
  inflateEnd(&s);
  if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) {
    if (produced == 0) return std::nullopt;
  }
  out.resize(produced);
  return out;
}

QImage decodeBitmap(const BitmapDefinition& bitmap) {
  if (const auto* jpeg = std::get_if<swf::DefineBitsJpeg>(&bitmap.data)) return decodeJpeg(*jpeg, bitmap.jpegTables);
  // Anything that is not JPEG is taken as lossless; std::get throws std::bad_variant_access if the
  // variant holds neither.
  return decodeLossless(std::get<swf::DefineBitsLossless>(bitmap.data));
}

}  // namespace plavex::engine::render
