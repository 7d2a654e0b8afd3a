/*
 * Gets movie and media bytes from local files or the web and turns them into MovieData. Addresses
 * that scripts give are first resolved against the movie's own URL by resolveLoadAddress. They are
 * then fetched through a Fetcher callback, which answers with a FetchResult. SWF bytes become a
 * movie through the progressive parser, and a bare JPEG, PNG or GIF becomes a one-frame movie.
 * Loader streams a top-level movie: both its network and file paths pass each piece through
 * feed(). complete() runs once to finish the parser and emit finishedLoading.
 */
#include "engine/core/Loader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <span>

#include "engine/core/DownloadCache.h"

namespace plavex::engine {

namespace {
// Local files are read 256 KiB per event-loop turn, so progressed() fires and the parser sees the
// data grow as it would during a download.
constexpr qint64 kLocalChunk = 256 * 1024;
// Scripts' loads larger than this are refused rather than held in memory.
constexpr qint64 kMaxFetchBytes = 256LL * 1024 * 1024;

// Only http and https, in any letter case, count as web schemes.
bool isWebScheme(const QString& scheme) {
  return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// An empty movie URL gives the current folder with a trailing slash, so relative addresses resolve
// inside it rather than beside it.
QUrl baseUrlOf(const std::string& movieUrl) {
  QString base = QString::fromStdString(movieUrl);
  QUrl url(base);
  // "C:/x" or "/x" are paths, not URLs with a one-letter scheme.
  if (url.scheme().size() > 1) return url;
  if (base.isEmpty()) return QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/'));
  return QUrl::fromLocalFile(QFileInfo(base).absoluteFilePath());
}

// A directory or a file that cannot be opened fails at once. The size is checked before readAll so
// an oversized file is never loaded.
FetchResult readLocalFile(const QUrl& url) {
  FetchResult result;
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly) || QFileInfo(file).isDir()) {
    result.error = "cannot read " + url.toLocalFile().toStdString();
    return result;
  }
  if (file.size() > kMaxFetchBytes) {
    result.error = "too large: " + url.toLocalFile().toStdString();
    return result;
  }
  QByteArray bytes = file.readAll();
  result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  result.ok = file.error() == QFile::NoError;
  if (!result.ok) result.error = "cannot read " + url.toLocalFile().toStdString();
  return result;
}
// Width and height of a JPEG, PNG or GIF from its header; nothing for other bytes.
std::optional<std::pair<std::uint32_t, std::uint32_t>> imageSize(std::span<const std::uint8_t> d) {
  // Big-endian readers with no bounds checks, so each use sits behind a size test. For example,
  // bytes 0x01 0x2C give 300.
  auto be16 = [&](std::size_t i) { return std::uint32_t(d[i]) << 8 | d[i + 1]; };
  auto be32 = [&](std::size_t i) { return be16(i) << 16 | be16(i + 2); };
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG keeps width and height as 32-bit big-endian values at offsets 16 and 20 of the IHDR chunk,
  // hence the 24-byte minimum.
  if (d.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), d.begin()))
    return std::pair{be32(16), be32(20)};
  // GIF stores width and height little-endian at offsets 6 and 8. For example, 0x40 0x01 gives
  // 320.
  if (d.size() >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8')
    return std::pair{std::uint32_t(d[6] | d[7] << 8), std::uint32_t(d[8] | d[9] << 8)};
  // A JPEG must open with the FF D8 start marker.
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  // JPEG: walk the segments to the frame header (SOF0-SOF15 but DHT, JPG and DAC).
  for (std::size_t i = 2; i + 9 < d.size();) {
    // Every segment starts with 0xFF; anything else means the walk has lost its place.
    if (d[i] != 0xFF) return std::nullopt;
    const std::uint8_t marker = d[i + 1];
    // Runs of 0xFF are fill bytes, skipped one at a time until a real marker appears.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // In a frame header the length takes 2 bytes and the precision 1, so height sits at i+5 and
    // width at i+7. Width is returned first.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return std::pair{be16(i + 7), be16(i + 5)};
    // The start marker, RST0-RST7 and 0x01 have no length field, so only the two marker bytes are
    // skipped.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    // The segment length counts its own two bytes but not the marker. A length of 16 at i=2 moves
    // i to 20.
    i += 2 + be16(i + 2);
  }
  return std::nullopt;
}

}  // namespace

