// A core source may use libsndfile, which its headers may not.
#include <sndfile.h>
#include "core/Record.h"
