#pragma once

#include "features/eleves/domain/eleve.h"
