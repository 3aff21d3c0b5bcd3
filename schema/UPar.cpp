#include "schema/UPar.h"

// TPar is plain data; this unit exists so that the model keeps one unit per class.
