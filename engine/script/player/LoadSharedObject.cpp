// SharedObject: data a movie keeps on the user's machine between runs, one AMF0 file per
// object under the data folder, in a folder per movie address.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include "engine/script/player/LoadAmf.h"
#include "engine/script/player/LoadManager.h"
#include "engine/script/player/PlayerScripts.h"

namespace plavex::script {

namespace {

// Names the player refuses for shared objects.
bool validName(const std::string& name) {
  // A name must be 1 to 255 bytes long and contain no listed punctuation, space or control byte.
  if (name.empty() || name.size() > 255) return false;
  for (char c : name)
    if (std::string_view("~%&\\;:\"',<>?# ").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
      return false;
  return true;
}

// "host/path/movie.swf" for a movie address, without parts that leave the folder.
QString movieFolderOf(const std::string& movieUrl) {
  QUrl url(QString::fromStdString(movieUrl));
  QString host = url.isLocalFile() || url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
  QStringList parts{host};
  for (const QString& part : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String("..") || part == QLatin1String(".")) continue;
    QString clean = part;
    clean.replace(QRegularExpression(QStringLiteral("[:*?\"<>|\\\\]")), QStringLiteral("_"));
    parts << clean;
  }
  return parts.join(QLatin1Char('/'));
}

// An empty data folder gives an empty path, which callers treat as "session only". The path always
// uses the root movie's address, whichever movie opens the object.
QString fileOf(PlayerScripts& scripts, const std::string& name) {
  const std::string& folder = scripts.loads().sharedObjectFolder();
  if (folder.empty()) return {};
  QString movie = movieFolderOf(scripts.loads().movieUrlOf(nullptr));
  return QDir(QString::fromStdString(folder)).filePath(movie + QLatin1Char('/') + QString::fromStdString(name) +
                                                       QStringLiteral(".sol"));
}

Object* dataOf(Vm& vm, const Value& self) { return vm.getMember(self, "data").object(); }

}  // namespace

void installSharedObject(PlayerScripts& scripts) {
  Vm& vm = scripts.vm();
  PlayerScripts* owner = &scripts;
  Object* proto = vm.newObject();
  Object* ctor = vm.newFunction([](Vm&, const CallArgs&) -> Value { return Value(); }, proto);
  vm.global()->setOwn("SharedObject", ctor, prop::kDontEnum);
  // Kept as __opened on the constructor, so repeated getLocal calls with one name return the same
  // object.
  Object* opened = vm.newObject();  // name -> object: getLocal hands out one object per name
  ctor->setOwn("__opened", Value(opened), prop::kDontEnum);

  // With no argument or an invalid name, this returns null. A file is read only when it opens and
  // is under 64 MiB; otherwise `data` starts empty. The object is registered in `opened` even when
  // no file exists.
  vm.defineMethod(ctor, "getLocal", [owner, proto, opened](Vm& vm, const CallArgs& a) -> Value {
    if (a.size() == 0) return Value::null();
    std::string name = vm.toString(a[0]);
    if (!validName(name)) return Value::null();
    Value existing = vm.getMember(Value(opened), name);
    if (existing.isObject()) return existing;
    Object* so = vm.newObject();
    so->setProto(proto);
    Object* data = vm.newObject();
    so->setOwn("data", Value(data), prop::kDontDelete);
    so->setOwn("__name", Value(name), prop::kDontEnum);
    QString path = fileOf(*owner, name);
    if (!path.isEmpty()) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly) && file.size() < 64 * 1024 * 1024) {
        QByteArray bytes = file.readAll();
        readSolFile(vm, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), data);
      }
    }
    opened->setOwn(name, Value(so));
    return Value(so);
  });

  // flush returns false when `data` is missing or the file cannot be opened, and true with no data
  // folder. It creates the folders first, and QSaveFile replaces the old file only when commit
  // succeeds.
  vm.defineMethod(proto, "flush", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* data = dataOf(vm, a.thisValue);
    if (!data) return false;
    std::string name = vm.toString(vm.getMember(a.thisValue, "__name"));
    QString path = fileOf(*owner, name);
    if (path.isEmpty()) return true;  // kept for the session
    std::string bytes = writeSolFile(vm, name, data);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return file.commit();
  });
  // clear deletes every enumerable member of `data` and then removes the file, if a data folder is
  // set.
  vm.defineMethod(proto, "clear", [owner](Vm& vm, const CallArgs& a) -> Value {
    Object* data = dataOf(vm, a.thisValue);
    if (!data) return Value();
    for (const auto& name : vm.enumerate(data)) vm.deleteMember(Value(data), name);
    QString path = fileOf(*owner, vm.toString(vm.getMember(a.thisValue, "__name")));
    if (!path.isEmpty()) QFile::remove(path);
    return Value();
  });
  // The size is 0 for empty data; otherwise it is the byte count flush would write.
  vm.defineMethod(proto, "getSize", [](Vm& vm, const CallArgs& a) -> Value {
    Object* data = dataOf(vm, a.thisValue);
    if (!data || vm.enumerate(data).empty()) return 0.0;
    std::string name = vm.toString(vm.getMember(a.thisValue, "__name"));
    return static_cast<double>(writeSolFile(vm, name, data).size());
  });
  // close does nothing, and setFps always returns false.
  vm.defineMethod(proto, "close", [](Vm&, const CallArgs&) -> Value { return Value(); });
  vm.defineMethod(proto, "setFps", [](Vm&, const CallArgs&) -> Value { return false; });
}

}  // namespace plavex::script
