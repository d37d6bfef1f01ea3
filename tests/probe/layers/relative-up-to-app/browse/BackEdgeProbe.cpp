// Read by the layer check as a file of browse/: it reaches up into app/ by a
// path relative to its own folder.
#include "../app/MainFrame.h"
