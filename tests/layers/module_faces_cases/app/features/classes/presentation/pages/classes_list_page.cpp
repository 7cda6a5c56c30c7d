#include "app/features/eleves/domain/eleve.h"
