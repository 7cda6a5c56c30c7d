// korvane-service-relay --upstream URL [--port N] [--mode MODE] [--control FILE]
// A relay on 127.0.0.1 in front of the web service at URL (the demonstration service, say), for
// walks of the client when the service is slow or out of reach. MODE: "pass", "delay 20" (every
// answer 20 s late), "503", "blackhole", "silent-reads" (a GET gets no answer, the rest passes),
// "refuse-unread" (every change refused in the service's stead, every read answered 503).
// With --control, the first line of FILE is read again every quarter of a second and a new mode
// there takes effect at once (open connections drop).
// Prints its own address, "http://127.0.0.1:<port>/", alone on the first line of standard output.

#include "service-relay/service_relay.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>

using namespace korvane::relay;

namespace {

int usage(int code) {
    std::fprintf(stderr, "usage: korvane-service-relay --upstream URL [--port N] [--mode "
                         "pass|\"delay S\"|503|blackhole|silent-reads|refuse-unread] [--control FILE]\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    QUrl upstream;
    quint16 port = 0;
    RelaySetting setting;
    QString control;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--upstream") && hasValue) {
            upstream = QUrl(args[++i]);
        } else if (arg == QLatin1String("--port") && hasValue) {
            bool ok = false;
            const uint value = args[++i].toUInt(&ok);
            if (!ok || value > 65535)
                return usage(2);
            port = quint16(value);
        } else if (arg == QLatin1String("--mode") && hasValue) {
            if (!parseSetting(args[++i], setting))
                return usage(2);
        } else if (arg == QLatin1String("--control") && hasValue) {
            control = args[++i];
        } else {
            return usage(arg == QLatin1String("--help") ? 0 : 2);
        }
    }
    if (!upstream.isValid() || upstream.host().isEmpty())
        return usage(2);

    ServiceRelay relay(upstream);
    relay.apply(setting);
    if (relay.listen(port) == 0) {
        std::fprintf(stderr, "korvane-service-relay: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("%s\n", qPrintable(relay.baseUrl()));
    std::fflush(stdout);
    std::fprintf(stderr, "korvane-service-relay: %s -> %s (%s)\n", qPrintable(relay.baseUrl()),
                 qPrintable(upstream.toString()), qPrintable(modeName(setting.mode)));

    QTimer poll;
    QString lastLine;
    if (!control.isEmpty()) {
        QObject::connect(&poll, &QTimer::timeout, &relay, [&] {
            QFile file(control);
            if (!file.open(QIODevice::ReadOnly))
                return;
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line == lastLine)
                return;
            lastLine = line;
            RelaySetting next;
            if (!parseSetting(line, next)) {
                std::fprintf(stderr, "korvane-service-relay: unknown mode \"%s\"\n", qPrintable(line));
                return;
            }
            relay.apply(next);
            std::fprintf(stderr, "korvane-service-relay: mode %s\n", qPrintable(line));
        });
        poll.start(250);
    }
    return app.exec();
}
