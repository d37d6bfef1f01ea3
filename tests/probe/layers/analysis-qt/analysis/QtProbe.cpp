// Probe: the analysers, like the core, must not include Qt.
#include <QString>
