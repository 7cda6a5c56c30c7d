#pragma once

#include <QString>

namespace korvane::http {

// `id` percent-encoded as one path segment: everything but letters, digits and "-._~" is
// encoded, so "a/b?c" gives "a%2Fb%3Fc". Build every request path that holds an id with it.
QString pathSegment(const QString& id);

} // namespace korvane::http