// Returns null for unrecognised bytes, zero sides or sides over 8191 pixels.
std::shared_ptr<MovieData> readImageMovie(const std::string& bytes) {
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto size = imageSize(data);
  constexpr std::uint32_t kMaxSide = 8191;  // twips must fit the shape's records
  if (!size || size->first == 0 || size->second == 0 || size->first > kMaxSide || size->second > kMaxSide)
    return nullptr;
  // Pixels become twips at 20 each, so a 640 by 480 image gives a 12800 by 9600 twip stage.
  const std::int32_t w = static_cast<std::int32_t>(size->first) * 20, h = static_cast<std::int32_t>(size->second) * 20;
  swf::SwfHeader header;
  header.signature = "FWS";
  header.version = 0;  // not a movie: scripts see no version
  header.stage = swf::Rect{0, w, 0, h};
  header.frameRate = 12;
  header.frameCount = 1;
  header.fileLength = static_cast<std::uint32_t>(bytes.size());
  auto movie = std::make_shared<MovieData>(header);
  // The picture is character 1, drawn at its pixel size by a rectangle (character 2)
  // at the top left of the clip.
  swf::DefineBitsJpeg picture;
  // The file bytes are copied whole into the bitmap tag's image data.
  picture.id = 1;
  picture.imageData.assign(data.begin(), data.end());
  swf::FillStyle fill;
  fill.type = swf::fill::kHardClippedBitmap;
  fill.bitmapId = 1;
  // The matrix scale is 16.16 fixed point: 20<<16 is 20.0, so each bitmap pixel covers 20 twips
  // and the image shows at its pixel size.
  fill.matrix.scaleX = fill.matrix.scaleY = 20 << 16;
  swf::DefineShape shape;
  shape.version = 3;
  shape.id = 2;
  shape.bounds = shape.edgeBounds = header.stage;
  shape.shape.fills = {fill};
  swf::StyleChange start;
  start.moveTo = swf::MoveTo{0, 0};
  // Fill style indices start at 1, so this selects the single fill above.
  start.fillStyle1 = 1;
  // The four edges walk right, down, left and up, back to the origin, closing the rectangle.
  shape.shape.records = {start, swf::StraightEdge{w, 0}, swf::StraightEdge{0, h}, swf::StraightEdge{-w, 0},
                         swf::StraightEdge{0, -h}};
  swf::PlaceObject place;
  place.depth = 1;
  place.characterId = 2;
  // Definitions come before the PlaceObject that uses them, and ShowFrame ends frame 1.
  for (swf::TagBody body : std::initializer_list<swf::TagBody>{picture, shape, place, swf::ShowFrame{}})
    movie->appendTag(swf::Tag{std::move(body)});
  // The movie is complete and fully arrived, so nothing waits on more bytes.
  movie->markComplete();
  movie->setBytesArrived(bytes.size());
  return movie;
}

