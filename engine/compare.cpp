// SameValue and CompareValue are defined inline in compare.h.
#include "compare.h"
