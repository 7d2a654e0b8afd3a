#pragma once
// Small movies full of scripts (loops, functions, objects, clips with events, buttons,
// init scripts, jumps between frames): seeds for the scripted-movie fuzzer.

#include <vector>

#include "engine/format/Records.h"

namespace plavex::mkmovies {

std::vector<swf::Movie> scriptSeedMovies();

}  // namespace plavex::mkmovies
