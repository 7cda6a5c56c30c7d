#include "../providers/eleves_providers.h"
