#pragma once
// AMF0, the form SharedObject data are stored in: script values to bytes and back, and
// the .sol file that holds one shared object's data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/script/Vm.h"

namespace plavex::script {

// The .sol file of a shared object named `name` holding the members of `data`.
std::string writeSolFile(Vm& vm, const std::string& name, Object* data);
// Reads a .sol file's members into `data`; false (and `data` untouched) when it is not one.
bool readSolFile(Vm& vm, std::string_view bytes, Object* data);

// One value in AMF0 (objects and arrays with their members, cycles as references).
std::string writeAmf0(Vm& vm, const Value& value);
std::optional<Value> readAmf0(Vm& vm, std::string_view bytes);

}  // namespace plavex::script
