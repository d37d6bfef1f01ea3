// Probe: the analysers stand below the library index.
#include "index/LibraryIndex.h"
