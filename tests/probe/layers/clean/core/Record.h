// A core header that keeps the rules: the standard library and the system
// only.
#pragma once

#include <sys/stat.h>
#include <vector>
