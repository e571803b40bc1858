#pragma once

// Settings file and registry operations; reached through PublicUtils.
class AppSettings
{
public:
};
