#pragma once

#include "core/pdf/en_tete_etablissement.h"
#include "framework/state/provider.h"

#include <optional>

namespace korvane {

// The signed-in user's establishment header, fetched from "/etablissements/<id>" and installed
// as EnTeteEtablissement::courant, the only place that slot is written. Nobody signed in, or
// no establishment: the slot is emptied and the value is none. A failed request keeps the
// current header only when it was loaded for the same establishment; otherwise the slot is
// emptied, so no document prints another school's letterhead. An HTTP error yields that
// header (or none); any other error becomes the provider's error. Kept until the user changes
// or it is invalidated.
extern const state::FutureProvider<std::optional<EnTeteEtablissement>> enTeteEtablissementProvider;

} // namespace korvane
