// The panel's view of the wave player program: the requests the older player sends it and the
// reports it posts back (its program name is among the companions, outside/Companions.h).
#pragma once

#include "wp/WavePlayerProtocol.h"
