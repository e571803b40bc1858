#pragma once

// Starting and ending programs; reached through PublicUtils.
class ProcessUtils
{
public:
};
