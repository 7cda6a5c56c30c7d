// Answers no sound web service sends, written byte by byte on a loopback socket and read through
// ApiClient's real transport and interceptor chain.

#include "framework/http/transport.h"

#include "http_fixture.h"
#include "raw_answer_server.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using Ending = RawAnswerServer::Ending;

// Leaves the header block open: the caller adds its length header or a bare line end, then the
// blank line that closes it.
QByteArray head(int status = 200) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\n";
}

// The announced length is taken from the body, so it is always true; a row that needs a false one
// writes the header itself.
QByteArray withLength(const QByteArray& body, int status = 200) {
    return head(status) + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The framing is sent as given, sizes included, which lets rows break it at any point.
QByteArray chunked(const QByteArray& framing) {
    return head() + "Transfer-Encoding: chunked\r\n\r\n" + framing;
}

// A depth of 2 gives [[1]], so the depth is the number of brackets open around the 1.
QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + "1" + QByteArray(depth, ']');
}

// A depth of 2 gives {"a":{"a":1}}.
QByteArray nestedObjects(int depth) {
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    return text + "1" + QByteArray(depth, '}');
}

// How deep arrays nest down the first element of each.
int arrayDepth(const Json& value) {
    // Walks with a pointer instead of recursing. For [[1]] it counts the outer and the inner
    // array, then stops at the 1 and returns 2; an empty array ends the walk uncounted.
    int depth = 0;
    for (const Json* at = &value; at->is_array() && !at->empty(); at = &(*at)[0])
        ++depth;
    return depth;
}

struct Row {
    const char* name;
    QByteArray answer;
    Ending ending;
};

} // namespace

class HostileAnswers : public ::testing::Test {
protected:
    // The last replies are deleted and the network manager's thread stops while the application
    // still runs, not in its destructor at exit.
    ~HostileAnswers() override {
        drainEvents();
        // The client goes before the network manager, since it was given a raw pointer to it.
        api.reset();
        network.reset();
    }

    // A network manager of the test's own, replacing the previous one: no connection is reused.
    QNetworkAccessManager* freshNetwork() {
        // Pending events run while the old manager still exists; the assignment below destroys it.
        // The returned pointer stays owned by the fixture and is good until the next call.
        drainEvents();
        network = std::make_unique<QNetworkAccessManager>();
        return network.get();
    }

    // A fresh network manager and client for each answer.
    QCoro::Task<http::Response> get(const Row& row) {
        // This is a plain function that returns a task, not a coroutine, so the server is set and
        // the client built at the call itself. The task uses the client held in api, which the
        // next call replaces: finish one task before asking for another.
        server.answer(row.answer, row.ending);
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = freshNetwork();
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = 10s;
        api = std::make_unique<ApiClient>(tokens, config);
        return api->client().get(QStringLiteral("/dashboard/snapshot"));
    }

    RawAnswerServer server;
    std::unique_ptr<QNetworkAccessManager> network;
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    std::unique_ptr<ApiClient> api;
};

