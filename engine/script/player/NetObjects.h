#pragma once
// NetConnection, NetStream and Video for scripts. A connection to null plays files
// (progressive download); this player has no media or remoting servers, so other
// addresses answer as an unreachable server does. A NetStream plays an FLV file through
// the scripts' loads (relative to the movie; a movie from the web reads only the web),
// on a clock moved by the movie's frames. A Video object is a placed video instance:
// attachVideo(stream) shows the stream's pictures on it.

#include "engine/script/Value.h"
#include "engine/video/Amf0.h"

namespace plavex::script {

class PlayerScripts;
class Vm;

// An AMF value (stream metadata, cue points) as a script value.
Value scriptValueOf(Vm& vm, const engine::video::AmfValue& value);

// Installs the classes into the machine of `scripts` and moves the streams on after
// every frame.
void installNetClasses(PlayerScripts& scripts);

}  // namespace plavex::script
