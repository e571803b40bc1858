#pragma once

#include <functional>
#include <vector>

class CloudServer;

// One registrar per area, each in its own file. A new area adds its function here and one line to
// the list in CloudRoutes.cpp.
using CloudRegistrar = std::function<void(CloudServer &)>;

void registerControlRoutes(CloudServer &server); // ControlRoutes.cpp: "/__standin/..." test hooks
void registerAccountRoutes(CloudServer &server); // AccountRoutes.cpp: sign-in, QR, password reset
void registerUpdateRoutes(CloudServer &server);  // UpdateRoutes.cpp: "/classroom/v1/appmanager/getupdate"
void registerTransferRoutes(CloudServer &server); // TransferRoutes.cpp: files with Range, parts, merge
void registerWeatherRoutes(CloudServer &server);  // WeatherRoutes.cpp: public-IP page, place, forecast
void registerSyncFolderRoutes(CloudServer &server); // SyncFolderRoutes.cpp: folders, listing, deleteFile, shares
void registerUsageRoutes(CloudServer &server);      // SyncFolderRoutes.cpp: "/basic/appUse/hero/save/soft/data"
void registerSsoRoutes(CloudServer &server);        // SsoRoutes.cpp: "/sso-oauth/client/...", organ/login
void registerCloudDiskRoutes(CloudServer &server);  // CloudDiskRoutes.cpp: the cloud-disk page's calls, preview
void registerDiskWindowRoutes(CloudServer &server); // DiskWindowRoutes.cpp: byfolderId, quota, installers
void registerCourseRoutes(CloudServer &server);     // CourseRoutes.cpp: classes, regular and interactive courses
void registerScheduleRoutes(CloudServer &server);   // ScheduleRoutes.cpp: the schedule's counts, day lists, deletes

const std::vector<CloudRegistrar> &cloudRouteRegistrars();
