#pragma once

#include <QString>

#include <functional>

namespace korvane {

// Ids of records created on the client and sent to the web service: a prefix and the first 12
// characters of a fresh version-4 UUID in lower case ("emp_1a2b3c4d-5e6"). A body draws one at
// each serialisation, so a submission sent again carries a new id.
class RecordId {
public:
    // Gives the text of a fresh version-4 UUID, lower case, without braces.
    using UuidSource = std::function<QString()>;

    static QString nouveau(const QString& prefixe);

    // Replaces the UUID source for the life of the object (tests), then puts the former back.
    class ScopedSource {
    public:
        explicit ScopedSource(UuidSource source);
        ~ScopedSource();
        ScopedSource(const ScopedSource&) = delete;
        ScopedSource& operator=(const ScopedSource&) = delete;

    private:
        UuidSource previous_;
    };
};

} // namespace korvane
