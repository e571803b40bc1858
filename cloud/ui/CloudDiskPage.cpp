/*
 * Keeps the page's main frame on one origin: each navigation request is compared with the address
 * given at construction, and what passes still needs the base class's consent.
 */
#include "cloud/ui/CloudDiskPage.h"

CloudDiskPage::CloudDiskPage(QWebEngineProfile *profile, const QUrl &ownPage, QObject *parent)
    : TrustedWebPage(profile, parent), m_ownPage(ownPage)
{
}

bool CloudDiskPage::isSameOrigin(const QUrl &url, const QUrl &ownPage)
{
    // port() is -1 when an address names none, so the same host with and without an explicit :443
    // counts as two origins.
    return url.isValid() && !url.scheme().isEmpty() && url.scheme() == ownPage.scheme() &&
           url.host() == ownPage.host() && url.port() == ownPage.port();
}

bool CloudDiskPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && !isSameOrigin(url, m_ownPage))
        return false;
    return TrustedWebPage::acceptNavigationRequest(url, type, isMainFrame);
}
