#pragma once

#include "features/classes/presentation/providers/classes_providers.h"
