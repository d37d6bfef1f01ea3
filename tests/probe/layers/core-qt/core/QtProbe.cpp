// Read by the layer check as a file of core/: it includes Qt by its module
// folder, a spelling the bare <Q...> test would miss.
#include <QtCore/QString>
