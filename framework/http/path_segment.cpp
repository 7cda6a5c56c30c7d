/*
 * Percent-encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
 */
#include "framework/http/path_segment.h"

#include <QUrl>

namespace korvane::http {

QString pathSegment(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace korvane::http
