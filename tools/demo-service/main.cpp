// korvane-demo-service [--port N] [--quiet] [--access-ttl SECONDS]
// Starts the demonstration web service on 127.0.0.1 and prints its address,
// "http://127.0.0.1:<port>/", alone on the first line of standard output. --access-ttl shortens the
// access tokens' life (900 s), to see the client refresh them.

#include "demo-service/demo_service.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    quint16 port = 0;
    bool quiet = false;
    std::chrono::seconds accessTtl{900};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--quiet")) {
            quiet = true;
        } else if (arg == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            const uint value = args[++i].toUInt(&ok);
            if (!ok || value > 65535) {
                std::fprintf(stderr, "korvane-demo-service: invalid port %s\n", qPrintable(args[i]));
                return 2;
            }
            port = quint16(value);
        } else if (arg == QLatin1String("--access-ttl") && i + 1 < args.size()) {
            bool ok = false;
            const uint value = args[++i].toUInt(&ok);
            if (!ok || value == 0) {
                std::fprintf(stderr, "korvane-demo-service: invalid access-token life %s\n",
                             qPrintable(args[i]));
                return 2;
            }
            accessTtl = std::chrono::seconds(value);
        } else {
            std::fprintf(stderr, "usage: korvane-demo-service [--port N] [--quiet] [--access-ttl SECONDS]\n");
            return arg == QLatin1String("--help") ? 0 : 2;
        }
    }

    korvane::demo::DemoService service({.accessTtl = accessTtl, .logRequests = !quiet});
    if (service.listen(port) == 0) {
        std::fprintf(stderr, "korvane-demo-service: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("%s\n", qPrintable(service.baseUrl()));
    std::fflush(stdout);
    std::fprintf(stderr,
                 "korvane-demo-service: demonstration web service listening on %s "
                 "(demo accounts: see README.md)\n",
                 qPrintable(service.baseUrl()));
    return app.exec();
}
