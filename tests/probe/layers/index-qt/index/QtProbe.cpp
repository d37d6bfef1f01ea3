// Probe: the library index, like the core, must not include Qt.
#include <QString>
