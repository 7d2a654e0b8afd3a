#pragma once
// The ActionScript 1/2 virtual machine: runs the action bytecode of SWF 3 to 10 with
// the reference player's stack semantics, conversions, scope chains and limits.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/Host.h"
#include "engine/script/Object.h"
#include "engine/script/Value.h"

namespace plavex::script {

struct ScriptLimits {
  int maxRecursion = 256;
  std::chrono::milliseconds timeout{15000};
};

enum class RunOutcome { Completed, Thrown, TimedOut, TooDeep, Malformed };

struct RunResult {
  RunOutcome outcome = RunOutcome::Completed;
  std::string message;  // for the engine's log
  bool ok() const { return outcome == RunOutcome::Completed; }
};

class Vm {
 public:
  // `swfVersion` is the root movie's: it decides case sensitivity of identifiers and
  // the conversions. `host` may be null (then trace goes to the trace sink only).
  explicit Vm(int swfVersion, MovieHost* host = nullptr, ScriptLimits limits = {});
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  int version() const { return version_; }
  bool caseSensitive() const { return version_ >= 7; }
  void setLimits(ScriptLimits limits) { limits_ = limits; }
  const ScriptLimits& limits() const { return limits_; }
  // trace() output when there is no host (tests, tools).
  void setTraceSink(std::function<void(const std::string&)> sink) { traceSink_ = std::move(sink); }
  // The clock getTimer and the intervals use (milliseconds since the movie started).
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double now() const;

  // Runs a DoAction/DoInitAction/button/clip action block with `target` as its timeline
  // (a stage object's script object, or null for a detached run with a plain object).
  RunResult run(std::span<const std::uint8_t> code, Object* target = nullptr);
  // Empties the stack the action blocks of one frame share.
  void clearStack() { stack_.clear(); }
  // Calls a function value (event handlers, intervals). Nothing when it threw or stopped.
  std::optional<Value> call(const Value& function, const Value& thisValue, std::span<const Value> args);
  // Fires the intervals and timeouts that are due.
  void runTimers();

  // Display objects.
  Object* scriptObject(StageObject* stage);
  void forgetStageObject(StageObject* stage);
  std::string targetPath(StageObject* stage);

  // Frees unreachable objects; only between scripts.
  void collectGarbage();
  std::size_t objectCount() const { return heap_.size(); }

  // ---- services for the built-ins ----
  Object* global() const { return global_; }
  Object* newObject();
  Object* newArray(std::vector<Value> elements = {});
  Object* newFunction(NativeFunction fn, Object* prototypeObject = nullptr);
  Object* newError(const std::string& message);
  Object* make(ObjectKind kind, Object* proto) { return heap_.make(kind, proto); }
  Object* protoOf(std::string_view builtin) const;  // "Object", "Array", … prototypes
  // Adds or replaces a prototype the machine hands out ("Button" for button stage objects).
  void registerPrototype(std::string name, Object* proto) { protos_[std::move(name)] = proto; }
  void defineMethod(Object* on, std::string_view name, NativeFunction fn);

  // ToPrimitive as the player does it: valueOf (toString for dates from SWF 6), undefined when that
  // is no function, the object itself when it returns an object.
  Value toPrimitive(const Value& v);
  double toNumber(const Value& v);
  std::string toString(const Value& v);
  bool toBool(const Value& v) const { return toBoolean(v, version_); }
  std::string typeOf(const Value& v) const;

  Value getMemberValue(const Value& base, const Value& name);
  Value getMember(const Value& base, std::string_view name);
  void setMember(const Value& base, std::string_view name, Value value);
  bool deleteMember(const Value& base, std::string_view name);
  // Own and inherited enumerable names in the reference player's order.
  std::vector<std::string> enumerate(Object* o);
  bool instanceOf(const Value& v, Object* constructor);
  // InstanceOf as the action does it: the class may be a primitive (made an object first), its
  // own `prototype` is read as stored (no getter, whatever the version), and display objects
  // in the chain end it.
  bool instanceOfClass(const Value& v, const Value& cls);
  // ToObject: a primitive becomes `new _global.Boolean/Number/String(v)`, the class read from
  // _global each time as a script may replace it. Null for undefined and null, and when the
  // class makes no object.
  Object* toObject(const Value& v);
  // Whether the class of the primitive `v` on _global is still the built-in one, so that reading
  // its members needs no wrapper.
  bool builtinBoxing(const Value& v) const;
  // Calls with the result; a throw inside leaves pendingThrow() set.
  Value callValue(const Value& function, const Value& thisValue, std::span<const Value> args);
  Value construct(const Value& constructor, std::span<const Value> args);
  // A native throws by setting the pending exception; the machine picks it up.
  void throwValue(Value v) { pending_ = std::move(v); hasPending_ = true; }
  bool hasPendingThrow() const { return hasPending_; }
  bool aborted() const { return abort_.has_value(); }
  void trace(const std::string& line);
  MovieHost* host() const { return host_; }

