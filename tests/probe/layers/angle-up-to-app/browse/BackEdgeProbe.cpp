// Read by the layer check as a file of browse/: it reaches up into app/ with
// the include written in angle brackets.
#include <QWidget>
#include <app/MainFrame.h>
