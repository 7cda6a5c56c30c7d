#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace korvane::test {

// A relay on 127.0.0.1 between the client and a service of this machine, to lose what crosses it,
// as a network does: every request passes (Pass); none reaches the service, the connection dropping
// as soon as the client speaks (Drop); or each reaches the service and its answer is lost on the
// way back, the client's connection dropping instead (LoseAnswer); or the service refuses every
// change (Refuse): a write answers 422 with `refusal()` as its message, and each change of a push
// is answered refused in those words, without reaching the service; reads and sign-ins pass; or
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
    void setMode(Mode mode) { mode_ = mode; }
    // In Refuse mode, only the changes whose path holds `pathPart` are answered, with `status`
    // (422: refused in `refusal()`'s words; 503: a service that cannot take them now); the others
    // pass. An empty part: every change, refused (the default).
    void refuseOnly(QByteArray pathPart, int status = 422) {
        onlyPath_ = std::move(pathPart);
        status_ = status;
    }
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
    };

    void accept();
    void fromClient(Link* link);
    void fromService(Link* link);
    void toService(Link* link, const QByteArray& bytes);
    // Reads the whole requests of `link->request`: refuses the changes, passes the rest on.
    void refuseChanges(Link* link);
    static void drop(Link* link);

    QTcpServer server_;
    quint16 servicePort_;
    Mode mode_ = Mode::Pass;
    QByteArray onlyPath_;
    int status_ = 422;
    int readStatus_ = 503;
    int lost_ = 0;
};

} // namespace korvane::test
