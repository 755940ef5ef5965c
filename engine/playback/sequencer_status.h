// The engine writes the shared status block through the accessors of shared/status_access.h.
#pragma once

#include "shared/status_access.h"
