#include "schema/UChaveEstrangeira.h"

// TChaveEstrangeira is plain data with an inline cursor; this unit keeps one unit per class.
