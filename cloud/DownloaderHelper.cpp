#include "cloud/DownloaderHelper.h"

DownloaderHelper *DownloaderHelper::getInstance()
{
    static DownloaderHelper *s = new DownloaderHelper;
    return s;
}
