#pragma once

#include "core/ui/TrustedWebPage.h"

#include <QUrl>

// The cloud-disk page: it holds the bridge and the token, so its main frame never leaves the
// program's own page (the scheme, host and port it was opened with). Frames inside it (the
// cloud's preview service) may go where they like.
class CloudDiskPage final : public TrustedWebPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudDiskPage)
public:
    CloudDiskPage(QWebEngineProfile *profile, const QUrl &ownPage, QObject *parent = nullptr);

    static bool isSameOrigin(const QUrl &url, const QUrl &ownPage);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_ownPage;
};
