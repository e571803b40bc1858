#pragma once

// System queries and small helpers; reached through PublicUtils.
class SystemUtils
{
public:
};
