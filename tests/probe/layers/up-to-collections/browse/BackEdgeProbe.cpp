// Read by the layer check as a file of browse/: it reaches up into collections/.
#include "collections/WndCollections.h"
