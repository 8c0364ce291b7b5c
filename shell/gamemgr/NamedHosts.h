// The hosts the game reaches by name: the servers its info files and build
// parameters name and the hosts of the web links they give. The internet
// layer refuses every other host.
#pragma once

#include <string>
#include <vector>

class CQorInfo;
struct BuildParams;

// The host of "http://host[:port]/..." or "https://host...", else empty.
std::string HostOfUrl(const std::string& sUrl);

// Every value of the first [servers] block, the extra names given (the
// servers in use, defaults included), the e-mail server and the hosts of the
// more-games and survey links; empty names left out.
std::vector<std::string> GetNamedHosts(const CQorInfo& info, const BuildParams& p,
                                       const std::vector<std::string>& extra);

// Hands the named hosts to the internet layer.
void AllowNamedHosts(const CQorInfo& info, const BuildParams& p, const std::vector<std::string>& extra);
