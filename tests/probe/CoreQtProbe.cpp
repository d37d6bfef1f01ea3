// Compiled with the core's include path and libraries only; it must not build.
#include <QString>

int probe()
{
    return QString().size();
}
