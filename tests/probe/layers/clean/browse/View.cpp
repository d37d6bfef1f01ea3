// A browse file that keeps the rules: Qt, the system, its own folder and the
// folders below it, whether quoted or in angle brackets.
#include <QWidget>
#include <QtCore/QString>
#include <alsa/asoundlib.h>
#include <vector>

#include "browse/View.h"
#include "core/Record.h"
#include <extras/Editor.h>
#include "../resources/MenuBuilder.h"
