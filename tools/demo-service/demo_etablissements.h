#pragma once

#include "demo-service/demo_http.h"

#include <optional>

namespace korvane::demo {

struct DemoCall;

// An establishment, written directly or pushed, is created by the super administrator alone and
// changed by them or by a head of establishment; the refusal of anyone else.
std::optional<DemoReply> refusCreationEtablissement(const DemoCall& call);
std::optional<DemoReply> refusModificationEtablissement(const DemoCall& call);

} // namespace korvane::demo
