#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class UpdateVerifier;

// Starts a downloaded installer only once it is proven to be the publisher's: the file is copied
// into a folder of its own that only this user can enter, the copy is verified against the
// signature, and that very copy is started (detached, with an argument list, never through a
// shell). Headless: the service starts its own installer through here too.
//
//   QString reason;
//   if (!UpdateInstaller::startVerified(downloaded, signature, UpdateVerifier::fromSettings(ini), {}, &reason))
//       tellTheTeacher(reason);
class UpdateInstaller
{
public:
    // True when the verified copy has been started; false with a reason otherwise (nothing ran).
    // startedPath receives the copy that runs.
    static bool startVerified(const QString &installerPath, const QByteArray &signature, const UpdateVerifier &verifier,
                              const QStringList &arguments, QString *reason, QString *startedPath = nullptr);
};
