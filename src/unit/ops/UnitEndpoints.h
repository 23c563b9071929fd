#pragma once
// The Units the Units table marks for Wi-Fi, as the endpoints the router reaches them at.
#include "unit/protocol/Q47CommsRouter.h"

#include <QList>

class CW32DatabaseTable;

// Every row that is not a USB Unit, in table order, with the IP address its Address starts with.
QList<CQ47CommsDevice> UnitWifiEndpoints(const CW32DatabaseTable& units);
