#include "service/WindowService.h"

#include "service/PublicUtils.h"
#include "service/ServieceUtil.h"

namespace service {

WindowService::WindowService(QObject *parent) : QObject(parent) {}

WindowService::~WindowService()
{
    stop();
}

void WindowService::start()
{
    // Nothing happens while a broker runs, or when the service is not installed.
    PublicUtils::startLocalBroker();
    if (!m_controller)
        m_controller = new ServieceUtil();
}

void WindowService::stop()
{
    delete m_controller;
    m_controller = nullptr;
}

} // namespace service
