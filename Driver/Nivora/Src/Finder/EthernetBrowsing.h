// The steps Ethernet sensors share when they take part in the finder's
// search and in setting an IP configuration: the three identity requests
// (UPnP, EtherNet/IP, PROFINET DCP) and IP_SearchProtocol's choice.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"

#include <vector>

class UDPSensorBrowser;

// Sends every identity request; true when at least one went out. One
// protocol that cannot be used must not spoil the others: its error is
// cleared.
bool SendEthernetIdentityRequests(UDPSensorBrowser& browser);

// Marks every sensor found as not accessible (SA_SensorAccessible 0), for
// models the driver finds but cannot open from the search.
void MarkFoundNotAccessible(std::vector<ParamExchange>& results);

// Sends the IP configuration of params by protocol: "PNET/DCP", or "SSDP"
// to every local IPv4 address; any other protocol is -18 at location. A
// refused request moves the browser's error into error. 0 when sent.
ERR_CODE SendIPConfigByProtocol(const XJStringA& protocol, ParamExchange& params, XJLogFileList& logs, ErrorMsg& error,
                                const char* location);
