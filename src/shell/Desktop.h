// Everything the program hands to the desktop (the help page, the web site, mail links) goes
// through one replaceable service, so tests record the links instead of starting programs.
#pragma once

#include <QString>

class QUrl;

class TDesktopService {
public:
    virtual ~TDesktopService() = default;
    // Asks the desktop to open url with the program the user chose for it; false when no
    // program could be started.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The service in use: QDesktopServices (xdg-open on Linux) unless a test installed another.
TDesktopService& Desktop();
// Installs service, which must outlive its use; nullptr restores the real one. Not owned.
void SetDesktop(TDesktopService* service);

// Opens url through the desktop; a failure raises ELumkoError with the reason (what names the
// link for the message).
void OpenThroughDesktop(const QUrl& url, const QString& what);
// Why the desktop could not open what.
QString DesktopFailure(const QString& what);
