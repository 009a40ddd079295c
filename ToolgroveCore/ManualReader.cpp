#include "ManualReader.h"
