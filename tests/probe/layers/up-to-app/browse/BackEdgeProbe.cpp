// Read by the layer check as a file of browse/: it reaches up into app/.
#include "app/MainFrame.h"
