#include "cloud/UploaderHelper.h"

UploaderHelper *UploaderHelper::getInstance()
{
    static UploaderHelper *s = new UploaderHelper;
    return s;
}
