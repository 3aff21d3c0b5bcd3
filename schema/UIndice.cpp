#include "schema/UIndice.h"

// TIndice is plain data; this unit exists so that the model keeps one unit per class.
