#include "engine/core/Loader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "engine/core/DownloadCache.h"

namespace plavex::engine {

namespace {
constexpr qint64 kLocalChunk = 256 * 1024;
// Scripts' loads larger than this are refused rather than held in memory.
constexpr qint64 kMaxFetchBytes = 256LL * 1024 * 1024;

bool isWebScheme(const QString& scheme) {
  return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QUrl baseUrlOf(const std::string& movieUrl) {
  QString base = QString::fromStdString(movieUrl);
  QUrl url(base);
  // "C:/x" or "/x" are paths, not URLs with a one-letter scheme.
  if (url.scheme().size() > 1) return url;
  if (base.isEmpty()) return QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/'));
  return QUrl::fromLocalFile(QFileInfo(base).absoluteFilePath());
}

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
}  // namespace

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
  if (!web && isWebScheme(base.scheme())) {
    out.error = "a movie from the web may not read local files: " + address;
    return out;
  }
  out.url = resolved.toString(QUrl::FullyEncoded).toStdString();
  if (resolved.isLocalFile()) out.url = resolved.toString().toStdString();
  return out;
}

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
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto& [name, value] : request.headers)
    netRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  QNetworkReply* reply = nullptr;
  if (request.method == "POST") {
    netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(request.contentType));
    reply = network_->post(netRequest, QByteArray::fromStdString(request.body));
  } else {
    reply = network_->get(netRequest);
  }
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxFetchBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    FetchResult result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes = reply->readAll();
    result.ok = reply->error() == QNetworkReply::NoError && result.httpStatus < 400;
    if (result.ok) result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    else result.error = reply->errorString().toStdString();
    reply->deleteLater();
    done(std::move(result));
  });
}

Loader::Loader(QObject* parent) : QObject(parent) {}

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
  QTimer::singleShot(0, this, [this] {
    if (!file_->open(QIODevice::ReadOnly)) {
      complete(false);
      return;
    }
    readLocalChunk();
  });
}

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

void Loader::loadBytes(const QByteArray& bytes) {
  feed(bytes);
  if (!finished_) complete(true);
}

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
  if (status >= 400) return;  // the error page is not a movie; finished() reports the failure
  QByteArray bytes = reply_->readAll();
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
  if (succeeded() && parser_->endReached()) DownloadCache::instance().store(url_, downloaded_);
}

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
