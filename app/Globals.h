#pragma once

// The program's composition root: what core/ needs from the subsystems above it is set here.

// Creates the program's global objects in their fixed order: CalendarUtils, DataBase,
// DownloaderHelper, IpMsgUtils, UploaderHelper, PublicUtils, WkJsBridge. Each lives
// until the process ends. Called first thing in main, since C++ gives static objects of
// different files no order.
void createGlobalObjects();

// Points the hooks of core/ at the subsystems: start requests for Android apps go over the
// desktop's MQTT link (the one shared through PublicUtils), when there is one.
void connectCoreHooks();
