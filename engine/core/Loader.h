#pragma once
// Loading a movie from a local path, a file: URL or an http(s) URL, in the background,
// feeding the bytes to the progressive reader as they arrive. Web downloads go to the
// download cache once complete.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Movie.h"
#include "engine/core/ProgressiveParser.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace plavex::engine {

// What a movie's script asks for: another movie, variables or data.
struct FetchRequest {
  std::string url;             // absolute: file:, http: or https:
  std::string method = "GET";  // GET or POST
  std::string body;            // POST data
  std::string contentType = "application/x-www-form-urlencoded";
  std::vector<std::pair<std::string, std::string>> headers;
};

struct FetchResult {
  bool ok = false;
  std::string bytes;
  int httpStatus = 0;  // 0 for local files
  std::string error;
};

using FetchDone = std::function<void(FetchResult)>;
// Starts a fetch; `done` is called once, perhaps before the call returns.
using Fetcher = std::function<void(const FetchRequest&, FetchDone)>;

// An address a script names, resolved against the address of the movie asking, or why not.
struct ResolvedAddress {
  std::string url;
  std::string error;
  bool ok() const { return error.empty(); }
};
// Relative addresses resolve against `movieUrl` (a URL or a local path). A movie that came
// from the web may read from the web only, never local files.
ResolvedAddress resolveLoadAddress(const std::string& movieUrl, const std::string& address);

// A whole movie from its bytes (null when they are not a readable movie).
std::shared_ptr<MovieData> readMovieBytes(const std::string& bytes);

// A picture (JPEG, PNG or GIF) as a movie of one frame showing it at its pixel size, as a
// clip holds a loaded picture; null for other bytes. Its version is 0.
std::shared_ptr<MovieData> readImageMovie(const std::string& bytes);

// Reads file: URLs at once (tools and tests); other addresses fail.
Fetcher localFileFetcher();

// Fetches file: URLs from disk and http(s) from the network, answering in the event loop.
class WebFetcher : public QObject {
  Q_OBJECT
 public:
  explicit WebFetcher(QObject* parent = nullptr);
  void fetch(const FetchRequest& request, FetchDone done);
  Fetcher asFetcher();

 private:
  QNetworkAccessManager* network_ = nullptr;  // child of this object
};

class Loader : public QObject {
  Q_OBJECT
 public:
  explicit Loader(QObject* parent = nullptr);
  ~Loader() override;

  // Starts loading and returns at once. A relative path is taken against `baseFolder`.
  void load(const QString& address, const QString& baseFolder = {});
  // Reads a movie held in memory at once.
  void loadBytes(const QByteArray& bytes);

  ProgressiveParser& parser() { return *parser_; }
  bool finished() const { return finished_; }
  bool succeeded() const { return finished_ && !parser_->failed() && parser_->header(); }

  static bool isWebAddress(const QString& address);

 signals:
  void progressed();              // new bytes were read
  void finishedLoading(bool ok);  // the movie is complete, or loading failed

 private:
  void readLocalChunk();
  void onReadyRead();
  void onReplyFinished();
  void feed(const QByteArray& bytes);
  void complete(bool transferOk);

  std::unique_ptr<ProgressiveParser> parser_ = std::make_unique<ProgressiveParser>();
  std::unique_ptr<QFile> file_;
  QNetworkAccessManager* network_ = nullptr;  // child of this object
  QPointer<QNetworkReply> reply_;
  QString url_;
  QByteArray downloaded_;
  bool finished_ = false;
};

}  // namespace plavex::engine
