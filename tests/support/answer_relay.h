#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::test {

// A relay on 127.0.0.1 between the client and a service of this machine, to lose what crosses it,
// as a network does: every request passes (Pass); none reaches the service, the connection dropping
// as soon as the client speaks (Drop); or each reaches the service and its answer is lost on the
// way back, the client's connection dropping instead (LoseAnswer); or the service refuses every
// change (Refuse): a write answers 422 with `refusal()` as its message, and each change of a push
// is answered refused in those words, without reaching the service (or only some, see
// refuseOnly and refuseRecords); reads and sign-ins pass; or
// refuses every change so and answers every read but the sign-ins and "/health" with a 503, as a
// service that refuses and then cannot be read (RefuseUnread). The mode holds for what crosses
// from the moment it is set, on connections old and new.
class AnswerRelay : public QObject {
public:
    enum class Mode { Pass, Drop, LoseAnswer, Refuse, RefuseUnread };

    // The words of a refusal in Refuse mode.
    static QString refusal();

    explicit AnswerRelay(quint16 servicePort);
    ~AnswerRelay() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/".
    QString baseUrl() const;
    void setMode(Mode mode) {
        mode_ = mode;
        pushesLeft_ = -1;
        pushStatus_ = 0;
    }
    // In a refusing mode, only the next `pushes` pushes are refused; the later ones reach the
    // service, as a service that refuses a change and takes the ones after it. Until the next mode.
    void refusePushes(int pushes) { pushesLeft_ = pushes; }
    // In Refuse mode, the pushes refused are answered with `status` (503: a service that cannot
    // take them now) while the other changes are refused as told. Until the next mode.
    void answerPushesWith(int status) { pushStatus_ = status; }
    // In Refuse mode, only the changes whose path holds `pathPart` are answered, with `status`
    // (422: refused in `refusal()`'s words; 503: a service that cannot take them now); the others
    // pass. An empty part: every change, refused (the default).
    void refuseOnly(QByteArray pathPart, int status = 422) {
        onlyPath_ = std::move(pathPart);
        status_ = status;
    }
    // In Refuse mode, a push's changes of records of `type` ("parent"), of the record `id` when
    // given, are refused in `refusal()`'s words, the others forwarded to the service and its
    // results merged with those refusals, as a service that refuses that part of a run; the direct
    // changes refused are those `refuseOnly` names. Empty: a push is refused whole (the default).
    void refuseRecords(QByteArray type, QByteArray id = {}) {
        recordType_ = std::move(type);
        recordId_ = std::move(id);
    }
    // The localOpIds the service took among the pushes forwarded so (with a type set).
    const QSet<QByteArray>& taken() const { return taken_; }
    void forgetTaken() { taken_.clear(); }
    // Whether pushes are refused in part (see refuseRecords).
    bool refusesPart() const { return mode_ == Mode::Refuse && !recordType_.isEmpty() && status_ != 503; }
    // In RefuseUnread mode, the status every read is answered with (503 unless told).
    void answerReadsWith(int status) { readStatus_ = status; }
    Mode mode() const { return mode_; }
    bool refuses() const { return mode_ == Mode::Refuse || mode_ == Mode::RefuseUnread; }
    // How many answers the service gave that never reached the client.
    int lostAnswers() const { return lost_; }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> service;
        QByteArray waiting; // the client's bytes sent before the service's connection was up
        QByteArray request; // a request being read whole, in Refuse mode
        // A push forwarded in part: the refusals to merge into the service's results, and its
        // answer as read so far.
        std::optional<nlohmann::json> refusals;
        QByteArray answer;
    };

    void accept();
    void fromClient(Link* link);
    void fromService(Link* link);
    // Reads the service's whole answer to a push forwarded in part; passes it on with the refusals.
    void mergeAnswer(Link* link);
    // Forwards to the service the changes of a push but those of `recordType_`, which it refuses.
    void forwardInPart(Link* link, const QByteArray& head, const QByteArray& content);
    void toService(Link* link, const QByteArray& bytes);
    // Reads the whole requests of `link->request`: refuses the changes, passes the rest on.
    void refuseChanges(Link* link);
    static void drop(Link* link);

    QTcpServer server_;
    quint16 servicePort_;
    Mode mode_ = Mode::Pass;
    QByteArray onlyPath_;
    QByteArray recordType_;
    QByteArray recordId_;
    QSet<QByteArray> taken_;
    int status_ = 422;
    int pushStatus_ = 0;
    int readStatus_ = 503;
    int pushesLeft_ = -1; // -1: every push refused
    int lost_ = 0;
};

} // namespace korvane::test
