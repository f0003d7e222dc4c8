#include "importstate.h"
