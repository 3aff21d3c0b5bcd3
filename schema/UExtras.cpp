#include "schema/UExtras.h"

// TExtras is plain data with an inline cursor; this unit keeps one unit per class.
