#include "sim/cloud/CloudRoutes.h"

const std::vector<CloudRegistrar> &cloudRouteRegistrars()
{
    // Control first: its hooks exist whatever the areas below add.
    static const std::vector<CloudRegistrar> registrars{
        registerControlRoutes,
        registerAccountRoutes,
        registerUpdateRoutes,
        registerTransferRoutes,
        registerWeatherRoutes,
        registerSyncFolderRoutes, // after transfers: it lists their files
        registerUsageRoutes,
        registerSsoRoutes,
        registerCloudDiskRoutes, // after the sync folder: it makes the disk's tables
        registerDiskWindowRoutes, // after transfers and folders: it lists and counts their files
        registerCourseRoutes, // after transfers: a course's courseware is their upload
        registerScheduleRoutes, // after the courses: it reads their tables
    };
    return registrars;
}
