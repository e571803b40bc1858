#pragma once

// Creates the program's global objects in their fixed order: CalendarUtils, DataBase,
// DownloaderHelper, IpMsgUtils, UploaderHelper, PublicUtils, WkJsBridge. Each lives
// until the process ends. Called first thing in main, since C++ gives static objects of
// different files no order.
void createGlobalObjects();
