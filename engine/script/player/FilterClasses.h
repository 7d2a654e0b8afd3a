#pragma once
// flash.filters objects as the renderer takes them.

#include <optional>

#include "engine/format/Records.h"
#include "engine/script/Vm.h"

namespace plavex::script {

// The renderer's form of a filter object; none for anything else and for kinds the
// renderer does not draw.
std::optional<swf::Filter> filterRecord(const Value& v);

}  // namespace plavex::script
