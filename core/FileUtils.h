#pragma once

// Folder and file operations; reached through PublicUtils.
class FileUtils
{
public:
};
