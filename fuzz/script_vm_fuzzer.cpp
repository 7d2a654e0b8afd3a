// libFuzzer target for the script machine: the input's first byte picks the SWF
// version, the rest runs as an action block on a small stage. Every input must end
// (limits), and nothing may crash or touch memory it does not own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzStage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plavex::script;
  if (size < 1) return 0;
  int version = 3 + data[0] % 8;
  plavex::fuzz::FuzzHost host(10);
  host.rootClip().addChild("mc", 10);
  ScriptLimits limits;
  limits.maxRecursion = 48;
  limits.timeout = std::chrono::milliseconds(200);
  Vm vm(version, &host, limits);
  std::span<const std::uint8_t> code(data + 1, size - 1);
  vm.run(code, vm.scriptObject(host.root()));
  vm.runTimers();
  vm.collectGarbage();
  vm.run(code, vm.scriptObject(host.root()));  // again, over what the first run left behind
  return 0;
}