ResolvedAddress resolveLoadAddress(const std::string& movieUrl, const std::string& address) {
  ResolvedAddress out;
  if (address.empty()) {
    out.error = "no address";
    return out;
  }
  const QUrl base = baseUrlOf(movieUrl);
  QString text = QString::fromStdString(address);
  // Backslashes in local addresses are the writer's folder separators.
  if (!text.contains(QLatin1String("://"))) text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QUrl given(text);
  QUrl resolved;
  if (given.scheme().size() > 1) resolved = given;
  else if (QDir::isAbsolutePath(text) && base.isLocalFile()) resolved = QUrl::fromLocalFile(text);
  else resolved = base.resolved(given);
  if (!resolved.isValid()) {
    out.error = "not an address: " + address;
    return out;
  }
  const bool web = isWebScheme(resolved.scheme());
  if (!web && !resolved.isLocalFile()) {
    out.error = "unsupported address: " + address;
    return out;
  }
  // A movie loaded over http or https gets an error for any local-file address.
  if (!web && isWebScheme(base.scheme())) {
    out.error = "a movie from the web may not read local files: " + address;
    return out;
  }
  // Web URLs are returned fully encoded. Local files use QUrl's default form so the path stays
  // readable.
  out.url = resolved.toString(QUrl::FullyEncoded).toStdString();
  if (resolved.isLocalFile()) out.url = resolved.toString().toStdString();
  return out;
}

// The whole buffer is parsed in one pass. A parse failure or a missing header gives null.
std::shared_ptr<MovieData> readMovieBytes(const std::string& bytes) {
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!looksLikeSwf(data)) return nullptr;
  ProgressiveParser parser;
  parser.feed(data);
  parser.finish();
  if (parser.failed() || !parser.header()) return nullptr;
  auto movie = std::make_shared<MovieData>(*parser.header());
  movie->setBytesArrived(parser.receivedBytes() + 8);
  for (const auto& tag : parser.takeTags()) movie->appendTag(tag);
  movie->markComplete();
  return movie;
}

// Answers synchronously, inside the call, and refuses every address that is not a local file.
Fetcher localFileFetcher() {
  return [](const FetchRequest& request, FetchDone done) {
    QUrl url(QString::fromStdString(request.url));
    if (!url.isLocalFile()) {
      FetchResult failed;
      failed.error = "no network here: " + request.url;
      done(std::move(failed));
      return;
    }
    // A local file has no query: "movie.swf?a=1" reads movie.swf.
    url.setQuery(QString());
    url.setFragment(QString());
    done(readLocalFile(url));
  };
}

WebFetcher::WebFetcher(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

Fetcher WebFetcher::asFetcher() {
  // The QPointer lets a fetcher outlive its WebFetcher. Later calls then report an error instead
  // of reaching a destroyed object.
  QPointer<WebFetcher> self(this);
  return [self](const FetchRequest& request, FetchDone done) {
    if (!self) {
      FetchResult gone;
      gone.error = "the player has closed";
      done(std::move(gone));
      return;
    }
    self->fetch(request, std::move(done));
  };
}

void WebFetcher::fetch(const FetchRequest& request, FetchDone done) {
  QUrl url(QString::fromStdString(request.url));
  // Local files are read here too, but done is deferred with a zero timer so it never runs inside
  // fetch.
  if (url.isLocalFile()) {
    url.setQuery(QString());
    url.setFragment(QString());
    // Answered from the event loop, as a download would be.
    QTimer::singleShot(0, this, [url, done = std::move(done)] { done(readLocalFile(url)); });
    return;
  }
  if (!isWebScheme(url.scheme())) {
    QTimer::singleShot(0, this, [done = std::move(done), what = request.url] {
      FetchResult failed;
      failed.error = "unsupported address: " + what;
      done(std::move(failed));
    });
    return;
  }
  QNetworkRequest netRequest(url);
  // Redirects are followed unless they lower security, such as https to http.
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto& [name, value] : request.headers)
    netRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  QNetworkReply* reply = nullptr;
  // Only the exact method "POST" sends the body with its content type; any other value is sent as
  // GET.
  if (request.method == "POST") {
    netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(request.contentType));
    reply = network_->post(netRequest, QByteArray::fromStdString(request.body));
  } else {
    reply = network_->get(netRequest);
  }
  // Once more than kMaxFetchBytes have arrived the reply is aborted. finished then fires with an
  // error, so done still gets a failure.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxFetchBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    FetchResult result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes = reply->readAll();
    // Success needs no transfer error and an HTTP status below 400. Bytes are kept only on
    // success.
    result.ok = reply->error() == QNetworkReply::NoError && result.httpStatus < 400;
    if (result.ok) result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    else result.error = reply->errorString().toStdString();
    reply->deleteLater();
    done(std::move(result));
  });
}

