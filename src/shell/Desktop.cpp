// The desktop service.
#include "shell/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/Errors.h"
#include "shell/ShownText.h"

namespace {
class TRealDesktop : public TDesktopService {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

TRealDesktop RealDesktop;
TDesktopService* Current = &RealDesktop;
} // namespace

TDesktopService& Desktop() {
    return *Current;
}

void SetDesktop(TDesktopService* service) {
    Current = service ? service : &RealDesktop;
}

QString DesktopFailure(const QString& what) {
    // Qt says no more than that it found no program to start; on Linux that is xdg-open.
    return QStringLiteral("No program of the desktop could be started to open \"%1\" "
                          "(xdg-open, of the package xdg-utils, opens it)")
        .arg(CutShown(what));
}

void OpenThroughDesktop(const QUrl& url, const QString& what) {
    if (!Desktop().OpenUrl(url))
        throw ELumkoError(DesktopFailure(what).toStdString());
}
