#include "CommandScanner.h"