Loader::Loader(QObject* parent) : QObject(parent) {}

// Disconnecting before abort keeps the abort's finished signal from reaching a Loader that is
// being destroyed.
Loader::~Loader() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

bool Loader::isWebAddress(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void Loader::load(const QString& address, const QString& baseFolder) {
  if (isWebAddress(address)) {
    url_ = address;
    network_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &Loader::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &Loader::onReplyFinished);
    return;
  }
  QString path = address;
  if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) path = QUrl(address).toLocalFile();
  if (!baseFolder.isEmpty() && QDir::isRelativePath(path)) path = QDir(baseFolder).filePath(path);
  file_ = std::make_unique<QFile>(path);
  // The file is opened from the event loop, so finishedLoading can only come after load has
  // returned.
  QTimer::singleShot(0, this, [this] {
    if (!file_->open(QIODevice::ReadOnly)) {
      complete(false);
      return;
    }
    readLocalChunk();
  });
}

// A 600 KiB file is read as 256, 256 and 88 KiB; the short third read completes the load. The
// check after feed matters because a parser failure already completes it.
void Loader::readLocalChunk() {
  if (finished_ || !file_) return;
  QByteArray chunk = file_->read(kLocalChunk);
  if (!chunk.isEmpty()) feed(chunk);
  if (finished_) return;
  if (chunk.size() < kLocalChunk || file_->atEnd()) {
    complete(file_->error() == QFile::NoError);
    return;
  }
  QTimer::singleShot(0, this, &Loader::readLocalChunk);
}

// Feeds the bytes and completes synchronously. complete is skipped when feed has already failed
// the load.
void Loader::loadBytes(const QByteArray& bytes) {
  feed(bytes);
  if (!finished_) complete(true);
}

// A parser failure ends the load at once with false; otherwise listeners get progressed().
void Loader::feed(const QByteArray& bytes) {
  parser_->feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())));
  if (parser_->failed()) {
    complete(false);
    return;
  }
  emit progressed();
}

void Loader::onReadyRead() {
  if (!reply_ || finished_) return;
  int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status is checked on each chunk, so an error page's body never reaches the parser.
  if (status >= 400) return;  // the error page is not a movie; finished() reports the failure
  QByteArray bytes = reply_->readAll();
  // The received bytes are kept alongside parsing so a finished download can be cached.
  downloaded_ += bytes;
  feed(bytes);
}

void Loader::onReplyFinished() {
  if (!reply_ || finished_) return;
  int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = reply_->error() == QNetworkReply::NoError && status < 400;
  if (ok) {
    QByteArray rest = reply_->readAll();
    if (!rest.isEmpty()) {
      downloaded_ += rest;
      feed(rest);
    }
  }
  reply_->deleteLater();
  if (finished_) return;
  complete(ok);
  // Only a successful transfer whose parser reached the movie's end is cached, never a partial
  // one.
  if (succeeded() && parser_->endReached()) DownloadCache::instance().store(url_, downloaded_);
}

// finished_ makes this run once. A failed transfer without a header reports false. After a header,
// the result depends only on whether the parser failed, so a cut-off transfer can still report
// success.
void Loader::complete(bool transferOk) {
  if (finished_) return;
  if (!transferOk && !parser_->header()) {
    // Nothing usable arrived.
    parser_->finish();
    finished_ = true;
    emit finishedLoading(false);
    return;
  }
  parser_->finish();
  finished_ = true;
  emit finishedLoading(!parser_->failed());
}

}  // namespace plavex::engine