TEST_F(HostileAnswers, BrokenOrTooDeepSuccessesAreUnknownNetworkErrors) {
    // The rows fail in two ways: JSON nested beyond the limit inside correct HTTP, and bodies
    // whose framing is wrong or cut. The size of eighteen f digits does not fit in 64 bits; the
    // chunk announced as 40, which is 64 in hexadecimal, holds only 8 bytes; the Content-Length of
    // 100 is followed by 11.
    const Row rows[] = {
        {"one level deeper than the limit", withLength(nestedArrays(http::maxJsonNesting + 1)), Ending::KeepOpen},
        {"20 000 nested arrays", withLength(nestedArrays(20'000)), Ending::KeepOpen},
        {"20 000 nested objects", withLength(nestedObjects(20'000)), Ending::KeepOpen},
        {"closing bracket with nothing open", withLength("]" + nestedArrays(20'000)), Ending::KeepOpen},
        {"chunk size line of garbage", chunked("ffffffffffffffffff\r\nab"), Ending::Close},
        {"garbage size line after a chunk", chunked("1\r\n{\r\nzz\r\nab"), Ending::Close},
        {"chunked, closed before any chunk", chunked(""), Ending::Close},
        {"chunked, closed inside a chunk", chunked("40\r\n{\"ok\":tr"), Ending::Close},
        {"short Content-Length",
         head() + "Content-Length: 100\r\n\r\n{\"ok\":true}", Ending::Close},
        {"no length, closed before any byte", head() + "\r\n", Ending::Close},
    };
    // Qt's outcome for a cut transfer depends on whether it reads the data or sees the close
    // first, so each answer is served a few times.
    for (const Row& row : rows) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            try {
                const auto answer = run(get(row));
                ADD_FAILURE() << row.name << ": read as a success, body " << answer.data.dump().substr(0, 60);
                // Leaves the attempts of this row only, so a wrong success is reported once and
                // the other rows still run.
                break;
            } catch (const http::HttpError& e) {
                EXPECT_EQ(http::errorKindName(e.kind()), "unknown") << row.name << ": " << e.detail().toStdString();
                ASSERT_TRUE(appException(e)) << row.name;
                EXPECT_EQ(appException(e)->toString(), "NetworkException: Erreur réseau inconnue.") << row.name;
            }
        }
    }
}

TEST_F(HostileAnswers, SoundAnswersAtTheEdgesAreRead) {
    // The value starts with an escaped quote followed by 1000 opening brackets. A depth check that
    // took that quote for the end of the text would count the brackets as nesting and refuse a
    // flat object.
    const QByteArray quoted = R"({"s":"\")" + QByteArray(1000, '[') + R"("})";
    const Row limit{"nesting at the limit", withLength(nestedArrays(http::maxJsonNesting)), Ending::KeepOpen};
    EXPECT_EQ(arrayDepth(run(get(limit)).data), http::maxJsonNesting);

    const Row objects{"objects at the limit", withLength(nestedObjects(http::maxJsonNesting)), Ending::KeepOpen};
    EXPECT_TRUE(run(get(objects)).data.is_object());

    const Row brackets{"brackets inside a text", withLength(quoted), Ending::KeepOpen};
    // One quote and 1000 brackets make 1001 characters.
    EXPECT_EQ(run(get(brackets)).data["s"].get<std::string>().size(), 1001u);

    // The pieces are 6 and 5 bytes long and split the object between key and value. The zero-size
    // chunk marks the end, as the connection stays open.
    const Row chunks{"whole chunked body", chunked("6\r\n{\"ok\":\r\n5\r\ntrue}\r\n0\r\n\r\n"), Ending::KeepOpen};
    EXPECT_EQ(run(get(chunks)).data, Json({{"ok", true}}));

    // An empty body announced as such is no body, which readers take as their empty value.
    const Row empty{"Content-Length: 0", withLength(""), Ending::KeepOpen};
    const auto emptyAnswer = run(get(empty));
    EXPECT_EQ(emptyAnswer.statusCode, 200);
    EXPECT_FALSE(emptyAnswer.hasBody());

    // A 204 has no body by definition, so the answer is complete at the blank line although no
    // length is given and the connection stays open.
    const Row noContent{"204", "HTTP/1.1 204 No Content\r\n\r\n", Ending::KeepOpen};
    EXPECT_FALSE(run(get(noContent)).hasBody());

    // With neither a length nor chunks, the close is the regular end of the body, so this is a
    // whole answer and not a cut one.
    const Row closeDelimited{"no length, ended by the close", head() + "\r\n{\"ok\":true}", Ending::Close};
    EXPECT_EQ(run(get(closeDelimited)).data, Json({{"ok", true}}));
}

TEST_F(HostileAnswers, TooDeepErrorAnswersKeepTheirStatusAndText) {
    // The same body under status 200 gives an unknown network error. Here the status already says
    // what went wrong, so the unparsed body is kept as a string and the error remains a
    // BadResponse.
    for (const int status : {400, 401, 500}) {
        const Row row{"deep error answer", withLength(nestedArrays(20'000), status), Ending::KeepOpen};
        try {
            run(get(row));
            ADD_FAILURE() << status << " read as a success";
        } catch (const http::HttpError& e) {
            EXPECT_EQ(e.kind(), http::ErrorKind::BadResponse);
            EXPECT_EQ(e.statusCode(), status);
            ASSERT_TRUE(e.response());
            EXPECT_TRUE(e.response()->data.is_string());
        }
    }
}

namespace {

// Notes where each answer's and error's body lives as it passes.
class BodyProbe : public http::Interceptor {
public:
    explicit BodyProbe(std::vector<const void*>* seen)
        : seen_(seen) {}
    QCoro::Task<http::ResponseStep> onResponse(http::Response r) override {
        // Moving a Json hands over its heap-held array, so the address stays the same, whereas a
        // copy would allocate another. get_ref throws for any other type, so the served body must
        // be an array.
        seen_->push_back(&r.data.get_ref<const Json::array_t&>());
        co_return http::ResponseStep::next(std::move(r));
    }
    QCoro::Task<http::ErrorStep> onError(http::HttpError e) override {
        // For errors the address noted is that of the response itself, which must therefore stay
        // in place while the error passes by value from probe to probe.
        seen_->push_back(&*e.response());
        co_return http::ErrorStep::next(std::move(e));
    }

private:
    // Borrowed: the vector must outlive the client that holds the probes.
    std::vector<const void*>* seen_;
};

} // namespace

TEST_F(HostileAnswers, AnswersAndErrorsCrossTheChainWithoutBodyCopies) {
    // A bare HttpClient, without ApiClient's interceptors, so the three probes are the whole
    // chain.
    http::HttpClient plain({.baseUrl = server.baseUrl()}, freshNetwork());
    std::vector<const void*> seen;
    for (int i = 0; i < 3; ++i)
        plain.addInterceptor(std::make_shared<BodyProbe>(&seen));

    server.answer(withLength(nestedArrays(http::maxJsonNesting)), Ending::KeepOpen);
    const auto answer = run(plain.get(QStringLiteral("/x")));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
    // The caller's answer must hold that array too, so the last step out of the chain is covered
    // as well.
    EXPECT_EQ(seen[2], &answer.data.get_ref<const Json::array_t&>());

    // Drops the addresses of the first exchange; otherwise six would be counted below.
    seen.clear();
    server.answer(withLength(nestedArrays(http::maxJsonNesting), 500), Ending::KeepOpen);
    EXPECT_THROW(run(plain.get(QStringLiteral("/x"))), http::HttpError);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
}