  // Timers for setInterval/setTimeout.
  int addTimer(Value function, Value thisValue, std::string method, double intervalMs, std::vector<Value> args, bool once);
  void removeTimer(int id);
  // Runs timer `id` now, out of its turn (its schedule stays); false when there is none.
  bool fireTimer(int id);

  bool equalsLoose(const Value& a, const Value& b);
  bool equalsPrimitive(const Value& a, const Value& b) const;
  bool equalsStrict(const Value& a, const Value& b);
  // Two objects are the same; movie clips are the same when their target paths are, as a
  // clip value names the clip by its path.
  bool sameObject(Object* a, Object* b);

 private:
  struct Frame;
  struct Block;
  enum class Status { Normal, Return, Throw, Abort };
  struct Timer {
    Value function, thisValue;
    std::string method;
    double interval = 0, due = 0;
    std::vector<Value> args;
    bool once = false;
  };

  Status exec(Frame& f, Value& result);
  Status callObject(Object* fn, const Value& thisValue, std::span<const Value> args, Value& result, Object* superObject);
  Status callCode(Object* fn, const Value& thisValue, std::span<const Value> args, Value& result, Object* superObject);
  bool checkClock();
  void abortWith(RunOutcome outcome, std::string message);

  Value getVariable(Frame& f, std::string_view name);
  // Looks a plain name up along the scope chain; `where` gets the link that had it.
  bool findVariable(Frame& f, std::string_view name, Value& out, const Scope** where);
  void setVariable(Frame& f, std::string_view name, Value value);
  bool setPathVariable(Frame& f, std::string_view name, Value& value);
  Object* declarationObject(Frame& f, std::string_view name);
  void defineLocal(Frame& f, std::string_view name, Value value);  // DefineLocal
  void declareLocal(Frame& f, std::string_view name);              // DefineLocal2
  Value resolvePath(Frame& f, std::string_view path, bool fromTarget = false);
  bool lookupMember(Object* o, std::string_view name, Value& out);
  // Runs a property's getter; one that reads its own property again gets undefined there.
  Value runGetter(Object* getter, Object* self);
  // The store part of setMember: setters, read-only and version-hidden properties.
  void storeProperty(Object* o, std::string_view name, Value value);
  Value stageMember(Object* o, std::string_view name, bool& found);
  StageObject* propertyTarget(Frame& f, const Value& t, StageObject* current);
  StageObject* actionTarget(Frame& f, const Value& t);
  StageObject* resolveTarget(Frame& f, std::string_view path);
  StageObject* stageOf(const Value& v) const;
  Object* localObject(Frame& f);
  Object* scopeObject(Frame& f, Object* scope);
  Object* currentTarget(Frame& f);
  Value stringMember(const std::string& s, std::string_view name);
  Value boxedMember(const Value& base, std::string_view name);
  bool implementsInterface(Object* proto, Object* constructor);
  Object* makeSuper(const Value& thisValue, Object* calledThrough);
  // The prototype a super object's method belongs to now (null when the chain ends first).
  Object* superHome(const Object* superObject) const;
  void gotoFrameValue(StageObject* target, const Value& frame, bool play, int bias);
  // WaitForFrame2: whether the frame (a number or a label) has arrived.
  bool waitedFrameArrived(StageObject& target, const Value& frame);
  void getUrl(const std::string& url, const std::string& target);

  void installBuiltins();

  int version_;
  MovieHost* host_;
  ScriptLimits limits_;
  Heap heap_;
  Object* global_ = nullptr;
  std::unordered_map<std::string, Object*> protos_;
  Object* builtinBoolean_ = nullptr;  // the classes toObject uses while _global keeps them
  Object* builtinNumber_ = nullptr;
  Object* builtinString_ = nullptr;
  std::unordered_map<StageObject*, Object*> stageObjects_;
  std::function<void(const std::string&)> traceSink_;
  std::function<double()> clock_;
  std::chrono::steady_clock::time_point started_;

  // The current run.
  std::vector<Value> stack_;
  int depth_ = 0;
  std::vector<std::pair<Object*, Object*>> runningGetters_;  // getter and the object it reads
  Frame* runningFrame_ = nullptr;  // the innermost frame executing (SWF 5 calls take its timeline)
  std::uint64_t instructions_ = 0;
  std::chrono::steady_clock::time_point runStarted_;
  std::optional<std::pair<RunOutcome, std::string>> abort_;
  Value pending_;
  bool hasPending_ = false;

  std::unordered_map<int, Timer> timers_;
  int nextTimer_ = 1;

  friend class Builtins;
};

// The built-in classes and functions, installed into a machine's global object.
void installCoreBuiltins(Vm& vm);

}  // namespace plavex::script
