// Read by the layer check as a file of core/: it reaches up into browse/.
#pragma once

#include <vector>

#include "core/AudioInfo.h"
#include "browse/WavoriaView.h"
