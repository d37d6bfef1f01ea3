// Read by the layer check as a header of core/: libsndfile's types belong in
// core's sources only.
#pragma once

#include <sndfile.h>
