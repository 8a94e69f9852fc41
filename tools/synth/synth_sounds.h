#pragma once
// The game's sound effects and music, each made from nothing by the building blocks.

#include "synth_dsp.h"

namespace Synth {

struct Stereo {
    Buffer left;
    Buffer right;
};

// Effects, mono.
Buffer ButtonClick();
Buffer CarBlast();
Buffer SirenTwoTone();
Buffer SirenTwoToneLoop();
Buffer SirenWail();
Buffer SirenWailLoop();
Buffer SirenYelp();
Buffer SirenYelpLoop();
Buffer LoopClosed();
Buffer GroundDrop();
Buffer CarSwallowed();
Buffer EngineLoop();
Buffer ResultPanel();
Buffer CollectArrow();

// Music, stereo.
Stereo ChaseMusic();
Stereo MenuMusic();

} // namespace Synth
